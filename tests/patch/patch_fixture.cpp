// patch test fixture: a fake installation, configuration folder and settings files in a private folder
#include "tests/patch/patch_fixture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/shell/shell_folders.h"

// Gives a test its own throwaway world below one private folder: an installation path, a system
// and a user settings root, and a documents folder. SetUp only names these places, so a test makes
// the installation itself, by mkdir or make_installation, before it uses it. The lookup is steered
// through environment variables, which belong to the whole process and keep their values after
// TearDown. The helpers then write, read and list real files, so that the results can be compared
// on disk.
void patch_fixture::SetUp()
{
    char folder[4096];
    ASSERT_TRUE(plat::shell_make_private_temp_dir(folder, sizeof folder));
    root = folder;
    install = root + "/run/";
    setenv("XDG_CONFIG_DIRS", (root + "/xdg-system").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root + "/xdg-user").c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", (root + "/documents").c_str(), 1);
    config = root + "/documents/Morva/";
    // The padding gives the entries different lengths: entry 0 has none, entry 2 ends in 200 bytes
    // of 'x'.
    for (int i = 0; i < morva::PATCH_FILE_COUNT; ++i)
        contents.push_back(std::string("new ") + morva::patch_targets[i] + std::string(i * 100, 'x'));
    // A second loop, because files points into contents: a push_back that moved the strings would
    // leave those pointers dangling.
    for (int i = 0; i < morva::PATCH_FILE_COUNT; ++i)
        files.push_back({morva::patch_targets[i], reinterpret_cast<const uint8_t*>(contents[i].data()), contents[i].size()});
}

void patch_fixture::TearDown()
{
    plat::shell_remove_tree(root.c_str());
}

void patch_fixture::write_file(const std::string& path, const std::string& content, unsigned mode)
{
    // Starting at 1 skips the root slash. For "/a/b/c" this makes "/a" and "/a/b"; folders already
    // there just make mkdir fail.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        mkdir(path.substr(0, slash).c_str(), 0755);
    std::ofstream(path, std::ios::binary) << content;
    // Set explicitly, as the umask and an already existing file would otherwise decide the mode.
    chmod(path.c_str(), mode);
}

std::string patch_fixture::read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    // A missing file reads as an empty string, not as an error.
    all << in.rdbuf();
    return all.str();
}

unsigned patch_fixture::mode_of(const std::string& path)
{
    struct stat info;
    // 0 also stands for a path that cannot be examined, which tests use as "gone".
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::vector<std::string> patch_fixture::install_entries() const
{
    std::vector<std::string> names;
    for (const std::string sub : {"", "lib/"}) {
        DIR* dir = opendir((install + sub).c_str());
        if (!dir)
            continue;
        // The folder "lib" is left out, as the second pass lists its contents.
        while (dirent* entry = readdir(dir))
            if (std::string(entry->d_name) != "." && std::string(entry->d_name) != ".." && std::string(entry->d_name) != "lib")
                names.push_back(sub + entry->d_name);
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

void patch_fixture::write_user_settings(const std::string& target_path)
{
    write_file(root + "/xdg-user/Pubmark/Queslan.ini", "Other=1\nTargetPath=" + target_path + "\n");
}

void patch_fixture::make_installation()
{
    for (int i = 0; i < morva::PATCH_FILE_COUNT; ++i) {
        const std::string name = morva::patch_targets[i];
        // The modes differ from the 0755 and 0644 of newly added files, so a test can tell a kept
        // mode from a fresh one.
        const bool program = name == "morvane" || name == "morva";
        write_file(install + name, name == "morvane" ? host_bytes : "old " + name, program ? 0750 : 0640);
    }
}

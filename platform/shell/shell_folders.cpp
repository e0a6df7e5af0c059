// platform user folders: XDG documents folder, mkdtemp folders and their removal
#include "platform/shell/shell_folders.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Finds or makes the user's documents folder and private temporary folders, looks for links along
// a path and removes whole trees. Paths are built as strings and handed back through this
// function, which writes the whole path with its terminator or nothing at all. Environment
// variables are used only when they hold an absolute path, so the results do not depend on the
// working folder.
bool copy_out(const std::string& s, char* out, size_t size)
{
    if (!out || s.size() + 1 > size)
        return false;
    std::memcpy(out, s.c_str(), s.size() + 1);
    return true;
}

void strip_trailing_slashes(std::string& s)
{
    // The last character is kept so that "/" does not become an empty path.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
}

// Makes every folder along an absolute path; true when the whole path is a folder.
bool make_folders(const std::string& path)
{
    // Starting at 1 skips the leading slash: "/a/b" makes "/a" and then "/a/b".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string prefix = path.substr(0, i);
            // EEXIST also comes back when a plain file has the name, which is why the whole path
            // is checked to be a folder at the end.
            if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
                return false;
        }
    }
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Called by nftw for each entry; a nonzero answer stops the walk. FTW_DEPTH delivers a folder as
// FTW_DP after its contents, when rmdir can succeed, and a link is unlinked itself, its target
// left alone.
int remove_entry(const char* path, const struct stat*, int type, FTW*)
{
    return (type == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : -1;
}

}  // namespace

bool shell_documents_dir(char* out, size_t size)
{
    std::string dir;
    const char* xdg = std::getenv("XDG_DOCUMENTS_DIR");
    if (xdg && xdg[0] == '/') {
        dir = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/')
            return false;
        dir = std::string(home) + "/Documents";
    }
    strip_trailing_slashes(dir);
    if (!make_folders(dir))
        return false;
    return copy_out(dir, out, size);
}

bool shell_make_private_temp_dir(char* out, size_t size)
{
    std::string base = "/tmp";
    const char* tmp = std::getenv("TMPDIR");
    if (tmp && tmp[0] == '/')
        base = tmp;
    strip_trailing_slashes(base);
    std::string pattern = base + "/morva-XXXXXX";
    // Tested before mkdtemp, so that no folder is made whose name would not fit the buffer.
    if (pattern.size() + 1 > size)
        return false;
    // mkdtemp makes the folder with mode 0700 under a name nobody else holds.
    if (!mkdtemp(pattern.data()))
        return false;
    return copy_out(pattern, out, size);
}

bool shell_path_has_link(const char* root, const char* path)
{
    if (!root || !path)
        return false;
    std::string native = root;
    for (const char* p = path; *p;) {
        // Runs of slashes count as one: "a//b/" checks root/a and then root/a/b. The root itself
        // is not checked.
        while (*p == '/')
            ++p;
        const char* end = p;
        while (*end && *end != '/')
            ++end;
        if (end == p)
            break;
        native += "/";
        native.append(p, end);
        struct stat st;
        if (lstat(native.c_str(), &st) != 0)
            return false;  // nothing further exists, so nothing further is a link
        if (S_ISLNK(st.st_mode))
            return true;
        p = end;
    }
    return false;
}

bool shell_remove_tree(const char* path)
{
    if (!path || !*path)
        return false;
    // The 16 limits how many folders nftw holds open at once, not how deep the tree may be.
    return nftw(path, remove_entry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

}  // namespace plat

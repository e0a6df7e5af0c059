// qvz: packs a folder into a stored .qvz archive, or mounts archives and reads from them
//
//   qvz pack <folder>... <archive.qvz>
//       Writes every file and folder under the folders (names starting with '.' left
//       out) into a stored zip archive, as one tree; a file found in two folders is an
//       error and writes nothing.
//   qvz <archive.qvz>... [/union/path]
//       Mounts the archives in the order given, each later one above the earlier ones,
//       then prints the content of the file at the path, or lists the folder at the path
//       (everything when no path is given). The log goes to standard error.
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "tools/qvz/zip_writer.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace morva;

// Every message, whatever its kind, goes to standard error so that standard output
// carries only the listing or the file's content.
class stderr_log_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override
    {
        const char* prefix = type == message_t::ERROR ? "error: " : type == message_t::WARNING ? "warning: " : "";
        std::fprintf(stderr, "%s%s\n", prefix, text.c_str());
    }
};

const int first_priority = 50;

int usage()
{
    std::fprintf(stderr,
                 "usage: qvz pack <folder>... <archive.qvz>\n"
                 "       qvz <archive.qvz>... [/path]\n");
    return 2;
}

int pack(const std::vector<std::string>& folders, const char* archive)
{
    std::vector<qvz::zip_record_t> records;
    std::string bytes, reason;
    if (!qvz::collect_folders(folders, &records, &reason) || !qvz::build_zip(records, &bytes, &reason) ||
        !qvz::write_file(archive, bytes, &reason)) {
        std::fprintf(stderr, "qvz: %s\n", reason.c_str());
        return 1;
    }
    std::string names;
    for (const std::string& f : folders)
        names += (names.empty() ? "" : " and ") + f;
    std::fprintf(stderr, "qvz: packed %zu records of %s into %s (%zu bytes)\n", records.size(), names.c_str(),
                 archive, bytes.size());
    return 0;
}

void list(const string& folder, int depth)
{
    if (depth > 64)
        return;
    auto_ptr_t<fs_dirlist_t> entries = fs_read_dir(folder, true, FS_REALM_UFS);
    if (!entries)
        return;
    for (const fs_direntry_t& e : *entries) {
        fs_stat_t st = {};
        fs_stat(e.name, &st, FS_REALM_UFS);
        if (e.type == FS_TYPE_DIRECTORY) {
            std::printf("d %10s %s\n", "-", e.name.c_str());
            list(e.name, depth + 1);
        } else {
            std::printf("f %10" PRIu64 " %s\n", st.size, e.name.c_str());
        }
    }
}

bool print_file(const string& path)
{
    auto_ptr_t<file_t> file = fs_open(path, FS_REALM_UFS);
    if (!file)
        return false;
    const uint64_t size = file->size();
    char buffer[65536];
    for (uint64_t done = 0; done < size;) {
        const uint32_t n = static_cast<uint32_t>(size - done < sizeof buffer ? size - done : sizeof buffer);
        if (!file->read(buffer, n)) {
            error("qvz: reading %s failed at %" PRIu64, path.c_str(), done);
            return false;
        }
        std::fwrite(buffer, 1, n, stdout);
        done += n;
    }
    return true;
}

int mount_and_read(int argc, char** argv)
{
    std::vector<const char*> archives;
    const char* path = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '/') {
            if (path)
                return usage();
            path = argv[i];
        } else {
            archives.push_back(argv[i]);
        }
    }
    if (archives.empty())
        return usage();

    stderr_log_t log;
    fs_init_roots();
    std::vector<fs_device_t*> devices;
    int result = 0;
    for (size_t i = 0; i < archives.size(); ++i) {
        const int priority = first_priority + static_cast<int>(i);
        fs_device_t* device = ufs_mount(FS_DEVICE_ZIP, archives[i], string::EMPTY, true, priority);
        if (!device) {
            error("qvz: %s could not be mounted", archives[i]);
            result = 1;
            break;
        }
        message("qvz: %s mounted at priority %d", archives[i], priority);
        devices.push_back(device);
    }

    if (result == 0) {
        fs_stat_t st = {};
        if (!path) {
            list(string::EMPTY, 0);
        } else if (!fs_stat(path, &st, FS_REALM_UFS)) {
            error("qvz: %s not found", path);
            result = 1;
        } else if (st.type == FS_TYPE_DIRECTORY) {
            list(path, 0);
        } else if (!print_file(path)) {
            result = 1;
        }
    }

    for (size_t i = devices.size(); i-- > 0;)
        ufs_unmount(devices[i]);
    fs_shutdown_roots();
    return result;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    if (std::strcmp(argv[1], "pack") == 0)
        return argc >= 4 ? pack(std::vector<std::string>(argv + 2, argv + argc - 1), argv[argc - 1]) : usage();
    return mount_and_read(argc, argv);
}

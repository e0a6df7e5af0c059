// fuzzing target: zip archives, their central directory and every entry read back
#include "fuzz/fuzz_target.h"

#include "mvcore/mvutils/ufs/mem_file.h"
#include "mvcore/mvutils/ufs/zip_device.h"

using namespace morva;

namespace {

// The input is opened as an archive in memory and, when the device accepts it, walked from "/"
// down: folders are listed and entered, files are looked up, opened and read in blocks. Depth and
// bytes read per file are both bounded, so a small input cannot keep a run busy for long.
constexpr unsigned FOLDER_DEPTH_MAX = 16;

// Lists every folder and reads every file of the archive.
void walk(zip_device_t& device, const string& folder, unsigned depth)
{
    // The root has depth 0, so folders down to depth 16 are listed.
    if (depth > FOLDER_DEPTH_MAX)
        return;
    auto_ptr_t<fs_dirlist_t> listing(device.read_dir(folder, false));
    if (!listing)
        return;
    for (const fs_direntry_t& entry : *listing) {
        string_dyn_t<> path(folder);
        // "/" gets no second slash: "/" and "a" give "/a", then "b" gives "/a/b".
        if (path.length() == 0 || path[path.length() - 1] != '/')
            path.append('/');
        path.append(entry.name);
        if (entry.type == FS_TYPE_DIRECTORY) {
            walk(device, path, depth + 1);
            continue;
        }
        fs_stat_t stat;
        device.stat(path, &stat);
        auto_ptr_t<file_t> file(device.open(path));
        if (!file)
            continue;
        char buffer[4096];
        uint64_t size = file->size();
        for (uint64_t at = 0; at < size && at < (1u << 20); at += sizeof(buffer)) {
            // The last block is shorter: 5000 bytes are read as 4096 and 904.
            uint32_t n = uint32_t(size - at < sizeof(buffer) ? size - at : sizeof(buffer));
            if (!file->block_read(buffer, n, at))
                break;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    auto_ptr_t<file_t> archive(new mem_file_t(data, uint32_t(size)));
    zip_device_t device(archive);
    if (device.is_valid())
        walk(device, string("/"), 0);
    return 0;
}

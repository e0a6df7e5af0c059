// union file system: devices mounted by priority, one path space
#pragma once
#include <cstdint>

#include "mvcore/mvutils/ufs/fs_device.h"

namespace morva {

// Inclusive range of mount priorities a search looks at.
struct ufs_window_t {
    int32_t min;
    int32_t max;
};
constexpr ufs_window_t UFS_WINDOW_ALL = {-100000, 100000};

// Brings a union path into its one accepted form: absolute, runs of '/' folded, no
// trailing '/' (the root "/" becomes the empty path). Refuses (false) a relative path,
// "." or ".." components, backslashes and control characters.
bool ufs_normalize_path(mstring_t* out, const string& path);

// The union of mounted devices. A path is answered by the first device, from the highest
// priority down, whose mount point heads the path at a component boundary and that
// serves it; the device sees the path with the mount point removed. Among equal
// priorities the device mounted last is asked first, so a later mount overrides an
// earlier one. The union owns none of its devices.
class ufs_device_t : public fs_device_t {
public:
    ufs_device_t() : fs_device_t(string::EMPTY, false) {}
    ~ufs_device_t() override;

    file_t* open(const string& path) override { return open_in(path, UFS_WINDOW_ALL); }
    file_t* create(const string& path) override { return create_in(path, UFS_WINDOW_ALL); }
    file_t* create_new(const string& path) override { return create_new_in(path, UFS_WINDOW_ALL); }
    file_t* append(const string& path) override { return append_in(path, UFS_WINDOW_ALL); }
    bool remove(const string& path) override { return remove_in(path, UFS_WINDOW_ALL); }
    bool stat(const string& path, fs_stat_t* out) override { return stat_in(path, out, UFS_WINDOW_ALL); }
    bool mkdir(const string& path) override { return mkdir_in(path, UFS_WINDOW_ALL); }
    bool rmdir(const string& path) override { return rmdir_in(path, UFS_WINDOW_ALL); }
    fs_dirlist_t* read_dir(const string& path, bool full_names) override
    {
        return read_dir_in(path, full_names, UFS_WINDOW_ALL);
    }
    bool rename(const string& from, const string& to) override { return rename_in(from, to, UFS_WINDOW_ALL); }

    // The searches within a window of priorities. Writing operations pass over
    // read-only devices; open and stat ask them too.
    virtual file_t* open_in(const string& path, ufs_window_t window);
    virtual file_t* create_in(const string& path, ufs_window_t window);
    virtual file_t* create_new_in(const string& path, ufs_window_t window);
    virtual file_t* append_in(const string& path, ufs_window_t window);
    virtual bool remove_in(const string& path, ufs_window_t window);
    virtual bool mkdir_in(const string& path, ufs_window_t window);
    virtual bool rmdir_in(const string& path, ufs_window_t window);
    virtual bool stat_in(const string& path, fs_stat_t* out, ufs_window_t window);
    // Merges the listings of every device that covers the path: higher priorities
    // first, an entry whose name and type were already listed is dropped. Never null.
    virtual fs_dirlist_t* read_dir_in(const string& path, bool full_names, ufs_window_t window);
    // Renamed by the first writable device that holds both paths below its mount point.
    virtual bool rename_in(const string& from, const string& to, ufs_window_t window);

    // Adds a mount entry; the device may be mounted more than once. False with a
    // message for a mount point that is not a valid union path.
    bool mount(fs_device_t* device, const string& mount_point, int32_t priority);
    // Removes the first entry of the device; false when it is not mounted.
    bool unmount(fs_device_t* device);

private:
    struct mount_t {
        fs_device_t* device = nullptr;
        string_dyn_t<> mount_point;
        int32_t priority = 0;
    };
    enum op_t { OP_OPEN, OP_CREATE, OP_CREATE_NEW, OP_APPEND };

    file_t* search_file(const string& path, ufs_window_t window, op_t op);
    template <class F>
    bool search(const string& path, ufs_window_t window, bool writing, F&& ask);

    array_dyn_t<mount_t>* m_mounts = nullptr;
};

}  // namespace morva

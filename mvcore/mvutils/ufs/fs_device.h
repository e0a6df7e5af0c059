// file system devices: what every device of the file systems offers
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"

namespace morva {

// Kinds of device that can be created by kind number.
enum fs_device_type_t : uint32_t {
    FS_DEVICE_DIRECTORY = 0,
    FS_DEVICE_DIRECTORY_LIST = 1,  // stat and listings only
    FS_DEVICE_CONVERTING = 2,
    FS_DEVICE_ZIP = 3,
};

// One entry of a listing.
struct fs_direntry_t {
    string_dyn_t<> name;
    uint32_t type = FS_TYPE_NONE;  // 0 none, 1 file, 2 directory
    // A symbolic link of a native folder; type is then that of what it points to.
    bool link = false;
};

using fs_dirlist_t = list_dyn_t<fs_direntry_t>;

// Capacity of native paths composed by devices; a longer path is refused, never cut.
constexpr unsigned FS_NATIVE_PATH_MAX = 256;
using fs_native_path_t = string_fixed_t<FS_NATIVE_PATH_MAX>;

// A device answers paths below its mount point (with the mount point removed; they keep
// their leading '/' when the mount point is empty). The base answers nothing.
// Devices belong to whoever made them and are unmounted before they are destroyed.
class fs_device_t {
public:
    fs_device_t(const string& root, bool read_only) : m_read_only(read_only), m_root(root) {}
    virtual ~fs_device_t() {}

    // A new file for reading, truncated for writing, or for writing behind the kept
    // content; null when the device cannot serve the path. The caller owns the file.
    virtual file_t* open(const string& path);
    virtual file_t* create(const string& path);
    virtual file_t* append(const string& path);
    // A file that did not exist, made for writing without following a link: null when
    // anything (a file, a folder, a link) already stands at the path. The safe way to
    // make a temporary file in a folder others can write to.
    virtual file_t* create_new(const string& path);
    virtual bool remove(const string& path);
    // out may be null.
    virtual bool stat(const string& path, fs_stat_t* out);
    // Native path of a device path: the root and the path joined with one '/'. False
    // (out then undefined) when the result does not fit out.
    virtual bool get_system_path(mstring_t* out, const string& path);
    virtual bool mkdir(const string& path);
    virtual bool rmdir(const string& path);
    // A new listing owned by the caller, or null.
    virtual fs_dirlist_t* read_dir(const string& path, bool full_names);
    // Makes the folder that holds path; true when there is nothing to make.
    virtual bool create_parent_directory(const string& path);
    virtual const string& get_name() const { return string::EMPTY; }
    // Renames a file within the device, replacing an existing target in one step (the
    // replacement keeps the target's permission bits). Used to write files safely:
    // write a temporary file beside the old one, then rename it over.
    virtual bool rename(const string& from, const string& to);

    void change_root(const string& root) { m_root = root; }
    const string& get_root() const { return m_root; }
    bool is_read_only() const { return m_read_only; }
    bool is_valid() const { return m_valid != 0; }

    fs_device_t(const fs_device_t&) = delete;
    fs_device_t& operator=(const fs_device_t&) = delete;

protected:
    uint8_t m_read_only;
    string_dyn_t<> m_root;
    // Cleared by a device whose set-up failed; such a device is never mounted.
    uint32_t m_valid = 1;
};

}  // namespace morva

// file systems: the two roots and the fs_ functions that pick one by realm
#include "mvcore/mvutils/ufs/fs.h"

#include "mvcore/mvutils/ufs/dir_device.h"

namespace morva {

namespace {

// Keeps the two root devices and sends path calls to the one their realm selects. Opening,
// creating and appending share open_file, which checks union paths, picks the operation and marks
// the file with its realm; the other path calls ask root_of and go straight to the device.
// fs_init_roots has to run first: before it, and after fs_shutdown_roots, both pointers are null
// and path calls fail or return nothing.
ufs_device_t* g_ufs_root = nullptr;
sysfs_device_t* g_sysfs_root = nullptr;

fs_device_t* root_of(fs_realm_t realm)
{
    switch (realm) {
    case FS_REALM_UFS:
        return g_ufs_root;
    case FS_REALM_SYSTEM:
        return g_sysfs_root;
    default:
        return nullptr;
    }
}

// The number shows up in the failed-open message: "(/a.txt:1)" there means a create.
enum open_mode_t { MODE_OPEN = 0, MODE_CREATE = 1, MODE_APPEND = 2 };

auto_ptr_t<file_t>::ret_t open_file(const string& path, fs_realm_t realm, open_mode_t mode)
{
    if (realm == FS_REALM_UFS) {
        if (path[0] != '/') {
            error("[fs] fs_open called with invalid path \"%s\" (expected absolute path, starting with slash)",
                  path.c_str());
            return auto_ptr_t<file_t>();
        }
        // Only the success of the normalising counts here; the root still receives path as it was
        // given.
        string_dyn_t<> normal;
        if (!ufs_normalize_path(&normal, path)) {
            error("[fs] fs_open refused path \"%s\" (\".\" or \"..\" components, backslashes or control characters)",
                  path.c_str());
            return auto_ptr_t<file_t>();
        }
    }
    fs_device_t* root = root_of(realm);
    if (!root) {
        error("[fs] unable to retrive device pointer of specified type (%d)", static_cast<int>(realm));
        return auto_ptr_t<file_t>();
    }
    file_t* file = nullptr;
    switch (mode) {
    case MODE_OPEN:
        file = root->open(path);
        break;
    case MODE_CREATE:
        file = root->create(path);
        break;
    case MODE_APPEND:
        file = root->append(path);
        break;
    }
    if (!file) {
        error("[fs] file open failed! (%s:%d)", path.c_str(), static_cast<int>(mode));
        return auto_ptr_t<file_t>();
    }
    // Set before the file is handed out, since file_proxy_t copies the realm when it wraps a file.
    file->set_fs_realm(realm);
    return auto_ptr_t<file_t>(file);
}

}  // namespace

// Each root is tested by itself, so a repeated call keeps the existing union and its mounts.
void fs_init_roots()
{
    if (!g_sysfs_root)
        g_sysfs_root = new sysfs_device_t;
    if (!g_ufs_root)
        g_ufs_root = new ufs_device_t;
}

// Nulling the pointers makes later calls fail through root_of instead of reaching a destroyed
// device, and lets fs_init_roots build new roots.
void fs_shutdown_roots()
{
    delete g_ufs_root;
    g_ufs_root = nullptr;
    delete g_sysfs_root;
    g_sysfs_root = nullptr;
}

ufs_device_t* ufs_root()
{
    return g_ufs_root;
}

fs_device_t* sysfs_root()
{
    return g_sysfs_root;
}

// Before fs_init_roots this does nothing, and the folder is not remembered for later.
void sysfs_change_root(const string& root)
{
    if (g_sysfs_root)
        g_sysfs_root->change_root(root);
}

auto_ptr_t<file_t>::ret_t fs_open(const string& path, fs_realm_t realm)
{
    return open_file(path, realm, MODE_OPEN);
}

auto_ptr_t<file_t>::ret_t fs_create(const string& path, fs_realm_t realm)
{
    return open_file(path, realm, MODE_CREATE);
}

auto_ptr_t<file_t>::ret_t fs_append(const string& path, fs_realm_t realm)
{
    auto_ptr_t<file_t> file = open_file(path, realm, MODE_APPEND);
    // An empty pointer was already reported by open_file and is passed on without the seek.
    if (file)
        file->seek(0, FS_SEEK_END);
    return file;
}

bool fs_remove(const string& path, fs_realm_t realm)
{
    fs_device_t* root = root_of(realm);
    return root && root->remove(path);
}

bool fs_mkdir(const string& path, fs_realm_t realm)
{
    fs_device_t* root = root_of(realm);
    return root && root->mkdir(path);
}

bool fs_rmdir(const string& path, fs_realm_t realm)
{
    fs_device_t* root = root_of(realm);
    return root && root->rmdir(path);
}

bool fs_stat(const string& path, fs_stat_t* out, fs_realm_t realm)
{
    fs_device_t* root = root_of(realm);
    return root && root->stat(path, out);
}

bool fs_file_exists(const string& path, fs_realm_t realm)
{
    fs_stat_t st{};
    // type counts only after a successful stat; a folder at the path gives false.
    return fs_stat(path, &st, realm) && st.type == FS_TYPE_FILE;
}

bool fs_directory_exists(const string& path, fs_realm_t realm)
{
    fs_stat_t st{};
    return fs_stat(path, &st, realm) && st.type == FS_TYPE_DIRECTORY;
}

auto_ptr_t<fs_dirlist_t>::ret_t fs_read_dir(const string& path, bool full_names, fs_realm_t realm)
{
    fs_device_t* root = root_of(realm);
    return auto_ptr_t<fs_dirlist_t>(root ? root->read_dir(path, full_names) : nullptr);
}

// One realm serves both names, so a file cannot be renamed from the union to the system device or
// back.
bool fs_rename(const string& from, const string& to, fs_realm_t realm)
{
    fs_device_t* root = root_of(realm);
    return root && root->rename(from, to);
}

// After false the device is still the caller's to delete, as ufs_mount does.
bool ufs_mount_device(fs_device_t* device, const string& mount_point, int priority)
{
    if (!g_ufs_root) {
        error("[fs] unable to retrive device pointer of specified type (%d)", static_cast<int>(FS_REALM_UFS));
        return false;
    }
    return g_ufs_root->mount(device, mount_point, priority);
}

void ufs_unmount_device(fs_device_t* device)
{
    if (!g_ufs_root || !g_ufs_root->unmount(device))
        error("Error unmounting device: device not found!");
}

}  // namespace morva

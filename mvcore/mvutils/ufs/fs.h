// file systems: the two roots and the fs_ functions that pick one by realm
#pragma once
#include <cstdint>

#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs_device.h"
#include "mvcore/mvutils/ufs/ufs_device.h"

namespace morva {

// Creates the system device (realm 2), then the empty union (realm 1). Called at core
// start-up; a second call changes nothing.
void fs_init_roots();
// Destroys the union, then the system device; mounted devices are not destroyed.
void fs_shutdown_roots();
// The roots, or null outside start-up and shutdown.
ufs_device_t* ufs_root();
fs_device_t* sysfs_root();
// Sets the folder that realm-2 paths are relative to (empty: the working folder).
void sysfs_change_root(const string& root);

// Opens for reading, creates (truncating) or opens for appending (positioned at the end)
// the file at path. Realm 1 takes absolute union paths, realm 2 native paths. Failures
// are reported and give an empty pointer; the caller owns the file.
auto_ptr_t<file_t>::ret_t fs_open(const string& path, fs_realm_t realm);
auto_ptr_t<file_t>::ret_t fs_create(const string& path, fs_realm_t realm);
auto_ptr_t<file_t>::ret_t fs_append(const string& path, fs_realm_t realm);

// These report nothing: false or an empty result when no device answers.
bool fs_remove(const string& path, fs_realm_t realm);
bool fs_mkdir(const string& path, fs_realm_t realm);
bool fs_rmdir(const string& path, fs_realm_t realm);
bool fs_stat(const string& path, fs_stat_t* out, fs_realm_t realm);
bool fs_file_exists(const string& path, fs_realm_t realm);
bool fs_directory_exists(const string& path, fs_realm_t realm);
// The listing of a folder, or null (never null in realm 1); the caller owns it.
auto_ptr_t<fs_dirlist_t>::ret_t fs_read_dir(const string& path, bool full_names, fs_realm_t realm);
// Renames a file within one device, replacing the target in one step.
bool fs_rename(const string& from, const string& to, fs_realm_t realm);

// Mounts a device of the caller's into the union at a mount point with a priority;
// false (reported) for a bad mount point or before start-up.
bool ufs_mount_device(fs_device_t* device, const string& mount_point, int priority);
// Removes the first mount of the device; reported when it is not mounted.
void ufs_unmount_device(fs_device_t* device);

}  // namespace morva

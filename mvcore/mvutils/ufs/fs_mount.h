// device making and mounting: devices of a kind over a source, mounted into the union
#pragma once
#include <cstdint>

#include "mvcore/mvutils/ufs/fs_device.h"

namespace morva {

// A new device of the kind over the source: a folder (kind 0, with the flag), a
// list-only folder (1), the converting device (2) or a zip archive opened as a native
// file (3). The result may be invalid; null (reported) for an unknown kind or an archive
// that does not open. The caller owns it.
fs_device_t* fs_create_device(fs_device_type_t kind, const string& source, bool read_only);

// Makes a device and mounts it. Null when it could not be made (reported), was invalid
// (silently: a missing optional folder) or could not be mounted (reported). The caller
// owns the mounted device and ends it with ufs_unmount.
fs_device_t* ufs_mount(fs_device_type_t kind, const string& source, const string& mount_point, bool read_only,
                       int priority);
// Unmounts and destroys a device made by ufs_mount or ufs_mount_romfs.
void ufs_unmount(fs_device_t* device);

// Mounts a zip archive image held in memory; the image must stay alive and unchanged
// while it is mounted. Its log line names the archive "<mem-addr-file>".
fs_device_t* ufs_mount_romfs(const void* image, uint32_t size, const string& mount_point, int priority);

}  // namespace morva

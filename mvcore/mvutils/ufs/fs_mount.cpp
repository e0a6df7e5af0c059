// device making and mounting: kinds, validity and the memory archive
#include "mvcore/mvutils/ufs/fs_mount.h"

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/cvfs_device.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/mem_file.h"
#include "mvcore/mvutils/ufs/zip_device.h"

#include <new>

namespace morva {

// Makes devices by kind and mounts them into the union, undoing the work when a step fails.
// ufs_mount and ufs_mount_romfs both create, check validity, then mount, and delete the device if
// a later step refuses it. A returned device belongs to the caller, who ends it with ufs_unmount.
// Zip sources are opened through the system realm, so the roots must exist first.
fs_device_t* fs_create_device(fs_device_type_t kind, const string& source, bool read_only)
{
    switch (kind) {
    case FS_DEVICE_DIRECTORY:
        return new (std::nothrow) dir_device_t(source, read_only);
    case FS_DEVICE_DIRECTORY_LIST:
        return new (std::nothrow) dir_list_device_t(source);
    case FS_DEVICE_CONVERTING:
        return new (std::nothrow) cvfs_device_t(source);
    case FS_DEVICE_ZIP: {
        auto_ptr_t<file_t> archive = fs_open(source, FS_REALM_SYSTEM);
        // No message here, since fs_open has already reported the failure.
        if (!archive)
            return nullptr;
        return new (std::nothrow) zip_device_t(archive);
    }
    }
    error("Error creating FS device!");
    return nullptr;
}

fs_device_t* ufs_mount(fs_device_type_t kind, const string& source, const string& mount_point, bool read_only,
                       int priority)
{
    fs_device_t* device = fs_create_device(kind, source, read_only);
    if (!device) {
        error("UFS: error creating device!");
        return nullptr;
    }
    // Checked before mounting, so the union never receives a device whose set-up failed.
    if (!device->is_valid()) {
        delete device;
        return nullptr;
    }
    if (!ufs_mount_device(device, mount_point, priority)) {
        error("UFS: error mountig device!");
        delete device;
        return nullptr;
    }
    return device;
}

void ufs_unmount(fs_device_t* device)
{
    if (!device)
        return;
    // Unmounted before the delete, or the union would keep a pointer to a destroyed device. Only
    // one mount is removed, so the device must not be mounted twice.
    ufs_unmount_device(device);
    delete device;
}

fs_device_t* ufs_mount_romfs(const void* image, uint32_t size, const string& mount_point, int priority)
{
    auto_ptr_t<file_t> file(new (std::nothrow) mem_file_t(image, size));
    if (!file) {
        error("UFS: error binding romfs");
        return nullptr;
    }
    zip_device_t* device = new (std::nothrow) zip_device_t(file);
    // Covers a failed allocation as well; deleting null is harmless.
    if (!device || !device->is_valid()) {
        error("UFS: romfs device not valid!");
        delete device;
        return nullptr;
    }
    if (!ufs_mount_device(device, mount_point, priority)) {
        error("UFS: error mountig romfs device!");
        delete device;
        return nullptr;
    }
    return device;
}

}  // namespace morva

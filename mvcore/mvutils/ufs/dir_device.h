// system file devices: folders of the operating system as file system devices
#pragma once
#include <cstdint>

#include "mvcore/mvutils/ufs/fs_device.h"

namespace plat {
struct sys_file_t;
}

namespace morva {

class dir_device_t;

// A native file opened by a directory device. It must not outlive its device.
class dir_file_t : public file_t {
public:
    dir_file_t(const string& path, dir_device_t* device, plat::sys_file_t* handle)
        : file_t(path), m_device(device), m_handle(handle)
    {
    }
    ~dir_file_t() override;

    // Both transfer at once; the request comes back completed.
    file_request_t* begin_read(void* buffer, uint32_t count, uint64_t position) override;
    file_request_t* begin_write(const void* buffer, uint32_t count, uint64_t position) override;
    void get_system_location(mstring_t* out) override;
    bool io_read(void* buffer, uint32_t count, uint64_t position) override;
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override;
    bool io_stat(fs_stat_t* out) override;
    // Closes the system handle now; false when the system reports a failed close.
    bool close() override;
    bool sync() override;

private:
    dir_device_t* m_device;
    plat::sys_file_t* m_handle;
};

// A native folder (the root, without a trailing '/'; empty for paths taken as they
// are). A root that is not an existing folder leaves the device invalid.
class dir_device_t : public fs_device_t {
public:
    dir_device_t(const string& root, bool read_only);

    file_t* open(const string& path) override;
    // Create, create_new and append make the parent folders first.
    file_t* create(const string& path) override;
    file_t* create_new(const string& path) override;
    file_t* append(const string& path) override;
    bool remove(const string& path) override;
    bool stat(const string& path, fs_stat_t* out) override;
    // Makes every folder along the path, from the shortest.
    bool mkdir(const string& path) override;
    bool rmdir(const string& path) override;
    // Never null. Drops ".", "..", ".svn" and entries of no known kind; full names
    // are the device path and the name joined by '/'.
    fs_dirlist_t* read_dir(const string& path, bool full_names) override;
    // Only on a writable device.
    bool rename(const string& from, const string& to) override;

protected:
    dir_device_t(const string& root, bool read_only, bool check_root);
};

// Folder device that only gives stats and listings, through the system device; always
// read-only. Full names in listings are relative to its root.
class dir_list_device_t : public fs_device_t {
public:
    explicit dir_list_device_t(const string& root) : fs_device_t(root, true) {}

    bool stat(const string& path, fs_stat_t* out) override;
    fs_dirlist_t* read_dir(const string& path, bool full_names) override;
};

// The system file system: a writable directory device, empty root until changed.
class sysfs_device_t : public dir_device_t {
public:
    sysfs_device_t() : dir_device_t(string::EMPTY, false, false) {}
};

// Report a problem about a file: "[<native location>] <text>" through error, message or
// warning; "NULL" stands for a missing file.
void file_error(file_t* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void file_message(file_t* file, const char* format, ...) __attribute__((format(printf, 2, 3)));
void file_warning(file_t* file, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace morva

// files: the engine's abstract open file
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

// Result of the last operation of a file that sets it.
enum fs_error_t : uint32_t {
    FS_ERROR_NONE = 0,
    FS_ERROR_UNSUPPORTED = 1,
    FS_ERROR_FAILED = 2,
    FS_ERROR_BAD_ORIGIN = 3,
};

// The path space a file was opened through: 1 the union file system, 2 native paths.
enum fs_realm_t : uint32_t {
    FS_REALM_NONE = 0,
    FS_REALM_UFS = 1,
    FS_REALM_SYSTEM = 2,
};

// Origin of a seek.
enum fs_whence_t : uint32_t {
    FS_SEEK_SET = 0,
    FS_SEEK_CUR = 1,
    FS_SEEK_END = 2,
};

struct fs_stat_t {
    uint64_t time;  // last write, 100 ns units since 1601; 0 where unknown
    uint64_t size;
    uint32_t type;  // 0 none, 1 file, 2 directory
};

class file_request_t;

// An open file. Obtained from the file system or a device; the caller owns it and
// destroys it to close it. Concrete files override the virtual operations.
class file_t {
public:
    explicit file_t(const string& path) : m_path(path) {}
    virtual ~file_t() {}

    virtual file_request_t* begin_read(void* buffer, uint32_t count, uint64_t position)
    {
        (void)buffer, (void)count, (void)position;
        m_error = FS_ERROR_UNSUPPORTED;
        return nullptr;
    }
    virtual file_request_t* begin_write(const void* buffer, uint32_t count, uint64_t position)
    {
        (void)buffer, (void)count, (void)position;
        m_error = FS_ERROR_UNSUPPORTED;
        return nullptr;
    }
    // Writes the native location into out; files without one leave out unchanged.
    virtual void get_system_location(mstring_t* out) { (void)out; }
    // Reads or writes exactly count bytes at an absolute position.
    virtual bool io_read(void* buffer, uint32_t count, uint64_t position)
    {
        (void)buffer, (void)count, (void)position;
        return false;
    }
    virtual bool io_write(const void* buffer, uint32_t count, uint64_t position)
    {
        (void)buffer, (void)count, (void)position;
        return false;
    }
    virtual void flush() {}
    virtual bool io_stat(fs_stat_t* out)
    {
        (void)out;
        return false;
    }

    // At the position: on success the position advances and the error is cleared; on
    // failure the position stays and the error is FS_ERROR_FAILED.
    bool read(void* buffer, uint32_t count)
    {
        if (!io_read(buffer, count, m_position)) {
            m_error = FS_ERROR_FAILED;
            return false;
        }
        m_position += count;
        m_error = FS_ERROR_NONE;
        return true;
    }
    bool write(const void* buffer, uint32_t count)
    {
        if (!io_write(buffer, count, m_position)) {
            m_error = FS_ERROR_FAILED;
            return false;
        }
        m_position += count;
        m_error = FS_ERROR_NONE;
        return true;
    }
    fs_error_t get_error() const { return m_error; }

    file_t(const file_t&) = delete;
    file_t& operator=(const file_t&) = delete;

protected:
    string_dyn_t<> m_path;
    uint64_t m_position = 0;
    fs_error_t m_error = FS_ERROR_NONE;
    fs_realm_t m_realm = FS_REALM_NONE;
};

}  // namespace morva

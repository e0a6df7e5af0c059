// files: the engine's abstract open file and its transfer requests
#pragma once
#include <cstdarg>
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

// Entry kinds of stats and listings.
enum : uint32_t { FS_TYPE_NONE = 0, FS_TYPE_FILE = 1, FS_TYPE_DIRECTORY = 2 };

struct fs_stat_t {
    uint64_t time;  // last write, 100 ns units since 1601; 0 where unknown
    uint64_t size;  // bytes; 0 for directories where the device gives none
    uint32_t type;  // 0 none, 1 file, 2 directory
};

class file_request_t;

// An open file. Obtained from the file system or a device; the caller owns it and
// destroys it to close it. Concrete files override the virtual operations; the
// non-virtual ones keep the position and the error.
class file_t {
public:
    explicit file_t(const string& path) : m_path(path) {}
    virtual ~file_t() {}

    // Starts a transfer at an absolute position; the caller owns the request.
    // Files without requests set FS_ERROR_UNSUPPORTED and return null.
    virtual file_request_t* begin_read(void* buffer, uint32_t count, uint64_t position);
    virtual file_request_t* begin_write(const void* buffer, uint32_t count, uint64_t position);
    // Writes the native location into out; files without one leave out unchanged.
    virtual void get_system_location(mstring_t* out) { (void)out; }
    // Reads or writes exactly count bytes at an absolute position.
    virtual bool io_read(void* buffer, uint32_t count, uint64_t position);
    virtual bool io_write(const void* buffer, uint32_t count, uint64_t position);
    // Pushes buffered data out; no file of the core library buffers.
    virtual void flush() {}
    // Closes the file before its destruction and reports whether that succeeded, for
    // writers that must know their data reached the storage; every later transfer fails.
    // Files without a system handle only flush.
    virtual bool close()
    {
        flush();
        return true;
    }
    // Waits until the written data has reached the storage, so that a rename done next
    // can rely on it; false when it may not have. Files without a system handle hold
    // nothing that could be lost and answer true.
    virtual bool sync() { return true; }
    virtual bool io_stat(fs_stat_t* out);

    // At the position: on success the position advances and the error is cleared; on
    // failure the position stays and the error is FS_ERROR_FAILED.
    bool read(void* buffer, uint32_t count);
    bool write(const void* buffer, uint32_t count);
    // At an absolute position; the file's own position does not move.
    bool block_read(void* buffer, uint32_t count, uint64_t position);
    bool block_write(const void* buffer, uint32_t count, uint64_t position);
    // Moves the position by a signed 32-bit offset from the start, the position or the
    // end; any other origin sets FS_ERROR_BAD_ORIGIN. The position may pass the end:
    // a later read there fails.
    bool seek(int32_t offset, fs_whence_t origin);
    // Size and last-write time from a stat; on failure 0 and FS_ERROR_FAILED.
    uint64_t size();
    uint64_t time();
    // True when the position equals the size (a position beyond it is not the end).
    bool eof();
    bool stat(fs_stat_t* out);
    // Formats and writes the text (without terminator) at the position.
    void printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void vprintf(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    fs_error_t get_error() const { return m_error; }
    fs_realm_t get_fs_realm() const { return m_realm; }
    void set_fs_realm(fs_realm_t realm) { m_realm = realm; }
    // The path the device saw: below the mount point for a union file.
    const string& get_path() const { return m_path; }
    uint64_t get_position() const { return m_position; }

    file_t(const file_t&) = delete;
    file_t& operator=(const file_t&) = delete;

protected:
    string_dyn_t<> m_path;
    uint64_t m_position = 0;
    fs_error_t m_error = FS_ERROR_NONE;
    fs_realm_t m_realm = FS_REALM_NONE;
};

// A transfer started by begin_read or begin_write. The files of the core library finish
// the transfer before handing the request out.
class file_request_t {
public:
    enum : uint32_t { STATE_DONE = 0, STATE_PENDING = 1 };
    // Result of a failed transfer.
    static constexpr uint32_t RESULT_FAILED = 0xFFFFFFFFu;

    file_request_t(file_t* file, void* buffer, uint32_t count, uint64_t position)
        : m_file(file), m_position(position), m_buffer(buffer), m_count(count)
    {
    }
    // Bytes transferred, RESULT_FAILED, or 0 while pending.
    virtual uint32_t get_result() const { return m_result; }
    virtual bool is_done() const { return m_state != STATE_PENDING; }
    virtual ~file_request_t() {}

    file_request_t(const file_request_t&) = delete;
    file_request_t& operator=(const file_request_t&) = delete;

protected:
    file_t* m_file;
    uint64_t m_position;
    void* m_buffer;
    uint32_t m_count;
    uint32_t m_state = STATE_PENDING;
    uint32_t m_result = 0;
};

}  // namespace morva

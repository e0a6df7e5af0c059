// forwarding files: a file that works through another one it owns
#pragma once
#include <cstdint>

#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/file.h"

namespace morva {

// Forwards transfers and stats to the wrapped file, which it owns, and takes over the
// wrapped file's error after each of them. It keeps its own position.
class file_proxy_t : public file_t {
public:
    // Takes the file out of the caller's pointer (left empty); copies its path and realm.
    explicit file_proxy_t(auto_ptr_t<file_t>& file);
    ~file_proxy_t() override;

    void get_system_location(mstring_t* out) override;
    bool io_read(void* buffer, uint32_t count, uint64_t position) override;
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override;
    void flush() override {}
    // Closes the wrapped file.
    bool close() override { return m_file ? m_file->close() : true; }
    bool sync() override { return m_file ? m_file->sync() : true; }
    bool io_stat(fs_stat_t* out) override;

protected:
    file_t* m_file;
};

// A proxy that obfuscates every byte with a fixed exclusive-or on the way in and out.
// It hides nothing from anyone who looks; it exists for files written that way.
// The caller's buffer is never changed by a write.
class cfile_t : public file_proxy_t {
public:
    static constexpr uint8_t OBFUSCATION_BYTE = 0x5A;

    explicit cfile_t(auto_ptr_t<file_t>& file) : file_proxy_t(file) {}

    bool io_read(void* buffer, uint32_t count, uint64_t position) override;
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override;
};

}  // namespace morva

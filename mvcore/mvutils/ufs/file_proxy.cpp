// forwarding files: a file that works through another one it owns
#include "mvcore/mvutils/ufs/file_proxy.h"

namespace morva {

// Passes reads, writes and stats on to a wrapped file and copies that file's error afterwards. The
// constructor asks for the path before release() empties the caller's pointer. A null file gives
// an empty path, and transfers and io_stat then return false. cfile_t puts a byte transform on top
// of these transfers.
file_proxy_t::file_proxy_t(auto_ptr_t<file_t>& file) : file_t(file ? file->get_path() : string::EMPTY)
{
    m_file = file.release();
    if (m_file)
        m_realm = m_file->get_fs_realm();
}

file_proxy_t::~file_proxy_t()
{
    delete m_file;
}

void file_proxy_t::get_system_location(mstring_t* out)
{
    if (m_file)
        m_file->get_system_location(out);
}

bool file_proxy_t::io_read(void* buffer, uint32_t count, uint64_t position)
{
    if (!m_file)
        return false;
    const bool ok = m_file->block_read(buffer, count, position);
    m_error = m_file->get_error();
    return ok;
}

bool file_proxy_t::io_write(const void* buffer, uint32_t count, uint64_t position)
{
    if (!m_file)
        return false;
    const bool ok = m_file->block_write(buffer, count, position);
    m_error = m_file->get_error();
    return ok;
}

bool file_proxy_t::io_stat(fs_stat_t* out)
{
    if (!m_file)
        return false;
    const bool ok = m_file->stat(out);
    m_error = m_file->get_error();
    return ok;
}

bool cfile_t::io_read(void* buffer, uint32_t count, uint64_t position)
{
    if (!file_proxy_t::io_read(buffer, count, position))
        return false;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // One exclusive-or both encodes and decodes: 0x41 is stored as 0x1B, and 0x1B ^ 0x5A is 0x41
    // again.
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] ^= OBFUSCATION_BYTE;
    return true;
}

bool cfile_t::io_write(const void* buffer, uint32_t count, uint64_t position)
{
    if (count == 0)
        return file_proxy_t::io_write(buffer, 0, position);
    // Encoded in a copy because buffer belongs to the caller; a failed allocation ends in false
    // before anything is written.
    uint8_t* copy = new (std::nothrow) uint8_t[count];
    if (!copy)
        return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i)
        copy[i] = bytes[i] ^ OBFUSCATION_BYTE;
    const bool ok = file_proxy_t::io_write(copy, count, position);
    delete[] copy;
    return ok;
}

}  // namespace morva

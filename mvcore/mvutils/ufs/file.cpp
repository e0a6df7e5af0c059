// files: position, error and formatted writing shared by every kind of file
#include "mvcore/mvutils/ufs/file.h"

namespace morva {

// Default for files without requests: null comes back instead of a failed request, so callers must
// test the pointer before asking for a result.
file_request_t* file_t::begin_read(void* buffer, uint32_t count, uint64_t position)
{
    (void)buffer, (void)count, (void)position;
    m_error = FS_ERROR_UNSUPPORTED;
    return nullptr;
}

file_request_t* file_t::begin_write(const void* buffer, uint32_t count, uint64_t position)
{
    (void)buffer, (void)count, (void)position;
    m_error = FS_ERROR_UNSUPPORTED;
    return nullptr;
}

bool file_t::io_read(void* buffer, uint32_t count, uint64_t position)
{
    (void)buffer, (void)count, (void)position;
    return false;
}

bool file_t::io_write(const void* buffer, uint32_t count, uint64_t position)
{
    (void)buffer, (void)count, (void)position;
    return false;
}

bool file_t::io_stat(fs_stat_t* out)
{
    (void)out;
    return false;
}

bool file_t::read(void* buffer, uint32_t count)
{
    if (!io_read(buffer, count, m_position)) {
        m_error = FS_ERROR_FAILED;
        return false;
    }
    // The position moves by the full count because io_read succeeds only when it has transferred
    // exactly that much.
    m_position += count;
    m_error = FS_ERROR_NONE;
    return true;
}

bool file_t::write(const void* buffer, uint32_t count)
{
    if (!io_write(buffer, count, m_position)) {
        m_error = FS_ERROR_FAILED;
        return false;
    }
    m_position += count;
    m_error = FS_ERROR_NONE;
    return true;
}

// Touches m_error but not m_position, so it can be mixed with read() and write() without
// disturbing them.
bool file_t::block_read(void* buffer, uint32_t count, uint64_t position)
{
    bool ok = io_read(buffer, count, position);
    m_error = ok ? FS_ERROR_NONE : FS_ERROR_FAILED;
    return ok;
}

bool file_t::block_write(const void* buffer, uint32_t count, uint64_t position)
{
    bool ok = io_write(buffer, count, position);
    m_error = ok ? FS_ERROR_NONE : FS_ERROR_FAILED;
    return ok;
}

bool file_t::seek(int32_t offset, fs_whence_t origin)
{
    // Widening with the sign first makes a negative offset work in unsigned arithmetic: -4 becomes
    // 2^64 - 4, and adding that to position 10 wraps round to 6.
    const uint64_t delta = static_cast<uint64_t>(static_cast<int64_t>(offset));
    switch (origin) {
    case FS_SEEK_SET:
        m_position = delta;
        return true;
    case FS_SEEK_CUR:
        m_position += delta;
        return true;
    case FS_SEEK_END:
        // size() runs a stat, so this origin also overwrites m_error; the two above leave it
        // alone.
        m_position = size() + delta;
        return true;
    default:
        m_error = FS_ERROR_BAD_ORIGIN;
        return false;
    }
}

bool file_t::stat(fs_stat_t* out)
{
    bool ok = io_stat(out);
    m_error = ok ? FS_ERROR_NONE : FS_ERROR_FAILED;
    return ok;
}

uint64_t file_t::size()
{
    fs_stat_t st{};
    return stat(&st) ? st.size : 0;
}

uint64_t file_t::time()
{
    fs_stat_t st{};
    return stat(&st) ? st.time : 0;
}

// Stats the file on each call, which costs a system query for native files and replaces the error
// of the previous operation.
bool file_t::eof()
{
    return m_position == size();
}

void file_t::vprintf(const char* format, va_list args)
{
    string_dyn_t<> text;
    // The whole text is formatted before anything is written, so a formatting failure leaves both
    // file and position unchanged.
    if (!text.vprintf(format, args)) {
        m_error = FS_ERROR_FAILED;
        return;
    }
    const uint32_t length = text.length();
    if (!io_write(text.c_str(), length, m_position)) {
        m_error = FS_ERROR_FAILED;
        return;
    }
    m_position += length;
    m_error = FS_ERROR_NONE;
}

// Returns nothing; callers learn of a failure through get_error().
void file_t::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

}  // namespace morva

// memory file: bounded copies out of a memory block
#include "mvcore/mvutils/ufs/mem_file.h"

#include <cstring>

namespace morva {

// Serves reads and stat queries from a memory block. A read passing the end fails without copying,
// and the remaining size is found by subtraction so position plus count cannot overflow.
bool mem_file_t::io_read(void* buffer, uint32_t count, uint64_t position)
{
    if (count == 0 || !buffer)
        return true;
    if (position > m_size || count > m_size - position)
        return false;
    std::memcpy(buffer, static_cast<const uint8_t*>(m_block) + position, count);
    return true;
}

bool mem_file_t::io_stat(fs_stat_t* out)
{
    if (out) {
        out->type = FS_TYPE_FILE;
        out->size = m_size;
        out->time = 0;
    }
    return true;
}

}  // namespace morva

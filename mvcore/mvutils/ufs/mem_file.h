// memory file: a read-only file over a caller's memory block
#pragma once
#include <cstdint>

#include "mvcore/mvutils/ufs/file.h"

namespace morva {

// Reads from a block it does not own; the block must stay alive and unchanged while the
// file exists. Its path is "<mem-addr-file>"; it has no native location and time 0.
class mem_file_t : public file_t {
public:
    mem_file_t(const void* block, uint32_t size) : file_t("<mem-addr-file>"), m_block(block), m_size(size) {}

    bool io_read(void* buffer, uint32_t count, uint64_t position) override;
    bool io_write(const void*, uint32_t, uint64_t) override { return false; }
    bool io_stat(fs_stat_t* out) override;

private:
    const void* m_block;
    uint32_t m_size;
};

}  // namespace morva

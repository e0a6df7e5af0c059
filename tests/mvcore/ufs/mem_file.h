// test support: a file held in memory that records its transfers
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "mvcore/mvutils/ufs/file.h"

namespace fs_test {

// A transfer is recorded before its outcome is decided, so refused requests show up in reads and
// writes as well.
class mem_file_t : public morva::file_t {
public:
    explicit mem_file_t(const std::string& content, const char* path = "/mem") : file_t(path), data(content) {}

    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        reads.push_back(count);
        // Testing position first keeps data.size() - position from wrapping below zero, and no sum
        // can overflow. With 5 bytes held, position 3 and count 3 fail because 3 > 2; there are no
        // partial reads.
        if (read_fails || position > data.size() || count > data.size() - position)
            return false;
        if (count)
            memcpy(buffer, data.data() + position, count);
        return true;
    }
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        writes.push_back(count);
        if (write_fails)
            return false;
        // Writing past the end grows the string, and resize fills the gap with zero bytes.
        if (data.size() < position + count)
            data.resize(position + count);
        if (count)
            memcpy(data.data() + position, buffer, count);
        return true;
    }
    bool io_stat(morva::fs_stat_t* out) override
    {
        if (stat_fails)
            return false;
        if (out)
            *out = {0, data.size(), morva::FS_TYPE_FILE};
        return true;
    }

    std::string data;
    std::vector<uint32_t> reads;
    std::vector<uint32_t> writes;
    bool read_fails = false;
    bool write_fails = false;
    bool stat_fails = false;
};

}  // namespace fs_test

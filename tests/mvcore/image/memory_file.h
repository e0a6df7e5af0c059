// test helper: a file held in memory that can be told to fail after a number of bytes
#pragma once
#include "mvcore/mvutils/ufs/file.h"

#include <cstring>
#include <vector>

struct memory_file_t : morva::file_t {
    std::vector<uint8_t> bytes;
    size_t fail_after = SIZE_MAX;  // a write that would pass this many bytes fails

    memory_file_t() : morva::file_t("memory") {}

    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        if (position + count > fail_after) return false;
        if (bytes.size() < position + count) bytes.resize(position + count);
        if (count) std::memcpy(bytes.data() + position, buffer, count);
        return true;
    }

    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        if (position + count > bytes.size()) return false;
        if (count) std::memcpy(buffer, bytes.data() + position, count);
        return true;
    }
};

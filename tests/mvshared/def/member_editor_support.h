// member editor tests: a byte stream for the binary forms
#pragma once
#include <cstddef>
#include <cstring>
#include <vector>

// A byte stream for the binary forms: written at the end, read from the front.
struct me_test_stream_t {
    std::vector<char> bytes;
    size_t read_at = 0;
    static long write(void* context, const void* data, unsigned size)
    {
        auto* s = static_cast<me_test_stream_t*>(context);
        s->bytes.insert(s->bytes.end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
        return long(size);
    }
    static long read(void* context, void* data, unsigned size)
    {
        auto* s = static_cast<me_test_stream_t*>(context);
        if (s->bytes.size() - s->read_at < size)
            return -1;
        std::memcpy(data, s->bytes.data() + s->read_at, size);
        s->read_at += size;
        return long(size);
    }
};

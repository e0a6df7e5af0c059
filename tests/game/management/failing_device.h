// save test support: a folder device that fails the writes of one file or the rename onto one, as a full or broken disk does
#pragma once
#include <string>

#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/file.h"

namespace save_test {

using morva::file_t;
using morva::string;

inline bool ends_with(const string& text, const std::string& end)
{
    const std::string t = text.c_str();
    return !end.empty() && t.size() >= end.size() && t.compare(t.size() - end.size(), end.size(), end) == 0;
}

inline bool contains(const string& text, const std::string& part)
{
    return !part.empty() && std::string(text.c_str()).find(part) != std::string::npos;
}

// A file whose writes reach the storage up to a few bytes and then fail, as on a full disk;
// nothing of it can be flushed to the storage.
class failing_file_t : public file_t {
public:
    explicit failing_file_t(file_t* inner) : file_t(inner->get_path()), m_inner(inner) {}
    ~failing_file_t() override { delete m_inner; }
    bool io_write(const void* buffer, uint32_t count, uint64_t position) override
    {
        if (position + count > 16)
            return false;
        return m_inner->block_write(buffer, count, position);
    }
    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        return m_inner->block_read(buffer, count, position);
    }
    bool close() override { return m_inner->close(); }
    bool sync() override { return false; }

private:
    file_t* m_inner;
};

// A folder device that fails the writes of one file or the rename onto one file. A
// temporary file ("<name>.tmp-" and random letters) fails when its name holds
// fail_writes_of ("game.vkt.tmp").
class failing_device_t : public morva::dir_device_t {
public:
    using morva::dir_device_t::dir_device_t;
    file_t* create(const string& path) override
    {
        file_t* file = morva::dir_device_t::create(path);
        return file && ends_with(path, fail_writes_of) ? new failing_file_t(file) : file;
    }
    file_t* create_new(const string& path) override
    {
        file_t* file = morva::dir_device_t::create_new(path);
        return file && contains(path, fail_writes_of) ? new failing_file_t(file) : file;
    }
    bool rename(const string& from, const string& to) override
    {
        return !ends_with(to, fail_rename_to) && morva::dir_device_t::rename(from, to);
    }

    std::string fail_writes_of;
    std::string fail_rename_to;
};

}  // namespace save_test

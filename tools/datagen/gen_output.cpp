// data tools: the files a tool makes, kept until every one is ready, then written under temporary names and renamed
#include "tools/datagen/gen_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morva::datagen {

namespace {

std::string temporary_name(const std::string& path) { return path + ".part" + std::to_string(getpid()); }

bool write_file(const std::string& path, const bytes_t& bytes)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

}  // namespace

bool gen_output_t::commit()
{
    size_t written = 0;
    for (; written < m_files.size(); ++written) {
        const file_t& file = m_files[written];
        if (!write_file(temporary_name(file.path), file.bytes)) {
            fprintf(stderr, "%s: %s: cannot be written: %s\n", m_tool, file.path.c_str(), strerror(errno));
            for (size_t i = 0; i <= written; ++i)
                remove(temporary_name(m_files[i].path).c_str());
            return false;
        }
    }
    for (const file_t& file : m_files) {
        if (rename(temporary_name(file.path).c_str(), file.path.c_str()) != 0) {
            fprintf(stderr, "%s: %s: cannot be renamed into place: %s\n", m_tool, file.path.c_str(), strerror(errno));
            for (const file_t& other : m_files)
                remove(temporary_name(other.path).c_str());
            return false;
        }
    }
    return true;
}

void put_u16(bytes_t& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put_u32(bytes_t& out, uint32_t value)
{
    put_u16(out, value & 0xFFFF);
    put_u16(out, value >> 16);
}

void put_u64(bytes_t& out, uint64_t value)
{
    put_u32(out, uint32_t(value));
    put_u32(out, uint32_t(value >> 32));
}

}  // namespace morva::datagen

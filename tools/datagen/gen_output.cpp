// data tools: the files a tool makes, kept until every one is ready, then written under temporary names and renamed
#include "tools/datagen/gen_output.h"

#include <cstdio>
#include <memory>

#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

namespace morva::datagen {

namespace {

constexpr size_t WRITE_PIECE = 1u << 20;

// Writes the bytes into the open file in pieces.
bool write_bytes(morva::file_t& file, const uint8_t* data, size_t size)
{
    for (size_t at = 0; at < size; at += WRITE_PIECE) {
        const size_t piece = size - at < WRITE_PIECE ? size - at : WRITE_PIECE;
        if (!file.write(data + at, static_cast<uint32_t>(piece)))
            return false;
    }
    return true;
}

}  // namespace

bool gen_output_t::commit()
{
    // The native file system through the engine's own whole-file writer.
    fs_init_roots();
    std::vector<std::unique_ptr<fs_whole_file_t>> staged;
    for (const file_t& file : m_files) {
        staged.push_back(std::make_unique<fs_whole_file_t>());
        fs_whole_file_t& whole = *staged.back();
        if (!whole.open(string(file.path.c_str()), FS_REALM_SYSTEM) ||
            !write_bytes(*whole.file(), file.bytes.data(), file.bytes.size()) || !whole.finish()) {
            fprintf(stderr, "%s: %s: cannot be written\n", m_tool, file.path.c_str());
            return false;  // every temporary file goes with its writer
        }
    }
    for (size_t i = 0; i < m_files.size(); ++i) {
        if (!staged[i]->commit()) {
            fprintf(stderr, "%s: %s: cannot be renamed into place\n", m_tool, m_files[i].path.c_str());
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

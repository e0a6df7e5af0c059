// k-DOP trees: the 40-byte node record in files and the ownership of tree blocks
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/spatial/kdop.h"

#include <cstring>
#include <new>

namespace morva {

namespace {

// Shifting the bit pattern out byte by byte fixes the file order whatever the host's byte order:
// 1.0f, or 0x3F800000, is written as 00 00 80 3F.
bool write_float(file_t& file, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    uint8_t const bytes[4] = {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
    return file.write(bytes, 4);
}

bool read_float(file_t& file, float* value)
{
    uint8_t bytes[4];
    if (!file.read(bytes, 4)) {
        *value = 0.0f;
        return false;
    }
    // Each byte is widened to unsigned before shifting, so a top byte of 0x80 or more does not
    // shift into the sign of an int.
    uint32_t const bits = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
                          uint32_t(bytes[3]) << 24;
    std::memcpy(value, &bits, 4);
    return true;
}

}  // namespace

bool kdop_node_t::write(file_t& file) const
{
    for (unsigned i = 0; i < KDOP_AXES; ++i)
        if (!write_float(file, minimum[i])) return false;
    for (unsigned i = 0; i < KDOP_AXES; ++i)
        if (!write_float(file, maximum[i])) return false;
    return true;
}

// Fills only the bounds; the child pointers and the count keep their previous values.
bool kdop_node_t::read(file_t& file)
{
    for (unsigned i = 0; i < KDOP_AXES; ++i)
        if (!read_float(file, &minimum[i])) return false;
    for (unsigned i = 0; i < KDOP_AXES; ++i)
        if (!read_float(file, &maximum[i])) return false;
    return true;
}

// Child pointers are addresses inside the block, so handing over the block itself keeps them
// valid. The source is emptied so that its destructor does not free the block.
kdop_tree_t::kdop_tree_t(kdop_tree_t&& other) noexcept
    : block(other.block), size(other.size), root(other.root)
{
    other.block = nullptr;
    other.size = 0;
    other.root = nullptr;
}

kdop_tree_t& kdop_tree_t::operator=(kdop_tree_t&& other) noexcept
{
    // Without this test a self-move would free the block it is about to keep.
    if (this != &other) {
        release();
        block = other.block;
        size = other.size;
        root = other.root;
        other.block = nullptr;
        other.size = 0;
        other.root = nullptr;
    }
    return *this;
}

void kdop_tree_t::release()
{
    ::operator delete[](block);
    // Clearing the fields makes a repeated release harmless, as deleting null does nothing.
    block = nullptr;
    size = 0;
    root = nullptr;
}

}  // namespace morva

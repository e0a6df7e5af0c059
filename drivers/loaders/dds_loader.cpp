// DDS textures: S3TC-compressed images kept compressed with all their mip levels
#include "drivers/loaders/dds_loader.h"

#include <cstring>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

// Loads S3TC-compressed images without decoding them: the header is checked, then every byte after
// it goes unchanged into the item's block. The fourcc picks the image type and the block size, and
// these with the sides and level count give the bytes the file must hold. That check comes before
// the allocation, so a bad header costs no item memory. Whatever fails on the way, the unit falls
// back to the placeholder image.
MV_UNIT_DEFINE(dds_u)

namespace {

// Header fields (offsets from the start of the file, magic included).
constexpr uint32_t DDS_HEIGHT = 12;
constexpr uint32_t DDS_WIDTH = 16;
constexpr uint32_t DDS_MIP_COUNT = 28;
constexpr uint32_t DDS_FOURCC = 84;

// Bytes of levels levels of 4 x 4 blocks of block_size bytes; stops counting once the
// total passes limit.
uint64_t levels_size(uint32_t width, uint32_t height, uint32_t levels, uint32_t block_size, uint64_t limit)
{
    // A 16 x 16 DXT1 image with 5 levels counts 128 + 32 + 8 + 8 + 8 = 184 bytes: sides below 4
    // still take one whole block.
    uint64_t total = 0;
    // Stopping past the limit keeps a huge level count from running the loop for nothing; the
    // caller needs to know only that the limit was passed.
    for (uint32_t i = 0; i < levels && total <= limit; ++i) {
        total += uint64_t(width / 4 ? width / 4 : 1) * (height / 4 ? height / 4 : 1) * block_size;
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
    return total;
}

bool load_dds(c_item_t* item)
{
    const char* name = item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("[dds] Can not load '%s'", name);
        return false;
    }
    const uint64_t file_size = file->size();
    uint8_t header[DDS_HEADER_SIZE];
    // This read also moves the file on to the first pixel byte, where the later read continues.
    if (file_size < DDS_HEADER_SIZE || !file->read(header, DDS_HEADER_SIZE)) {
        error("[dds] The file '%s' is shorter than its header.", name);
        return false;
    }
    if (file_size >= TEXTURE_FILE_MAX) {
        error("[dds] The file '%s' is too big.", name);
        return false;
    }
    hbmp_type_t type;
    uint32_t block_size;
    if (!memcmp(header + DDS_FOURCC, "DXT1", 4)) {
        type = hbmp_dxt1;
        block_size = 8;
    } else if (!memcmp(header + DDS_FOURCC, "DXT3", 4)) {
        type = hbmp_dxt3;
        block_size = 16;
    } else if (!memcmp(header + DDS_FOURCC, "DXT5", 4)) {
        type = hbmp_dxt5;
        block_size = 16;
    } else {
        error("[dds] The file '%s' is not DXT1, DXT3 or DXT5 compressed.", name);
        return false;
    }
    const uint32_t width = texture_le32(header + DDS_WIDTH);
    const uint32_t height = texture_le32(header + DDS_HEIGHT);
    uint32_t mip_count = texture_le32(header + DDS_MIP_COUNT);
    // A header may leave the count at 0; the image then has just its first level.
    if (mip_count == 0)
        mip_count = 1;
    // The image header stores sides and level count in 16 bits, so larger values would be cut.
    if (width == 0 || height == 0 || width > TEXTURE_SIDE_MAX || height > TEXTURE_SIDE_MAX ||
        mip_count > TEXTURE_SIDE_MAX) {
        error("[dds] The file '%s' has unusable sides %u x %u or level count %u.", name, width, height, mip_count);
        return false;
    }
    const uint64_t data_size = file_size - DDS_HEADER_SIZE;
    // Surplus bytes are allowed and are stored along with the levels.
    if (levels_size(width, height, mip_count, block_size, data_size) > data_size) {
        error("[dds] The file '%s' holds fewer than the %u levels its header claims.", name, mip_count);
        return false;
    }
    hbmp_t* image = texture_alloc(item, data_size, width, height, mip_count, type);
    if (!image) {
        error("[dds] Unable to allocate memory for '%s'.", name);
        return false;
    }
    item->lock();
    const bool read = file->read(image->data, static_cast<uint32_t>(data_size));
    // Unlocked before the result is looked at, so a failed read does not leave the item locked;
    // the placeholder then releases the block.
    item->unlock();
    if (!read) {
        error("[dds] Failed to read '%s'.", name);
        return false;
    }
    return true;
}

}  // namespace

bool dds_u::load_memory()
{
    if (!m_item)
        return false;
    if (load_dds(m_item))
        return true;
    // A broken file therefore still counts as loaded; false means that not even the placeholder
    // could be allocated.
    return texture_placeholder(m_item);
}

}  // namespace morva

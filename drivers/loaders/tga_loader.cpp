// Targa textures: decoded by the core library's TGA reader, flipped to top-row-first
#include "drivers/loaders/tga_loader.h"

#include <cinttypes>
#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/image/tga.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

// Loads Targa images in two steps: the file is read whole into a temporary block and checked, then
// decoded into item memory. Splitting read from decode lets a refresh learn the new size before it
// touches an image in use. Rows end up top first whichever way the file stores them. A normal load
// falls back to the placeholder on failure, while a refresh of a referenced image reports that it
// changed too much.
MV_UNIT_DEFINE(targa_u)

namespace {

// Bit of the image descriptor byte that marks a top-row-first image.
constexpr uint8_t TGA_TOP_FIRST = 0x20;
// Offset of the descriptor, the last byte of the 18-byte Targa header.
constexpr size_t TGA_DESCRIPTOR = 17;

// The file read whole into a temporary block of the memory manager.
class tga_file_t {
public:
    // Frees the temporary block on every way out, including a read that failed after allocating.
    ~tga_file_t()
    {
        if (data)
            mm_free_mem(data);
    }
    // Reads and checks the file; false with a message.
    bool read(const char* name);
    // Bytes of the decoded first level.
    size_t image_size() const { return size_t(width) * height * hbmp_pixel_size(type); }
    // Decodes into pixels (image_size() bytes), top row first.
    bool decode(const char* name, void* pixels) const;

    // Owned by this object from read() until its destructor; decode() needs it still filled.
    uint8_t* data = nullptr;
    size_t size = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    hbmp_type_t type = hbmp_none;
};

bool tga_file_t::read(const char* name)
{
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("[tga] Can not load '%s'", name);
        return false;
    }
    const uint64_t file_size = file->size();
    if (file_size >= TEXTURE_FILE_MAX) {
        error("[tga] The Targa image '%s' is bigger than we can handle: size %" PRIu64 ".", name, file_size);
        return false;
    }
    size = static_cast<size_t>(file_size);
    // An empty file asks for one byte, so the request is never for zero bytes.
    data = static_cast<uint8_t*>(mm_alloc_mem(size ? size : 1));
    if (!data || !file->read(data, static_cast<uint32_t>(size))) {
        error("[tga] Failed to read in the image '%s'.", name);
        return false;
    }
    // Both sides must be powers of two: 64 & 63 is 0 and passes, while 96 & 95 is 64 and is
    // refused.
    width = tga_x_size(data, size);
    height = tga_y_size(data, size);
    // Zero passes the power-of-two test and is refused next.
    if ((width & (width - 1)) || (height & (height - 1))) {
        error("[tga] The image '%s' dimensions %u x %u are not power of two.", name, width, height);
        return false;
    }
    if (width == 0 || height == 0) {
        error("[tga] The image '%s' dimensions %u x %u must be non-zero.", name, width, height);
        return false;
    }
    type = tga_type(data, size);
    // A pixel size of 0 marks a type that cannot be stored; image_size() would come out as 0.
    if (hbmp_pixel_size(type) == 0) {
        error("[tga] Failed to decode image '%s'.", name);
        return false;
    }
    return true;
}

bool tga_file_t::decode(const char* name, void* pixels) const
{
    // Needs a successful read() first, because the output size comes from the sides and type it
    // set.
    if (!tga_decompress(pixels, image_size(), data, size)) {
        error("[tga] Failed to decode image '%s'.", name);
        return false;
    }
    // With the bit clear the first stored row is the bottom one, so the rows are turned over.
    if (!(data[TGA_DESCRIPTOR] & TGA_TOP_FIRST)) {
        // The range test relies on the order of the hbmp_type_t values: the colour types must lie
        // between these two.
        if (type >= hbmp_rgb && type <= hbmp_bgra) {
            hbmp_flip(type, width, height, pixels);
        } else {
            // Grey images: the same row swap for one byte a pixel.
            const size_t row = size_t(width) * hbmp_pixel_size(type);
            uint8_t* top = static_cast<uint8_t*>(pixels);
            // Starts at the last row and works inwards. With 4 rows it swaps 0 with 3 and 1 with
            // 2, then the pointers cross and the loop ends; a single row is left alone.
            uint8_t* bottom = top + row * (height - 1);
            for (; top < bottom; top += row, bottom -= row)
                for (size_t i = 0; i < row; ++i) {
                    const uint8_t t = top[i];
                    top[i] = bottom[i];
                    bottom[i] = t;
                }
        }
    }
    return true;
}

bool load_tga(c_item_t* item)
{
    const char* name = item->get_name();
    tga_file_t tga;
    if (!tga.read(name))
        return false;
    hbmp_t* image = texture_alloc(item, tga.image_size(), tga.width, tga.height, 1, tga.type);
    if (!image) {
        error("[tga] Unable to allocate memory for '%s'.", name);
        return false;
    }
    item->lock();
    const bool decoded = tga.decode(name, image->data);
    // Unlocked whether or not decoding worked, since the placeholder may replace the block next.
    item->unlock();
    return decoded;
}

}  // namespace

bool targa_u::load_memory()
{
    if (!m_item)
        return false;
    if (load_tga(m_item))
        return true;
    return texture_placeholder(m_item);
}

// Brings a loaded image up to date with its file. An unreferenced image is simply loaded anew; a
// referenced one is decoded into its existing block, so that pointers to it stay good.
int32_t targa_u::refresh_item()
{
    c_item_t* item = m_item;
    // An image that is not loaded has nothing stale to replace.
    if (!item || !item->has(CI_MEM_VALID))
        return REFRESH_OK;
    if (item->ref_count == 0) {
        unload_memory();
        load_memory();
        return REFRESH_OK;
    }
    tga_file_t tga;
    // Only the byte count must match, not the shape: a 128 x 64 RGBA image can become 64 x 128, as
    // both take 32768 pixel bytes.
    if (tga.read(item->get_name()) && sizeof(hbmp_t) + tga.image_size() == item->data_size) {
        hbmp_t* image = static_cast<hbmp_t*>(item->data);
        item->lock();
        const bool decoded = tga.decode(item->get_name(), image->data);
        item->unlock();
        if (decoded) {
            // The header changes only after a successful decode; the level count stays as it was.
            image->width = static_cast<uint16_t>(tga.width);
            image->height = static_cast<uint16_t>(tga.height);
            image->type = tga.type;
            return REFRESH_OK;
        }
    }
    // Reached when the file cannot be read, needs a block of another size or does not decode.
    return REFRESH_CHANGED_TOO_MUCH;
}

}  // namespace morva

// PNG textures: decoded through libpng into 8-bit grey, grey-alpha, RGB or RGBA images
#include "drivers/loaders/png_loader.h"

#include <png.h>

#include <csetjmp>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

// Decodes PNG files row by row straight into item memory. The loader checks the signature itself,
// then libpng pulls the rest through a read callback. Errors inside the library do not return: the
// error callback jumps back to the setjmp in png_decode, which cleans up and reports failure.
// Transforms are requested before the rows are read, so that each colour type ends in a fixed
// number of 8-bit channels. A failure at any stage leads to the placeholder.
MV_UNIT_DEFINE(png_u)

namespace {

constexpr uint32_t PNG_SIGNATURE_SIZE = 8;

// What the library's callbacks need: the file and its name for messages.
struct png_source_t {
    // Borrowed from load_png, whose frame outlives the decoding.
    file_t* file;
    const char* name;
};

// libpng expects the callback to deliver all the bytes asked for or not to return. The length is
// checked against 32 bits because the file's read takes no more.
void png_read_file(png_structp png, png_bytep data, size_t length)
{
    png_source_t* source = static_cast<png_source_t*>(png_get_io_ptr(png));
    if (length > UINT32_MAX || !source->file->read(data, static_cast<uint32_t>(length))) {
        error("[png] error reading image file %s", source->name);
        png_error(png, "[png] error reading image file");
    }
}

// libpng does not allow an error handler to return, so it ends in a jump to the setjmp of
// png_decode.
void png_report_error(png_structp png, png_const_charp text)
{
    error("[png] %s", text);
    png_longjmp(png, 1);
}

void png_report_warning(png_structp, png_const_charp text)
{
    warning("[png] %s", text);
}

// Decodes the rest of the file (its signature already read) into the item. Only plain
// data live in this frame: the library leaves it by a long jump on any error.
bool png_decode(c_item_t* item, png_source_t* source)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source, png_report_error, png_report_warning);
    if (!png) {
        error("[png] failed to create read struct");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        error("[png] failed to create info struct");
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Locked while the rows are written; a jump out must give the lock back.
    c_item_t* volatile locked = nullptr;
    // The first call yields 0 and skips this branch; a jump lands here with 1. The variable is
    // volatile because it changes after setjmp and would otherwise have no reliable value here. A
    // block already given to the item stays for texture_placeholder to release.
    if (setjmp(png_jmpbuf(png))) {
        if (locked)
            locked->unlock();
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, png_read_file);
    // load_png has consumed these bytes; without this call the library would look for the
    // signature in the data that follow it.
    png_set_sig_bytes(png, PNG_SIGNATURE_SIZE);
    png_read_info(png, info);

    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int bit_depth = png_get_bit_depth(png, info);
    const int colour_type = png_get_color_type(png, info);
    // Checked before the allocation, since the image header keeps the sides in 16 bits.
    if (width == 0 || height == 0 || width > TEXTURE_SIDE_MAX || height > TEXTURE_SIDE_MAX) {
        error("[png] The image '%s' has unusable sides %u x %u.", source->name, unsigned(width), unsigned(height));
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    uint32_t bytes;
    hbmp_type_t type;
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
        // Grey is stored as a one-channel hbmp_alpha image. Depths of 1, 2 and 4 bits are widened
        // to the full range, so a 4-bit 15 becomes 255.
        bytes = 1;
        type = hbmp_alpha;
        if (bit_depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        bytes = 2;
        type = hbmp_lum_alpha;
        break;
    case PNG_COLOR_TYPE_RGB:
        bytes = 3;
        type = hbmp_rgb;
        break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        bytes = 4;
        type = hbmp_rgba;
        break;
    case PNG_COLOR_TYPE_PALETTE:
        png_set_palette_to_rgb(png);
        // Bytes and type must agree with the transforms asked for: 4 with the alpha channel added,
        // 3 without.
        if (png_get_valid(png, info, PNG_INFO_tRNS)) {
            png_set_tRNS_to_alpha(png);
            bytes = 4;
            type = hbmp_rgba;
        } else {
            bytes = 3;
            type = hbmp_rgb;
        }
        break;
    default:
        error("[png] unsupported image type!!!");
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    // Keeps the high byte of each sample: 0x1234 becomes 0x12.
    if (bit_depth == 16)
        png_set_strip_16(png);
    // Gives 7 passes for an interlaced file and 1 otherwise; it has to be called before the info
    // is updated.
    const int passes = png_set_interlace_handling(png);
    // Applies the requested transforms to the info, so the row size read next is that of the
    // decoded rows.
    png_read_update_info(png, info);
    const size_t row_bytes = size_t(width) * bytes;
    // The buffer is sized from our own count, so a longer row from the library would run past its
    // end. For 5 RGB pixels both must say 15.
    if (png_get_rowbytes(png, info) != row_bytes) {
        error("[png] The image '%s' does not decode to %u bytes a pixel.", source->name, bytes);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    hbmp_t* image = texture_alloc(item, row_bytes * height, width, height, 1, type);
    if (!image) {
        message("[png] unable to allocate memory for '%s'", source->name);
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    item->lock();
    // Noted right after locking, with no library call between, so a jump finds the lock recorded.
    locked = item;
    png_bytep pixels = static_cast<png_bytep>(image->data);
    // Every pass visits all rows, and later passes fill in pixels among those already written, so
    // the buffer must stay untouched between passes.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, pixels + y * row_bytes, nullptr);
    // Reads the chunks after the pixels; an error here still fails the whole image.
    png_read_end(png, nullptr);
    locked = nullptr;
    item->unlock();
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

bool load_png(c_item_t* item)
{
    const char* name = item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("[png] Can not load '%s'", name);
        return false;
    }
    png_byte signature[PNG_SIGNATURE_SIZE];
    if (!file->read(signature, PNG_SIGNATURE_SIZE)) {
        error("[png] Unable to read '%s' header.", name);
        return false;
    }
    // Zero means that the signature matches.
    if (png_sig_cmp(signature, 0, PNG_SIGNATURE_SIZE)) {
        error("[png] File '%s' is not recognized as a PNG file", name);
        return false;
    }
    // The file is owned by this frame and not by png_decode, so a jump inside the decoder does not
    // skip its destructor.
    png_source_t source = {file.get(), name};
    return png_decode(item, &source);
}

}  // namespace

bool png_u::load_memory()
{
    if (!m_item)
        return false;
    if (load_png(m_item))
        return true;
    return texture_placeholder(m_item);
}

}  // namespace morva

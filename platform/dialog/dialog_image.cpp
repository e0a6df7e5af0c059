// platform dialog pictures: bilinear scaling and PNG files read with FLTK's reader
#include "platform/dialog/dialog_image.h"

#include <FL/Fl_PNG_Image.H>

namespace plat {

// Scales pictures by blending the four nearest source pixels and reads PNG files or memory into
// the same packed form of three bytes a pixel. Both PNG readers leave decoding to FLTK and share
// image_of for the checks and the copy. A size of zero or less gives an empty picture when
// scaling.
dialog_image_t dialog_image_scale(const dialog_image_t& image, int width, int height)
{
    dialog_image_t out;
    if (image.width <= 0 || image.height <= 0 || width <= 0 || height <= 0)
        return out;
    out.width = width;
    out.height = height;
    out.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // Pixel centres map onto pixel centres.
        float sy = (y + 0.5f) * image.height / height - 0.5f;
        // Doubling 2 rows to 4 gives -0.25, 0.25, 0.75 and 1.25; the first is moved to 0.
        if (sy < 0.0f)
            sy = 0.0f;
        const int y0 = static_cast<int>(sy);
        // The last row is its own neighbour, so nothing past the picture is read.
        const int y1 = y0 + 1 < image.height ? y0 + 1 : y0;
        const float fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            float sx = (x + 0.5f) * image.width / width - 0.5f;
            if (sx < 0.0f)
                sx = 0.0f;
            const int x0 = static_cast<int>(sx);
            const int x1 = x0 + 1 < image.width ? x0 + 1 : x0;
            const float fx = sx - x0;
            for (int c = 0; c < 3; ++c) {
                auto at = [&](int px, int py) { return static_cast<float>(image.rgb[(static_cast<size_t>(py) * image.width + px) * 3 + c]); };
                const float top = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
                const float bottom = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
                // Adding 0.5 rounds to the nearest value instead of down.
                out.rgb[(static_cast<size_t>(y) * width + x) * 3 + c] = static_cast<uint8_t>(top + (bottom - top) * fy + 0.5f);
            }
        }
    }
    return out;
}

namespace {

bool image_of(Fl_PNG_Image& png, dialog_image_t* image)
{
    // The copy below expects the pixels in one block.
    if (png.fail() || png.w() <= 0 || png.h() <= 0 || png.count() != 1 || png.d() < 1)
        return false;
    const int depth = png.d();
    const uint8_t* pixels_of = reinterpret_cast<const uint8_t*>(png.data()[0]);
    // A line size of 0 means rows without padding.
    const int line = png.ld() ? png.ld() : png.w() * depth;
    dialog_image_t out;
    out.width = png.w();
    out.height = png.h();
    out.rgb.resize(static_cast<size_t>(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            const uint8_t* pixel = pixels_of + static_cast<size_t>(y) * line + static_cast<size_t>(x) * depth;
            // Depths 1 and 2 are grey, repeated for all three colours; alpha is dropped.
            for (int c = 0; c < 3; ++c)
                out.rgb[(static_cast<size_t>(y) * out.width + x) * 3 + c] = depth >= 3 ? pixel[c] : pixel[0];
        }
    *image = std::move(out);
    return true;
}

}  // namespace

bool dialog_image_load_png(const char* path, dialog_image_t* image)
{
    Fl_PNG_Image png(path);
    return image_of(png, image);
}

bool dialog_image_read_png(const uint8_t* data, size_t size, dialog_image_t* image)
{
    // FLTK's reader takes the size as an int.
    if (!data || size == 0 || size > 0x7fffffff)
        return false;
    Fl_PNG_Image png(nullptr, data, static_cast<int>(size));
    return image_of(png, image);
}

}  // namespace plat

// render contexts: the software mip chain that texture uploads step through
#include "drivers/gfxcommon/r_context_base.h"

#include "host_api/host_api_binder.h"

namespace morva {

namespace {

// Steps an image down through its mip levels, keeping the current level's address, sides, pitch
// and byte size in members of r_context_base_t. mip_set_ptr fills them for the top level. From
// there mip_skip_next moves on to a level stored directly behind the current one, while
// mip_gen_next computes the next level by averaging pixels into a work buffer. mip_destroy frees
// that buffer and has to run before the next mip_set_ptr, which forgets the pointer.
uint32_t half(uint32_t side) { return side > 1 ? side / 2 : 1; }
// Number of 4-pixel blocks along a side, at least one because a tiny level still takes a whole
// block: 16 gives 4, 2 gives 1.
uint32_t blocks(uint32_t side) { return side / 4 ? side / 4 : 1; }

}  // namespace

unsigned r_context_base_t::mip_set_ptr(const hbmp_t* image, void* data)
{
    m_mip_source = static_cast<uint8_t*>(data);
    m_mip_work = nullptr;
    m_mip_width = image->width;
    m_mip_height = image->height;
    m_mip_count = image->mip_count;
    m_mip_type = image->type;
    const uint32_t block_count = blocks(m_mip_width) * blocks(m_mip_height);
    if (m_mip_type == hbmp_dxt1) {
        // Pixel size 0 marks a compressed format, which keeps mip_gen_next from averaging its
        // bytes as if they were pixels.
        m_mip_pixel_size = 0;
        m_mip_pitch = m_mip_width / 2;
        // For 256 x 64 this is 64 * 16 blocks of 8 bytes, 8192 in all.
        m_mip_level_size = block_count * 8;
    } else if (m_mip_type == hbmp_dxt3 || m_mip_type == hbmp_dxt5) {
        m_mip_pixel_size = 0;
        m_mip_pitch = m_mip_width;
        m_mip_level_size = block_count * 16;
    } else {
        m_mip_pixel_size = hbmp_pixel_size(m_mip_type);
        m_mip_pitch = m_mip_pixel_size * m_mip_width;
        m_mip_level_size = m_mip_pitch * m_mip_height;
    }
    // Computed from the two sides, whereas m_mip_count keeps the count the image itself carries.
    return hbmp_mip_count(m_mip_width, m_mip_height);
}

void r_context_base_t::mip_skip_next()
{
    m_mip_source += m_mip_level_size;
    const uint32_t old_width = m_mip_width;
    m_mip_width = half(m_mip_width);
    m_mip_height = half(m_mip_height);
    if (m_mip_type == hbmp_dxt1) {
        m_mip_level_size = blocks(m_mip_width) * blocks(m_mip_height) * 8;
    } else if (m_mip_type == hbmp_dxt3 || m_mip_type == hbmp_dxt5) {
        m_mip_level_size = blocks(m_mip_width) * blocks(m_mip_height) * 16;
    } else {
        // A side of 1 stays 1, so the pitch must stay as well once the width has reached it.
        if (old_width > 1)
            m_mip_pitch /= 2;
        m_mip_level_size = m_mip_pitch * m_mip_height;
    }
}

void r_context_base_t::mip_gen_next()
{
    const uint32_t ps = m_mip_pixel_size;
    const uint32_t width = m_mip_width;
    const uint32_t height = m_mip_height;
    const uint32_t new_width = half(width);
    const uint32_t new_height = half(height);
    const bool computable = ps >= 1 && ps <= 4 && m_mip_source;
    // Allocated once, for the first generated level; later levels are never larger, so they reuse
    // it.
    if (computable && !m_mip_work && mm_alloc_mem)
        m_mip_work = static_cast<uint8_t*>(mm_alloc_mem(size_t(ps) * new_width * new_height));
    if (computable && m_mip_work) {
        const uint8_t* src = m_mip_source;
        uint8_t* dst = m_mip_work;
        if (width > 1 && height > 1) {
            // Each output pixel is the mean of a 2 x 2 block; written in place over the
            // work buffer, never ahead of what is still to be read.
            const uint32_t pitch = m_mip_pitch;
            for (uint32_t y = 0; y < new_height; ++y) {
                const uint8_t* row0 = src + size_t(2 * y) * pitch;
                const uint8_t* row1 = row0 + pitch;
                for (uint32_t x = 0; x < new_width; ++x)
                    for (uint32_t b = 0; b < ps; ++b) {
                        const size_t left = size_t(2 * x) * ps + b;
                        // The sum is formed in int, so four bytes cannot overflow it, and the
                        // shift rounds down: 10, 11, 12 and 14 add up to 47 and give 11.
                        dst[(size_t(y) * new_width + x) * ps + b] =
                            uint8_t((row0[left] + row0[left + ps] + row1[left] + row1[left + ps]) >> 2);
                    }
            }
        } else if (width > 1 || height > 1) {
            // A line of pixels: means of neighbouring pairs.
            const uint32_t count = new_width > new_height ? new_width : new_height;
            for (uint32_t i = 0; i < count; ++i)
                for (uint32_t b = 0; b < ps; ++b)
                    dst[size_t(i) * ps + b] =
                        uint8_t((src[size_t(2 * i) * ps + b] + src[size_t(2 * i + 1) * ps + b]) >> 1);
        } else if (src != dst) {
            // Past 1 x 1 the level stays the one pixel.
            for (uint32_t b = 0; b < ps; ++b)
                dst[b] = src[b];
        }
        // The next call averages the level just written; the caller's image is only ever read
        // here.
        m_mip_source = m_mip_work;
    }
    m_mip_width = new_width;
    m_mip_height = new_height;
    // The pitch of the packed new level (half the old one for even widths).
    m_mip_pitch = ps * new_width;
    m_mip_level_size = m_mip_pitch * new_height;
}

void r_context_base_t::mip_destroy()
{
    if (m_mip_work && mm_free_mem)
        mm_free_mem(m_mip_work);
    // Clearing the pointer makes a second call do nothing.
    m_mip_work = nullptr;
}

}  // namespace morva

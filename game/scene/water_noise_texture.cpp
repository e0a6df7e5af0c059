// procedural water normals: the noise and spectrum, the image item and texture object, and the per-frame field, transform and mip chain
#include "game/scene/water_noise_texture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "mvcore/image/hbmp.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvshared/render/r_texobj.h"

namespace morva {

namespace {

// Builds a random wave spectrum from wind, amplitude and patch size and turns it, for a given
// time, into an RGBA normal map with mip levels. The constructor draws the noise once and
// compute_spectrum scales it to h0. Each update that runs rotates h0 to the given time, transforms
// the field in place and lets write_pixels turn it into bytes. The setters only mark the spectrum
// dirty, so the next running update recomputes it. Texture and image carry the changed mark, and
// an update is skipped while the texture still has it.
constexpr float GRAVITY = 9.81f;
constexpr float TWO_PI = 6.28318530718f;

// Counts the trailing zero bits, which is the base-2 logarithm only for a power of two: 256 gives
// 8, but 96 gives 5. Zero gives 0.
unsigned lowest_bit(uint32_t v)
{
    unsigned bit = 0;
    while (v && !(v & 1u)) {
        v >>= 1;
        ++bit;
    }
    return bit;
}

// A normal scaled to length 127.5 and moved to bytes around 128, then alpha 255.
void put_normal(uint8_t* out, float x, float y, float z)
{
    const float length = std::sqrt(x * x + y * y + z * z);
    const float f = length > 0.0f ? 127.5f / length : 0.0f;
    // A unit y gives 255.5, which rounds to 256; without the clamp the byte would wrap to 0. A
    // zero component gives 128.
    for (const float c : {x * f, y * f, z * f})
        *out++ = uint8_t(std::clamp(std::lround(c + 128.0f), 0L, 255L));
    *out = 255;
}

}  // namespace

MV_UNIT_DEFINE(memory_image_u)

void memory_image_u::post_move(void* old_data, void* new_data)
{
    resource_unit_u::post_move(old_data, new_data);
    // The pixels follow the header in the same block, so their address is derived from the new
    // start; the old pointer would lead into the old block.
    if (new_data)
        static_cast<hbmp_t*>(new_data)->data = static_cast<uint8_t*>(new_data) + sizeof(hbmp_t);
}

// Members are initialised in declaration order, so both logarithms must stay declared before
// mip_count. A 256 x 64 map gets max(8, 6) + 1 = 9 levels.
water_noise_texture_t::water_noise_texture_t(uint32_t width_, uint32_t height_, const char* name, uint32_t orientation_)
    : width(width_), height(height_), width_log2(lowest_bit(width_)), height_log2(lowest_bit(height_)),
      mip_count(std::max(width_log2, height_log2) + 1), orientation(orientation_)
{
    // If either array fails, both are emptied: an empty spectrum is what makes compute_spectrum
    // and update skip their loops.
    if (!spectrum.resize(width * height) || !m_field.resize(width * height)) {
        error("[game] No memory for the water texture's spectrum.");
        spectrum.clear();
        m_field.clear();
    }
    for (wave_record_t& record : spectrum) {
        record = wave_record_t{};
        // The noise is drawn only here, so a later change of wind or amplitude reshapes the same
        // waves instead of making new ones.
        const float theta = TWO_PI * v_rand();
        const float g = v_rand_gauss();
        record.noise = {g * std::cos(theta), g * std::sin(theta)};
    }
    compute_spectrum();

    // The image: a header and the RGBA pixels of every level in one anonymous item.
    c_item_t* item = mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, string(""), &memory_image_u::unit_descriptor, CI_NO_MEM_LRU);
    m_image.attach(item);
    const size_t bytes = sizeof(hbmp_t) + size_t(hbmp_pixel_count(width, height, mip_count)) * 4;
    void* block = item && item->manager ? item->manager->alloc_data(item, bytes) : nullptr;
    // Without a block the object stays usable: image() gives null and update returns early.
    if (!block) {
        error("[game] The water texture '%s' gets no image; it stays still.", name ? name : "");
        m_image.clear();
    } else {
        hbmp_t* header = static_cast<hbmp_t*>(block);
        header->width = uint16_t(width);
        header->height = uint16_t(height);
        header->depth = 0;
        header->mip_count = uint16_t(mip_count);
        header->type = hbmp_rgba;
        header->data = static_cast<uint8_t*>(block) + sizeof(hbmp_t);
        memset(header->data, 0, bytes - sizeof(hbmp_t));
    }
    texobj_t record;
    record.header.map_type = TOBJ_MAP_2D;
    record.header.precision = 2;
    record.header.min_filter = 1;
    record.header.mag_filter = 1;
    record.width = width;
    record.height = height;
    record.depth = 1;
    record.maps[0] = m_image.get();
    texture = r_texobj_create(string(name ? name : ""), record);
    record.maps[0] = nullptr;
}

water_noise_texture_t::~water_noise_texture_t()
{
    // The texture uses the image as its map, so it goes first; plain member destruction would drop
    // m_image before texture.
    texture.clear();
    m_image.clear();
}

hbmp_t* water_noise_texture_t::image() const
{
    // Looked up afresh on each call because the block can move; don't keep the pointer.
    c_item_t* item = m_image.get();
    return item && item->has(CI_MEM_VALID) && item->data_size >= sizeof(hbmp_t) ? static_cast<hbmp_t*>(item->data)
                                                                                : nullptr;
}

float water_noise_texture_t::spectrum_value(float kx, float ky) const
{
    const float k2 = kx * kx + ky * ky;
    const float w2 = wind.x * wind.x + wind.y * wind.y;
    // No wave vector, or no wind to drive it: no waves.
    if (k2 == 0.0f || w2 == 0.0f)
        return 0.0f;
    // The factor is 1 / GRAVITY, so l is the squared wind speed over gravity: the default wind
    // gives w2 = 2000 and l of about 203.9.
    const float l = w2 * 0.10193679f;
    // Squared below, so waves across the wind vanish while those with and against it count alike.
    // The amplitude must not be negative, as compute_spectrum takes the root.
    const float kw = kx * wind.x + ky * wind.y;
    return amplitude * std::exp(-1.0f / (k2 * l * l)) / (k2 * k2) * std::exp(-std::sqrt(k2)) * (kw * kw) / (k2 * w2);
}

void water_noise_texture_t::compute_spectrum()
{
    for (uint32_t y = 0; y < height && !spectrum.is_empty(); ++y)
        for (uint32_t x = 0; x < width; ++x) {
            wave_record_t& record = spectrum[width * y + x];
            // Indices are centred: with width 64 and patch size 50, x = 0 gives about -4.02 and x
            // = 32 gives 0. The patch size must not be 0.
            record.kx = (float(x) - float(width / 2)) * TWO_PI / patch_size;
            record.ky = (float(y) - float(height / 2)) * TWO_PI / patch_size;
            const float root = std::sqrt(spectrum_value(record.kx, record.ky)) / std::sqrt(2.0f);
            record.h0 = {root * record.noise.re, root * record.noise.im};
            record.k_length = std::sqrt(record.kx * record.kx + record.ky * record.ky);
        }
    dirty = false;
}

void water_noise_texture_t::update(float time)
{
    c_item_t* item = texture.get();
    if (!item || item->has(ITEM_IMAGE_CHANGED) || !image() || spectrum.is_empty())
        return;
    // Changes made while updates were being skipped are still pending here, and several of them
    // cost one recomputation.
    if (dirty)
        compute_spectrum();
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const wave_record_t& r = spectrum[width * y + x];
            // A phase taken from absolute time, so skipped updates add no drift. A k_length of 1
            // turns about 3.13 radians per unit of time.
            const float omega = std::sqrt(r.k_length * GRAVITY) * time;
            const float c = std::cos(omega), s = std::sin(omega);
            const float a = r.h0.re * c - r.h0.im * s;
            const float b = r.h0.re * s + r.h0.im * c;
            // Alternating signs here move the origin of the result to the middle of the map;
            // write_pixels applies the same pattern to undo the centred wave indices.
            const float sign = ((x ^ y) & 1u) ? -1.0f : 1.0f;
            // With h = a + ib this is i*kx*h + i*(i*ky*h): two slope spectra packed into one
            // complex value, so a single transform serves both.
            m_field[width * y + x] = {sign * -(a * r.ky + b * r.kx), sign * (a * r.kx - b * r.ky)};
        }
    fft2d(m_field.begin(), height_log2, width_log2, FFT_POSITIVE_EXPONENT);
    item->flags |= ITEM_IMAGE_CHANGED;
    m_image->flags |= ITEM_IMAGE_CHANGED;
    write_pixels();
}

void water_noise_texture_t::write_pixels()
{
    // There is no null check: update has tested image() before calling.
    uint8_t* out = static_cast<uint8_t*>(image()->data);
    const auto normal = [this](uint8_t* at, uint32_t x, uint32_t y, float scale_x, float scale_y) {
        const complex_t<float>& e = m_field[width * y + x];
        const float s = ((x ^ y) & 1u) ? -1.0f : 1.0f;
        const float nx = -s * e.re * scale_x, nz = -s * e.im * scale_y;
        if (orientation == 0)
            put_normal(at, nx, 1.0f, nz);
        else
            put_normal(at, nx, nz, 1.0f);
    };
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x, out += 4)
            normal(out, x, y, 1.0f, 1.0f);
    uint32_t w = width, h = height, step_x = 1, step_y = 1;
    float scale_x = 1.0f, scale_y = 1.0f;
    // Levels sample the full-size field rather than average the level above. For 8 x 8, level 1
    // takes indices 0, 2, 4, 6 and level 2 takes 1 and 5, with slopes scaled by 0.5 and 0.25. The
    // last level is left to the code below.
    for (uint32_t level = 1; level + 1 < mip_count; ++level) {
        if (w > 1) {
            w /= 2;
            step_x *= 2;
            scale_x *= 0.5f;
        }
        if (h > 1) {
            h /= 2;
            step_y *= 2;
            scale_y *= 0.5f;
        }
        const uint32_t off_x = step_x / 2 - 1, off_y = step_y / 2 - 1;
        for (uint32_t j = 0; j < h; ++j)
            for (uint32_t i = 0; i < w; ++i, out += 4)
                normal(out, off_x + i * step_x, off_y + j * step_y, scale_x, scale_y);
    }
    // With a single level, out already stands at the end of the pixels, so nothing more may be
    // written.
    if (mip_count > 1) {
        const uint8_t flat[2][4] = {{127, 255, 127, 255}, {127, 127, 255, 255}};
        memcpy(out, flat[orientation == 0 ? 0 : 1], 4);
    }
}

void water_noise_texture_t::set_value(uint32_t id, float value)
{
    if (id == 1)
        amplitude = value;
    else if (id == 2)
        patch_size = value;
    else {
        error("Unknown dynamic texture parameter %u (0x%x)", id, id);
        // An unknown id leaves before the dirty mark, so the spectrum is kept.
        return;
    }
    dirty = true;
}

void water_noise_texture_t::set_vector(uint32_t id, const vec4& value)
{
    if (id != 0) {
        error("Unknown dynamic texture parameter %u (0x%x)", id, id);
        return;
    }
    // The vector's y is dropped; wind.y holds its z.
    wind = vec2(value.x, value.z);
    dirty = true;
}

}  // namespace morva

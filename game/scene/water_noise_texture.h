// procedural water normals: an ocean wave spectrum evolved in time and turned into a normal map with its mip chain
#pragma once
#include <cstdint>

#include "game/scene/dynamic_texture.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/fft.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

struct hbmp_t;

// The memory manager's changed mark on an item (flag 8): set when the image is renewed,
// cleared by the render context when it uploads the image.
constexpr uint32_t ITEM_IMAGE_CHANGED = 0x8;

// The resource class of images made in memory: the image header's pixel address follows
// the block when the memory manager moves it.
class memory_image_u : public resource_unit_u {
    MV_UNIT_CLASS(memory_image_u, resource_unit_u)
public:
    void post_move(void* old_data, void* new_data) override;
};

// One record of the wave spectrum.
struct wave_record_t {
    complex_t<float> h0;
    float kx, ky;
    complex_t<float> noise;
    float k_length;
};

// A width x height normal map (powers of two) of a wind-driven wave field, renewed for
// the absolute time once the previous image has been uploaded. Orientation 0 writes
// normals with y up, 1 with z up. Parameters: value 1 the amplitude, 2 the patch size,
// vector 0 the wind (x and z).
class water_noise_texture_t : public dynamic_texture_t {
public:
    water_noise_texture_t(uint32_t width, uint32_t height, const char* name, uint32_t orientation);
    ~water_noise_texture_t() override;
    // Nothing while the texture carries the changed mark or has no image.
    void update(float time) override;
    void set_value(uint32_t id, float value) override;
    void set_vector(uint32_t id, const vec4& value) override;
    // The spectrum from the noise, the wind, the amplitude and the patch size.
    void compute_spectrum();
    // The spectrum value of a wave vector.
    float spectrum_value(float kx, float ky) const;

    hbmp_t* image() const;
    c_item_t* texture_item() const { return texture.get(); }
    c_item_t* image_item() const { return m_image.get(); }

    uint32_t width, height, width_log2, height_log2, mip_count;
    c_item_ptr_t texture;
    vec2 wind{20.0f, 40.0f};
    float amplitude = 1e-6f;
    float patch_size = 50.0f;
    bool dirty = true;
    array_dyn_t<wave_record_t> spectrum;
    uint32_t orientation;

private:
    void write_pixels();

    c_item_ptr_t m_image;
    // The frequency field of one update, kept between updates.
    array_dyn_t<complex_t<float>> m_field;
};

}  // namespace morva

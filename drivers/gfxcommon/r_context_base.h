// render contexts: the implementation base of the render context interface, with statistics, render-state items and the mip chain
#pragma once
#include <cstdint>

#include "mvcore/image/hbmp.h"
#include "mvshared/render/r_context.h"

namespace morva {

class r_device_t;
struct r_state_t;

// Render-state codes of enable and disable.
enum : uint32_t {
    R_STATE_BLEND = 0,
    R_STATE_ALPHA_TEST = 1,
    R_STATE_CULL = 2,
    R_STATE_POLYGON_OFFSET = 3,
    R_STATE_DEPTH_TEST = 4,
};

// get_attribute index of the "constant-colour blend factors supported" flag (a bool).
constexpr uint32_t R_ATTRIBUTE_CONSTANT_BLEND = 3;

// Statistics counters of a context.
constexpr unsigned R_CONTEXT_STATS = 11;

// A rendering context bound to a device. Drivers implement every operation of
// r_context_t except the two below; the base keeps the statistics, applies render-state
// items through the state setters and generates mip levels in software.
class r_context_base_t : public r_context_t {
public:
    explicit r_context_base_t(r_device_t* device);

    // Applies a loaded render-state item (null keeps the state): alpha test, blending
    // (constant-colour factors mapped to one and zero when the device lacks them), the
    // colour mask, culling and the depth group; a test that is off is disabled. With the
    // depth test off nothing else of the depth group is sent.
    void gfx_render_state(c_item_t* state) override;
    // Makes this the device's current context; drivers make their API context current
    // first and then call this.
    bool make_current() override;

    // Whether this is the device's current context.
    bool is_current() const;
    // Clears counters 1 to 5, 8 and 10 (counting from 1); 6, 7, 9 and 11 run on.
    void reset_stats();
    // The state of a render-state item applied to this context.
    void apply_render_state(const r_state_t& state);

    // The software mip chain of a texture upload. mip_set_ptr takes the image's first
    // level (data) and gives the number of levels down to 1 x 1; then for each further
    // level mip_gen_next computes it from the current one (pixel types of 1 to 4 bytes)
    // or mip_skip_next steps to the next level the image brings; mip_destroy gives the
    // work buffer back.
    unsigned mip_set_ptr(const hbmp_t* image, void* data);
    void mip_gen_next();
    void mip_skip_next();
    void mip_destroy();
    // The current level.
    const uint8_t* mip_data() const { return m_mip_source; }
    uint32_t mip_width() const { return m_mip_width; }
    uint32_t mip_height() const { return m_mip_height; }
    uint32_t mip_row_pitch() const { return m_mip_pitch; }
    uint32_t mip_level_size() const { return m_mip_level_size; }

    r_device_t* get_device() const { return m_device; }

    uint32_t stats[R_CONTEXT_STATS] = {};

private:
    r_device_t* m_device;
    uint8_t* m_mip_source = nullptr;
    uint8_t* m_mip_work = nullptr;
    hbmp_type_t m_mip_type = hbmp_none;
    uint32_t m_mip_width = 0;
    uint32_t m_mip_height = 0;
    uint32_t m_mip_count = 0;
    uint32_t m_mip_pitch = 0;
    uint32_t m_mip_level_size = 0;
    uint32_t m_mip_pixel_size = 0;
};

}  // namespace morva

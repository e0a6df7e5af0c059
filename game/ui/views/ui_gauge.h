// gauge view: a dial needle, one textured quad turned about its pivot by the angle a reading maps to
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvcore/strings/string.h"
#include "mvshared/render/material.h"
#include "mvshared/ui/view.h"

namespace morva {

using ui_view_t = ui::view_u;

class r_proto_t;

// The needle of a dial. The reading `value` out of `range` maps linearly onto the angles
// `min` .. `max` (degrees, positive clockwise, 0 pointing up); the picture named by
// `material` is turned about its pivot (`xref_pos`, `yref_pos` pixels from its top left)
// which stands `off_x`, `off_y` from the view's centre. With `smooth_move` the needle
// turns toward a new reading at 150 degrees a second.
class ui_gauge_u : public ui_view_t {
    MV_UNIT_CLASS_CORE(ui_gauge_u, ui_view_t)
public:
    ~ui_gauge_u() override;
    // Releases the proto and the material, then the view's part.
    void destroy() override;
    // Makes the proto and loads the material.
    void setup() override;
    // Turns the needle and queues its quad (only with a material, while visible).
    void draw(r_queue_t* queue) override;
    // With bit 4 the material is loaded again.
    void changed(unsigned what) override;

    // Each answers the old value. Angles are clamped to [0, 360], readings to [0, range];
    // the range is taken as it is.
    float set_min(float angle);
    float set_max(float angle);
    float set_value(float reading);
    float set_range(float reading);
    int32_t set_tag(int32_t t);
    // set_value, with the needle standing on the reading at the next draw.
    float set_value_now(float reading);

    // The angle a draw turns the needle toward; `min` while the range is 0.
    float target_angle() const;
    bool has_material() const { return bool(m_material); }

    // Attributes.
    float min = -90.0f;
    float max = 90.0f;
    float value = 0.0f;
    float range = 100.0f;
    string_dyn_t<> material;
    int32_t xref_pos = 0;
    int32_t yref_pos = 0;
    int32_t off_x = 0;
    int32_t off_y = 0;
    bool smooth_move = true;

    // The quad as the last draw left it (reference units, y upward).
    vec3 corners[4] = {};
    float texcoords[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    uint32_t colours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    int32_t tag = -1;
    float shown_angle = -100.0f;
    float texture_offset[2] = {0.0f, 0.0f};
    uint32_t picture_size[2] = {1, 1};
    bool jump = false;

private:
    void release_proto();
    void load_material();

    resource_tie_t<material_u> m_material;
    r_proto_t* m_proto = nullptr;
};

}  // namespace morva

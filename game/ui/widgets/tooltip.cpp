// tooltip widget: the shift that keeps its rendering inside the reference area, snapped to screen pixels
#include "game/ui/widgets/tooltip.h"

#include "game/ui/widgets/widget_common.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// The shift that brings [low, high] inside [0, limit]: the low edge wins when both are out.
float shift_inside(float low, float high, float limit)
{
    if (low < 0.0f)
        return -low;
    if (high > limit)
        return limit - high;
    return 0.0f;
}

}  // namespace

MV_UNIT_DEFINE_NAMED(tooltip_u, "ui::tooltip_u")

bool tooltip_u::render(r_context_t* rc)
{
    // A new layout starts without a shift.
    if (!cached)
        shift_x = shift_y = 0.0f;
    return text_u::render(rc);
}

void tooltip_u::zml_precache()
{
    if (drawn) {
        int ref_w = 0, ref_h = 0, width = 0, height = 0;
        get_reference_mode(&ref_w, &ref_h);
        widget_screen_size(&width, &height);
        ui_rect_t bounds;
        buffer.set_position(0);
        buffer.get_bounds(&bounds);
        // The bounds as they would lie without the shift applied so far.
        bounds.left -= shift_x, bounds.right -= shift_x;
        bounds.top -= shift_y, bounds.bottom -= shift_y;
        const float x = widget_snap_to_pixels(shift_inside(bounds.left, bounds.right, float(ref_w)), ref_w, width);
        const float y = widget_snap_to_pixels(shift_inside(bounds.bottom, bounds.top, float(ref_h)), ref_h, height);
        buffer.set_position(0);
        buffer.offset(x - shift_x, y - shift_y);
        shift_x = x;
        shift_y = y;
    }
    text_u::zml_precache();
}

}  // namespace ui
}  // namespace morva

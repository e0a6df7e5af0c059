// log view widget: composing the message history into lines from the bottom up, the scroll-back marker and the refresh clock
#include "game/ui/widgets/logview.h"

#include <algorithm>

#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/font/font.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml.h"
#include "mvshared/ui/zml/zml_state.h"

namespace morva {
namespace ui {

namespace {

// Seconds between two compositions of a shown log view.
constexpr float REFRESH_PERIOD = 0.05f;
const char* const MORE_LINE = "\\r**** more ****";
// Message types with a colour of their own.
constexpr int32_t MESSAGE_WARNING = 1;
constexpr int32_t MESSAGE_ERROR = 3;
const string logview_hidden[] = {"area_l", "area_r", "area_t", "area_b", "tab"};

const char* type_prefix(int32_t type)
{
    return type == MESSAGE_WARNING ? "\\y" : type == MESSAGE_ERROR ? "\\r" : "";
}

}  // namespace

MV_UNIT_DEFINE_NAMED(logview_u, "ui::logview_u", MV_ATTR(offset, UA_INT, nullptr))

logview_u::logview_u(unit_system_t* system) : view_u(system)
{
    render_flags = uint8_t((render_flags | RF_PRECACHE) & ~RF_DRAW);
    view_flags = 0;
}

bool logview_u::editable_attribute(const unit_attribute_t* attr)
{
    return view_u::editable_attribute(attr) && check_editable_attribute(attr, logview_hidden, 5);
}

void logview_u::handler()
{
    view_u::handler();
    if (!is_visible()) {
        if (drawn) {
            widget_dirty(this);
            drawn = false;
        }
        return;
    }
    refresh_timer -= sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
    if (drawn && refresh_timer > 0.0f)
        return;
    refresh_timer = REFRESH_PERIOD;
    compose();
}

void logview_u::compose()
{
    int width = 0, height = 0;
    if (!widget_screen_size(&width, &height))
        return;
    int ref_w = 0, ref_h = 0;
    get_reference_mode(&ref_w, &ref_h);

    // The default font's spans: the smallest step from one line to the next and the gap
    // added below a line's own height.
    float min_step = 0.0f, gap = 0.0f;
    if (const font_t* font = zml_font(ZML_DEFAULT_FONT, MM_LOAD)) {
        min_step = float(font->vert_span) + float(font->line_spacing);
        gap = float(font->line_spacing);
    }

    const int32_t count = message_history_count ? message_history_count() : 0;
    offset = count > 0 ? std::clamp(offset, 0, count - 1) : 0;
    bool more_due = offset > 0;

    const ui_rect_t box = get_coords();
    composed.reset();
    float y = box.bottom;
    string_dyn_t<> text;
    for (int32_t i = offset; i < count && y < box.top;) {
        if (more_due) {
            text.copy(string(MORE_LINE));
            more_due = false;
        } else {
            // Messages carry their own colour codes and markup, which the log obeys.
            const message_history_entry_t entry = message_history_get(i++);
            text.printf("%s%s", type_prefix(entry.type), entry.text ? entry.text : "");
        }
        if (!widget_render(this, text.c_str(), &line))
            return;
        ui_rect_t bounds;
        line.set_position(0);
        line.get_bounds(&bounds);
        const float dy = widget_snap_to_pixels(y - bounds.bottom, ref_h, height);
        line.set_position(0);
        line.offset(0.0f, dy);
        line.set_position(0);
        while (zml_item_t* item = line.get())
            if (item->quad[2] > box.top)
                item->flags |= ZML_HIDDEN;
        line.set_position(0);
        composed.append_from(&line);
        y += std::max(min_step, (bounds.top - bounds.bottom) + gap);
    }
    widget_dirty(this);
    drawn = true;
}

void logview_u::zml_precache()
{
    if (drawn)
        widget_precache(this, &composed, 0, 0);
}

}  // namespace ui
}  // namespace morva

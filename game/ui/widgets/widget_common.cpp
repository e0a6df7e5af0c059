// widget plumbing shared by the game's widgets: laying text out over a view, layer caching, moving laid-out text and template sizes
#include "game/ui/widgets/widget_common.h"

#include <cmath>

#include "mvshared/render/r_context.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml.h"

namespace morva {
namespace ui {

// Carries the steps that widgets share between their own state and the window's compiled layers.
// Text is laid out through the one shared zml buffer and moved into a buffer of the widget, which
// is later handed to the layer when that is compiled. Marking a layer dirty is what brings a new
// layout, or a view that appears or goes, to the screen. The remaining helpers move finished
// layouts, fill a value into a format and apply template sizes.
const char* const WIDGET_PLACEHOLDER_LOOK =
    "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ffffff><ret>"
    "<align hstyle=center vstyle=center>\\y%s</align>";
const char* const WIDGET_DEFAULT_MATERIAL = "/system/ui/default/uidefault.mat";

bool widget_screen_size(int* width, int* height, r_context_t* rc)
{
    if (!rc)
        rc = context();
    if (!rc)
        return false;
    int32_t w = 0, h = 0;
    rc->get_size(&w, &h);
    *width = w;
    *height = h;
    return true;
}

bool widget_render(view_u* view, const char* text, zml_buffer_t* buffer, r_context_t* rc, bool append)
{
    int width = 0, height = 0;
    // Checked before the shared buffer is touched, so a failure leaves both buffers as they were.
    if (!widget_screen_size(&width, &height, rc))
        return false;
    // The shared buffer holds only this text.
    if (zml_buffer_t* shared = zml_shared_buffer())
        shared->reset();
    // The order matters: the bounds govern the layout, zml_render fills the shared buffer and
    // zml_buffer_get takes the result from it.
    zml_set_bounds(width, height, view->get_coords(), view->p2p_zml);
    zml_render(text);
    zml_buffer_get(buffer, append);
    return true;
}

float widget_snap_to_pixels(float d, int reference, int screen)
{
    if (reference <= 0 || screen <= 0)
        return d;
    // With a reference of 1200 and a screen of 1600 a pixel is 0.75 units, so a distance of 1.0 is
    // 1.33 pixels, rounds to 1 and returns 0.75.
    const float unit = float(reference) / float(screen);
    return std::round(d / unit) * unit;
}

void widget_precache(view_u* view, zml_buffer_t* buffer, float dx, float dy)
{
    window_u* window = view->root_window();
    if (!window)
        return;
    // Layer records exist for every view of the window: none is made while drawing.
    if (layer_t* layer = window->code2layer(view->layer, false))
        layer->precache(buffer, dx, dy);
}

void widget_dirty(view_u* view)
{
    if (window_u* window = view->root_window())
        window->dirty_cache(view);
}

void widget_track_drawn(view_u* view, bool visible, bool* drawn)
{
    if (visible == *drawn)
        return;
    widget_dirty(view);
    *drawn = visible;
}

void widget_move_laid_out(view_u* view, zml_buffer_t* buffers, unsigned count, float dx, float dy, int what)
{
    // Bit 1 of what asks for the area, but an area that was never set is left alone.
    const bool area = (what & 1) && view->has_area_set();
    // The coords move whatever what says, so the caller tests flag 2 first, as text_u::offset
    // does.
    view->coords_l += dx, view->coords_r += dx, view->coords_t += dy, view->coords_b += dy;
    if (area)
        view->area_l += dx, view->area_r += dx, view->area_t += dy, view->area_b += dy;
    for (unsigned i = 0; i < count; ++i) {
        buffers[i].set_position(0);
        buffers[i].offset(dx, dy);
    }
    // The bits of changed differ from those of what: here 1 stands for the coords and 2 for the
    // area.
    view->changed(area ? 3 : 1);
}

void widget_format(mstring_t* out, const string& format, const string& value)
{
    // Built apart from out, which may be one of the arguments.
    string_dyn_t<> made;
    const char* f = format.c_str();
    bool placed = false;
    while (*f) {
        // Tested before "%s", so "%%s" gives a literal "%s". With the value "Hi", the format "%s:
        // 50%% %s" becomes "Hi: 50% %s". The inserted value is not scanned again, so its own
        // percent signs survive.
        if (f[0] == '%' && f[1] == '%') {
            made.append('%');
            f += 2;
        } else if (f[0] == '%' && f[1] == 's' && !placed) {
            made.append(value);
            placed = true;
            f += 2;
        } else {
            made.append(*f++);
        }
    }
    out->copy(made);
}

bool widget_template_flags(view_u* view, const common_template_u* templ)
{
    const bool width = template_size_given(templ->width);
    const bool height = template_size_given(templ->height);
    // Replaces the flags as a whole. A template with a width but no height gives TF_FREE_HEIGHT
    // alone and returns true.
    view->template_flags = uint8_t((width ? 0 : TF_FREE_WIDTH) | (height ? 0 : TF_FREE_HEIGHT));
    return width || height;
}

void widget_template_size(view_u* view, const common_template_u* templ)
{
    if (template_size_given(templ->width))
        view->coords_r = view->coords_l + templ->width;
    if (template_size_given(templ->height))
        view->coords_t = view->coords_b + templ->height;
}

}  // namespace ui
}  // namespace morva

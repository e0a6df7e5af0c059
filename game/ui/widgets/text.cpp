// text widgets: lazy layout into a cached buffer, the layer cache, moving a laid-out text and the template looks
#include "game/ui/widgets/text.h"

#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

namespace {
// Keeps a text's layout up to date and passes it to the window's compiled layer. A change merely
// clears cached; the next handler call on a visible text, or a request for its bounds, lays it out
// again and marks the layer. When the layer is compiled, zml_precache hands over the buffer if the
// text was drawn. The templated variant first makes its marked-up text from value and template,
// then follows the same path.
const unit_attr_t<UA_REF> text_template_link = {{&text_template_u::unit_descriptor, 0}};
const string text_hidden[] = {"tab"};
const string text_common_hidden[] = {"text"};
}  // namespace

MV_UNIT_DEFINE_NAMED(text_u, "ui::text_u", MV_ATTR(text, UA_TEXT, nullptr))
MV_UNIT_DEFINE_NAMED(text_template_u, "ui::text_template_u", MV_ATTR(text, UA_TEXT, nullptr))
MV_UNIT_DEFINE_NAMED(text_common_u, "ui::text_common_u",
    MV_ATTR(value, UA_TEXT, nullptr),
    MV_ATTR(look_template, UA_REF, &text_template_link))

text_u::text_u(unit_system_t* system) : view_u(system)
{
    render_flags &= uint8_t(~RF_DRAW);
}

void text_u::set_zml(const string& zml, bool notify)
{
    text.copy(zml);
    if (notify)
        changed(4);
}

bool text_u::render(r_context_t* rc)
{
    if (cached)
        return true;
    // On failure cached stays false, so a later call tries again.
    if (!widget_render(this, text.c_str(), &buffer, rc))
        return false;
    cached = true;
    // The compiled layer still holds the previous layout until it is compiled again.
    widget_dirty(this);
    return true;
}

bool text_u::get_text_bounds(r_context_t* rc, ui_rect_t* bounds)
{
    if (!render(rc))
        return false;
    buffer.set_position(0);
    buffer.get_bounds(bounds);
    return true;
}

void text_u::handler()
{
    view_u::handler();
    const bool visible = is_visible();
    // The result can be ignored: a failed layout is tried again at the next handler call. A hidden
    // text is not laid out at all.
    if (visible)
        render(nullptr);
    widget_track_drawn(this, visible, &drawn);
}

void text_u::zml_precache()
{
    if (drawn)
        widget_precache(this, &buffer, 0, 0);
}

void text_u::offset(float dx, float dy, int what)
{
    // Without a current layout there is nothing to move, and without flag 2 the coords stay put;
    // both cases go to the base class.
    if (!cached || !(what & 2))
        view_u::offset(dx, dy, what);
    else
        widget_move_laid_out(this, &buffer, 1, dx, dy, what);
}

bool text_u::editable_attribute(const unit_attribute_t* attr)
{
    return view_u::editable_attribute(attr) && check_editable_attribute(attr, text_hidden, 1);
}

void text_u::notify(unsigned what)
{
    if (what & NOTE_RECACHE)
        cached = false;
    view_u::notify(what);
}

void text_u::changed(unsigned what)
{
    if (what & (1 | 4))
        cached = false;
    view_u::changed(what);
}

void text_common_u::set_text(const string& new_value)
{
    value.copy(new_value);
    // Bit 4 leads through changed to apply_template, and then text_u drops the old layout.
    changed(4);
}

void text_common_u::setup()
{
    text_u::setup();
    apply_template();
}

void text_common_u::apply_template()
{
    text_template_u* templ = look_template.get();
    if (!templ) {
        text.printf(WIDGET_PLACEHOLDER_LOOK, value.c_str());
        return;
    }
    const bool sized = widget_template_flags(this, templ);
    templ->template_format(&text, templ->text, value);
    // Lets changed apply the template's size to the coords. Bit 4 is left out on purpose: with it,
    // changed would call apply_template again without end.
    if (sized)
        changed(1);
}

bool text_common_u::editable_attribute(const unit_attribute_t* attr)
{
    return text_u::editable_attribute(attr) && check_editable_attribute(attr, text_common_hidden, 1);
}

void text_common_u::changed(unsigned what)
{
    if (what & 4)
        apply_template();
    // The size is applied again after each change of coords, before the base class hears of it, so
    // a given width or height outlasts a resize.
    if (what & 1)
        if (text_template_u* templ = look_template.get())
            widget_template_size(this, templ);
    text_u::changed(what);
}

}  // namespace ui
}  // namespace morva

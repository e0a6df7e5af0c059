// templated sliders: the horizontal or vertical looks and margin of a shared template, or placeholder boxes
#include "game/ui/widgets/slider.h"

#include <cmath>

#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

namespace {

// Makes the six look texts and the margin of a slider from its value and the template it refers
// to, leaving the layout and the pointer handling to slider_u. The looks are made at setup and
// again when changed carries bit 1 or 4, before the base class hears of that change. The template
// holds a vertical and a horizontal set, and the slider's current coords decide which one is read.
// With no template, the looks become fixed placeholder texts and the margin 0.
const unit_attr_t<UA_REF> slider_template_link = {{&slider_template_u::unit_descriptor, 0}};
const string template_fields[] = {"n_zml", "s_zml", "p_zml", "d_zml", "n_background", "d_background", "margin"};

const char* const placeholder_thumb = "<img src=/system/ui/default/uidefault.mat color=%s><ret><offset hshift=4 vshift=4>X";
const char* const placeholder_track =
    "<img src=/system/ui/default/uidefault.mat xscale=repeat yscale=repeat color=30ff0000>";

}  // namespace

MV_UNIT_DEFINE_NAMED(slider_template_u, "ui::slider_template_u",
    MV_ATTR(s_zml_vert, UA_TEXT, nullptr),
    MV_ATTR(n_zml_vert, UA_TEXT, nullptr),
    MV_ATTR(p_zml_vert, UA_TEXT, nullptr),
    MV_ATTR(d_zml_vert, UA_TEXT, nullptr),
    MV_ATTR(n_background_vert, UA_TEXT, nullptr),
    MV_ATTR(d_background_vert, UA_TEXT, nullptr),
    MV_ATTR(margin_vert, UA_INT, nullptr),
    MV_ATTR(s_zml_horiz, UA_TEXT, nullptr),
    MV_ATTR(n_zml_horiz, UA_TEXT, nullptr),
    MV_ATTR(p_zml_horiz, UA_TEXT, nullptr),
    MV_ATTR(d_zml_horiz, UA_TEXT, nullptr),
    MV_ATTR(n_background_horiz, UA_TEXT, nullptr),
    MV_ATTR(d_background_horiz, UA_TEXT, nullptr),
    MV_ATTR(margin_horiz, UA_INT, nullptr))
MV_UNIT_DEFINE_NAMED(slider_common_u, "ui::slider_common_u",
    MV_ATTR(value, UA_TEXT, nullptr),
    MV_ATTR(look_template, UA_REF, &slider_template_link))

void slider_common_u::setup()
{
    slider_u::setup();
    apply_template();
}

// Overwrites all six looks and the margin, so text put into those fields by hand lasts only until
// the next call. The coords must be up to date first, since they choose the set: 200 wide by 20
// tall takes the horizontal one, 20 by 200 the vertical one.
void slider_common_u::apply_template()
{
    slider_template_u* templ = look_template.get();
    if (!templ) {
        // One format serves all four thumb states; only the colour put in for %s differs.
        n_zml.printf(placeholder_thumb, "30ffffff");
        s_zml.printf(placeholder_thumb, "3000ffff");
        p_zml.printf(placeholder_thumb, "3000ff00");
        d_zml.printf(placeholder_thumb, "30404040");
        n_background.copy(string(placeholder_track));
        d_background.copy(string(placeholder_track));
        margin = 0;
        return;
    }
    // Wider than tall, or square, takes the horizontal set.
    const bool horizontal = std::fabs(coords_t - coords_b) <= std::fabs(coords_r - coords_l);
    // Holds references into the template and pointers to this slider's looks, so it is usable only
    // while both live, which this call ensures.
    struct look_pair_t {
        string_dyn_t<>* look;
        const string_dyn_t<>& vert;
        const string_dyn_t<>& horiz;
    } const pairs[] = {{&s_zml, templ->s_zml_vert, templ->s_zml_horiz},
                       {&n_zml, templ->n_zml_vert, templ->n_zml_horiz},
                       {&p_zml, templ->p_zml_vert, templ->p_zml_horiz},
                       {&d_zml, templ->d_zml_vert, templ->d_zml_horiz},
                       {&n_background, templ->n_background_vert, templ->n_background_horiz},
                       {&d_background, templ->d_background_vert, templ->d_background_horiz}};
    for (const look_pair_t& pair : pairs)
        templ->template_format(pair.look, horizontal ? pair.horiz : pair.vert, value);
    margin = horizontal ? templ->margin_horiz : templ->margin_vert;
}

bool slider_common_u::editable_attribute(const unit_attribute_t* attr)
{
    // The 7 is the number of names in template_fields and must change with that list.
    return slider_u::editable_attribute(attr) && check_editable_attribute(attr, template_fields, 7);
}

void slider_common_u::changed(unsigned what)
{
    // New coords (bit 1) can swap the orientation and a new value or template (bit 4) alters the
    // texts. The looks are rewritten before the base call so that slider_u reacts to the new ones.
    if (what & (1 | 4))
        apply_template();
    slider_u::changed(what);
}

}  // namespace ui
}  // namespace morva

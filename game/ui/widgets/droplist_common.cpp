// templated drop lists: a drop button with the looks of a shared button template, and the drop list sized by it
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

namespace {
const unit_attr_t<UA_REF> droplist_template_link = {{&button_template_u::unit_descriptor, 0}};
}  // namespace

MV_UNIT_DEFINE_NAMED(droplist_common_u, "ui::droplist_common_u",
    MV_ATTR(look_template, UA_REF, &droplist_template_link))

owner_ptr_ret_t<view_u> droplist_common_u::create_drop_button()
{
    return create_templated_button(look_template.get());
}

void droplist_common_u::show_choice(button_u* button, const string& zml)
{
    if (button)
        static_cast<button_common_u*>(button)->set_label(zml, zml);
}

void droplist_common_u::apply_template()
{
    button_common_u* button = static_cast<button_common_u*>(drop_button.get());
    if (!button)
        return;
    button_template_u* templ = look_template.get();
    button->set_look_template(templ, true);
    // The drop list takes the size the template gave its button.
    if (templ && template_size_given(templ->width))
        coords_r = coords_l + (button->coords_r - button->coords_l);
    if (templ && template_size_given(templ->height))
        coords_t = coords_b + (button->coords_t - button->coords_b);
    changed(1);
}

void droplist_common_u::setup()
{
    droplist_u::setup();
    apply_template();
}

bool droplist_common_u::editable_attribute(const unit_attribute_t* attr)
{
    static const string hidden[] = {"n_zml", "s_zml", "p_zml", "d_zml"};
    return droplist_u::editable_attribute(attr) && check_editable_attribute(attr, hidden, 4);
}

void droplist_common_u::changed(unsigned what)
{
    if (what & 4)
        apply_template();
    droplist_u::changed(what);
}

}  // namespace ui
}  // namespace morva

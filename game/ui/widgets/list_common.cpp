// templated lists: item buttons with the looks and size of a shared button template
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

namespace {
// Builds the list's item buttons from one shared button template, which sets both their looks and
// their size. setup() and a change note with bit 4 go through apply_template(), which hands the
// template to the buttons and reads the cell size back from the first of them. A layout has to
// follow, since that size may have changed.
const unit_attr_t<UA_REF> list_template_link = {{&button_template_u::unit_descriptor, 0}};
}  // namespace

MV_UNIT_DEFINE_NAMED(list_common_u, "ui::list_common_u",
    MV_ATTR(look_template, UA_REF, &list_template_link))

owner_ptr_ret_t<view_u> list_common_u::create_item_view()
{
    return create_templated_button(look_template.get());
}

void list_common_u::update_item_view(view_u* view, const string& zml)
{
    static_cast<button_common_u*>(view)->set_label(zml, zml);
}

void list_common_u::apply_template()
{
    button_template_u* templ = look_template.get();
    button_common_u* first = nullptr;
    for (ref_ptr_t<view_u>& v : item_views) {
        button_common_u* button = static_cast<button_common_u*>(v.get());
        if (!button)
            continue;
        button->set_look_template(templ, true);
        if (!first)
            first = button;
    }
    // The template's size, which the buttons took, becomes the size of a cell.
    if (first && templ) {
        // A direction the template leaves free keeps the item size set on the list.
        if (!(first->template_flags & TF_FREE_WIDTH))
            item_width = first->coords_r - first->coords_l;
        if (!(first->template_flags & TF_FREE_HEIGHT))
            item_height = first->coords_t - first->coords_b;
    }
}

void list_common_u::setup()
{
    list_u::setup();
    apply_template();
    // list_u::setup() laid the cells out before the template's size was known.
    layout(true);
}

bool list_common_u::editable_attribute(const unit_attribute_t* attr)
{
    static const string hidden[] = {"n_zml", "s_zml", "p_zml", "d_zml"};
    return list_u::editable_attribute(attr) && check_editable_attribute(attr, hidden, 4);
}

void list_common_u::changed(unsigned what)
{
    // Runs before list_u::changed(), which answers the same bit with layout(false) and so finds
    // the new cell size.
    if (what & 4)
        apply_template();
    list_u::changed(what);
}

}  // namespace ui
}  // namespace morva

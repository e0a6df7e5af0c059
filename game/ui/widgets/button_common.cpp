// templated buttons: the five looks made from a button's values through its shared template
#include "game/ui/widgets/button.h"

#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

namespace {
const unit_attr_t<UA_REF> button_template_link = {{&button_template_u::unit_descriptor, 0}};
const string template_looks[] = {"n_zml", "s_zml", "s2_zml", "d_zml", "p_zml"};
}  // namespace

MV_UNIT_DEFINE_NAMED(button_template_u, "ui::button_template_u",
    MV_ATTR(n_zml, UA_TEXT, nullptr),
    MV_ATTR(s_zml, UA_TEXT, nullptr),
    MV_ATTR(s2_zml, UA_TEXT, nullptr),
    MV_ATTR(p_zml, UA_TEXT, nullptr),
    MV_ATTR(d_zml, UA_TEXT, nullptr))
MV_UNIT_DEFINE_NAMED(button_common_u, "ui::button_common_u",
    MV_ATTR(value, UA_TEXT, nullptr),
    MV_ATTR(value2, UA_TEXT, nullptr),
    MV_ATTR(look_template, UA_REF, &button_template_link))

void button_common_u::set_label(const string& label, const string& alternative)
{
    const bool has_alternative = !value2.is_empty();
    value.copy(label);
    value2.copy(has_alternative ? alternative : label);
    changed(4);
}

void button_common_u::set_look_template(button_template_u* templ, bool notify)
{
    look_template = templ;
    if (notify)
        changed(4);
}

void button_common_u::setup()
{
    button_u::setup();
    apply_template();
}

void button_common_u::apply_template()
{
    button_template_u* templ = look_template.get();
    if (!templ) {
        for (string_dyn_t<>* look : {&n_zml, &s_zml, &s2_zml, &d_zml, &p_zml})
            look->printf(WIDGET_PLACEHOLDER_LOOK, value.c_str());
        return;
    }
    const bool sized = widget_template_flags(this, templ);
    templ->template_format(&n_zml, templ->n_zml, value);
    templ->template_format(&s_zml, templ->s_zml, value);
    templ->template_format(&d_zml, templ->d_zml, value);
    // Only a check button shows a second value when checked; a push or menu button keeps
    // the focused-checked look it was loaded with.
    if (button_type == CHECK || button_type == RADIO) {
        // A check button without a second value shows its label checked too.
        const string_dyn_t<>& checked = button_type == CHECK && !value2.is_empty() ? value2 : value;
        templ->template_format(&s2_zml, templ->s2_zml, checked);
        templ->template_format(&p_zml, templ->p_zml, checked);
    } else {
        templ->template_format(&p_zml, templ->p_zml, value);
    }
    if (sized)
        changed(1);
}

bool button_common_u::editable_attribute(const unit_attribute_t* attr)
{
    return button_u::editable_attribute(attr) && check_editable_attribute(attr, template_looks, 5);
}

void button_common_u::changed(unsigned what)
{
    if (what & 4)
        apply_template();
    if (what & 1)
        if (button_template_u* templ = look_template.get())
            widget_template_size(this, templ);
    button_u::changed(what);
}

}  // namespace ui
}  // namespace morva

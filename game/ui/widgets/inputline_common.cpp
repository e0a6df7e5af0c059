// templated input lines: style, cursor, limit and input keeping from a shared input line template
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

namespace {
const unit_attr_t<UA_REF> inputline_template_link = {{&inputline_template_u::unit_descriptor, 0}};
const string template_fields[] = {"style", "cursor"};
// The same value the template's limit field starts with. A limit of 0 is therefore a given one: it
// is copied to the line, where it means no cap.
constexpr uint32_t LIMIT_NOT_GIVEN = 0xFFFFFFFFu;
}  // namespace

MV_UNIT_DEFINE_NAMED(inputline_template_u, "ui::inputline_template_u",
    MV_ATTR(style, UA_TEXT, nullptr),
    MV_ATTR(cursor, UA_TEXT, nullptr),
    MV_ATTR(limit, UA_UINT, nullptr),
    MV_ATTR(keep_input, UA_BOOL, nullptr))
MV_UNIT_DEFINE_NAMED(inputline_common_u, "ui::inputline_common_u",
    MV_ATTR(look_template, UA_REF, &inputline_template_link))

inputline_template_u::inputline_template_u(unit_system_t* system) : common_template_u(system)
{
    style.copy(string("%s"));
    cursor.copy(string("_"));
}

// Without a template the line gets the values a fresh template holds for style, cursor and input
// keeping, plus a limit of 0. With one, a limit that was not given leaves the line's limit as it
// stands.
void inputline_common_u::apply_template()
{
    inputline_template_u* templ = look_template.get();
    bool sized = false;
    if (!templ) {
        style.copy(string("%s"));
        cursor.copy(string("_"));
        limit = 0;
        keep_input = true;
    } else {
        sized = widget_template_flags(this, templ);
        style.copy(templ->style);
        cursor.copy(templ->cursor);
        keep_input = templ->keep_input;
        if (templ->limit != LIMIT_NOT_GIVEN)
            limit = templ->limit;
    }
    // The input keeping the template asks for takes effect at once, not at the next setup.
    if (keep_input)
        view_flags |= VF_KEEP_INPUT;
    else
        view_flags &= uint16_t(~VF_KEEP_INPUT);
    forget_looks();
    // Bit 1 alone makes changed() take the template's size without coming back here, since only
    // bit 4 leads to this method.
    if (sized)
        changed(1);
}

void inputline_common_u::setup()
{
    inputline_u::setup();
    apply_template();
}

bool inputline_common_u::editable_attribute(const unit_attribute_t* attr)
{
    // The 2 is the length of template_fields and has to follow it when a name is added.
    return inputline_u::editable_attribute(attr) && check_editable_attribute(attr, template_fields, 2);
}

void inputline_common_u::changed(unsigned what)
{
    // The template is applied before its size is taken, so with what = 5 both happen in that
    // order, and the base class then sees the finished values.
    if (what & 4)
        apply_template();
    if (what & 1)
        if (inputline_template_u* templ = look_template.get())
            widget_template_size(this, templ);
    inputline_u::changed(what);
}

}  // namespace ui
}  // namespace morva

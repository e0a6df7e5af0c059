// text widgets: a view showing one marked-up text from its window's layer cache, and its templated variant
#pragma once
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {

class r_context_t;

namespace ui {

// Static text. The text is laid out once per change, when the view is next processed, and
// reaches the screen only through its window's compiled layer: the window never asks the
// view to draw itself.
class text_u : public view_u {
    MV_UNIT_CLASS(text_u, view_u)
public:
    explicit text_u(unit_system_t* system);

    // The buffer holds the layout of the current text at the current coords.
    bool cached = false;
    zml_buffer_t buffer;
    // The view was visible at its last handler call: its layer holds it.
    bool drawn = false;
    string_dyn_t<> text;

    // Stores the marked-up text; with notify the view hears changed(4).
    void set_zml(const string& zml, bool notify);

    void zml_precache() override;
    void handler() override;
    // A laid-out text moved with its coords (flag 2) moves its layout at once, then lays
    // itself out again at the next handler call.
    void offset(float dx, float dy, int what) override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void notify(unsigned what) override;
    void changed(unsigned what) override;
    // Lays the text out when it is not cached and writes the bounds of the layout; false
    // without a render context.
    virtual bool get_text_bounds(r_context_t* rc, ui_rect_t* bounds);

protected:
    // Lays the text out over the coords unless the layout is current, and marks the layer
    // for compiling again. False without a render context.
    virtual bool render(r_context_t* rc);
};

// A shared look of texts: marked-up text in which "%0", "%1"... stand for the tokens of a
// text's value, with an optional fixed size.
class text_template_u : public common_template_u {
    MV_UNIT_CLASS(text_template_u, common_template_u)
public:
    string_dyn_t<> text;
};

// A text whose marked-up text is made from its value and its template; without a template
// it shows the value on a faint placeholder box.
class text_common_u : public text_u {
    MV_UNIT_CLASS(text_common_u, text_u)
public:
    string_dyn_t<> value;
    ref_ptr_t<text_template_u> look_template;

    // Stores the value and makes the text again from it.
    void set_text(const string& new_value);

    void setup() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;

protected:
    void apply_template();
};

}  // namespace ui
}  // namespace morva

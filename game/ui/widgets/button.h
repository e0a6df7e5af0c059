// button widgets: the clickable control with five looks, its kinds (push, check, radio, menu) and its templated variant
#pragma once
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_buffer.h"

namespace morva {
namespace ui {

// A button: five marked-up looks, a state (pressed, or checked for check and radio
// buttons) and a kind. A click reports act_activated with the new state in the first byte
// of the parameter. Like texts, buttons reach the screen only through their window's
// compiled layer, laid out once per change.
class button_u : public view_u {
    MV_UNIT_CLASS(button_u, view_u)
public:
    enum kind_t : int32_t { NORMAL = 0, CHECK = 1, RADIO = 2, MENU = 3 };
    enum look_t : int32_t {
        LOOK_NONE = -1,
        LOOK_REFRESH = -2,
        LOOK_NORMAL = 0,
        LOOK_FOCUSED = 1,
        LOOK_FOCUSED_CHECKED = 2,
        LOOK_PRESSED = 3,
        LOOK_DISABLED = 4,
        LOOK_COUNT = 5
    };

    explicit button_u(unit_system_t* system);

    bool state = false;
    bool look_cached[LOOK_COUNT] = {false, false, false, false, false};
    zml_buffer_t looks[LOOK_COUNT];
    int32_t drawn_look = LOOK_NONE;
    // A check or radio button pressed and waiting for the release.
    bool armed = false;

    string_dyn_t<> n_zml, s_zml, s2_zml, d_zml, p_zml;
    int32_t button_type = NORMAL;

    // Stores the state without notice; the next handler call shows it. A radio button set
    // to true clears every radio button beside it (children of the same parent). The
    // previous state.
    bool set_state(bool new_state);
    // As a click of the user: a check button toggles, a radio button is checked, a push
    // or menu button is released; then act_activated with the new state.
    void click();
    // Store one look; with notify the button hears changed(4).
    void set_n_zml(const string& zml, bool notify) { set_look(&n_zml, zml, notify); }
    void set_s_zml(const string& zml, bool notify) { set_look(&s_zml, zml, notify); }
    void set_p_zml(const string& zml, bool notify) { set_look(&p_zml, zml, notify); }
    void set_d_zml(const string& zml, bool notify) { set_look(&d_zml, zml, notify); }
    // Empties the five looks and shows the empty button at once.
    void clear_labels();
    // The look the button shows now: none when invisible, disabled when inactive, pressed
    // or focused-checked with its state, focused or normal without.
    int32_t choose_look();

    void zml_precache() override;
    void handle_event(event_t* event) override;
    bool action(view_u* view, action_type_t code, act_param_t* param) override;
    void handler() override;
    void offset(float dx, float dy, int what) override;
    void notify(unsigned what) override;
    void changed(unsigned what) override;

protected:
    void set_look(string_dyn_t<>* look, const string& zml, bool notify);
    void forget_looks();
    bool all_looks_cached() const;
    const string_dyn_t<>& look_text(int look) const;
};

// The five looks of buttons sharing one style, made from their values: "%0", "%1"... stand
// for the tokens of the value.
class button_template_u : public common_template_u {
    MV_UNIT_CLASS(button_template_u, common_template_u)
public:
    string_dyn_t<> n_zml, s_zml, s2_zml, p_zml, d_zml;
};

// A button whose looks come from its value (and, for check buttons, the second value of
// its checked looks) through its template; without a template every look is the value on
// a faint placeholder box.
class button_common_u : public button_u {
    MV_UNIT_CLASS(button_common_u, button_u)
public:
    string_dyn_t<> value, value2;
    ref_ptr_t<button_template_u> look_template;

    // The value becomes the label; the second value becomes the alternative label when it
    // was set, else the label too.
    void set_label(const string& label, const string& alternative);
    void set_look_template(button_template_u* templ, bool notify);

    void setup() override;
    bool editable_attribute(const unit_attribute_t* attr) override;
    void changed(unsigned what) override;

protected:
    void apply_template();
};

// The looks a list or a drop list gives the plain buttons it makes for its items: formats
// of the normal, focused, pressed and disabled looks whose "%s" an item's zml text takes.
struct item_looks_t {
    const string& n_zml;
    const string& s_zml;
    const string& p_zml;
    const string& d_zml;
};
// A new plain button for items, owned by the caller, with the looks of an empty item; null
// without a default unit system.
owner_ptr_ret_t<view_u> create_item_button(const item_looks_t& looks);
// Writes the button's looks for the item's zml text and tells the button they changed.
void show_item_on_button(button_u* button, const item_looks_t& looks, const string& zml);
// A new templated button, owned by the caller, taking its looks from templ (placeholders
// without one) once set up; null without a default unit system.
owner_ptr_ret_t<view_u> create_templated_button(button_template_u* templ);

}  // namespace ui
}  // namespace morva

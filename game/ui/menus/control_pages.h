// control option pages: rebinding the driving and game actions to keys or buttons, and choosing the joystick's axes
#pragma once
#include <cstdint>

#include "game/ui/menus/option_pages.h"

namespace morva {
namespace ui {

// The keyboard page's rows.
constexpr unsigned CONTROL_ACTION_COUNT = 33;
struct control_action_t {
    const char* label;
    int32_t impulse;      // -1 for the command row
    const char* command;  // the command bound for impulse -1
};
extern const control_action_t CONTROL_ACTIONS[CONTROL_ACTION_COUNT];

// The trigger code an interface event names while a key is being captured: a key, a pad
// button (280 + bit), a pad direction (293 to 296), a mouse button (262 + bit); -1 for an
// event that names none.
int32_t capture_trigger_code(action_type_t code, const act_param_t& param);

// The keyboard page: the actions with their one or two bindings; a chosen row captures the
// next key, button or pad direction and binds it in slot 1, moving the old slot-1 binding
// to slot 2.
class controls_kbd_hdl_u : public options_base_hdl_u {
    MV_UNIT_CLASS(controls_kbd_hdl_u, options_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;
    bool on_escape() override;

    // Binds the trigger of the code to the row's action in slot 1 by the two-slot rule.
    void bind_trigger(unsigned row, int32_t trigger_code);
    void fill_actions();

    uint8_t capturing = 0;

private:
    void start_capture();
    void end_capture();
};

// The controller page: the joystick, force feedback, sensitivity, dead zones, and the
// steering, throttle and brake axes chosen by moving them.
class controls_joy_hdl_u : public options_base_hdl_u {
    MV_UNIT_CLASS(controls_joy_hdl_u, options_base_hdl_u)
public:
    explicit controls_joy_hdl_u(unit_system_t* system);

    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    // The axis button whose axis is being chosen (150, 170, 190), 0 when none.
    uint32_t axis_button = 0;
    float axis_snapshot[7] = {};

private:
    void show_values();
    void start_axis_choice(uint32_t button);
    void end_axis_choice();
};

}  // namespace ui
}  // namespace morva

// control option pages: rebinding the driving and game actions to keys or buttons, and choosing the joystick's axes
#include "game/ui/menus/control_pages.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/screens/key_bindings.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Drives two option pages: one binds keys and buttons to the actions of this table, the other
// picks the joystick's axes and tunes its sliders. An action has an impulse number, or -1 and a
// console command, and is shown with up to two triggers, kept in slots 1 and 2. The keyboard page
// waits for a press in handle while capturing is set; the joystick page waits for a movement in
// handler while axis_button is not 0. A row's place in this table travels through the list as item
// data and comes back to bind_trigger.
const control_action_t CONTROL_ACTIONS[CONTROL_ACTION_COUNT] = {
    {"@@o_im_throttle@@", 100, nullptr},      {"@@o_im_back_reverse@@", 101, nullptr},
    {"@@o_im_left@@", 102, nullptr},          {"@@o_im_right@@", 103, nullptr},
    {"@@o_im_look_left@@", 167, nullptr},     {"@@o_im_look_right@@", 168, nullptr},
    {"@@o_im_gear_up@@", 150, nullptr},       {"@@o_im_gear_down@@", 151, nullptr},
    {"@@o_im_engine@@", 158, nullptr},        {"@@o_im_parkingbrake@@", 125, nullptr},
    {"@@o_im_motorbrake@@", 126, nullptr},    {"@@o_im_activate@@", 106, nullptr},
    {"@@o_im_attach@@", 155, nullptr},        {"@@o_im_notebook@@", 147, nullptr},
    {"@@o_im_show_mirrors@@", 145, nullptr},  {"@@o_im_show_hud@@", 146, nullptr},
    {"@@o_im_nav_map@@", 160, nullptr},       {"@@o_im_voice@@", 165, nullptr},
    {"@@o_im_lblinker@@", 153, nullptr},      {"@@o_im_rblinker@@", 154, nullptr},
    {"@@o_im_4wflasher@@", 164, nullptr},     {"@@o_im_lights@@", 152, nullptr},
    {"@@o_im_horn@@", 163, nullptr},          {"@@o_im_wipers@@", 166, nullptr},
    {"@@o_im_cruise_ctrl@@", 157, nullptr},   {"@@o_im_radio@@", 161, nullptr},
    {"@@o_im_camera_cycle@@", 142, nullptr},  {"@@o_im_insidecam@@", 130, nullptr},
    {"@@o_im_freecam@@", 131, nullptr},       {"@@o_im_bumpercam@@", 132, nullptr},
    {"@@o_im_topcam@@", 133, nullptr},        {"@@o_im_tvcam@@", 134, nullptr},
    {"@@o_im_screenshot@@", -1, "screenshot"},
};

namespace {

constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;
constexpr uint32_t BUTTON_DEFAULTS = 1100;
// Added to the number in i_joystick1 to get the trigger code of that joystick: number 0 is 323,
// number 1 is 324.
constexpr int32_t JOYSTICK_BASE = 323;
constexpr int32_t NAME_SIZE = 256;
// Stored in an axis option when no axis is assigned, and also used as the default when these
// options are read.
constexpr int32_t NO_AXIS = 7;
// How far an axis must move from its snapshot to be taken; a difference of exactly this much is
// not enough.
constexpr float AXIS_MOVE = 0.5f;

// The two pages reuse numbers, such as 100 for KBD_LIST and JOY_LIST, so an id has a meaning only
// within its own page.
enum : uint32_t {
    KBD_LIST = 100,
    KBD_PROMPT = 110,
    KBD_JOYSTICK = 200,
    JOY_LIST = 100,
    JOY_FORCE_FEEDBACK = 110,
    JOY_FF_GAIN = 120,
    JOY_STEER_SENS = 130,
    JOY_STEER_FUNC = 140,
    JOY_STEER_AXIS = 150,
    JOY_STEER_DZ = 160,
    JOY_THROTTLE_AXIS = 170,
    JOY_THROTTLE_DZ = 180,
    JOY_BRAKE_AXIS = 190,
    JOY_BRAKE_DZ = 200,
    JOY_PROMPT = 210,
};

// First trigger code of each group; the index of the pressed button or direction is added to it.
enum : int32_t {
    TRIGGER_PAD_BUTTON = 280,
    TRIGGER_PAD_DIRECTION = 293,
    TRIGGER_MOUSE_BUTTON = 262,
};

// The index of the lowest set bit, so 0x0C gives 2; -1 when no bit is set. With several buttons
// down at once, the lowest one counts.
int lowest_bit(uint32_t word)
{
    for (int bit = 0; bit < 32; ++bit)
        if (word & (1u << bit))
            return bit;
    return -1;
}

// The trigger bound to the action in the slot, or null.
inp_trigger_t* binding_of(const control_action_t& action, int32_t slot)
{
    inp_impulse_t* impulse =
        action.impulse >= 0 && _inp_get_impulse_code ? _inp_get_impulse_code(action.impulse) : nullptr;
    // Each search continues from the trigger found before, starting at null, until one has the
    // wanted slot as its parameter or none is left. An unset search function gives null and ends
    // the loop too.
    for (inp_trigger_t* t = nullptr;;) {
        if (action.impulse >= 0)
            t = impulse && _inp_search_trigger_impulse ? _inp_search_trigger_impulse(impulse, t) : nullptr;
        else
            t = _inp_search_trigger_command ? _inp_search_trigger_command(action.command, t) : nullptr;
        if (!t || t->parameter == slot)
            return t;
    }
}

void bind(const control_action_t& action, inp_trigger_t* trigger, int32_t slot)
{
    if (!trigger)
        return;
    if (action.impulse >= 0) {
        if (_inp_bind_impulse && _inp_get_impulse_code)
            _inp_bind_impulse(trigger, _inp_get_impulse_code(action.impulse), slot);
    } else if (_inp_bind_command) {
        _inp_bind_command(trigger, action.command, false, slot);
    }
}

// Clears a binding through the same host calls as bind, with a null target and slot 0.
void unbind(const control_action_t& action, inp_trigger_t* trigger)
{
    if (!trigger)
        return;
    if (action.impulse >= 0) {
        if (_inp_bind_impulse)
            _inp_bind_impulse(trigger, nullptr, 0);
    } else if (_inp_bind_command) {
        _inp_bind_command(trigger, nullptr, false, 0);
    }
}

// Checks the view's type before the cast, so a null view or one of another type gives null and the
// caller can stop.
list_u* as_list(view_u* view)
{
    return view && unit_system_t::inherits_from(view->get_descriptor(), &list_u::unit_descriptor)
               ? static_cast<list_u*>(view)
               : nullptr;
}

bool joystick_chosen() { return option_int("i_joystick1", -1) != -1; }

}  // namespace

// Turns a press into a trigger code, or gives -1 for an action that is no press. Releases fall
// into the default case, so letting go of the key or button that started a capture is not taken as
// the new binding.
int32_t capture_trigger_code(action_type_t code, const act_param_t& param)
{
    switch (int(code)) {
    // The bits above the low 16 are dropped, so a key gives the same code with or without
    // modifiers.
    case act_key_down: return int32_t(param.value & 0xFFFF);
    case act_pad_down: {
        const int bit = lowest_bit(uint32_t(param.value));
        return bit < 0 ? -1 : TRIGGER_PAD_BUTTON + bit;
    }
    case act_pad_direction:
        // Searched from the top, so with bytes 1 and 2 both set the result is 293 + 2 = 295.
        for (int i = 3; i >= 0; --i)
            if (param.bytes[i])
                return TRIGGER_PAD_DIRECTION + i;
        return -1;
    case act_mouse_down: {
        // A value of 4 has bit 2 set and gives 262 + 2 = 264.
        const int bit = lowest_bit(uint32_t(param.value));
        return bit < 0 ? -1 : TRIGGER_MOUSE_BUTTON + bit;
    }
    default: return -1;
    }
}

MV_UNIT_DEFINE(controls_kbd_hdl_u)
MV_UNIT_DEFINE(controls_joy_hdl_u)

void controls_kbd_hdl_u::on_wshow()
{
    handler_u::on_wshow();
    fill_joystick_list(KBD_JOYSTICK);
    fill_actions();
    end_capture();
}

void controls_kbd_hdl_u::on_whide() { store_controls_on_hide(); }

// During a capture Escape just ends the waiting and the answer is false; otherwise nothing changes
// here and the answer is true.
bool controls_kbd_hdl_u::on_escape()
{
    if (!capturing)
        return true;
    end_capture();
    return false;
}

void controls_kbd_hdl_u::fill_actions()
{
    list_u* list = as_list(find(KBD_LIST));
    if (!list)
        return;
    // Clearing the list would lose the scroll position, so it is kept here and restored once the
    // rows are back.
    const int32_t position = list->top;
    list->clear();
    const bool joystick = joystick_chosen();
    for (unsigned a = 0; a < CONTROL_ACTION_COUNT; ++a) {
        const control_action_t& action = CONTROL_ACTIONS[a];
        string_dyn_t<> keys;
        // Impulses 102 and 103 are steering left and right; with a joystick chosen their rows show
        // dashes instead of keys.
        if (joystick && (action.impulse == 102 || action.impulse == 103)) {
            keys.copy(string("---"));
        } else {
            inp_trigger_t* first = binding_of(action, 1);
            inp_trigger_t* second = binding_of(action, 2);
            // Filling the list can change bindings: a trigger found in slot 2 alone is moved to
            // slot 1, so that a single binding is in the first slot, where bind_trigger looks for
            // the one to keep.
            if (!first && second) {
                bind(action, second, 1);
                first = second;
                second = nullptr;
            }
            if (first && second)
                keys.printf("%s @@ui_or@@ %s", first->name, second->name);
            else if (first)
                keys.printf("%s", first->name);
            else
                keys.copy(string("@@ui_na@@"));
        }
        list_item_t item;
        item.zml.printf("%s|%s", action.label, keys.c_str());
        // handle passes this index to bind_trigger, so it must be the action's place in
        // CONTROL_ACTIONS.
        item.data = a;
        list->add_item(item, unsigned(-1));
    }
    if (position >= 0)
        list->scroll_to(unsigned(position));
}

// Greys out the rows other than the selected one and shows the prompt. Without the list it returns
// before capturing is set, so the page cannot end up waiting with no row to bind.
void controls_kbd_hdl_u::start_capture()
{
    list_u* list = as_list(find(KBD_LIST));
    if (!list)
        return;
    list_item_t inactive;
    inactive.fields = LIST_ACTIVE;
    inactive.active = 0;
    for (unsigned i = 0; i < list->count(); ++i)
        if (int32_t(i) != list->selected)
            list->set_item(i, inactive);
    if (view_u* prompt = find(KBD_PROMPT))
        prompt->show(true);
    capturing = 1;
}

// Can be called with no capture running, as on_wshow does: rows that are active already are
// skipped, and the prompt is hidden either way.
void controls_kbd_hdl_u::end_capture()
{
    if (list_u* list = as_list(find(KBD_LIST))) {
        list_item_t active;
        active.fields = LIST_ACTIVE;
        active.active = 1;
        for (unsigned i = 0; i < list->count(); ++i)
            if (!list->item_active[i])
                list->set_item(i, active);
    }
    capturing = 0;
    if (view_u* prompt = find(KBD_PROMPT))
        prompt->show(false);
}

// The new trigger takes slot 1 and the old first one moves to slot 2, pushing out the old second.
// With W and Up bound, pressing T gives T and W; pressing Up swaps the two; pressing W leaves both
// as they are.
void controls_kbd_hdl_u::bind_trigger(unsigned row, int32_t trigger_code)
{
    if (row >= CONTROL_ACTION_COUNT || !_inp_get_trigger_code)
        return;
    inp_trigger_t* trigger = _inp_get_trigger_code(trigger_code);
    if (!trigger)
        return;
    const control_action_t& action = CONTROL_ACTIONS[row];
    inp_trigger_t* first = binding_of(action, 1);
    if (first && first != trigger) {
        // Slot 2 is freed before the first trigger moves there, otherwise two triggers would hold
        // the same slot.
        unbind(action, binding_of(action, 2));
        bind(action, first, 2);
    }
    bind(action, trigger, 1);
}

bool controls_kbd_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // Comes before the base class, so while capturing, input can neither press a button nor move
    // through the page. Actions that give no trigger code are swallowed and the waiting goes on.
    if (capturing) {
        const int32_t trigger = param ? capture_trigger_code(code, *param) : -1;
        if (trigger < 0)
            return true;
        list_u* list = as_list(find(KBD_LIST));
        // Escape ends the capture without binding. The selection is checked because it is used as
        // an index on the next line.
        if (trigger != KEY_ESCAPE && list && list->selected >= 0)
            bind_trigger(list->item_data[unsigned(list->selected)], trigger);
        end_capture();
        fill_actions();
        return true;
    }
    if (options_base_hdl_u::handle(view, code, param))
        return true;
    if (!view)
        return false;
    if (code == ACTION_ACTIVATED && view->id == BUTTON_DEFAULTS) {
        if (_inp_restore_bindings)
            _inp_restore_bindings(binding_set(BINDINGS_GAME), nullptr, nullptr);
        fill_actions();
        return true;
    }
    if (code == act_item_selected && view->id == KBD_LIST) {
        start_capture();
        return true;
    }
    if (code == act_item_selected && view->id == KBD_JOYSTICK && param) {
        set_option_int("i_joystick1", param->value);
        reinit_joystick();
        return true;
    }
    return false;
}

// Controller page.

namespace {

// Null for anything but the three axis buttons, so callers must pass one of those.
const char* axis_variable(uint32_t button)
{
    switch (button) {
    case JOY_STEER_AXIS: return "g_joy_axis_steer";
    case JOY_THROTTLE_AXIS: return "g_joy_axis_throttle";
    case JOY_BRAKE_AXIS: return "g_joy_axis_brake";
    default: return nullptr;
    }
}

struct joy_slider_t {
    uint32_t id;
    const char* variable;
};
// show_values and handle both go through this table. The defaults button has its own list of names
// in handle, so a new slider has to be added there as well.
const joy_slider_t JOY_SLIDERS[] = {{JOY_FF_GAIN, "g_joy_ff_gain"},          {JOY_STEER_SENS, "g_joy_axis_steer_sens"},
                                    {JOY_STEER_FUNC, "g_steering_func_param"}, {JOY_STEER_DZ, "g_joy_axis_steer_dz"},
                                    {JOY_THROTTLE_DZ, "g_joy_axis_throttle_dz"}, {JOY_BRAKE_DZ, "g_joy_axis_brake_dz"}};

const inp_trigger_t* joystick_trigger()
{
    const int32_t joystick = option_int("i_joystick1", -1);
    return joystick >= 0 && _inp_get_trigger_code ? _inp_get_trigger_code(JOYSTICK_BASE + joystick) : nullptr;
}

void set_button_label(view_u* view, const char* label)
{
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &button_common_u::unit_descriptor))
        static_cast<button_common_u*>(view)->set_label(string(label), string(label));
}

}  // namespace

controls_joy_hdl_u::controls_joy_hdl_u(unit_system_t* system) : options_base_hdl_u(system)
{
    // A new page waits for no axis.
    axis_button = 0;
}

void controls_joy_hdl_u::on_wshow()
{
    handler_u::on_wshow();
    fill_joystick_list(JOY_LIST);
    show_values();
    end_axis_choice();
}

void controls_joy_hdl_u::on_whide() { store_controls_on_hide(); }

void controls_joy_hdl_u::show_values()
{
    // Options hold fractions and sliders hold percent: 0.4 is shown as 40, and handle multiplies
    // by 0.01 on the way back.
    for (const joy_slider_t& s : JOY_SLIDERS)
        show_slider(s.id, 0, 100, int32_t(100.0f * option_float(s.variable)));
    const int32_t joystick = option_int("i_joystick1", -1);
    for (uint32_t button : {uint32_t(JOY_STEER_AXIS), uint32_t(JOY_THROTTLE_AXIS), uint32_t(JOY_BRAKE_AXIS)}) {
        const int32_t axis = option_int(axis_variable(button), NO_AXIS);
        // The no-axis text stands when no axis or joystick is set. It is written again after a
        // failed name lookup, because the lookup was given the buffer and may have changed it.
        char name[NAME_SIZE] = "@@ui_no_axis@@";
        if (axis != NO_AXIS && joystick != -1 &&
            !(inp_joy_get_axis_name && inp_joy_get_axis_name(JOYSTICK_BASE + joystick, axis, name, NAME_SIZE)))
            snprintf(name, sizeof name, "@@ui_no_axis@@");
        set_button_label(find(button), name);
    }
    show_button(JOY_FORCE_FEEDBACK, option_int("g_joy_axis_ff") != 0);
}

void controls_joy_hdl_u::start_axis_choice(uint32_t button)
{
    const inp_trigger_t* joystick = joystick_trigger();
    if (!joystick_chosen() || !joystick)
        return;
    set_button_label(find(button), "");
    // The present positions are the reference for handler, so an axis that rests away from zero,
    // like a pedal at -1, is not taken until it moves.
    for (int i = 0; i < INP_JOY_AXES; ++i)
        axis_snapshot[i] = joystick->joystick.axes[i];
    axis_button = button;
    const char* prompt = button == JOY_STEER_AXIS      ? "@@mm_movejoydesired_steer@@"
                         : button == JOY_THROTTLE_AXIS ? "@@mm_movejoydesired_acc@@"
                                                       : "@@mm_movejoydesired_brake@@";
    if (view_u* view = find(JOY_PROMPT)) {
        if (unit_system_t::inherits_from(view->get_descriptor(), &text_common_u::unit_descriptor))
            static_cast<text_common_u*>(view)->set_text(string(prompt));
        view->show(true);
    }
}

// Stops the waiting and hides the prompt, but does not touch the button's label, which
// start_axis_choice blanked; show_values writes that back.
void controls_joy_hdl_u::end_axis_choice()
{
    axis_button = 0;
    if (view_u* prompt = find(JOY_PROMPT))
        prompt->show(false);
}

void controls_joy_hdl_u::handler()
{
    options_base_hdl_u::handler();
    if (axis_button == 0)
        return;
    const inp_trigger_t* joystick = joystick_trigger();
    // The joystick may be deselected or its trigger may be gone while the page waits; the choice
    // is then dropped and no option changes.
    if (!joystick_chosen() || !joystick) {
        end_axis_choice();
        return;
    }
    for (int k = 0; k < INP_JOY_AXES; ++k) {
        // The first axis in index order that has moved more than AXIS_MOVE wins: from a snapshot
        // of -1.0, a reading of -0.4 is a move of 0.6 and is taken.
        if (std::fabs(joystick->joystick.axes[k] - axis_snapshot[k]) <= AXIS_MOVE)
            continue;
        set_option_int(axis_variable(axis_button), k);
        // Compared after the new axis is stored, so it sees the fresh value: with throttle on axis
        // 2, choosing 2 for the brake sets the flag. Steering has no part in it.
        if (axis_button != JOY_STEER_AXIS)
            set_option_bool("g_joy_axis_combine",
                            option_int("g_joy_axis_throttle", NO_AXIS) == option_int("g_joy_axis_brake", NO_AXIS));
        show_values();
        reinit_joystick();
        end_axis_choice();
        // The loop must stop here: axis_button is 0 now, and axis_variable would give null for
        // another moved axis.
        return;
    }
}

bool controls_joy_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // Escape during an axis choice means no axis for that control. It is tested before the base
    // class, which would otherwise get the key first.
    if (axis_button != 0 && code == act_key_down && param && (param->value & 0xFFFF) == KEY_ESCAPE) {
        set_option_int(axis_variable(axis_button), NO_AXIS);
        show_values();
        reinit_joystick();
        // The prompt goes with the choice.
        end_axis_choice();
        return true;
    }
    if (options_base_hdl_u::handle(view, code, param))
        return true;
    // The list, the force feedback switch and the sliders below read param, so an action without
    // one stops here.
    if (!view || !param)
        return false;
    if (code == act_item_selected && view->id == JOY_LIST) {
        set_option_int("i_joystick1", param->value);
        reinit_joystick();
        return true;
    }
    if (code != ACTION_ACTIVATED)
        return false;
    switch (view->id) {
    case JOY_FORCE_FEEDBACK: set_option_bool("g_joy_axis_ff", param->bytes[0] != 0); break;
    case JOY_STEER_AXIS:
    case JOY_THROTTLE_AXIS:
    case JOY_BRAKE_AXIS: start_axis_choice(view->id); return true;
    case BUTTON_DEFAULTS:
        for (const char* name : {"g_joy_ff_gain", "g_joy_axis_steer_sens", "g_steering_func_param",
                                 "g_joy_axis_steer_dz", "g_joy_axis_throttle_dz", "g_joy_axis_brake_dz",
                                 "g_joy_axis_steer", "g_joy_axis_throttle", "g_joy_axis_brake", "g_joy_axis_ff"})
            reset_option(name);
        show_values();
        // A choice still waiting would let the next movement overwrite the axis just reset, so it
        // is ended too.
        end_axis_choice();
        return true;
    default: {
        bool slider = false;
        for (const joy_slider_t& s : JOY_SLIDERS)
            if (s.id == view->id) {
                set_option_float(s.variable, float(param->value) * 0.01f);
                slider = true;
            }
        // An unknown view is left unhandled and returns before the joystick is set up again; a
        // slider or the force feedback switch goes on to reinit_joystick.
        if (!slider)
            return false;
        break;
    }
    }
    reinit_joystick();
    return true;
}

}  // namespace ui
}  // namespace morva

// truck picker and showroom: strips of truck and paint slots scrolled and clicked to choose a truck and its paint, and the showroom page around the preview
#include "game/ui/menus/truck_picker.h"

#include <cstdio>

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/models/model_desc.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {

// Lets the player choose a truck and a paint from two scrolling strips of slots and shows the
// choice in a showroom page. The picker keeps the first listed and the selected index of both
// strips; scrolling and clicking change them, and the refresh methods write them out to the slot
// views. The showroom supplies the view ids and passes a successful click on to its preview.
// Trucks and models are looked up by index at each use and no pointer to them is kept, so a truck
// that is gone reads as an empty name without paints.
uint32_t look_count(model_desc_u* model) { return model ? model->get_look_count() : 0; }

bool look_name(mstring_t* out, model_desc_u* model, uint32_t look)
{
    // A look of uint32_t(-1) fails this test too, so the cast below only sees indexes the model
    // has.
    if (!model || look >= model->get_look_count())
        return false;
    return token_to_string(out, model->get_look_token(int(look)));
}

namespace ui {

namespace {

// The slot counts drive the refresh loops, the click tests and the scroll limits alike, so they
// must agree with the number of slot views in the window.
constexpr unsigned TRUCK_SLOTS = 3;
constexpr unsigned PAINT_SLOTS = 4;
constexpr unsigned TRUCK_STORAGE = 0;
constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;

// The middle background button, 820, has no name here; handle accepts it through the range from
// 810 to 830.
enum : uint32_t {
    SHOWROOM_BACK = 200,
    SHOWROOM_TURN = 210,
    SHOWROOM_PREVIEW = 300,
    SHOWROOM_NAME = 400,
    SHOWROOM_BACKGROUND = 800,
    SHOWROOM_BACKGROUND_1 = 810,
    SHOWROOM_BACKGROUND_3 = 830,
};

const driveable_vehicle_data_u* truck_definition(uint32_t index)
{
    // Each link from the world to the unit may be missing, and the storage hands out plain units.
    // The type test is what makes the static cast at the end valid.
    base_ctrl_u* world = base_ctrl_current();
    vehicle_storage_u* trucks = world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
    unit_base_t* unit = trucks ? trucks->get(index) : nullptr;
    if (!unit || !unit->is_alive() ||
        !unit_system_t::inherits_from(unit->get_descriptor(), &driveable_vehicle_data_u::unit_descriptor))
        return nullptr;
    return static_cast<const driveable_vehicle_data_u*>(unit);
}

model_desc_u* truck_model(uint32_t index)
{
    const driveable_vehicle_data_u* definition = truck_definition(index);
    // The definition holds its model as a plain unit, so it needs the same tests for life and type
    // before the cast.
    unit_base_t* model = definition ? definition->model : nullptr;
    if (!model || !model->is_alive() || !unit_system_t::inherits_from(model->get_descriptor(), &model_desc_u::unit_descriptor))
        return nullptr;
    return static_cast<model_desc_u*>(model);
}

// A slot's text: a templated text takes it as its value, a plain text as its zml.
void set_slot_text(view_u* view, const string& text)
{
    if (!view)
        return;
    // The view's type decides how the text goes in; a view of neither type is left unchanged.
    if (unit_system_t::inherits_from(view->get_descriptor(), &text_common_u::unit_descriptor))
        static_cast<text_common_u*>(view)->set_text(text);
    else if (unit_system_t::inherits_from(view->get_descriptor(), &text_u::unit_descriptor))
        static_cast<text_u*>(view)->set_zml(text, true);
}

ui_vehicle_u* as_vehicle(view_u* view)
{
    // A missing view and a view of another type both give null, so callers need a single test.
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &ui_vehicle_u::unit_descriptor))
        return nullptr;
    return static_cast<ui_vehicle_u*>(view);
}

}  // namespace

void paint_swatch(mstring_t* out, uint32_t paint, const string& model_folder, uint32_t colour)
{
    char zml[320];
    // Paint 0 has no picture of its own and is drawn as the colour. The pictures count from 0
    // while the paints that use them count from 1, so paint 3 names ui_paint2.mat.
    if (paint == 0)
        snprintf(zml, sizeof zml, "<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=%x>", colour);
    else if (!model_folder.is_empty())
        snprintf(zml, sizeof zml, "<img src=%s/ui_paint%u.mat>", model_folder.c_str(), paint - 1);
    else
        zml[0] = '\0';
    // Printed through a format of its own so that a percent sign in the folder name is not read as
    // a conversion.
    out->printf("%s", zml);
}

MV_UNIT_DEFINE(truck_list_hdl_u)
MV_UNIT_DEFINE(showroom_hdl_u)

uint32_t truck_list_hdl_u::truck_count()
{
    base_ctrl_u* world = base_ctrl_current();
    vehicle_storage_u* trucks = world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
    return trucks ? trucks->count() : 0;
}

string truck_list_hdl_u::truck_name(uint32_t truck)
{
    const driveable_vehicle_data_u* definition = truck_definition(truck);
    return definition ? string(definition->name.c_str()) : string();
}

// The paints are the looks of the truck's model. Without a live model the count is 0, and then
// refresh_paints writes no slot and no paint click is accepted.
uint32_t truck_list_hdl_u::paint_count(uint32_t truck) { return look_count(truck_model(truck)); }

string truck_list_hdl_u::paint_folder(uint32_t truck)
{
    model_desc_u* model = truck_model(truck);
    return model ? model->get_folder() : string();
}

void truck_list_hdl_u::refresh_trucks()
{
    const int64_t n = truck_count();
    // The loop ends at the last truck: with 2 trucks and first_truck 0 it writes slots 0 and 1
    // only.
    for (unsigned k = 0; k < TRUCK_SLOTS && int64_t(first_truck) + k < n; ++k) {
        const uint32_t truck = first_truck + k;
        // With the showroom's ids, slot 1 is view 500 + 1 x 10 = 510 and its selection frame is
        // view 511.
        const uint32_t id = truck_slot_id + k * truck_slot_step;
        string_dyn_t<> text;
        text.printf("truck|%s", truck_name(truck).c_str());
        set_slot_text(find_view(id), string(text.c_str()));
        if (view_u* frame = find_view(id + 1))
            frame->show(truck == selected_truck);
    }
    if (view_u* previous = find_view(previous_truck_id))
        previous->activate(first_truck > 0);
    // Signed: below three trucks there is nothing to scroll to.
    if (view_u* next = find_view(next_truck_id))
        next->activate(int64_t(first_truck) < n - int64_t(TRUCK_SLOTS));
}

void truck_list_hdl_u::refresh_paints()
{
    const int64_t count = paint_count(selected_truck);
    const string folder = paint_folder(selected_truck);
    for (unsigned k = 0; k < PAINT_SLOTS && int64_t(first_paint) + k < count; ++k) {
        const uint32_t paint = first_paint + k;
        const uint32_t id = paint_slot_id + k * paint_slot_step;
        string_dyn_t<> zml;
        paint_swatch(&zml, paint, folder, PREVIEW_DEFAULT_PAINT);
        set_slot_text(find_view(id), string(zml.c_str()));
        if (view_u* frame = find_view(id + 1))
            frame->show(paint == selected_paint);
    }
    if (view_u* previous = find_view(previous_paint_id))
        previous->activate(first_paint > 0);
    // With 6 paints the button works while first_paint is 0 or 1. At 2 the strip lists paints 2 to
    // 5 and there is nothing further to scroll to.
    if (view_u* next = find_view(next_paint_id))
        next->activate(int64_t(first_paint) < count - int64_t(PAINT_SLOTS));
}

void truck_list_hdl_u::scroll_trucks(bool to_end)
{
    // Moves one truck per call and stops at both ends: with 5 trucks first_truck stays within 0 to
    // 2. The selection does not move with the strip, so the selected truck may scroll out of the
    // slots and gets its frame back when it returns.
    const int64_t n = truck_count();
    if (!to_end && first_truck > 0)
        --first_truck;
    else if (to_end && int64_t(first_truck) < n - int64_t(TRUCK_SLOTS))
        ++first_truck;
    refresh_trucks();
}

void truck_list_hdl_u::scroll_paints(bool to_end)
{
    const int64_t count = paint_count(selected_truck);
    // A truck without paints leaves the strip as it is, refresh included.
    if (count <= 0)
        return;
    if (!to_end && first_paint > 0)
        --first_paint;
    else if (to_end && int64_t(first_paint) < count - int64_t(PAINT_SLOTS))
        ++first_paint;
    refresh_paints();
}

int truck_list_hdl_u::slot_at(uint32_t first_id, uint32_t step, unsigned count, float x, float y)
{
    // Slots are tested in order, so on an edge shared by two slots the lower one wins. A missing
    // slot view is passed over.
    for (unsigned k = 0; k < count; ++k) {
        view_u* slot = find_view(first_id + k * step);
        if (slot && slot->get_coords().contains(x, y))
            return int(k);
    }
    return -1;
}

bool truck_list_hdl_u::strip_holds(uint32_t first_id, uint32_t step, unsigned count, float x, float y)
{
    view_u* first = find_view(first_id);
    view_u* last = find_view(first_id + (count - 1) * step);
    if (!first || !last)
        return false;
    // Left, right and top come from the first slot and the bottom from the last, which takes the
    // slots as stacked downwards. The gaps between slots count as inside, unlike in slot_at, so
    // the wheel also works there.
    const ui_rect_t strip = {first->coords_l, first->coords_r, first->coords_t, last->coords_b};
    return strip.contains(x, y);
}

bool truck_list_hdl_u::click_truck_slot(float x, float y)
{
    if (!picker_enabled)
        return false;
    const int k = slot_at(truck_slot_id, truck_slot_step, TRUCK_SLOTS, x, y);
    // A slot past the last truck names no truck: the click is ignored.
    if (k < 0 || uint64_t(first_truck) + unsigned(k) >= truck_count())
        return false;
    selected_truck = first_truck + unsigned(k);
    refresh_trucks();
    // Paint numbers belong to one model, so choosing a truck goes back to paint 0 and the start of
    // the strip. This must precede refresh_paints, which reads both values.
    first_paint = selected_paint = 0;
    refresh_paints();
    return true;
}

bool truck_list_hdl_u::click_paint_slot(float x, float y)
{
    if (!picker_enabled)
        return false;
    const int k = slot_at(paint_slot_id, paint_slot_step, PAINT_SLOTS, x, y);
    // The sum is made in 64 bits so that it cannot wrap before it is compared with the count.
    if (k < 0 || uint64_t(first_paint) + unsigned(k) >= paint_count(selected_truck))
        return false;
    // Slot numbers count from the scroll position: slot 3 with first_paint 2 is paint 5.
    selected_paint = first_paint + unsigned(k);
    refresh_paints();
    return true;
}

void truck_list_hdl_u::on_wshow()
{
    // The indexes are not reset here, so a window shown again comes back with the last choice and
    // scroll position.
    base_menu_hdl_u::on_wshow();
    refresh_trucks();
    refresh_paints();
}

bool truck_list_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // A disabled picker leaves its scroll buttons and the wheel to the base menu, just as the
    // click methods refuse their clicks.
    if (!picker_enabled)
        return base_menu_hdl_u::handle(view, code, param);
    if (code == ACTION_ACTIVATED && view) {
        if (view->id == previous_truck_id || view->id == next_truck_id) {
            scroll_trucks(view->id == next_truck_id);
            return true;
        }
        if (view->id == previous_paint_id || view->id == next_paint_id) {
            scroll_paints(view->id == next_paint_id);
            return true;
        }
    }
    if ((code == act_wheel_up || code == act_wheel_down) && param) {
        const bool to_end = code == act_wheel_down;
        if (strip_holds(truck_slot_id, truck_slot_step, TRUCK_SLOTS, param->x, param->y))
            scroll_trucks(to_end);
        else if (strip_holds(paint_slot_id, paint_slot_step, PAINT_SLOTS, param->x, param->y))
            scroll_paints(to_end);
        // The wheel is used up here even when the pointer is over neither strip, so the base menu
        // does not get it.
        return true;
    }
    return base_menu_hdl_u::handle(view, code, param);
}

showroom_hdl_u::showroom_hdl_u(unit_system_t* system) : truck_list_hdl_u(system)
{
    // These replace the uint32_t(-1) defaults. The step of 10 leaves room for each slot's frame at
    // the next id: slots 500, 510 and 520 have frames 501, 511 and 521.
    previous_truck_id = 130;
    next_truck_id = 135;
    previous_paint_id = 140;
    next_paint_id = 145;
    truck_slot_id = 500;
    truck_slot_step = 10;
    paint_slot_id = 600;
    paint_slot_step = 10;
}

void showroom_hdl_u::on_wcreate()
{
    truck_list_hdl_u::on_wcreate();
    // The preview starts without turning, and the turn button below is put in the matching state.
    if (ui_vehicle_u* preview = as_vehicle(find_view(SHOWROOM_PREVIEW)))
        preview->auto_rotate = false;
    if (window_u* window = window_link.get()) {
        if (view_u* turn = window->get(SHOWROOM_TURN, true)) {
            if (unit_system_t::inherits_from(turn->get_descriptor(), &button_u::unit_descriptor))
                static_cast<button_u*>(turn)->set_state(false);
            // Calls handle as a press of the first background button would, so view 800 starts
            // with the value 1 by the same path as a click. The background branch does not read
            // the param, so a default one is enough.
            act_param_t param;
            if (view_u* first = find_view(SHOWROOM_BACKGROUND_1))
                handle(first, ACTION_ACTIVATED, &param);
        }
    }
}

void showroom_hdl_u::show_selected_truck()
{
    ui_vehicle_u* preview = as_vehicle(find_view(SHOWROOM_PREVIEW));
    // The preview returns the name of the truck it is told to show. Without a preview the name
    // comes from the truck list, so the label is still filled.
    const string name = preview ? preview->show_definition(selected_truck) : truck_name(selected_truck);
    set_slot_text(find_view(SHOWROOM_NAME), name);
}

void showroom_hdl_u::apply_selected_paint()
{
    if (ui_vehicle_u* preview = as_vehicle(find_view(SHOWROOM_PREVIEW))) {
        // The selected paint is a look number of the model. The colour set after it is the same
        // constant that refresh_paints gives to the swatch of paint 0.
        preview->apply_truck_look(selected_paint);
        preview->set_paint(PREVIEW_DEFAULT_PAINT);
    }
}

void showroom_hdl_u::on_wshow()
{
    // Reflections are on for as long as the page shows; on_whide goes back to the setting.
    if (game_proc_t* proc = game_proc_t::get())
        proc->set_reflections(true);
    truck_list_hdl_u::on_wshow();
    // The truck goes into the preview before the paint, because the look is meant for the truck
    // just shown.
    show_selected_truck();
    apply_selected_paint();
}

void showroom_hdl_u::on_whide()
{
    if (game_proc_t* proc = game_proc_t::get())
        proc->apply_reflection_setting();
    truck_list_hdl_u::on_whide();
    // Takes the vehicle out of the preview; the next on_wshow puts the selected truck back.
    if (ui_vehicle_u* preview = as_vehicle(find_view(SHOWROOM_PREVIEW)))
        preview->show_vehicle(nullptr);
}

void showroom_hdl_u::back_to_main()
{
    whide(window_link.get());
    wshow(wget("menu", "main", false), 0);
}

bool showroom_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == ACTION_ACTIVATED && view) {
        if (view->id == SHOWROOM_BACK) {
            back_to_main();
            return true;
        }
        if (view->id == SHOWROOM_TURN) {
            // The first byte of the param carries the button's state. Without a param the turning
            // stops.
            if (ui_vehicle_u* preview = as_vehicle(find_view(SHOWROOM_PREVIEW)))
                preview->auto_rotate = param && param->bytes[0] != 0;
            return true;
        }
        // Lets through 810, 820 and 830 but not ids between them, such as 811. The middle button
        // writes (820 - 810) / 10 + 1 = 2.
        if (view->id >= SHOWROOM_BACKGROUND_1 && view->id <= SHOWROOM_BACKGROUND_3 && view->id % 10 == 0) {
            char value[16];
            snprintf(value, sizeof value, "%u", (view->id - SHOWROOM_BACKGROUND_1) / 10 + 1);
            set_slot_text(find_view(SHOWROOM_BACKGROUND), string(value));
            return true;
        }
    }
    if (code == act_key_down && param && (param->value & 0xFFFF) == KEY_ESCAPE) {
        back_to_main();
        return true;
    }
    if (code == act_mouse_down && param) {
        // The truck strip is tried first. A click on no listed slot of either strip goes on to the
        // picker's handle below, as do the scroll buttons and the wheel.
        if (click_truck_slot(param->x, param->y)) {
            show_selected_truck();
            return true;
        }
        if (click_paint_slot(param->x, param->y)) {
            apply_selected_paint();
            return true;
        }
    }
    return truck_list_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva

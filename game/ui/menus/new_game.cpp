// new game page: a career or a single delivery chosen from city lists, a map with city dots, cargo, difficulty, truck and paint, started through the "map" command
#include "game/ui/menus/new_game.h"

#include <string.h>

#include "game/economy/company.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/item_data.h"
#include "game/models/model_desc.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_binder.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

// Turns the player's choices on the new game page into one "map" command. A show fills the lists
// and city dots from the world's resource server, then clicks career and medium to reach a known
// state. Input arrives in handle; the choices rest in the list selections, in initial_save and in
// the truck picker's base class until start reads them. Whether the single delivery part is
// visible is the mode switch for start and click_city_dot. The city index links a list item's
// data, a dot's id and city_at.
const char* const INITIAL_SAVE_EASY = "/def/economy/initial_saves/easy";
const char* const INITIAL_SAVE_MEDIUM = "/def/economy/initial_saves/medium";
const char* const INITIAL_SAVE_HARD = "/def/economy/initial_saves/hard";

namespace {

enum : uint32_t {
    BUTTON_START = 100,
    LIST_HEADQUARTERS = 110,
    LIST_TARGET = 112,
    LIST_CARGO = 114,
    VIEW_NAME = 116,
    VIEW_ORIGIN_PIN = 120,
    VIEW_DESTINATION_PIN = 130,
    VIEW_PIN_MAP = 140,
    VIEW_DOT_MAP = 141,
    BUTTON_CAREER = 150,
    BUTTON_SINGLE = 152,
    BUTTON_EASY = 160,
    BUTTON_MEDIUM = 162,
    BUTTON_HARD = 164,
    VIEW_DIFFICULTY = 166,
    VIEW_PANEL = 170,
    VIEW_CAREER_PART = 172,
    VIEW_SINGLE_PART = 174,
    BUTTON_BACK = 200,
    // The dot of city i has the id 5000 + i, so city 12 has 5012. The ids from here up must stay
    // free for as many cities as there are.
    FIRST_DOT = 5000,
};

constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;
constexpr float PANEL_X = 202.0f;
constexpr unsigned TRUCK_STORAGE = 0;
constexpr int DOT_LAYER = 3;
constexpr float DOT_SIZE = 11.0f;
// Mouse button masks of a press: the headquarters take the first, the target the third.
constexpr int MOUSE_FIRST = 1;
constexpr int MOUSE_THIRD = 4;

// Accepts null, so the result of find_view can be passed straight in; null comes back for a
// missing view or another class.
list_u* as_list(view_u* view)
{
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &list_u::unit_descriptor))
        return nullptr;
    return static_cast<list_u*>(view);
}

// The part of a unit's name after its last '.'.
void name_suffix(mstring_t* out, const unit_t* unit)
{
    // A null or unnamed unit leaves out untouched, so a caller's fresh string stays empty.
    string_dyn_t<> name;
    if (!unit || !unit->get_name(&name))
        return;
    const char* dot = strrchr(name.c_str(), '.');
    // "cargo.steel" gives "steel"; a name without a dot is taken whole. Going through "%s" keeps a
    // percent sign in the name from being read as a format.
    out->printf("%s", dot ? dot + 1 : name.c_str());
}

void set_text_of(view_u* view, const char* text)
{
    if (!view)
        return;
    // The same text is shown plainly by a text_common_u but read as markup by a text_u; views of
    // other classes are left alone.
    if (unit_system_t::inherits_from(view->get_descriptor(), &text_common_u::unit_descriptor))
        static_cast<text_common_u*>(view)->set_text(string(text));
    else if (unit_system_t::inherits_from(view->get_descriptor(), &text_u::unit_descriptor))
        static_cast<text_u*>(view)->set_zml(string(text), true);
}

}  // namespace

// Writes text as one quoted word, with a backslash before each quote, backslash and dollar sign. A
// name typed as A "B" becomes "A \"B\"". Null gives a pair of quotes with nothing between, so the
// argument keeps its place on the command line.
void quote_command_word(mstring_t* out, const char* text)
{
    out->printf("\"");
    for (const char* c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\' || *c == '$')
            out->append('\\');
        out->append(*c);
    }
    out->append('"');
}

MV_UNIT_DEFINE(new_game_hdl_u)

new_game_hdl_u::new_game_hdl_u(unit_system_t* system) : truck_list_hdl_u(system)
{
    // The base class does the truck and paint picking; these are the ids of this page's views that
    // it works with.
    previous_truck_id = 1130;
    next_truck_id = 1135;
    previous_paint_id = 1140;
    next_paint_id = 1145;
    truck_slot_id = 1500;
    truck_slot_step = 10;
    paint_slot_id = 1600;
    paint_slot_step = 10;
    // Holds until on_wshow clicks the medium button, and stays if the window has no such button.
    initial_save.copy(string(INITIAL_SAVE_EASY));
    // Without a default unit system pins stays null, which is why its users check it first.
    if (unit_system_t* usystem = unit_system_t::get_default())
        pins.set(static_cast<map_pins_u*>(usystem->create_unit(map_pins_u::unit_descriptor)));
}

void new_game_hdl_u::destroy()
{
    // The page owns the pins, and lets them go before the base class is torn down.
    pins.clear();
    truck_list_hdl_u::destroy();
}

uint32_t new_game_hdl_u::city_count()
{
    base_ctrl_u* world = base_ctrl_current();
    // Zero without a world or resource server, so loops over the cities simply do not run.
    return world && world->resource_server ? world->resource_server->cities.count() : 0;
}

// Null is possible even below city_count, for an empty slot or a unit of another class. Loops
// therefore skip such an index and carry on.
city_data_u* new_game_hdl_u::city_at(uint32_t index)
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world || !world->resource_server || index >= world->resource_server->cities.count())
        return nullptr;
    unit_base_t* unit = world->resource_server->cities[index].get();
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &city_data_u::unit_descriptor))
        return nullptr;
    return static_cast<city_data_u*>(unit);
}

uint32_t new_game_hdl_u::cargo_count()
{
    base_ctrl_u* world = base_ctrl_current();
    return world && world->resource_server ? world->resource_server->cargoes.count() : 0;
}

// Follows the same rules as city_at. The result is typed as unit_t, but its class has been checked
// to be cargo_permanent_u.
unit_t* new_game_hdl_u::cargo_at(uint32_t index)
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world || !world->resource_server || index >= world->resource_server->cargoes.count())
        return nullptr;
    unit_base_t* unit = world->resource_server->cargoes[index].get();
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &cargo_permanent_u::unit_descriptor))
        return nullptr;
    return static_cast<cargo_permanent_u*>(unit);
}

// Gives the last part of the truck definition's name, the form start puts into the command. False
// leaves out untouched.
bool new_game_hdl_u::truck_token(mstring_t* out, uint32_t truck)
{
    base_ctrl_u* world = base_ctrl_current();
    vehicle_storage_u* trucks = world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
    unit_base_t* unit = trucks ? trucks->get(truck) : nullptr;
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &unit_t::unit_descriptor))
        return false;
    name_suffix(out, static_cast<unit_t*>(unit));
    return true;
}

bool new_game_hdl_u::paint_token(mstring_t* out, uint32_t truck, uint32_t paint)
{
    base_ctrl_u* world = base_ctrl_current();
    vehicle_storage_u* trucks = world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
    unit_base_t* unit = trucks ? trucks->get(truck) : nullptr;
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &base_vehicle_data_u::unit_descriptor))
        return false;
    // The names of the looks belong to the model, so the way leads from the truck definition to
    // its model description; paint is the index of a look there.
    unit_base_t* model = static_cast<base_vehicle_data_u*>(unit)->model;
    if (!model || !unit_system_t::inherits_from(model->get_descriptor(), &model_desc_u::unit_descriptor))
        return false;
    return look_name(out, static_cast<model_desc_u*>(model), paint);
}

void new_game_hdl_u::on_wcreate()
{
    truck_list_hdl_u::on_wcreate();
    // This page uses the origin and destination pins only; the remaining places get NONE.
    if (pins)
        pins->setup(window_link.get(), VIEW_PIN_MAP, VIEW_ORIGIN_PIN, VIEW_DESTINATION_PIN, map_pins_u::NONE,
                    map_pins_u::NONE, map_pins_u::NONE, map_pins_u::NONE, map_pins_u::NONE, map_pins_u::NONE);
}

// Rebuilds both lists on each show but keeps the dots already made. Lists, window and map are
// checked separately, so a missing one does not stop the others from being filled.
void new_game_hdl_u::fill_cities()
{
    list_u* headquarters = as_list(find_view(LIST_HEADQUARTERS));
    list_u* targets = as_list(find_view(LIST_TARGET));
    if (headquarters)
        headquarters->clear();
    if (targets)
        targets->clear();
    window_u* window = window_link.get();
    view_u* dot_map = find_view(VIEW_DOT_MAP);
    const uint32_t n = city_count();
    for (uint32_t i = 0; i < n; ++i) {
        city_data_u* city = city_at(i);
        if (!city)
            continue;
        list_item_t item;
        // The markup is the city's display name, while the text is the short unit name that start
        // sends and the pins receive. The fields mask names the members that were set.
        item.zml.copy(city->city_name);
        name_suffix(&item.text, city);
        // Sorting below changes the rows, so a row number does not identify a city. The index kept
        // here does, and click_city_dot searches for it.
        item.data = i;
        item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
        if (headquarters)
            headquarters->add_item(item, uint32_t(-1));
        if (targets)
            targets->add_item(item, uint32_t(-1));
        if (!window || !dot_map)
            continue;
        // A dot made at an earlier show is placed again, so each id exists once.
        view_u* dot = window->get(FIRST_DOT + i, false);
        if (!dot) {
            unit_system_t* usystem = unit_system_t::get_default();
            text_u* made = usystem ? static_cast<text_u*>(usystem->create_unit(text_u::unit_descriptor)) : nullptr;
            if (!made)
                continue;
            made->id = FIRST_DOT + i;
            made->set_layer(DOT_LAYER, false);
            made->name.copy(item.text);
            // An 11 by 11 box at the origin; move_to below puts it in its place on the map.
            made->set_coords({0, DOT_SIZE, DOT_SIZE, 0}, false);
            // Ownership goes to the window here, so the dot is fetched back by its id instead of
            // being used through made.
            list_u::insert_child_view(window, owner_ptr_ret_t<view_u>(made), dot_map);
            dot = window->get(FIRST_DOT + i, false);
            if (!dot)
                continue;
            // Needed for a newly made dot only, and only once it is in the window.
            dot->setup();
        }
        const ui_rect_t dot_rect = dot->get_coords();
        // Runs for old and new dots alike, using the map's present rectangle, so a dot follows a
        // map that has changed since the last show.
        dot->move_to(map_label_offset_x(*city, dot_map->get_coords(), dot_rect),
                     map_label_offset_y(*city, dot_map->get_coords(), dot_rect));
        set_text_of(dot, "<img src=/material/ui/map/city_gray.mat>");
        dot->show(true);
    }
    if (headquarters)
        headquarters->sort_items(nullptr);
    if (targets)
        targets->sort_items(nullptr);
    // Pins left from an earlier show would otherwise go on marking the cities chosen then.
    if (pins) {
        pins->set_origin_text("");
        pins->set_destination_text("");
    }
}

void new_game_hdl_u::fill_cargo()
{
    list_u* cargo = as_list(find_view(LIST_CARGO));
    if (!cargo)
        return;
    cargo->clear();
    const uint32_t n = cargo_count();
    for (uint32_t i = 0; i < n; ++i) {
        unit_t* unit = cargo_at(i);
        if (!unit)
            continue;
        list_item_t item;
        if (unit_system_t::inherits_from(unit->get_descriptor(), &cargo_permanent_u::unit_descriptor))
            item.zml.copy(static_cast<cargo_permanent_u*>(unit)->name);
        name_suffix(&item.text, unit);
        // No index is stored, unlike for cities: cargo has no dots to match, and start needs only
        // the text.
        item.fields = LIST_ZML | LIST_TEXT;
        cargo->add_item(item, uint32_t(-1));
    }
    cargo->sort_items(nullptr);
}

void new_game_hdl_u::on_wshow()
{
    truck_list_hdl_u::on_wshow();
    fill_cities();
    fill_cargo();
    // Clicked after the lists are filled: career mode also drops a target selection and the
    // destination pin, and medium sets initial_save and its description.
    click(BUTTON_CAREER);
    click(BUTTON_MEDIUM);
    if (view_u* name = find_view(VIEW_NAME)) {
        const char* player = lcl_translate("@@ui_player@@");
        if (unit_system_t::inherits_from(name->get_descriptor(), &inputline_u::unit_descriptor))
            static_cast<inputline_u*>(name)->set_text(string(player ? player : ""), false);
    }
}

void new_game_hdl_u::click(uint32_t id)
{
    view_u* view = find_view(id);
    if (!view)
        return;
    // A button clicked shows itself chosen (a radio button clears its group's others).
    if (unit_system_t::inherits_from(view->get_descriptor(), &button_u::unit_descriptor)) {
        static_cast<button_u*>(view)->click();
        return;
    }
    // A view that is not a button has no click of its own, so the activation is made up here and
    // given to handle directly.
    act_param_t param;
    param.bytes[0] = 1;
    handle(view, ACTION_ACTIVATED, &param);
}

void new_game_hdl_u::set_single_delivery(bool on)
{
    // The truck picker goes with a single delivery; a career command carries no truck.
    picker_enabled = on;
    if (view_u* panel = find_view(VIEW_PANEL))
        panel->move_to(PANEL_X, panel->coords_b);
    // A career has no target city, so its pin and selection go. The index uint32_t(-1) stands for
    // no item, and the check avoids deselecting when nothing is selected.
    if (!on) {
        if (pins)
            pins->set_destination_text("");
        if (list_u* targets = as_list(find_view(LIST_TARGET)))
            if (targets->selected >= 0)
                targets->select(uint32_t(-1), true);
    }
    // More than looks: start and click_city_dot later ask whether the single part is visible to
    // learn the mode.
    if (view_u* career = find_view(VIEW_CAREER_PART))
        career->show(!on);
    if (view_u* single = find_view(VIEW_SINGLE_PART))
        single->show(on);
    // A single delivery always starts on the easy save: the description of the career's
    // difficulty shows in a career only.
    if (view_u* difficulty = find_view(VIEW_DIFFICULTY))
        difficulty->show(!on);
}

void new_game_hdl_u::set_difficulty(uint32_t button)
{
    // An id other than easy or medium counts as hard; handle passes just the three difficulty
    // buttons.
    const char* save = button == BUTTON_EASY ? INITIAL_SAVE_EASY : button == BUTTON_MEDIUM ? INITIAL_SAVE_MEDIUM : INITIAL_SAVE_HARD;
    const char* text = button == BUTTON_EASY     ? "@@ui_easy_desc@@"
                       : button == BUTTON_MEDIUM ? "@@ui_medium_desc@@"
                                                 : "@@ui_hard_desc@@";
    initial_save.copy(string(save));
    set_text_of(find_view(VIEW_DIFFICULTY), text);
}

void new_game_hdl_u::back_to_main()
{
    whide(window_link.get());
    wshow(wget("menu", "main", false), 0);
}

void new_game_hdl_u::warn(const char* text)
{
    // Without a game process no box appears, but start still answers false.
    if (game_proc_t* proc = game_proc_t::get())
        proc->show_message_box(string("@@ui_warning@@"), string(text), MSGBOX_CLOSE_ONLY, 0, -1);
}

// The pointer leads into the list's own item text, so use it before the list is refilled. Null
// means no valid selection.
const char* new_game_hdl_u::selected_text(uint32_t list_id)
{
    list_u* list = as_list(find_view(list_id));
    // The sign is tested first, because -1 turned into unsigned would be 4294967295.
    if (!list || list->selected < 0 || unsigned(list->selected) >= list->count())
        return nullptr;
    return list->item_text[unsigned(list->selected)].c_str();
}

// Checks the choices in order and stops at the first one missing, so the player gets one warning
// at a time. The command is put together only after the checks have passed.
bool new_game_hdl_u::start()
{
    view_u* single_part = find_view(VIEW_SINGLE_PART);
    const bool single = single_part && single_part->is_visible();
    const char* headquarters = selected_text(LIST_HEADQUARTERS);
    if (!headquarters) {
        warn("@@ui_select_headquarters@@");
        return false;
    }
    string_dyn_t<> line;
    if (single) {
        const char* target = selected_text(LIST_TARGET);
        if (!target) {
            warn("@@ui_select_target_city@@");
            return false;
        }
        const char* cargo = selected_text(LIST_CARGO);
        if (!cargo) {
            warn("@@ui_select_cargo@@");
            return false;
        }
        // Both lists hold the same short unit names, so equal text means the same city.
        if (strcmp(headquarters, target) == 0) {
            warn("@@ui_select_diff_cities@@");
            return false;
        }
        string_dyn_t<> truck, paint;
        truck_token(&truck, selected_truck);
        paint_token(&paint, selected_truck, selected_paint);
        // The order is save, truck, colour, paint, headquarters, target, cargo. The mask keeps the
        // low 24 bits, so 0xFF336699 would be written as 0x336699. The medium save chosen by
        // on_wshow plays no part here, as initial_save is not read.
        line.printf("map %s %s 0x%x %s %s %s %s", INITIAL_SAVE_EASY, truck.c_str(), PREVIEW_DEFAULT_PAINT & 0xFFFFFFu,
                    paint.c_str(), headquarters, target, cargo);
    } else {
        string_dyn_t<> name;
        view_u* name_view = find_view(VIEW_NAME);
        // The name is free text and is the one argument that gets quoted. A window without the
        // input line still sends an empty quoted word.
        if (name_view && unit_system_t::inherits_from(name_view->get_descriptor(), &inputline_u::unit_descriptor))
            quote_command_word(&name, static_cast<inputline_u*>(name_view)->text.c_str());
        else
            quote_command_word(&name, "");
        // With medium chosen this reads: map /def/economy/initial_saves/medium, then the
        // headquarters' short name, then the quoted player name.
        line.printf("map %s %s %s", initial_save.c_str(), headquarters, name.c_str());
    }
    // False also when there is no command function to call.
    return _cmd_execute && _cmd_execute(string(line.c_str()), CMD_IMMEDIATE);
}

bool new_game_hdl_u::click_city_dot(float x, float y, int buttons)
{
    view_u* single_part = find_view(VIEW_SINGLE_PART);
    uint32_t list_id = 0;
    // The mask is compared as a whole, so both buttons held together (1 + 4 = 5) choose neither
    // list. The target can be picked only while the single part is visible.
    if (buttons == MOUSE_FIRST)
        list_id = LIST_HEADQUARTERS;
    else if (buttons == MOUSE_THIRD && single_part && single_part->is_visible())
        list_id = LIST_TARGET;
    window_u* window = window_link.get();
    list_u* list = list_id ? as_list(find_view(list_id)) : nullptr;
    if (!list || !window)
        return false;
    const uint32_t n = city_count();
    for (uint32_t i = 0; i < n; ++i) {
        view_u* dot = window->get(FIRST_DOT + i, false);
        // Where dots overlap, the city with the lower index wins.
        if (!dot || !rect_contains_point(dot->get_coords(), x, y))
            continue;
        list_find_t key;
        // Looks for the city's index in the item data, since the lists are sorted and row i may be
        // another city.
        key.value = i;
        key.field = LIST_DATA;
        const int32_t index = list->find_item(key, 0);
        // A dot whose city is not in the list ends the search; the press then counts as not
        // handled.
        if (index < 0)
            return false;
        list->select(uint32_t(index), true);
        return true;
    }
    return false;
}

bool new_game_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == ACTION_ACTIVATED && view) {
        switch (view->id) {
        // The activation counts as handled even when start refused with a warning; the page then
        // stays open for another try.
        case BUTTON_START: start(); return true;
        case BUTTON_CAREER: set_single_delivery(false); return true;
        case BUTTON_SINGLE: set_single_delivery(true); return true;
        case BUTTON_EASY:
        case BUTTON_MEDIUM:
        case BUTTON_HARD: set_difficulty(view->id); return true;
        case BUTTON_BACK: back_to_main(); return true;
        default: break;
        }
    }
    if (code == act_key_down && param && (param->value & 0xFFFF) == KEY_ESCAPE) {
        // take_escape decides whether the key leaves the page; the key is used up either way.
        if (take_escape())
            back_to_main();
        return true;
    }
    if (code == act_mouse_down && param) {
        // Truck slots come first, then paint slots, then city dots, and the first hit takes the
        // press. A miss on all three goes on to the base class.
        if (click_truck_slot(param->x, param->y) || click_paint_slot(param->x, param->y))
            return true;
        if (click_city_dot(param->x, param->y, param->value))
            return true;
    }
    // Only the two city lists are taken here, and their item text is the short name the pins are
    // set with. Selections in other lists, cargo among them, go to the base class.
    if (code == act_item_selected && view && param && (view->id == LIST_HEADQUARTERS || view->id == LIST_TARGET)) {
        const char* city = static_cast<list_item_param_t*>(param)->text;
        if (pins) {
            if (view->id == LIST_HEADQUARTERS)
                pins->set_origin_text(city);
            else
                pins->set_destination_text(city);
        }
        return true;
    }
    return truck_list_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva

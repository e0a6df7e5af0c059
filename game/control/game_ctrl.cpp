// game controller: construction and teardown, the career's units, the services it offers and the running world the economy sees
#include "game/control/game_ctrl.h"

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/control/rig_boxes.h"
#include "game/control/save_container.h"
#include "game/economy/economy.h"
#include "game/economy/police.h"
#include "game/game_proc.h"
#include "game/management/driver_data.h"
#include "game/physics/physics_actor.h"
#include "game/traffic/traffic.h"
#include "game/ui/menus/notebook.h"
#include "game/management/radio.h"
#include "game/management/resource_server.h"
#include "game/management/item/kdop_item.h"
#include "game/scene/camera.h"
#include "game/scene/environment.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

// Runs one game from its start to its teardown and stands between the economy and the units of the
// world. The controller holds the actor, economy, police, traffic, radio and windows, and the
// economy's questions and orders are passed on to whichever of them is concerned. These units can
// be absent, before loading or after release_world, so the forwarding methods test for them first:
// a query then answers false, null or 0, and an order does nothing. The economy's link to the
// world is cut before the economy itself is cleared, both in release_world and in the destructor.
MV_UNIT_DEFINE(game_ctrl_u)

namespace {

const char* const POLICE_UNIT_FILE = "/unit/police/police.vkt";

// The game's own pointer ("/ui/pointer.vkt"), which a box of the world shows while it is
// open: the world hides the pointer while the truck drives, and a box over it would
// otherwise ask for a click where the player sees no pointer.
constexpr int32_t BOX_POINTER = 2;

// The windows a game inserts when it starts.
constexpr unsigned BUGREPORT_FLAGS = 1;  // modal
constexpr unsigned NOTEBOOK_FLAGS = 64;  // event filter
// Sound tags while the start countdown runs and while the game runs.
constexpr int32_t SOUND_TAG_STARTING = 11;
constexpr int32_t SOUND_TAG_RUNNING = 10;

}  // namespace

game_ctrl_u::game_ctrl_u(unit_system_t* system) : base_ctrl_u(system)
{
    // Room for the pool is asked for up front, before a segment is made.
    segment_pool.request_capacity(GAME_SEGMENT_POOL);
    time_budget_ms = ITEM_TIME_BUDGET_MS;
    // create_radio returns an owning result; take() gives up that ownership and the radio member
    // takes it over.
    radio.set(create_radio().take());
}

game_ctrl_u::~game_ctrl_u()
{
    // Clears the members in a chosen order rather than leaving it to the reverse order of their
    // declaration. After destroy() has run, those that release_world handles are normally empty
    // here already.
    notebook_window.clear();
    bugreport_window.clear();
    actor.clear();
    radio.clear();
    // The economy loses its world first, so whatever runs while it is torn down finds null there
    // and not a half-destroyed controller.
    if (economy_u* held = economy.get())
        held->set_world(nullptr);
    police.clear();
    economy.clear();
    traffic.clear();
    main_menu_window.clear();
    splash_window.clear();
}

void game_ctrl_u::destroy()
{
    // The world goes while the attributes and the base class are still whole; then this class's
    // attributes are destroyed, and the base's part comes last.
    release_world();
    _destroy_attributes(unit_descriptor);
    base_ctrl_u::destroy();
}

void game_ctrl_u::release_world()
{
    bugreport_window.clear();
    notebook_window.clear();
    radio.clear();
    // The actor goes before the pool: its truck's effects name pool segments.
    while (!segment_pool.is_empty())
        free_segment(segment_pool.last());
    // Deleting null is harmless, and setting the pointer to null afterwards keeps a second call
    // from deleting the segment twice.
    delete preview_segment;
    preview_segment = nullptr;
    actor.clear();
    if (economy_u* held = economy.get())
        held->set_world(nullptr);
    police.clear();
    economy.clear();
    traffic.clear();
}

void game_ctrl_u::start()
{
    // The host functions are reached through pointers that may be unset, so each is tested before
    // its call.
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
    // The process may be missing too; then the music is simply left as it is.
    if (game_proc_t* process = game_proc_t::get())
        process->fade_out_music();
    if (snd_set_current_tag)
        snd_set_current_tag(SOUND_TAG_STARTING);
    base_ctrl_u::start();
    // The window member takes what winsert returns. Methods that use the windows test them for
    // null.
    bugreport_window.set(ui::winsert(string("system_04"), string("bugreport"), BUGREPORT_FLAGS,
                                     string("/ui/bugreport.vkt")));
    notebook_window.set(ui::winsert(string("menu"), string("notebook"), NOTEBOOK_FLAGS, string("/ui/notebook.vkt")));
    starting = true;
    start_countdown = START_COUNTDOWN;
    // Five steps for each unit of the countdown, with the fraction cut off: a countdown of 2.5
    // would give 12.5 and so start at step 12.
    m_countdown_step = int32_t(START_COUNTDOWN * 5.0f);
}

void game_ctrl_u::pre_update()
{
    base_ctrl_u::pre_update();
    // The actor's heads-up hook runs here once the countdown is over, when the actor has
    // its heads-up display.
}

void game_ctrl_u::segment_destroyed(segment_t* segment)
{
    // The base class gets the call even for a null segment; the actor is told just when there is
    // one, because its owner is read here.
    base_ctrl_u::segment_destroyed(segment);
    // The actor is given the item the segment belonged to, not the segment, so that it can let go
    // of that item.
    if (game_actor_u* held = actor.get(); held && segment)
        held->on_item_removed(segment->owner.raw());
}

game_actor_u* game_ctrl_u::get_actor() const
{
    return actor.get();
}

game_actor_u* game_ctrl_u::get_player_actor() const
{
    // The same unit as get_actor returns: in this controller the actor is the player's.
    return actor.get();
}

service_display_t* game_ctrl_u::get_service_display() const
{
    const game_actor_u* held = actor.get();
    // An actor that is held but no longer alive offers no display, so callers must expect null
    // during a game as well.
    return held && held->is_alive() ? held->get_service_display() : nullptr;
}

const vec3* game_ctrl_u::get_view_position() const
{
    // The result points to this one static, which is shared by all controllers and overwritten by
    // the next call that finds a live truck. Copy the value if it must last longer.
    static vec3 position;
    game_actor_u* held = actor.get();
    if (held && held->live_truck()) {
        position = held->get_vehicle_placement().position;
        return &position;
    }
    return base_ctrl_u::get_view_position();
}

quat_t game_ctrl_u::get_view_orientation() const
{
    game_actor_u* held = actor.get();
    // The same test as in get_view_position, so position and orientation change together from the
    // truck to the base class's view.
    if (held && held->live_truck())
        return held->get_vehicle_orientation();
    return base_ctrl_u::get_view_orientation();
}

placement_t game_ctrl_u::get_camera_placement() const
{
    if (const base_camera* camera = live_camera())
        return camera->get_placement();
    // Without a live camera the caller still gets a valid placement, at the world's origin.
    return placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));
}

base_camera* game_ctrl_u::live_camera() const
{
    // The active camera is held as a plain unit, so its descriptor is checked before the cast. A
    // unit of another class counts as no camera.
    unit_base_t* unit = active_camera.get();
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &base_camera::unit_descriptor)
               ? static_cast<base_camera*>(unit)
               : nullptr;
}

void game_ctrl_u::show_notebook(bool visible)
{
    // The window exists from start() until release_world(); outside that span the request is
    // dropped.
    ui::window_u* window = notebook_window.get();
    if (!window)
        return;
    if (visible)
        ui::wshow(window, 0);
    else
        ui::whide(window);
}

void game_ctrl_u::force_notebook_page()
{
    // Set even when there is no heads-up display to open the page, so the request is still on
    // record.
    notebook_forced = true;
    // The display stores the event log's kind and opens the notebook on that page.
    if (game_hud_t* hud = actor ? actor->get_hud() : nullptr) {
        hud->show_service_hint(SERVICE_EVENT_LOG);
        hud->open_service_window(true, false);
    }
}

notebook_access_t* game_ctrl_u::notebook_access()
{
    // The link is a member of this controller: the pointer is not the caller's to delete and must
    // not be kept beyond the controller's life. Null means there is no notebook window.
    return notebook_window.get() ? &notebook_link : nullptr;
}

void game_notebook_access_t::show_notebook(bool visible)
{
    m_owner->show_notebook(visible);
}

void game_notebook_access_t::open_page(const char* name, const char* title)
{
    // The window, its handler and the handler's class are checked in turn, as the window's handler
    // might be of another class. If one check fails the page is not opened, and the caller is not
    // told.
    ui::window_u* window = m_owner->notebook_window.get();
    ui::handler_u* handler = window ? window->get_handler() : nullptr;
    if (handler && unit_system_t::inherits_from(handler->get_descriptor(), &ui::notebook_hdl_u::unit_descriptor))
        static_cast<ui::notebook_hdl_u*>(handler)->open_page(name, title);
}

owner_ptr_ret_t<game_actor_u> game_ctrl_u::create_actor()
{
    unit_system_t* system = unit_system_t::get_default();
    // The unit is created from the descriptor of the class it is cast to, so no class check
    // follows. The caller owns the result, which is null without a unit system.
    return owner_ptr_ret_t<game_actor_u>(
        system ? static_cast<game_actor_u*>(system->create_unit(game_actor_u::unit_descriptor)) : nullptr);
}

owner_ptr_ret_t<save_container_u> game_ctrl_u::create_save_container()
{
    unit_system_t* system = unit_system_t::get_default();
    return owner_ptr_ret_t<save_container_u>(
        system ? static_cast<save_container_u*>(system->create_unit(save_container_u::unit_descriptor)) : nullptr);
}

owner_ptr_ret_t<radio_u> game_ctrl_u::create_radio()
{
    unit_system_t* system = unit_system_t::get_default();
    return owner_ptr_ret_t<radio_u>(system ? static_cast<radio_u*>(system->create_unit(radio_u::unit_descriptor)) : nullptr);
}

void game_ctrl_u::advance_loading()
{
    // Counted whether or not there is a process to show the progress.
    ++loading_advances;
    if (game_proc_t* process = game_proc_t::get())
        process->advance_loading_screen();
}

// --- the running world as the economy sees it ---

void game_ctrl_u::end_career()
{
    // The flag is set before the notebook is forced open, so code reached from there already sees
    // the career as ended.
    career_ended = true;
    force_notebook_page();
}

void game_ctrl_u::set_time_of_day(uint32_t minutes, float minute_fraction)
{
    if (environment_u* env = environment.get())
        env->set_time_of_day(minutes, minute_fraction);
}

bool game_ctrl_u::get_weather(economy_weather_t* out) const
{
    const environment_u* env = environment.get();
    // On false the caller's record is left untouched, so values it held before are kept.
    if (!env)
        return false;
    env->get_weather_state(&out->change_status, &out->current, &out->rain, &out->snow, &out->strength);
    return true;
}

void game_ctrl_u::set_weather(const economy_weather_t& weather)
{
    if (environment_u* env = environment.get())
        env->set_weather_state(weather.change_status, weather.current, weather.rain, weather.snow, weather.strength);
}

void game_ctrl_u::deactivate_traffic()
{
    if (traffic_u* held = traffic.get())
        held->deactivate_all();
}

bool game_ctrl_u::get_actor_state(economy_actor_state_t* out) const
{
    const game_actor_u* held = actor.get();
    if (!held)
        return false;
    // Stored unsigned; apply_actor_state casts it back to a signed mode.
    out->camera_mode = uint32_t(held->camera_mode);
    out->wipers = held->wipers_on;
    out->low_beam = held->low_beam;
    out->lights = held->lights_on;
    return true;
}

void game_ctrl_u::apply_actor_state(const economy_actor_state_t& state)
{
    game_actor_u* held = actor.get();
    if (!held)
        return;
    // The saved view is taken up as a key would take it: its camera becomes the active one,
    // set behind the truck and looking ahead. The world state comes in once play has begun,
    // after the start has made the cab view's camera the active one; a mode that is no view
    // is reported and the current view kept.
    held->set_camera_mode(int32_t(state.camera_mode));
    // The three flags are stored before the two updates below, which take no arguments and so work
    // from the actor's own state.
    held->wipers_on = state.wipers;
    held->low_beam = state.low_beam;
    held->lights_on = state.lights;
    // With the wipers off, storing the flag is all that happens.
    if (state.wipers)
        held->update_wipers();
    // Called for lights that are off as well, so a saved "off" also reaches the truck.
    held->apply_light_state();
}

bool game_ctrl_u::get_hud_state(economy_hud_state_t* out) const
{
    // A display whose window never loaded has nothing to tell: the saved state stays.
    game_hud_t* hud = actor ? actor->get_hud() : nullptr;
    if (!hud || !hud->window())
        return false;
    out->mirrors = hud->are_mirrors_visible();
    out->map_state = hud->get_map_mode();
    return true;
}

void game_ctrl_u::apply_hud_state(const economy_hud_state_t& state)
{
    game_hud_t* hud = actor ? actor->get_hud() : nullptr;
    if (!hud)
        return;
    hud->set_mirrors_visible(state.mirrors);
    hud->set_map_visible(state.map_state);
    hud->set_money_visible(state.money_visible);
}

void game_ctrl_u::show_cargo_info(bool show, const char* cargo, const char* company, const char* city,
                                  const char* price, bool overweight)
{
    if (game_hud_t* hud = actor ? actor->get_hud() : nullptr)
        hud->show_cargo_info(show, cargo, company, city, price, overweight);
}

void game_ctrl_u::show_police_bar(float fraction)
{
    if (game_hud_t* hud = actor ? actor->get_hud() : nullptr)
        hud->set_police_bar(fraction);
}

void game_ctrl_u::clear_trailer_hint()
{
    if (game_hud_t* hud = actor ? actor->get_hud() : nullptr) {
        hud->show_trailer_hint(true, false);
        hud->reset_navigation_map();
    }
}

void game_ctrl_u::show_money(uint32_t balance)
{
    if (game_hud_t* hud = actor ? actor->get_hud() : nullptr)
        hud->set_money(balance);
}

bool game_ctrl_u::get_police_state(economy_police_state_t* out) const
{
    const police_ctrl_u* held = police.get();
    // False tells the economy that no police are loaded, and the record stays as it was.
    if (!held)
        return false;
    held->get_state(out);
    return true;
}

bool game_ctrl_u::apply_police_state(const economy_police_state_t& state)
{
    police_ctrl_u* held = police.get();
    if (!held)
        return false;
    held->apply_state(state);
    return true;
}

bool game_ctrl_u::has_truck_actor() const
{
    const game_actor_u* held = actor.get();
    return held && held->live_truck();
}

bool game_ctrl_u::get_truck_placement(placement_t* out) const
{
    const game_actor_u* held = actor.get();
    physics_vehicle_4wheel_u* truck = held ? held->live_truck() : nullptr;
    // An actor without a live truck counts the same as no actor, and the placement is not written.
    if (!truck)
        return false;
    *out = truck->get_placement();
    return true;
}

bool game_ctrl_u::is_trailer_attached() const
{
    const game_actor_u* held = actor.get();
    return held && held->is_trailer_attached();
}

namespace {

// The actor's trailer, or with rear its second trailer (of a double); null without one.
trailer_u* actor_trailer(const game_actor_u* held, bool rear)
{
    // The trailer actor may exist before it is set up; until then it is treated as no trailer, and
    // a second one behind it is not reported either.
    trailer_actor_u* front = held ? held->trailer.get() : nullptr;
    if (!front || !front->is_set_up())
        return nullptr;
    if (!rear)
        return front;
    // This flag is what makes the cast below valid: an ordinary trailer has no second_trailer
    // member to read.
    if (!front->double_flag)
        return nullptr;
    trailer_actor_u* second = static_cast<trailer_double_actor_u*>(front)->second_trailer.get();
    return second && second->is_set_up() ? second : nullptr;
}

}  // namespace

bool game_ctrl_u::get_trailer_center(bool rear, placement_t* out) const
{
    // Differs from get_trailer_placement just in the point reported: the trailer's centre here,
    // its own placement there.
    const trailer_u* found = actor_trailer(actor.get(), rear);
    if (!found)
        return false;
    *out = found->get_center_placement();
    return true;
}

bool game_ctrl_u::get_trailer_placement(bool rear, placement_t* out) const
{
    const trailer_u* found = actor_trailer(actor.get(), rear);
    if (!found)
        return false;
    *out = found->get_placement();
    return true;
}

unsigned game_ctrl_u::get_rig_boxes(economy_rig_box_t* out, unsigned capacity) const
{
    const game_actor_u* held = actor.get();
    const physics_vehicle_4wheel_u* truck = held ? held->live_truck() : nullptr;
    if (!truck)
        return 0;
    // The truck fills the first place, so the array needs room for three: the truck, its trailer
    // and the second trailer.
    const physics_shape_array_t* vehicles[RIG_VEHICLES_MAX] = {&truck->body_shapes};
    unsigned count = 1;
    // Front first, then rear. A second trailer is found just behind a front one, so the places
    // fill without a gap: a truck with a double gives a count of 3, a truck alone stays at 1.
    for (const bool rear : {false, true})
        if (const trailer_u* found = actor_trailer(held, rear))
            vehicles[count++] = &found->body_shapes;
    return rig_boxes(vehicles, count, out, capacity);
}

unsigned game_ctrl_u::get_traffic_boxes(const vec3& near, float reach, economy_rig_box_t* out, unsigned capacity) const
{
    const traffic_u* cars = traffic.get();
    if (!cars)
        return 0;
    // Squared distances are compared, which saves a root per box. With a reach of 50 the limit is
    // 2500, and a box 30 and 40 away on two axes, 900 + 1600, is still in.
    const float reach_sq = reach * reach;
    unsigned count = 0;
    auto add = [&](const placement_t& at, const vec3& size) {
        // The capacity is tested here as well as in the loop, since one vehicle can add two boxes
        // and the first may take the last place. The distance is measured to the box's position,
        // not to its nearest side.
        if (count < capacity && (at.position - near).length_squared() <= reach_sq) {
            out[count].centre = at;
            // Sizes are full extents and the record wants half of them: a width of 2.5 becomes
            // 1.25.
            out[count].half_size = size * 0.5f;
            ++count;
        }
    };
    // active_ids holds indices into vehicles, so the list is walked through it and inactive
    // entries are passed over.
    for (uint32_t i = 0; i < cars->active_count && count < capacity; ++i) {
        const traffic_vehicle_t& v = cars->vehicles[cars->active_ids[i]];
        // A crashed vehicle lies where its body went; the others where they drive.
        add(v.state == TRAFFIC_CRASHED && v.body_actor ? v.body_actor->get_world_placement() : v.placement,
            v.box_size);
        // Measured on its own, so a trailer within reach is listed even when the vehicle pulling
        // it is too far away.
        if (v.trailer && v.trailer->is_set_up())
            add(v.trailer->get_placement(), v.trailer->get_size());
    }
    return count;
}

void game_ctrl_u::remove_trailer()
{
    if (game_actor_u* held = actor.get())
        held->remove_trailer();
}

void game_ctrl_u::create_trailer(vehicle_u* trailer, vehicle_u* rear, const placement_t& at)
{
    if (game_actor_u* held = actor.get())
        held->create_trailer(trailer, rear, at);
}

void game_ctrl_u::create_trailer_at_spot(vehicle_u* trailer, vehicle_u* rear, const placement_t& spot)
{
    if (game_actor_u* held = actor.get())
        held->create_trailer_at_spot(trailer, rear, spot);
}

unsigned game_ctrl_u::city_count() const
{
    const resource_server_u* server = resource_server.get();
    return server ? server->cities.count() : 0;
}

unit_t* game_ctrl_u::city_at(unsigned index) const
{
    const resource_server_u* server = resource_server.get();
    // The index is checked against the count: with 5 cities, 0 to 4 give a unit, while 5 or a
    // missing server gives null.
    return server && index < server->cities.count() ? static_cast<unit_t*>(server->cities.get(index)) : nullptr;
}

unit_t* game_ctrl_u::driver_names() const
{
    return driver_data.get();
}

bool game_ctrl_u::show_message_box(const char* title, const char* text, uint32_t mode)
{
    game_proc_t* process = game_proc_t::get();
    // False also when there is no process to show the box, so a caller waiting for an answer
    // should look at the result first.
    return process && process->show_message_box(string(title), string(text), mode, 0, BOX_POINTER);
}

uint32_t game_ctrl_u::message_box_state() const
{
    const game_proc_t* process = game_proc_t::get();
    // A result of 0 stands both for no open box and for no process.
    return process ? process->is_message_box_open() : 0;
}

void game_ctrl_u::execute_command(const char* line)
{
    if (_cmd_execute)
        _cmd_execute(string(line), CMD_IMMEDIATE);
}

void game_ctrl_u::load_police()
{
    // The old police go before the new are loaded, so a failed load leaves the controller without
    // police.
    police.clear();
    police.set(load_unit_tree(string(POLICE_UNIT_FILE), &police_ctrl_u::unit_descriptor));
    police_ctrl_u* held = police.get();
    if (!held) {
        error("Unable to load the police unit file");
        return;
    }
    // The two are linked both ways, so the economy should be in place before this is called:
    // without one the police are given null and the link back is not made.
    held->set_economy(economy.get());
    if (economy_u* career = economy.get())
        career->set_police(held);
}

}  // namespace morva

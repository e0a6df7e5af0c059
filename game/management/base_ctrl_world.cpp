// world container: the world start with its physics world, the frame update and the loading of definitions and storages
#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/driver_data.h"
#include "game/management/traffic_light_timer.h"
#include "game/management/item/kdop_item.h"
#include "game/management/scatter_pattern.h"
#include "game/management/world_noise.h"
#include "game/physics/physics_scene.h"
#include "game/scene/camera.h"
#include "game/physics/physics_server.h"
#include "game/segments/segment_cache.h"
#include "game/vehicle/sound_data.h"
#include "mvcore/units/unit_load.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// The physics world of a game.
constexpr float PHYSICS_SCALE = 1.0f;
constexpr uint32_t PHYSICS_STEPS = 60;
// Acts along the negative y axis and is multiplied by PHYSICS_SCALE when handed to the scene, so a
// scale of 0.5 would give -4.905.
constexpr float GRAVITY = -9.81f;
// The frictions of the ground materials 0 to 4.
constexpr float GROUND_FRICTIONS[] = {0.0f, 80.0f, 30.0f, 10.0f, 10.0f};

// The unit files and folders of the definition storages.
constexpr const char* CAMERA_STORAGE_FILE = "/def/camera/camera_storage.vkt";
constexpr const char* CHASSIS_FOLDER = "/def/vehicle/chasis";
constexpr const char* SOUND_FOLDER = "/def/vehicle/sound";
constexpr const char* UNSORTED_FOLDER = "/unit/unsorted";
constexpr const char* PACEJKA_FILE = "/def/vehicle/pacejka/pacejka.vkt";
constexpr const char* INTERIOR_STORAGE_FILE = "/vehicle/interior/interior_storage.vkt";
constexpr const char* DRIVER_FILE = "/def/economy/driver/driver.vkt";
constexpr const char* TRANSMISSION_FILE = "/def/economy/transmission_visual.vkt";
constexpr const char* ACCESSORY_FILE = "/def/economy/template_accessories.vkt";

// The vehicle storages: the file each loads and the class it keeps.
struct vehicle_storage_file_t {
    const char* path;
    const unit_descriptor_t* descriptor;
};
// The row number is also the slot in vehicle_storages, so reordering rows changes which storage a
// given index reaches. Two files may share a class: both trailer rows keep trailer_vehicle_data_u.
// Only the addresses of the descriptors are stored, so the table does not need them to be
// constructed first.
const vehicle_storage_file_t vehicle_storage_files[VEHICLE_STORAGE_COUNT] = {
    {"/vehicle/truck/truck_storage.vkt", &driveable_vehicle_data_u::unit_descriptor},
    {"/vehicle/trailer/trailer_storage.vkt", &trailer_vehicle_data_u::unit_descriptor},
    {"/vehicle/trailer/trailer_traffic_storage.vkt", &trailer_vehicle_data_u::unit_descriptor},
    {"/vehicle/ai/traffic_storage.vkt", &traffic_vehicle_data_u::unit_descriptor},
    {"/vehicle/truck/traffic_storage.vkt", &traffic_vehicle_data_u::unit_descriptor},
    {"/unit/police/police_vehicle.vkt", &driveable_vehicle_data_u::unit_descriptor},
};

// The class registered under the type name, or null (the storages of classes that are not
// there yet are left empty).
const unit_descriptor_t* registered_class(const char* type_name)
{
    unit_system_t* system = unit_system_t::get_default();
    // Null stands both for a missing unit system and for an unregistered name, so callers can skip
    // their file on a single test.
    return system ? system->find_unit_type(string(type_name)) : nullptr;
}

// The collision groups of a game, in order: later calls override earlier ones.
void set_collision_groups(physics_scene_t& scene)
{
    // Group 22 meets only groups 12 to 19.
    scene.set_group_collision_all(22, false);
    for (uint32_t g = 12; g <= 19; ++g)
        scene.set_group_collision(22, g, true);
    // Stops at 18, unlike the loops that run to 19, so the pair 6 and 19 is not touched here.
    for (uint32_t g = 12; g <= 18; ++g)
        scene.set_group_collision(6, g, false);
    scene.set_group_collision(6, 10, false);
    for (uint32_t g : {1u, 3u, 6u, 7u, 4u})
        scene.set_group_collision(g, 5, false);
    scene.set_group_collision(3, 4, false);
    scene.set_group_collision(11, 4, false);
    scene.set_group_collision(3, 6, false);
    scene.set_group_collision(3, 7, false);
    // Group 9, the terrain's boundary walls, meets only the vehicles driven on the roads:
    // the player's truck (group 1) and the police car (group 2), which they keep on the
    // ground beside the road as they keep the truck.
    scene.set_group_collision_all(9, false);
    scene.set_group_collision(1, 9, true);
    scene.set_group_collision(2, 9, true);
    // Group 21 meets only groups 12 to 19.
    scene.set_group_collision_all(21, false);
    for (uint32_t g = 12; g <= 19; ++g)
        scene.set_group_collision(21, g, true);
    // Group 23 meets groups 8 and 12 to 19.
    scene.set_group_collision_all(23, false);
    scene.set_group_collision(12, 23, true);
    scene.set_group_collision(8, 23, true);
    for (uint32_t g = 13; g <= 19; ++g)
        scene.set_group_collision(g, 23, true);
    // Group 25, the rays that look for room to set the player's rig down, meets the walls
    // (9), the fixed objects (8) and the surfaces (12 to 19), never a moving body.
    scene.set_group_collision_all(25, false);
    // The pair 9 and 25 has to be switched on down here: the calls that cut group 9 and group 25
    // off from everything come earlier and would undo it if they ran later.
    for (uint32_t g : {8u, 9u})
        scene.set_group_collision(g, 25, true);
    for (uint32_t g = 12; g <= 19; ++g)
        scene.set_group_collision(g, 25, true);
}

}  // namespace

// The noise tables and the scatter tree are set up on the first call only, guarded by
// m_utilities_held. The light timers and the physics world are made anew on every call, so
// pointers to the old ones must not be kept across a start.
void base_ctrl_u::start()
{
    if (!m_utilities_held) {
        noise_tables_acquire();
        if (!scatter_tree_build())
            error("[game] The scatter pattern tree could not be built.");
        m_utilities_held = true;
    }
    if (game_proc_t* process = game_proc_t::get())
        process->load_world_units();
    make_light_timers();
    setup_physics_world();
}

// Runs the queued items first, then the light timers, the segment cache, the lamp switch and the
// registered items.
void base_ctrl_u::update()
{
    // The count is read again on each pass, so an item appended while another one updates is still
    // reached in this frame, before the list is cleared.
    for (unsigned i = 0; i < active_items.count(); ++i) {
        kdop_item_u* item = active_items.get(i);
        if (!item)
            continue;
        item->update();
        // Dropped after the item's own update, so a flag set during that update is cleared too.
        // Once the list is emptied below, the items handled here are neither listed nor flagged.
        item->state &= ~uint32_t(KIS_UPDATE_QUEUED);
    }
    active_items.clear();
    const game_proc_t* process = game_proc_t::get();
    // Without a process the frame counts as zero seconds: the timers and the lamp switch get no
    // time added.
    const float dt = process ? float(process->get_frame_time()) : 0.0f;
    for (owner_ptr_t<traffic_light_timer_u>& timer : light_timers)
        if (timer)
            timer->update(dt);
    if (segment_cache)
        segment_cache->update();
    time_used_ms = 0.0f;
    // Handles at most one pool segment per frame. With frames of 0.5 s and a pool of building,
    // other, building, the timer reaches 1.5 in the third frame and the first is switched. Three
    // frames later the other one is passed over without resetting the timer, so the last is
    // switched in the very next frame, the seventh.
    advance_lamp_switch(dt);
    tick_registered_items();
}

// Slot 0 gets the two-approach cycle and slot 1 the three-approach cycle, the order light_timer()
// relies on. A slot is emptied before its new timer is made, so a failed one stays empty; update()
// tests for that.
void base_ctrl_u::make_light_timers()
{
    const struct {
        uint32_t steps;
        float go, change;
    } cycles[2] = {{TWO_APPROACH_STEPS, TWO_APPROACH_GO_TIME, TWO_APPROACH_CHANGE_TIME},
                   {THREE_APPROACH_STEPS, THREE_APPROACH_GO_TIME, THREE_APPROACH_CHANGE_TIME}};
    unit_system_t* system = unit_system_t::get_default();
    for (uint32_t i = 0; i < 2; ++i) {
        light_timers[i].clear();
        unit_base_t* timer = system ? system->create_unit(traffic_light_timer_u::unit_descriptor) : nullptr;
        if (!timer || !light_timers[i].set(timer)) {
            error("[game] No traffic-light timer could be made.");
            continue;
        }
        light_timers[i]->setup(cycles[i].steps, cycles[i].go, cycles[i].change);
    }
}

traffic_light_timer_u* base_ctrl_u::light_timer(uint32_t approaches) const
{
    return approaches == 2 ? light_timers[0].get() : approaches == 3 ? light_timers[1].get() : nullptr;
}

// Translates roads into approaches: four roads run on the two-approach cycle in slot 0, three
// roads on the three-approach cycle in slot 1. Any other number, such as 2 or 5, gives null, so
// the caller must test the result.
const light_timer_state_t* base_ctrl_u::junction_light_timer(uint32_t roads) const
{
    return roads == 4 ? light_timer(2) : roads == 3 ? light_timer(3) : nullptr;
}

// Removes the previous world first, then builds the server, the scene and the scene's settings in
// that order, since each needs the one before. A failure is reported and ends the setup early; if
// only the scene fails, the server stays.
void base_ctrl_u::setup_physics_world()
{
    delete_physics_world();
    physics_server = new (std::nothrow) physics_server_ode_t;
    if (!physics_server) {
        error("[game] No physics server could be made.");
        return;
    }
    physics_scene = physics_server->create_scene(PHYSICS_SCALE);
    if (!physics_scene) {
        error("[game] No physics scene could be made.");
        return;
    }
    physics_scene->set_step_count(PHYSICS_STEPS);
    physics_scene->set_origin(vec3(0.0f, 0.0f, 0.0f));
    physics_scene->set_gravity(vec3(0.0f, GRAVITY * PHYSICS_SCALE, 0.0f));
    // The lookup is itself a pointer that may be unset, and the variable may be missing; either
    // way the draw mode is left as it is.
    const cvar_t* colbox = cvar_get ? cvar_get(game_vars::g_colbox.name) : nullptr;
    // Only the first character counts: "1" and "10" both switch the drawing on, "0" and an empty
    // text do not.
    if (colbox && colbox->get_text()[0] == '1')
        physics_scene->set_draw_mode(1);
    // The index is the material number, so a friction added at the end of the table becomes
    // material 5 without a change here.
    for (uint32_t i = 0; i < sizeof GROUND_FRICTIONS / sizeof GROUND_FRICTIONS[0]; ++i) {
        physics_material_t material;
        material.friction = GROUND_FRICTIONS[i];
        physics_scene->set_material(i, material);
    }
    set_collision_groups(*physics_scene);
}

// The result is that of the accessory file alone; the outcome of the other loads is not passed on.
bool base_ctrl_u::load_definitions()
{
    // The cameras and the interior are read once their classes are registered; the
    // storage keeps every kind of camera.
    if (registered_class("actor_behind_rotation_camera"))
        load_filtered_unit_array(camera_storage, string(CAMERA_STORAGE_FILE), &base_camera::unit_descriptor);
    load_unit_directory(chassis_storage, &chasis_data_u::unit_descriptor, string(CHASSIS_FOLDER));
    load_unit_directory(sound_storage, &sound_group_data_u::unit_descriptor, string(SOUND_FOLDER));
    load_unit_directory(unsorted_storage, nullptr, string(UNSORTED_FOLDER));
    load_filtered_unit_array(unsorted_storage, string(PACEJKA_FILE), nullptr);
    if (const unit_descriptor_t* interior = registered_class("interior_data"))
        load_filtered_unit_array(interior_storage, string(INTERIOR_STORAGE_FILE), interior);
    driver_data.clear();
    driver_data.set(load_unit_tree(string(DRIVER_FILE), &driver_data_u::unit_descriptor));
    load_filtered_unit_array(transmission_storage, string(TRANSMISSION_FILE),
                             &transmission_visual_data_u::unit_descriptor);
    return load_filtered_unit_array(accessory_storage, string(ACCESSORY_FILE), &vehicle_accessory_u::unit_descriptor);
}

// Appends to the list without emptying it, so calling twice with the same list adds the templates
// twice. The list must not be null.
void base_ctrl_u::collect_accessory_templates(ref_array_t<vehicle_accessory_u>* out) const
{
    for (unsigned i = 0; i < accessory_storage.count(); ++i) {
        unit_base_t* unit = accessory_storage[i].get();
        // The order matters: null and dead units are ruled out before the descriptor is read, and
        // the class test is what makes the cast below valid.
        if (unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &vehicle_accessory_u::unit_descriptor))
            out->append(ref_ptr_t<>(static_cast<vehicle_accessory_u*>(unit)));
    }
}

// Replaces each storage by a new one, so a repeated call does not add to the old contents. A slot
// that fails is reported and stays empty while the rest still load.
void base_ctrl_u::load_vehicle_storages()
{
    unit_system_t* system = unit_system_t::get_default();
    for (unsigned i = 0; i < VEHICLE_STORAGE_COUNT; ++i) {
        vehicle_storages[i].clear();
        unit_base_t* storage = system ? system->create_unit(vehicle_storage_u::unit_descriptor) : nullptr;
        if (!storage || !vehicle_storages[i].set(storage)) {
            error("[game] No vehicle storage could be made for '%s'.", vehicle_storage_files[i].path);
            continue;
        }
        unit_array_append_setup(vehicle_storages[i].get(), vehicle_storage_files[i].descriptor,
                                string(vehicle_storage_files[i].path));
    }
}

// The old server is dropped before the new one is made, so after a failure there is none. With
// full set, true only means that the server was made and load() was called; otherwise the result
// is that of load_cities_and_cargo().
bool base_ctrl_u::load_resource_server(bool full)
{
    resource_server.clear();
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* server = system ? system->create_unit(resource_server_u::unit_descriptor) : nullptr;
    if (!server || !resource_server.set(server)) {
        error("[game] No resource server could be made.");
        return false;
    }
    if (!full)
        return resource_server->load_cities_and_cargo();
    resource_server->load();
    return true;
}

}  // namespace morva

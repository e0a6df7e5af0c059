// traffic manager: the AI vehicle slots, their lane queues, the fixed step that moves them, and the spawning and removal around the camera
#pragma once
#include <cstdint>

#include "game/physics/physics_listener.h"
#include "game/traffic/traffic_vehicle.h"
#include "mvcore/collections/list.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_declare.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class base_ctrl_u;
class traffic_host_t;
class physics_scene_t;
class bindery_t;
class prefab_item_u;
class road_item_u;
class model_desc_u;
class trailer_vehicle_data_u;
class base_vehicle_data_u;
class material_u;
class r_packet_t;
class r_proto_t;

// The lane slots of a road queue: lanes -4 to 4, slot = lane + 4.
constexpr uint32_t TRAFFIC_LANE_SLOTS = 9;
constexpr int32_t TRAFFIC_MAX_LANE = 4;
// Queue records per page of the queue lists' node pools.
constexpr uint32_t TRAFFIC_QUEUE_POOL = 256;
// The fixed step of the traffic in seconds.
constexpr float TRAFFIC_STEP = 1.0f / 30.0f;

// The vehicles on one road (the road items of one chain): the registered items in driving order of
// the positive lanes, the heads and tails of the nine lanes, the lane length summed over the items
// and the vehicles linked into any lane.
struct traffic_road_queue_t {
    uint32_t road = 0;
    ref_array_t<road_item_u> items;
    int32_t heads[TRAFFIC_LANE_SLOTS];
    int32_t tails[TRAFFIC_LANE_SLOTS];
    float lane_length = 0.0f;
    uint32_t vehicle_count = 0;
};

// The head and tail of one AI curve of a prefab.
struct traffic_curve_ends_t {
    int32_t head = TRAFFIC_NONE;
    int32_t tail = TRAFFIC_NONE;
};

// The vehicles on the AI curves of one prefab item.
struct traffic_prefab_queue_t {
    ref_ptr_t<prefab_item_u> prefab;
    array_dyn_t<traffic_curve_ends_t> curves;
    uint32_t vehicle_count = 0;
};

// The fuzzy sets of the following controller: four breakpoints a <= b <= c <= d.
struct traffic_fuzzy_set_t {
    float a = 0.0f;
    float b = 0.0f;
    float c = 0.0f;
    float d = 0.0f;
};

// A vertex of the shadow and headlight quads: world position, colour (always opaque white) and
// texture coordinates, 24 bytes.
struct traffic_decal_vertex_t {
    vec3 position;
    uint32_t colour;
    float u;
    float v;
};
static_assert(sizeof(traffic_decal_vertex_t) == 24);
// The shadow buffer holds one quad per vehicle and eight trailers; the headlight buffer one per
// vehicle.
constexpr uint32_t TRAFFIC_SHADOW_QUADS = 158;
constexpr uint32_t TRAFFIC_HEADLIGHT_QUADS = 150;

class traffic_u;

// The listener of every AI body shape: a contact crashes the vehicle (traffic_u::on_contact).
class traffic_contact_handler_t : public physics_listener_t {
public:
    explicit traffic_contact_handler_t(traffic_u* owner) : m_owner(owner) {}
    void notify(physics_shape_t* own, physics_shape_t* other, const vec3& position, const vec3& normal) override;

private:
    traffic_u* m_owner;
};

// The step listener of the wheel actors of crashed vehicles (traffic_u::wheel_friction).
class traffic_wheel_friction_handler_t : public physics_listener_t {
public:
    explicit traffic_wheel_friction_handler_t(traffic_u* owner) : m_owner(owner) {}
    void notify(physics_actor_t* actor) override;

private:
    traffic_u* m_owner;
};

// What the vehicles see of the player in a fixed step: the truck's placement and speed, its
// indicators and whether it tows a trailer (the points and their lanes are the manager's player
// points).
struct traffic_player_t {
    bool present = false;
    placement_t truck{vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};
    float speed = 0.0f;
    bool left_indicator = false;
    bool right_indicator = false;
    bool has_trailer = false;
};

// A slot's plan: the AI car definition it spawns and the colours it may wear.
struct traffic_plan_entry_t {
    uint32_t definition = 0xFFFFFFFFu;
    array_dyn_t<uint32_t> colours;
};

// The AI traffic of a running game: 150 vehicle slots, the free and active id lists, the lane
// queues of the roads and prefabs that the map items register, and the watch list of vehicles that
// every other vehicle treats as an obstacle. Never saved.
class traffic_u : public unit_t {
    MV_UNIT_CLASS_CORE(traffic_u, unit_t)
public:
    explicit traffic_u(unit_system_t* system);
    ~traffic_u() override;
    // Releases every vehicle and both queue lists.
    void destroy() override;

    // --- the game controller's calls ---
    // Reads the car colours, numbers the slots and fills the free stack (the next spawn takes id
    // 149 first), takes the driver model, checks the vehicle folders, builds and shuffles the slot
    // plan, sets the fuzzy sets and draws the first truck and trailer choices. Runs once, before
    // the first update.
    void load_definitions();
    // The colour of a vehicle's slot: one of its plan's colours at random; white without a plan,
    // colours or colour table.
    vec4 vehicle_colour(uint32_t id);
    // The AI car definition that the slot's plan names, null without one.
    traffic_vehicle_data_u* planned_definition(uint32_t id) const;
    // One of the three truck or trailer choices replaced by a random definition of its storage
    // (slot first, then the definition).
    void refresh_truck_choice();
    void refresh_trailer_choice();
    // Once per game update: the fixed steps that the frame time adds up to (a frame whose
    // accumulator equals the step runs none), the blink phase and the interpolated placements.
    void update(float dt);

    // Draws the vehicles' models in a render pass (reflection: the mirror pass, which draws only
    // the nearest level), with their trailers, and queues the shadow and headlight quads as two
    // batches.
    void update_models(bool reflection);
    // Every frame, first: the models of vehicles whose model delay had run out, the delay of the
    // others counted down (models come the frame after it runs out, not in the spawning step).
    void update_vehicle_models(float dt);
    // A vehicle's models from its definition: body, low model, wheels, driver, their packets.
    void create_models(traffic_vehicle_t* r);
    // The scene light of a vehicle follows the light of the road it is on.
    void update_scene_light(traffic_vehicle_t* r, float dt);
    // Where the vehicles are seen from: the controller's camera, else the origin.
    vec3 camera_position() const;
    // The game time in minutes of the day, 720 (noon) without an environment.
    uint32_t game_minutes() const;
    // The physics scene of the vehicles' bodies: the controller's, else the world's; null
    // without one.
    physics_scene_t* scene() const;

    // --- driving ---
    // The membership of x in a fuzzy set, and the following controller's acceleration for a
    // distance ratio x and its change y.
    static float fuzzy_membership(const traffic_fuzzy_set_t& set, float x);
    float fuzzy_output(float x, float y) const;
    // The player as the vehicles see it, read from the controller once per fixed step.
    void read_player();
    // The nearest obstacle ahead of a vehicle that is not crashed, then its target speed.
    void sense(traffic_vehicle_t* r);
    // The squared distance to a point strictly inside 30 degrees of the vehicle's direction
    // (in the ground plane) and nearer than its obstacle; -1 otherwise.
    float ahead_test(const traffic_vehicle_t* r, const vec3& p) const;
    // A vehicle ahead at squared distance d2 becomes the obstacle when it is the first or nearer.
    void consider(traffic_vehicle_t* r, float d2, float length, float speed);
    // The following controller on a known obstacle, with the game frame time.
    void follow(traffic_vehicle_t* r);
    // The speed steered to the target, the brake light timer and the body pitch.
    void control_speed(traffic_vehicle_t* r, float h);
    // A lane change one lane outward or inward at random, when the vehicle ahead is near enough.
    void try_lane_change(traffic_vehicle_t* r);
    // Random lane change (one step outward) of a vehicle on a road.
    void random_lane_change(traffic_vehicle_t* r);
    // Wheel spin and light flags of a vehicle.
    void wheels_and_lights(traffic_vehicle_t* r, float h);
    // The engine sound of the rotating refresh's vehicle started or stopped by its detail level.
    void switch_engine_sound(traffic_vehicle_t* r);

    // --- crashes ---
    // A contact of shape a (whose listener is called) with shape b: the AI body of group 6 among
    // them crashes (b's owner first), a touch of the player's truck is an offence, a crashed
    // body touched again waits anew before it may recover.
    void on_contact(physics_shape_t* a, physics_shape_t* b);
    // The vehicle's body is left to the physics: state crashed, hazard lights, on the watch list.
    void crash(traffic_vehicle_t* r);
    // Every fixed step of a crashed vehicle: its trailer let go, its physics wheels built once,
    // the body damped, the items near it, recovery once its timer is negative.
    void crashed_step(traffic_vehicle_t* r, float h);
    // A wheel of a crashed vehicle after a physics step: no spin, sliding resisted.
    void wheel_friction(physics_actor_t* wheel);
    // A crashed vehicle near its lane and along it drives back onto it on a curve; false when a
    // condition fails.
    bool try_recovery(traffic_vehicle_t* r);
    // The record that owns a body shape, null for any other shape.
    traffic_vehicle_t* shape_owner(const physics_shape_t* shape);

    // --- vehicles ---
    // Every active vehicle flagged for removal; the next removal pass frees them all.
    void deactivate_all();
    // Frees a vehicle that has left its queue: watch list, active list and record; an id not in the
    // active list keeps its record and stays off the free stack.
    void deactivate_vehicle(uint32_t id);
    // Takes every flagged vehicle out of its queue and deactivates it, in active order.
    void removal_pass();
    // A free slot made active with a reset record (its removal flag cleared), or null.
    traffic_vehicle_t* activate_vehicle();
    traffic_vehicle_t* vehicle(int32_t id) { return id >= 0 && uint32_t(id) < TRAFFIC_SLOTS ? &vehicles[id] : nullptr; }
    const traffic_vehicle_t* vehicle(int32_t id) const
    {
        return id >= 0 && uint32_t(id) < TRAFFIC_SLOTS ? &vehicles[id] : nullptr;
    }
    // A random road item of the registered roads, null without roads.
    kdop_item_u* get_random_item();

    // --- registration of roads and prefabs (the controller's traffic hooks) ---
    void add_road_item(road_item_u* road);
    bool remove_road_item(road_item_u* road);
    void add_prefab_queues(prefab_item_u* prefab);
    bool remove_prefab_queues(prefab_item_u* prefab);

    // --- lane queues ---
    void link_vehicle_road(traffic_vehicle_t* r, road_item_u* road, int32_t lane);
    void link_vehicle_prefab(traffic_vehicle_t* r, prefab_item_u* prefab, int32_t curve);
    void unlink_vehicle(traffic_vehicle_t* r);
    void insert_vehicle(traffic_vehicle_t* r, road_item_u* road, int32_t lane, float parameter);
    void remove_vehicle(uint32_t id);
    void drop_vehicle(traffic_vehicle_t* r);
    void change_lane(traffic_vehicle_t* r, int32_t lane);
    bool can_change_lane(const traffic_vehicle_t* r, int32_t lane) const;
    void drop_pending_vehicle(traffic_vehicle_t* r);
    // Whether item b lies ahead of item a along the road (forward) or behind it; a pair that cannot
    // reach each other is reported once and answers false.
    bool is_ahead_on_road(road_item_u* a, road_item_u* b, bool forward);

    traffic_road_queue_t* find_road_queue(uint32_t road) const;
    traffic_prefab_queue_t* find_prefab_queue(const prefab_item_u* prefab) const;
    int32_t get_road_head(uint32_t road, int32_t lane) const;
    int32_t get_road_tail(uint32_t road, int32_t lane) const;
    int32_t get_prefab_head(const prefab_item_u* prefab, uint32_t curve) const;
    int32_t get_prefab_tail(const prefab_item_u* prefab, uint32_t curve) const;
    void set_road_head(uint32_t road, int32_t lane, int32_t id);
    void set_road_tail(uint32_t road, int32_t lane, int32_t id);
    void set_prefab_head(const prefab_item_u* prefab, uint32_t curve, int32_t id);
    void set_prefab_tail(const prefab_item_u* prefab, uint32_t curve, int32_t id);

    const vptrlist_t& road_queues() const { return m_roads; }
    const vptrlist_t& prefab_queues() const { return m_prefabs; }

    float step_length = TRAFFIC_STEP;
    array_dyn_t<vec4> colours;
    array_dyn_t<traffic_plan_entry_t> plan;
    traffic_vehicle_t vehicles[TRAFFIC_SLOTS];
    uint32_t free_ids[TRAFFIC_SLOTS] = {};
    uint32_t active_ids[TRAFFIC_SLOTS] = {};
    uint32_t free_count = 0;
    uint32_t active_count = 0;
    array_dyn_t<uint32_t> watch_list;
    float player_centre_lane = 0.0f;
    float accumulator = 0.0f;
    float blink_phase = 0.0f;
    uint32_t refresh_index = 0;
    uint32_t attachable_count = 0;
    // Five distance sets, five ratio change sets and their five output accelerations.
    traffic_fuzzy_set_t distance_sets[5];
    traffic_fuzzy_set_t change_sets[5];
    float outputs[5] = {};
    resource_tie_t<model_desc_u> driver_model;
    ref_ptr_t<trailer_vehicle_data_u> trailer_choices[3];
    ref_ptr_t<traffic_vehicle_data_u> truck_choices[3];
    float trailer_refresh_timer = 60.0f;
    float truck_refresh_timer = 65.0f;
    random_mt_t random{4357};
    // The player's truck front and rear, trailer points A and B, and their lanes.
    vec3 player_points[4] = {};
    float player_lanes[4] = {};
    // Whether the player's truck stands on a road item: in a junction (a prefab) its lanes
    // read 0, which tells nothing of where it is, and it counts in every lane.
    bool player_on_road = true;
    bool player_present = false;
    traffic_player_t player;
    traffic_contact_handler_t contact_handler{this};
    traffic_wheel_friction_handler_t wheel_friction_handler{this};
    // The game frame time of the last update (the following controller's time step).
    float frame_time = 0.0f;
    // Fixed steps run so far, and the render passes that asked for models.
    uint32_t steps = 0;
    uint32_t model_passes[2] = {0, 0};
    // The game that runs the traffic, through the traffic's seam (not owned); null in a bare
    // world.
    traffic_host_t* controller = nullptr;
    // The decal quads of the last render pass: vertices and indices written, the shared index
    // buffer and the two protos (null without a render host).
    traffic_decal_vertex_t shadow_vertices[4 * TRAFFIC_SHADOW_QUADS];
    traffic_decal_vertex_t headlight_vertices[4 * TRAFFIC_HEADLIGHT_QUADS];
    uint16_t decal_indices[6 * TRAFFIC_SHADOW_QUADS];
    uint32_t shadow_vertex_count = 0;
    uint32_t shadow_index_count = 0;
    uint32_t headlight_vertex_count = 0;
    uint32_t headlight_index_count = 0;
    r_proto_t* shadow_proto = nullptr;
    r_proto_t* headlight_proto = nullptr;

    // A vehicle made active from a definition (the truck choices when asked and allowed, else the
    // slot's plan) with its body locators, sounds, body and, for an attachable definition, most
    // often a trailer; its id, or -1 (the slot stays free).
    int32_t spawn_vehicle(bool ask_truck);
    // The locators of the definition's body model into the record: the six wheel offsets
    // ("wheel_f_0", "wheel_f_1", "wheel_r_0" .. "wheel_r_3"; (0, -1, 0) for a missing one, each
    // found one counted in the wheel count), the hitch ("hook_t", which sets has hitch) and the
    // driver, (0, 0, 0) when missing; the front wheel model's "bb" z gives the wheel radius, 1.0
    // with a message without it.
    void read_locators(traffic_vehicle_t* r, const traffic_vehicle_data_u* data);
    // The world point a vehicle's trailer hangs on: placement position + hitch offset rotated.
    static vec3 hitch_point(const traffic_vehicle_t& r);
    // A spawned vehicle's trailer 10 m behind its body, hitched at its hitch point; the length
    // value grows by 1.44.
    void place_trailer(traffic_vehicle_t* r);

private:
    // One fixed step of h seconds.
    void fixed_step(float h);
    // Every vehicle on the road queues, then on the prefab curves, leaders first, moved once along
    // its item.
    void movement_pass(float h);
    // The queue slot a vehicle's links live in: the head and tail of its item's lane or curve; null
    // without a record or outside the table.
    int32_t* head_slot(const traffic_vehicle_t* v) const;
    int32_t* tail_slot(const traffic_vehicle_t* v) const;
    uint32_t* count_slot(const traffic_vehicle_t* v) const;
    void insert_behind(traffic_vehicle_t* x, traffic_vehicle_t* v);
    void insert_ahead(traffic_vehicle_t* x, traffic_vehicle_t* v);
    // Flags every vehicle from the head along the behind links.
    void flag_lane(int32_t head);
    // The next road along the links, bounded by the world's item count.
    uint32_t walk_limit() const;
    void release_queues();
    // The slot plan from the AI car definitions (false: nothing planned, reported), and its
    // shuffle.
    bool build_plan();
    void shuffle_plan();
    void set_fuzzy_sets();
    // Wheels and lights of every vehicle, the crashed step of a crashed one, else the rare
    // random lane change.
    void step_vehicles();
    // Sensing and speed control of every vehicle that is not crashed, then its trailer.
    void drive_vehicles(float h);
    // The player point test: a point of the player's truck or trailer with its lane value.
    void player_point(traffic_vehicle_t* r, const vec3& p, float lane);
    void build_wheels(traffic_vehicle_t* r);
    // Removal flags and detail levels from the distance to the camera.
    void distance_pass();
    // The next vehicle of the active list plans its route again.
    void rotating_refresh();
    // The decal buffers and their protos (constructor), and their release.
    void setup_decals();
    void release_decals();
    r_proto_t* make_decal_proto(uint32_t which, const char* material);
    // The shadow and headlight quads of a vehicle at placement p.
    void add_decals(traffic_vehicle_t* r, const placement_t& p);
    bool add_shadow(const vec3& size, const placement_t& p, bool up_test);
    // Wheel models left out for a definition without wheel models, said once per definition.
    array_dyn_t<const base_vehicle_data_u*> m_wheelless_definitions;
    bool m_decals_reported = false;
    // The player's truck and trailer points and their lanes, -10 without a player.
    void update_player_lanes(float dt);
    // One spawn attempt: a quiet road near enough, a lane, a gap, a vehicle.
    void spawn_attempt();
    bool make_body(traffic_vehicle_t* r, traffic_vehicle_data_u* data);
    void make_sounds(traffic_vehicle_t* r, const traffic_vehicle_data_u* data);
    // Puts a vehicle linked into a lane at parameter t of the item.
    void place_on_item(traffic_vehicle_t* r, kdop_item_u* item, float t);
    // The body actor follows the render placement.
    void place_body(traffic_vehicle_t* r);
    // The trailer of the definition behind an attachable vehicle: its vehicle record (the empty
    // variant, the first skin) and a set-up traffic trailer. A definition without skins gives
    // none (reported once), as does a trailer that cannot be set up.
    void make_trailer(traffic_vehicle_t* r, trailer_vehicle_data_u* d);
    // Whether a fault of the definition is reported for the first time.
    bool report_definition_once(const base_vehicle_data_u* data);
    array_dyn_t<const base_vehicle_data_u*> m_reported_definitions;
    // Road looks whose lane count was reported as one traffic cannot drive.
    array_dyn_t<uint32_t> m_reported_looks;

    // Item pairs of one road that were reported unreachable from each other.
    struct traffic_item_pair_t {
        size_t a;
        size_t b;
    };
    array_dyn_t<traffic_item_pair_t> m_reported_pairs;
    bool m_malformed = false;
    bmem_manager_t m_road_pool;
    bmem_manager_t m_prefab_pool;
    vptrlist_t m_roads;
    vptrlist_t m_prefabs;
};

// Registers (bindery phase 0) or unregisters (phase 1) the traffic class.
bool register_traffic_units(bindery_t& bindery);

}  // namespace morva

// police: the offence meters, the police car's spawn, patrol and chase, fines held until the player closed their box
#include "game/economy/police.h"

#include <cmath>

#include "game/economy/economy.h"
#include "game/screens/game_texts.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvcore/random/random.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/lcl/localize.h"

namespace morva {

namespace {

const unit_attr_t<UA_OWNED> vehicle_domain = {{&vehicle_u::unit_descriptor, 0}};

constexpr float METER_MAX = 100.0f;
constexpr float GENERAL_DRAIN = 0.2f;  // per second
constexpr float FINED_ABOVE = 30.0f;
constexpr float CALL_POLICE_AT = 30.0f;
constexpr float SPAWN_DISTANCE_SQ = 90000.0f;     // 300 m
// A patrol car comes no farther than 900 m away, within the 1,000 m at which it is kept, so
// that it is not lost the moment it appears or after its first metres away from the truck.
constexpr float SPAWN_FARTHEST_SQ = 810000.0f;    // 900 m
constexpr float LOST_DISTANCE_SQ = 1000000.0f;    // 1,000 m
constexpr float WATCH_DISTANCE_SQ = 10000.0f;     // 100 m
constexpr float FLEE_DISTANCE_SQ = 900.0f;        // 30 m
constexpr float CAUGHT_DISTANCE_SQ = 625.0f;      // 25 m
constexpr float POLICE_CRASH_CHASE = 90.0f;
constexpr float UPRIGHT_MIN = 0.4f;
constexpr float GEAR_UP_RPM = 2990.0f;
constexpr float GEAR_DOWN_RPM = 1500.0f;
constexpr int32_t TOP_GEAR = 5;
constexpr float LIGHT_CYCLE = 0.6f;
constexpr uint32_t LIGHTS_A = 0x40;
constexpr uint32_t LIGHTS_B = 0x20;
constexpr float STUCK_SPEED_KMH = 1.0f;
constexpr float STUCK_LIMIT = 5.0f;
constexpr float REVERSE_TIME = 2.0f;
constexpr float HELD_SAME_SPOT_SQ = 4.0f;  // 2 m
constexpr float STEER_LIMIT_DEG = 30.0f;
constexpr float STEER_POWER = 2.5f;
// A patrol car brakes for the player's rig standing or driving slower ahead in its way: for
// any part of it (the truck, a trailer) that reaches into the strip ahead of the car this
// many metres either side of its line (the sample police car's half width, 0.9 m, and a
// little room), nearer than the car's braking distance at this deceleration (m/s^2) and
// this margin (m).
constexpr float IN_THE_WAY_HALF_WIDTH = 1.25f;
constexpr float PATROL_BRAKING = 4.0f;
constexpr float IN_THE_WAY_MARGIN = 25.0f;
// The traffic asked for lies this much farther than the strip reaches: a box's middle may
// lie beyond the strip's end while its rear reaches into it.
constexpr float TRAFFIC_BOX_ROOM = 15.0f;
constexpr uint32_t MESSAGE_BOX_CLOSE_ONLY = 2;
const char* const SIREN_SOUND = "/sound/ai/police_siren.ogg";
constexpr uint32_t SIREN_FLAGS = 3;
constexpr int32_t SIREN_TAG = 10;
constexpr float SIREN_MIN_DISTANCE = 100.0f;
constexpr float SIREN_MAX_DISTANCE = 200.0f;

struct offence_rule_t {
    float base;        // the fine of a full meter
    const char* line;  // the fine text's line
    float drain;       // per second
};

const offence_rule_t OFFENCES[OFFENCE_COUNT] = {
    {5000.0f, "@@ui_police_crash_message@@<br>", 0.2f},
    {1000.0f, "@@ui_police_avoid_sleeping_message@@<br>", 0.2f},
    {5000.0f, "@@ui_police_wrongway_message@@<br>", 0.2f},
    {5000.0f, "@@ui_police_speeding_message@@<br>", 0.2f},
    {1000.0f, "@@ui_police_no_lights_message@@<br>", 0.8f},
    {10000.0f, "@@ui_police_red_signal_message@@<br>", 0.2f},
    {30000.0f, "@@ui_police_avoid_check_message@@<br>", 0.2f},
    {10000.0f, "@@ui_police_police_crash_message@@<br>", 0.2f},
};

float drained(float meter, float amount)
{
    const float value = meter - amount;
    return value > 0.0f ? value : 0.0f;
}

float capped(float meter, float amount)
{
    const float value = meter + amount;
    return value < METER_MAX ? value : METER_MAX;
}

// A direction on the ground (x, z).
struct flat_t {
    float x, z;
};

float flat_dot(const flat_t& a, const flat_t& b)
{
    return a.x * b.x + a.z * b.z;
}

// The half length of the box's shadow on the ground along the ground direction u: its three
// edges, each as long as its half size, laid on u.
float box_shadow_reach(const economy_rig_box_t& box, const flat_t& u)
{
    const vec3 axes[3] = {vec3(box.half_size.x, 0.0f, 0.0f), vec3(0.0f, box.half_size.y, 0.0f),
                          vec3(0.0f, 0.0f, box.half_size.z)};
    float reach = 0.0f;
    for (const vec3& axis : axes) {
        const vec3 edge = box.centre.orientation.rotate(axis);
        reach += std::fabs(flat_dot(flat_t{edge.x, edge.z}, u));
    }
    return reach;
}

}  // namespace

float police_in_the_way_reach(float speed)
{
    const float moving = speed > 0.0f ? speed : 0.0f;
    return moving * moving / (2.0f * PATROL_BRAKING) + IN_THE_WAY_MARGIN;
}

bool police_rig_in_the_way(const placement_t& car, float speed, const economy_rig_box_t* boxes, unsigned count)
{
    const vec3 heading = normal_rotate(vec3(0.0f, 0.0f, -1.0f), car.orientation);
    const float flat_length = std::sqrt(heading.x * heading.x + heading.z * heading.z);
    if (!(flat_length > 0.001f))
        return false;
    const flat_t forward{heading.x / flat_length, heading.z / flat_length};
    const flat_t side{forward.z, -forward.x};
    const float reach = police_in_the_way_reach(speed);
    // The strip ahead: from the car's middle to `reach` ahead, as wide as its line's room.
    const flat_t strip{car.position.x + forward.x * reach * 0.5f, car.position.z + forward.z * reach * 0.5f};
    for (unsigned b = 0; b < count; ++b) {
        const economy_rig_box_t& box = boxes[b];
        const flat_t offset{box.centre.position.x - strip.x, box.centre.position.z - strip.z};
        // The box's ground shadow and the strip are convex: they overlap unless one of the
        // strip's sides or of the shadow's edges separates them.
        flat_t axes[5] = {forward, side};
        unsigned axis_count = 2;
        for (const vec3& unit : {vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 1.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f)}) {
            const vec3 edge = box.centre.orientation.rotate(unit);
            const float length = std::sqrt(edge.x * edge.x + edge.z * edge.z);
            if (length > 0.001f)
                axes[axis_count++] = flat_t{-edge.z / length, edge.x / length};
        }
        bool apart = false;
        for (unsigned a = 0; a < axis_count && !apart; ++a) {
            const flat_t& u = axes[a];
            const float strip_reach =
                std::fabs(flat_dot(forward, u)) * reach * 0.5f + std::fabs(flat_dot(side, u)) * IN_THE_WAY_HALF_WIDTH;
            apart = std::fabs(flat_dot(offset, u)) >= strip_reach + box_shadow_reach(box, u);
        }
        if (!apart)
            return true;
    }
    return false;
}

uint32_t police_spawn_lane(const economy_road_pick_t& pick, const vec3& truck, float chance)
{
    // A patrol car drives on along its lane: the lane that heads towards the truck brings
    // it there; when both or neither do, chance decides.
    bool towards[2];
    for (uint32_t side = 0; side < 2; ++side) {
        const placement_t& lane = pick.lanes[side];
        const vec3 forward = normal_rotate(vec3(0.0f, 0.0f, -1.0f), lane.orientation);
        towards[side] = forward.dot(truck - lane.position) > 0.0f;
    }
    if (towards[0] != towards[1])
        return towards[1] ? 1 : 0;
    return chance > 0.5f ? 1 : 0;
}

MV_UNIT_DEFINE(police_vehicle_u)

MV_UNIT_DEFINE(police_ctrl_u, MV_ATTR(economy_vehicle, UA_OWNED, &vehicle_domain))

// --- police_vehicle_u --------------------------------------------------------

void police_vehicle_u::destroy()
{
    if (sound_u* sound = siren.get())
        sound->stop();
    siren.clear();
    car.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

physics_vehicle_police_u* police_vehicle_u::get_car() const
{
    unit_base_t* unit = car.get();
    return unit && unit_system_t::inherits_from(unit->get_descriptor(), &physics_vehicle_police_u::unit_descriptor)
               ? static_cast<physics_vehicle_police_u*>(unit)
               : nullptr;
}

// --- police_ctrl_u: life -----------------------------------------------------

police_ctrl_u::police_ctrl_u(unit_system_t* system) : unit_t(system)
{
    // The vehicles report a crash into a police car to the controller that lives.
    set_vehicle_police_link(this);
}

police_ctrl_u::~police_ctrl_u()
{
    if (vehicle_police_link() == this)
        set_vehicle_police_link(nullptr);
}

void police_ctrl_u::destroy()
{
    if (vehicle_police_link() == this)
        set_vehicle_police_link(nullptr);
    m_vehicle.clear();
    m_economy.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

void police_ctrl_u::set_economy(economy_u* economy)
{
    m_economy.set(economy);
}

economy_u* police_ctrl_u::get_economy() const
{
    return m_economy.get();
}

economy_world_t* police_ctrl_u::world() const
{
    const economy_u* economy = m_economy.get();
    return economy ? economy->get_world() : nullptr;
}

// --- meters ------------------------------------------------------------------

void police_ctrl_u::add_offence(uint32_t offence, float amount)
{
    if (offence >= OFFENCE_COUNT) {
        error("[police] There is no offence %u.", offence);
        return;
    }
    if (offence != OFFENCE_AVOID_SLEEPING)
        m_general = capped(m_general, amount);
    m_meters[offence] = capped(m_meters[offence], amount);
}

void police_ctrl_u::reset_meters()
{
    m_general = 0.0f;
    for (float& meter : m_meters)
        meter = 0.0f;
}

void police_ctrl_u::get_state(economy_police_state_t* out) const
{
    out->meter_count = OFFENCE_COUNT;
    for (unsigned i = 0; i < OFFENCE_COUNT; ++i)
        out->meters[i] = m_meters[i];
    out->general_meter = m_general;
    const police_vehicle_u* vehicle = m_vehicle.get();
    const physics_vehicle_police_u* car = vehicle ? vehicle->get_car() : nullptr;
    out->has_car = car != nullptr;
    out->chasing = car && vehicle->state == POLICE_CHASE;
    if (car)
        out->car_placement = car->get_placement();
}

void police_ctrl_u::apply_state(const economy_police_state_t& state)
{
    const unsigned count = state.meter_count < OFFENCE_COUNT ? state.meter_count : OFFENCE_COUNT;
    for (unsigned i = 0; i < OFFENCE_COUNT; ++i)
        m_meters[i] = i < count ? state.meters[i] : 0.0f;
    m_general = state.general_meter;
    remove_police_car();
    if (state.has_car && state.chasing)
        spawn_police_car(state.car_placement, POLICE_CHASE);
}

// --- the fine ----------------------------------------------------------------

void police_ctrl_u::issue_fine()
{
    const economy_u* economy = m_economy.get();
    const double factor = economy && economy->difficulty_level == 1 ? 0.5 : 1.0;
    double total = 0.0;
    string_dyn_t<> text;
    for (unsigned i = 0; i < OFFENCE_COUNT; ++i) {
        if (!(m_meters[i] > FINED_ABOVE))
            continue;
        total += double(m_meters[i]) * 0.01 * double(OFFENCES[i].base) * factor;
        text.append(string(OFFENCES[i].line));
    }
    // Whole hundreds, in double and limited to u32.
    const double hundreds = std::trunc(total * 0.01) * 100.0;
    const uint32_t fine = !(hundreds > 0.0) ? 0 : hundreds >= double(UINT32_MAX) ? UINT32_MAX : uint32_t(hundreds);
    reset_meters();
    if (fine == 0)
        text = "@@ui_police_warning_message@@";

    string_dyn_t<> money, line;
    format_money(&money, "$", fine);
    line.printf("@@ui_police@@ @@ui_police_fee@@: %s", money.c_str());
    if (economy && economy->game_log.get())
        economy->game_log->add_message(line.c_str(), LOG_GREY);
    m_fine_text.printf("%s<br>@@ui_police_fee@@: %s", text.c_str(), money.c_str());
    message("[police] The police stopped the truck: a fine of %s.", money.c_str());
    m_fine_amount = fine;
    m_fine_pending = true;
    m_fine_box_shown = false;
    ask_for_fine_box();
}

void police_ctrl_u::ask_for_fine_box()
{
    economy_world_t* w = world();
    m_fine_box_shown = w && w->show_message_box(lcl_translate("@@ui_police_title@@"), m_fine_text.c_str(),
                                                 MESSAGE_BOX_CLOSE_ONLY);
}

// --- the frame ---------------------------------------------------------------

void police_ctrl_u::update(float dt)
{
    if (m_fine_pending) {
        economy_world_t* w = world();
        // Another box held the screen: the fine asks for its own box again, and is taken
        // only once that box has been shown and closed.
        if (!m_fine_box_shown) {
            ask_for_fine_box();
            return;
        }
        if (w && w->message_box_state() % 2 != 0)
            return;
        economy_u* economy = m_economy.get();
        if (economy && economy->bank.get() && m_fine_amount) {
            const uint32_t paid = economy->bank->withdraw(m_fine_amount);
            string_dyn_t<> paid_text, fine_text;
            format_money(&paid_text, "$", paid);
            format_money(&fine_text, "$", m_fine_amount);
            message("[police] The fine was read; the bank took %s of %s.", paid_text.c_str(), fine_text.c_str());
        }
        m_fine_pending = false;
        m_fine_box_shown = false;
        m_fine_amount = 0;
        return;
    }
    if (!(dt > 0.0f))
        dt = 0.0f;
    m_general = drained(m_general, GENERAL_DRAIN * dt);
    for (unsigned i = 0; i < OFFENCE_COUNT; ++i)
        m_meters[i] = drained(m_meters[i], OFFENCES[i].drain * dt);
    if (economy_world_t* running = world())
        running->show_police_bar(m_general * 0.01f);

    police_vehicle_u* vehicle = m_vehicle.get();
    if (!vehicle || !vehicle->get_car()) {
        if (vehicle)
            remove_police_car();
        try_spawn();
        return;
    }
    drive(dt);
}

void police_ctrl_u::try_spawn()
{
    economy_world_t* w = world();
    economy_road_pick_t pick;
    if (!w || !w->random_road_item(&pick))
        return;
    // Only two-way roads of the plain look carry a police car.
    if (!pick.is_road || pick.look != 0 || (pick.record_flags & 1u) != 0)
        return;
    placement_t truck;
    if (!w->has_truck_actor() || !w->get_truck_placement(&truck))
        return;
    const uint32_t lane = police_spawn_lane(pick, truck.position, v_rand());
    const placement_t& spot = pick.lanes[lane];
    const float distance = (spot.position - truck.position).length_squared();
    if (distance < SPAWN_DISTANCE_SQ || distance > SPAWN_FARTHEST_SQ)
        return;
    // This runs every frame without a police car: the world's costlier answers (the walk
    // along the road network, the look at the moving bodies) only for a spot within reach.
    // The car comes on a road the truck's roads lead to, where it lands on no moving body.
    if (!w->road_joins_truck(pick) || !w->spot_clear_of_moving_bodies(spot.position))
        return;
    spawn_police_car(spot, POLICE_PATROL);
}

bool police_ctrl_u::spawn_police_car(const placement_t& placement, uint32_t state)
{
    economy_world_t* w = world();
    physics_scene_t* scene = w ? w->world_physics_scene() : nullptr;
    vehicle_u* source = economy_vehicle.get();
    if (!scene || !source)
        return false;
    owner_ptr_t<police_vehicle_u> made;
    made.set(get_system()->create_unit(police_vehicle_u::unit_descriptor));
    police_vehicle_u* vehicle = made.get();
    if (!vehicle)
        return false;
    vehicle->car.set(get_system()->create_unit(physics_vehicle_police_u::unit_descriptor));
    physics_vehicle_police_u* car = vehicle->get_car();
    if (!car || !car->setup(scene, source)) {
        error("[police] Unable to set up the police car.");
        return false;
    }
    vehicle->distance = vehicle->previous_distance = 3.37e38f;
    if (_snd_create) {
        sound_u* siren = _snd_create(string(SIREN_SOUND), SIREN_FLAGS, SIREN_TAG);
        if (siren && !vehicle->siren.set(siren))
            unit_base_t::destroy_unowned(siren);
        if (sound_u* sound = vehicle->siren.get()) {
            sound->attributes.min_distance = SIREN_MIN_DISTANCE;
            sound->attributes.max_distance = SIREN_MAX_DISTANCE;
        }
    }
    car->set_placement(placement);
    // The placement is a point of the road's surface: the car goes down onto the ground
    // there (its ground built first), its wheels on it rather than inside it.
    car->put_on_ground();
    vehicle->state = state;
    m_vehicle.set(made.release());
    message("[police] A police car %s from (%.0f, %.0f, %.0f).", state == POLICE_CHASE ? "chases" : "patrols",
            placement.position.x, placement.position.y, placement.position.z);
    return true;
}

void police_ctrl_u::remove_police_car()
{
    m_vehicle.clear();
}

void police_ctrl_u::drive(float dt)
{
    police_vehicle_u* vehicle = m_vehicle.get();
    physics_vehicle_police_u* car = vehicle->get_car();
    // The automatic gearbox, while not reversing.
    if (car->get_gear() >= 0) {
        const float rpm = car->get_rpm();
        if (rpm > GEAR_UP_RPM && car->get_gear() < TOP_GEAR)
            car->set_gear(car->get_gear() + 1);
        else if (rpm < GEAR_DOWN_RPM && car->get_gear() > 1)
            car->set_gear(car->get_gear() - 1);
    }
    if (vehicle->state == POLICE_CHASE)
        chase(dt);
    else
        patrol(dt);
    // chase() may have caught the player and removed the car.
    vehicle = m_vehicle.get();
    car = vehicle ? vehicle->get_car() : nullptr;
    if (!car)
        return;
    const placement_t at = car->get_placement();
    const vec3 up = normal_rotate(vec3(0.0f, 1.0f, 0.0f), at.orientation);
    if (up.y < UPRIGHT_MIN) {
        message("[police] The police car turned over at (%.0f, %.0f, %.0f) and leaves.", at.position.x, at.position.y,
                at.position.z);
        remove_police_car();
        return;
    }
    vehicle->previous_distance = vehicle->distance;
    economy_world_t* w = world();
    placement_t truck;
    if (w && w->get_truck_placement(&truck))
        vehicle->distance = (truck.position - at.position).length_squared();
    if (vehicle->distance > LOST_DISTANCE_SQ) {
        message("[police] The police car at (%.0f, %.0f, %.0f) is 1,000 m from the truck and leaves.", at.position.x,
                at.position.y, at.position.z);
        remove_police_car();
    }
}

void police_ctrl_u::patrol(float dt)
{
    police_vehicle_u* vehicle = m_vehicle.get();
    physics_vehicle_police_u* car = vehicle->get_car();
    car->throttle = 1.0f;
    car->brake = 0.0f;
    // It drives on along its lane without steering; a rig standing in that lane ahead (at
    // its garage, at a light, waiting), or any part of it, is braked for instead of run into.
    // So is the AI traffic ahead, which drives slower: run into from behind, a car threw the
    // patrol car over the centre line into the oncoming lane, the player's truck in it.
    economy_world_t* w = world();
    const placement_t car_at = car->get_placement();
    const float speed = car->get_speed_kmh() / 3.6f;
    economy_rig_box_t rig[ECONOMY_RIG_BOXES];
    const unsigned parts = w ? w->get_rig_boxes(rig, ECONOMY_RIG_BOXES) : 0;
    economy_rig_box_t traffic[ECONOMY_TRAFFIC_BOXES];
    const unsigned cars =
        w ? w->get_traffic_boxes(car_at.position, police_in_the_way_reach(speed) + TRAFFIC_BOX_ROOM, traffic,
                                 ECONOMY_TRAFFIC_BOXES)
          : 0;
    if (police_rig_in_the_way(car_at, speed, rig, parts) || police_rig_in_the_way(car_at, speed, traffic, cars)) {
        car->throttle = 0.0f;
        car->brake = 1.0f;
    }
    // Driving straight on, a patrol car leaves a curving road: over the centre line it would
    // meet the oncoming traffic, the player's truck among it, head on at its full speed. Once
    // its left side (as wide as its line's room) comes over the line it leaves there, as one
    // that stood still or turned over does.
    const placement_t at = car->get_placement();
    const placement_t left_side(at.position + at.orientation.rotate(vec3(-IN_THE_WAY_HALF_WIDTH, 0.0f, 0.0f)),
                                at.orientation);
    if (w && w->drives_against_lanes(car->get_current_item(), left_side)) {
        message("[police] The police car at (%.0f, %.0f, %.0f) came over its road's centre line and leaves.",
                at.position.x, at.position.y, at.position.z);
        remove_police_car();
        return;
    }
    // A patrol car that drove into a yard, a rail or a wall would stand there as long as the
    // player stays within reach, and no other police car could come: one that has stood
    // for 5 s leaves.
    if (car->get_speed_kmh() >= STUCK_SPEED_KMH)
        vehicle->stuck_time = drained(vehicle->stuck_time, dt);
    else
        vehicle->stuck_time += dt;
    if (vehicle->stuck_time > STUCK_LIMIT) {
        message("[police] The police car stood still for 5 s and leaves.");
        remove_police_car();
        return;
    }
    if (vehicle->alerted &&
        (m_meters[OFFENCE_POLICE_CRASH] > POLICE_CRASH_CHASE || vehicle->distance > FLEE_DISTANCE_SQ)) {
        vehicle->state = POLICE_CHASE;
        message("[police] The police car chases the truck.");
    }
    if (m_general >= CALL_POLICE_AT) {
        if (vehicle->distance > WATCH_DISTANCE_SQ)
            vehicle->previous_distance = vehicle->distance;
        else if (vehicle->distance > vehicle->previous_distance && !vehicle->alerted) {
            vehicle->alerted = true;
            message("[police] The police car saw the truck drive away.");
        }
    }
}

void police_ctrl_u::chase(float dt)
{
    police_vehicle_u* vehicle = m_vehicle.get();
    physics_vehicle_police_u* car = vehicle->get_car();
    const placement_t at = car->get_placement();

    vehicle->light_phase = std::fmod(vehicle->light_phase + dt, LIGHT_CYCLE);
    if (vehicle->light_phase > LIGHT_CYCLE * 0.5f) {
        car->add_light_flags(LIGHTS_A);
        car->clear_light_flags(LIGHTS_B);
    } else {
        car->add_light_flags(LIGHTS_B);
        car->clear_light_flags(LIGHTS_A);
    }
    if (sound_u* siren = vehicle->siren.get()) {
        if (!siren->is_playing())
            siren->play();
        const vec3 velocity = car->body_velocity();
        for (unsigned i = 0; i < 3; ++i) {
            siren->attributes.position[i] = at.position[i];
            siren->attributes.velocity[i] = velocity[i];
        }
    }

    if (car->get_gear() < 0) {
        vehicle->reverse_time = drained(vehicle->reverse_time, dt);
        // Reverse drive: in reverse gear the car's throttle drives it backwards, as the
        // truck's brake pedal does once its automatic gearbox is in reverse; its brake would
        // only hold it against what stopped it.
        car->set_steering(0.0f);
        car->brake = 0.0f;
        car->throttle = 1.0f;
        if (vehicle->reverse_time <= 0.0f)
            car->set_gear(1);
        return;
    }
    if (car->get_speed_kmh() >= STUCK_SPEED_KMH)
        vehicle->stuck_time = drained(vehicle->stuck_time, dt);
    else
        vehicle->stuck_time += dt;
    if (vehicle->stuck_time > STUCK_LIMIT) {
        // Held again where backing up did not free it (wedged on a traffic car or in a
        // wall): it leaves, so that another police car can come, as a patrol car does.
        if (vehicle->held_before && (at.position - vehicle->held_at).length_squared() < HELD_SAME_SPOT_SQ) {
            message("[police] The police car at (%.0f, %.0f, %.0f) cannot get free and leaves.", at.position.x,
                    at.position.y, at.position.z);
            remove_police_car();
            return;
        }
        vehicle->held_before = true;
        vehicle->held_at = at.position;
        vehicle->reverse_time = REVERSE_TIME;
        vehicle->stuck_time = 0.0f;
        car->set_gear(-1);
        return;
    }
    economy_world_t* w = world();
    placement_t truck;
    if (w && w->get_truck_placement(&truck)) {
        const vec3 forward = normal_rotate(vec3(0.0f, 0.0f, -1.0f), at.orientation);
        const vec3 to_truck = truck.position - at.position;
        // The signed angle about the up axis from the forward direction to the truck,
        // positive with the truck on the left, as a positive steering input turns left.
        const float cross_y = forward.z * to_truck.x - forward.x * to_truck.z;
        const float along = forward.x * to_truck.x + forward.z * to_truck.z;
        float degrees = std::atan2(cross_y, along) * 57.29578f;
        degrees = degrees < -STEER_LIMIT_DEG ? -STEER_LIMIT_DEG : degrees > STEER_LIMIT_DEG ? STEER_LIMIT_DEG : degrees;
        const float a = degrees / STEER_LIMIT_DEG;
        const float steer = std::pow(std::fabs(a), STEER_POWER);
        car->set_steering(a < 0.0f ? -steer : steer);
    }
    car->throttle = 1.0f;
    car->brake = 0.0f;
    if (vehicle->distance < CAUGHT_DISTANCE_SQ) {
        remove_police_car();
        issue_fine();
    }
}

void police_ctrl_u::draw()
{
    const police_vehicle_u* vehicle = m_vehicle.get();
    if (physics_vehicle_police_u* car = vehicle ? vehicle->get_car() : nullptr)
        car->update_visual();
}

// --- registration ------------------------------------------------------------

bool register_police_units(bindery_t& bindery)
{
    bindery.update_unit(police_ctrl_u::unit_descriptor, nullptr);
    bindery.update_unit(police_vehicle_u::unit_descriptor, nullptr);
    return true;
}

}  // namespace morva

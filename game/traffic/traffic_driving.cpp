// traffic vehicle driving: sensing the nearest obstacle, the fuzzy following controller, speed control and body pitch, lane-change decisions, wheels, lights and the engine sound
#include <cmath>

#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/traffic_light_timer.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/traffic/traffic.h"
#include "game/traffic/traffic_host.h"
#include "game/traffic/traffic_roads.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/sound_unit.h"

namespace morva {

namespace {

// Strictly inside this cosine of the direction a point is ahead (30 degrees).
constexpr float AHEAD_COSINE = 0.8660254f;
// Squared safe distances: the player (9 m), a stop (30 m).
constexpr float PLAYER_SAFE_SQ = 81.0f;
constexpr float STOP_SAFE_SQ = 900.0f;
// Applied to squared distances, so it lengthens the distance itself by only about 5 percent.
constexpr float SAFETY_FACTOR = 1.1f;
constexpr float WATCH_FACTOR = 2.25f;
constexpr float LIGHT_FACTOR = 0.4f;
// A player point nearer than 60 m makes the vehicle think of a lane change; nearer than 15 m of
// the horn.
constexpr float PLAYER_LANE_CHANGE_SQ = 3600.0f;
constexpr float HORN_SQ = 225.0f;
constexpr float HORN_CHANCE = 0.99f;
constexpr float SAME_LANE = 0.7f;
// The ray a recovering vehicle looks ahead with.
constexpr uint32_t RECOVERY_RAY_GROUP = 24;
constexpr float RECOVERY_RAY_LENGTH = 4.0f;
// Following: the minimum of the target behind a moving vehicle, and the near margin.
constexpr float FOLLOW_SHARE = 0.75f;
// Added to a squared distance, so it is a margin in squared units and not a length.
constexpr float NEAR_MARGIN = 25.0f;
constexpr float CRAWL_SPEED = 5.0f;
constexpr float CRAWL_SHARE = 0.25f;
constexpr float MOVING = 0.1f;
// Speed control: junction speed, acceleration, soft braking, pitch.
constexpr float JUNCTION_SPEED = 13.0f;
constexpr float ACCELERATION = 5.0f;
constexpr float SOFT_BRAKING = 5.0f;
// The band holds for the change of speed in one step. At 30 steps per second an acceleration of 5
// changes the speed by 0.17 and leaves the body level; only a braking above 10.5 tilts it.
constexpr float PITCH_DEAD_BAND = 0.35f;
constexpr float PITCH_DIVISOR = 12.0f;
constexpr float MAX_PITCH = 0.0523599f;
constexpr float PITCH_RATE = 0.122173f;
constexpr float BRAKE_LIGHT_TIME = 1.0f;
// Lane changes: a vehicle ahead farther than this many length values keeps the lane.
constexpr float LANE_CHANGE_REACH = 70.0f;
// Lights: the night's minutes, the spread of the ids, the blink.
constexpr uint32_t DAWN = 360;
constexpr uint32_t DUSK = 1140;
constexpr uint32_t IDS_PER_MINUTE = 5;
constexpr float BLINK_ON = 0.5f;
constexpr float RAD_TO_DEG = 57.295776f;
constexpr uint32_t FOUR_NODES = 4;

float length_sq(const vec3& v)
{
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

// The squared length a vehicle counts with: its length value and its trailer's doubled length.
float vehicle_length(const traffic_vehicle_t& v)
{
    float length = v.length_value;
    if (v.trailer && v.trailer->is_set_up()) {
        // Squares are added here, not lengths: a length value of 25 and a trailer size of 4 give
        // 25 + 64 = 89.
        const float z = 2.0f * v.trailer->get_size().z;
        length += z * z;
    }
    return length;
}

// Lanes are signed by side and there is no lane 0, so outward means a larger magnitude: 2 becomes
// 3 and -2 becomes -3.
int32_t outward(int32_t lane)
{
    return lane > 0 ? lane + 1 : lane - 1;
}

// The caller must keep out lanes 1 and -1, which would end at 0.
int32_t inward(int32_t lane)
{
    return lane > 0 ? lane - 1 : lane + 1;
}

}  // namespace

// --- the fuzzy controller
// -------------------------------------------------------

float traffic_u::fuzzy_membership(const traffic_fuzzy_set_t& s, float x)
{
    // The set is a trapezoid that rises from a to b, is full up to c and falls to d. For the
    // corners 0.5, 1, 1, 2.5 both 0.75 and 1.75 give 0.5. Neither division meets a zero width: a
    // slope is reached only when x lies inside it.
    if (x < s.a || x > s.d)
        return 0.0f;
    if (x < s.b)
        return (x - s.a) / (s.b - s.a);
    if (x <= s.c)
        return 1.0f;
    return (s.d - x) / (s.d - s.c);
}

// Each rule is as strong as the weaker of its two inputs, each output keeps its strongest rule,
// and the result is their weighted mean. For x = 2.75 and y = 0 the third and fourth distance sets
// hold with 0.5 each, so O2 = 0 and O3 = 130 mix to 65.
float traffic_u::fuzzy_output(float x, float y) const
{
    // Rules by i + j: 0, 1 -> O0; 2, 3 -> O1; 4 -> O2; 5, 6 -> O3; 7, 8 -> O4.
    static const unsigned CLASS_OF[9] = {0, 0, 1, 1, 2, 3, 3, 4, 4};
    float strength[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (unsigned i = 0; i < 5; ++i) {
        const float di = fuzzy_membership(distance_sets[i], x);
        if (di <= 0.0f)
            continue;
        for (unsigned j = 0; j < 5; ++j) {
            const float rj = fuzzy_membership(change_sets[j], y);
            const float w = di < rj ? di : rj;
            float& s = strength[CLASS_OF[i + j]];
            if (w > s)
                s = w;
        }
    }
    float sum = 0.0f;
    float weighted = 0.0f;
    for (unsigned k = 0; k < 5; ++k) {
        sum += strength[k];
        weighted += strength[k] * outputs[k];
    }
    // If no rule holds, the speed is left alone instead of dividing by zero.
    return sum > 0.0f ? weighted / sum : 0.0f;
}

// --- sensing
// --------------------------------------------------------------------

void traffic_u::read_player()
{
    physics_vehicle_4wheel_u* truck = controller ? controller->get_player_truck() : nullptr;
    player.present = truck != nullptr;
    // Only the present flag is renewed without a truck. The other player values are then stale,
    // which is why sense() tests the flag first.
    if (!truck)
        return;
    player.truck = truck->get_placement();
    player.speed = truck->get_speed();
    controller->get_player_indicators(&player.left_indicator, &player.right_indicator);
    placement_t body;
    // Only the answer whether there is a trailer is kept; the placement is thrown away.
    player.has_trailer = controller->get_trailer_placement(false, &body);
}

// Gives the squared distance of a point ahead that is nearer than the obstacle known so far,
// otherwise -1. Callers can therefore overwrite the obstacle without comparing again.
float traffic_u::ahead_test(const traffic_vehicle_t* r, const vec3& p) const
{
    const vec3 v = p - r->placement.position;
    const float d2 = length_sq(v);
    if (r->obstacle_known && d2 >= r->obstacle_distance_sq)
        return -1.0f;
    const float flat = std::sqrt(v.x * v.x + v.z * v.z);
    const float heading = std::sqrt(r->direction.x * r->direction.x + r->direction.z * r->direction.z);
    // A point straight above or below, or a vertical direction, has no horizontal angle and would
    // divide by zero.
    if (!(flat > 0.0f) || !(heading > 0.0f))
        return -1.0f;
    // The angle is measured in the horizontal plane, while the distance returned includes the
    // height. A point 10 ahead and 5 aside has a cosine of 0.89 and counts; at 6 aside it is 0.86
    // and does not.
    const float cosine = (r->direction.x * v.x + r->direction.z * v.z) / (flat * heading);
    return cosine > AHEAD_COSINE ? d2 : -1.0f;
}

// Takes over an obstacle only if it is nearer than the known one; at equal distance the first
// stays. There is no test of the direction here, so callers pass vehicles already known to be in
// front by their queue.
void traffic_u::consider(traffic_vehicle_t* r, float d2, float length, float speed)
{
    if (r->obstacle_known && !(d2 < r->obstacle_distance_sq))
        return;
    r->obstacle_distance_sq = d2;
    r->safe_distance_sq = length + r->length_value;
    r->obstacle_speed = speed;
    r->obstacle_known = true;
    if (r->road_speed_class != 2)
        r->safe_distance_sq *= SAFETY_FACTOR;
}

void traffic_u::player_point(traffic_vehicle_t* r, const vec3& p, float lane)
{
    const float d2 = ahead_test(r, p);
    if (!(d2 > 0.0f))
        return;
    const bool hazard = player.left_indicator && player.right_indicator;
    const float off = float(r->lane) - lane;
    // The lane matters only when both are on a road, the vehicle has no lock and the player shows
    // no hazard lights. Then lane 2 reacts to a player at 1.4 but ignores one at 1.2.
    if (!(hazard || !player_on_road || !as_road(r->current_item.get()) || r->lock || std::fabs(off) < SAME_LANE))
        return;
    r->obstacle_distance_sq = d2;
    r->obstacle_speed = player.speed;
    r->safe_distance_sq = PLAYER_SAFE_SQ;
    if (r->road_speed_class != 2)
        r->safe_distance_sq *= SAFETY_FACTOR;
    r->obstacle_known = true;
    if (d2 < PLAYER_LANE_CHANGE_SQ)
        try_lane_change(r);
    // The random number is drawn last but one, so the chance of about one in a hundred applies to
    // each call that gets this far.
    if (d2 < HORN_SQ && as_road(r->current_item.get()) && r->horn_sound && random.rand_f() > HORN_CHANCE &&
        !r->horn_sound->is_playing()) {
        for (unsigned a = 0; a < 3; ++a)
            r->horn_sound->attributes.position[a] = r->placement.position[a];
        r->horn_sound->play();
    }
}

// Gathers the one obstacle that counts and turns it into a target speed. The sources are asked in
// a fixed order; most replace the obstacle only by a nearer one, while the ray, the conflicts and
// the hold timer set a distance of zero and so win against what came before.
void traffic_u::sense(traffic_vehicle_t* r)
{
    // Has to be cleared first, because ahead_test() and consider() compare with the old distance
    // while it is set.
    r->obstacle_known = false;
    if (player.present) {
        player_point(r, player_points[0], player_lanes[0]);
        player_point(r, player_points[1], player_lanes[1]);
        player_point(r, player.truck.position, player_centre_lane);
        if (player.has_trailer) {
            player_point(r, player_points[3], player_lanes[3]);
            player_point(r, player_points[2], player_lanes[2]);
        }
        const float w = controller ? controller->get_lane_curve_divisor() : 0.0f;
        // The sign makes left point to the middle of the road on both sides: from centre lane 2 it
        // leads to 1, and from -2 to -1.
        const float s = player_centre_lane > 0.0f ? 1.0f : -1.0f;
        if (player.left_indicator)
            player_point(r, player_points[1] + player.truck.orientation.rotate(vec3(-w, 0.0f, 5.0f)),
                         player_centre_lane - s);
        if (player.right_indicator)
            player_point(r, player_points[1] + player.truck.orientation.rotate(vec3(w, 0.0f, 5.0f)),
                         player_centre_lane + s);
    }

    for (uint32_t id : watch_list) {
        const traffic_vehicle_t* c = vehicle(int32_t(id));
        if (!c || c == r)
            continue;
        // A wreck is moved by physics, so its place is read from the body; the others use their
        // render placement.
        const vec3 p = c->state == TRAFFIC_CRASHED && c->body_actor ? c->body_actor->get_world_placement().position
                                                                      : c->render_placement.position;
        const float d2 = ahead_test(r, p);
        if (!(d2 > 0.0f))
            continue;
        r->obstacle_distance_sq = d2;
        r->obstacle_speed = c->speed;
        r->safe_distance_sq = (c->length_value + r->length_value) * WATCH_FACTOR;
        if (r->road_speed_class != 2)
            r->safe_distance_sq *= SAFETY_FACTOR;
        r->obstacle_known = true;
    }

    traffic_vehicle_t* leader = vehicle(r->ahead);
    // Without a leader in the own queue, the last vehicle on each item ahead is the one this
    // vehicle would reach first there.
    if (!leader) {
        for (const traffic_look_t& look : r->look_ahead) {
            kdop_item_u* item = look.item.get();
            int32_t tail = TRAFFIC_NONE;
            if (const road_item_u* road = as_road(item))
                tail = get_road_tail(road->chain, look.lane);
            else if (const prefab_item_u* prefab = as_prefab(item))
                tail = look.lane >= 0 ? get_prefab_tail(prefab, uint32_t(look.lane)) : TRAFFIC_NONE;
            const traffic_vehicle_t* v = vehicle(tail);
            if (!v || v == r)
                continue;
            consider(r, length_sq(r->placement.position - v->placement.position), vehicle_length(*v), v->speed);
        }
    }

    if (r->junction_phase != -1) {
        unit_base_t* unit = r->junction_light.get();
        // The unit behind the link is checked for its type before the cast, as it may be empty or
        // something else.
        const traffic_light_timer_u* timer =
            unit && unit_system_t::inherits_from(unit->get_descriptor(), &traffic_light_timer_u::unit_descriptor)
                ? static_cast<const traffic_light_timer_u*>(unit)
                : nullptr;
        // Any light state other than the vehicle's own phase means stop. The end of the curve is
        // the stopping point: at parameter 0.75 on a curve of 40 there are 10 left, so 100
        // squared.
        if (timer && int64_t(timer->get_light_state()) != int64_t(r->junction_phase)) {
            const float left = (1.0f - r->curve_parameter) * r->curve_length;
            const float d2 = left * left;
            if (!r->obstacle_known || d2 < r->obstacle_distance_sq) {
                r->obstacle_distance_sq = d2;
                r->obstacle_speed = 0.0f;
                r->safe_distance_sq = r->length_value * LIGHT_FACTOR;
                r->obstacle_known = true;
            }
        }
    }

    if (r->state == TRAFFIC_RECOVERING) {
        physics_scene_t* scene = this->scene();
        physics_ray_hit_t hit;
        const vec3 start =
            r->placement.position + r->placement.orientation.rotate(vec3(0.0f, 0.0f, -r->wheel_offsets[0].x));
        if (scene && scene->ray_cast(RECOVERY_RAY_GROUP, start, r->direction, RECOVERY_RAY_LENGTH, &hit)) {
            // A distance of zero with a standing obstacle makes follow() set the target to zero,
            // because zero lies inside the near margin.
            r->obstacle_distance_sq = 0.0f;
            r->obstacle_speed = 0.0f;
            r->safe_distance_sq = STOP_SAFE_SQ;
            r->obstacle_known = true;
        }
    }
    // The leader is compared only now, so it cannot displace a nearer obstacle, such as the zero
    // distance from the ray.
    if (leader)
        consider(r, length_sq(r->placement.position - leader->placement.position), vehicle_length(*leader),
                 leader->speed);

    if (!leader) {
        // Who has less of the curve left goes first: this vehicle waits if another on a
        // conflicting lane is nearer to its own end.
        const float own = (1.0f - r->curve_parameter) * r->curve_length;
        bool found = false;
        for (const traffic_look_t& conflict : r->conflicts) {
            const prefab_item_u* prefab = as_prefab(conflict.item.get());
            if (!prefab || !find_prefab_queue(prefab) || conflict.lane < 0)
                continue;
            uint32_t walked = 0;
            // The walk runs from the head of the queue backwards and is bounded by the number of
            // slots, so a ring in the links could not keep it going forever.
            for (const traffic_vehicle_t* v = vehicle(get_prefab_head(prefab, uint32_t(conflict.lane)));
                 v && walked < TRAFFIC_SLOTS; v = vehicle(v->behind), ++walked)
                if ((1.0f - v->curve_parameter) * v->curve_length < own) {
                    found = true;
                    break;
                }
            if (found)
                break;
        }
        if (found) {
            r->obstacle_distance_sq = 0.0f;
            r->obstacle_speed = 0.0f;
            r->safe_distance_sq = STOP_SAFE_SQ;
            r->obstacle_known = true;
        }
    }

    // The hold comes last and overrides every other source; it runs down by one step length per
    // call.
    if (r->hold_timer > 0.0f) {
        r->obstacle_distance_sq = 0.0f;
        r->obstacle_speed = 0.0f;
        r->safe_distance_sq = STOP_SAFE_SQ;
        r->obstacle_known = true;
        r->hold_timer -= step_length;
    }

    if (!r->obstacle_known) {
        r->recompute_target();
        return;
    }
    follow(r);
    // The lane change is considered after the target is set, so this step still follows the old
    // leader. Only a leader whose speed class is not higher than the own one is worth passing.
    const traffic_vehicle_t* ahead = vehicle(r->ahead);
    if (ahead && ahead->definition && r->definition && ahead->definition->speed_class <= r->definition->speed_class)
        try_lane_change(r);
}

// --- following and speed
// --------------------------------------------------------

void traffic_u::follow(traffic_vehicle_t* r)
{
    // Tripling the square makes the distance itself about 1.7 times as long.
    if (r->road_speed_class == 1)
        r->safe_distance_sq *= 3.0f;
    // The root brings the squares back to a ratio of lengths: an obstacle at 900 with a safe value
    // of 400 gives 1.5.
    const float x = r->safe_distance_sq > 0.0f ? std::sqrt(r->obstacle_distance_sq / r->safe_distance_sq) : 0.0f;
    const float y = x - r->previous_ratio;
    // Kept for the next call, where the difference tells whether the gap opens or closes.
    r->previous_ratio = x;
    const float a = fuzzy_output(x, y);
    // Remembered for control_speed(), which then brakes with the vehicle's own deceleration
    // instead of the soft one.
    r->braking = a < 0.0f;
    float target = r->speed + a * frame_time;
    if (target < 0.0f)
        target = 0.0f;
    // Beyond the safe distance the controller may not fall far behind a moving obstacle: at an
    // obstacle speed of 20 the target is at least 15, unless the cap below is lower.
    if (target < FOLLOW_SHARE * r->obstacle_speed && r->obstacle_distance_sq > r->safe_distance_sq)
        target = FOLLOW_SHARE * r->obstacle_speed;
    const float near = r->safe_distance_sq + NEAR_MARGIN;
    // Close up, the target is never higher than the obstacle's speed, which brings the vehicle to
    // a halt behind a standing one.
    if (r->obstacle_distance_sq < near && r->obstacle_speed < target)
        target = r->obstacle_speed;
    const float cap = r->desired_speed + r->extra_speed;
    if (cap < target)
        target = cap;
    // Behind a crashed vehicle there is no crawling minimum.
    const traffic_vehicle_t* ahead = vehicle(r->ahead);
    // Keeps a vehicle from stopping far away from its obstacle. Behind a leader at 12 the target
    // becomes 3; behind a standing one, or without a leader, it becomes 5.
    if ((!ahead || ahead->state != TRAFFIC_CRASHED) && r->obstacle_distance_sq > near && target < CRAWL_SPEED)
        target = ahead && ahead->speed > MOVING ? CRAWL_SHARE * ahead->speed : CRAWL_SPEED;
    r->target_speed = target;
}

// Moves the speed towards the target that sense() has set, without passing it, and derives brake
// light and pitch from the change.
void traffic_u::control_speed(traffic_vehicle_t* r, float h)
{
    const prefab_item_u* prefab = as_prefab(r->current_item.get());
    if ((r->junction_phase != -1 || (prefab && prefab->get_node_count() == FOUR_NODES)) &&
        r->target_speed > JUNCTION_SPEED)
        r->target_speed = JUNCTION_SPEED;
    const float old = r->speed;
    if (r->target_speed > r->speed) {
        r->speed += ACCELERATION * h;
        if (r->speed > r->target_speed)
            r->speed = r->target_speed;
    } else {
        // Equal speeds also come through this branch: the speed is lowered and set back to the
        // target, but the brake light must stay off.
        if (r->target_speed < r->speed)
            r->brake_light_timer = BRAKE_LIGHT_TIME;
        const float deceleration = r->braking ? r->braking_deceleration : SOFT_BRAKING;
        r->speed -= deceleration * h;
        if (r->speed < r->target_speed)
            r->speed = r->target_speed;
    }
    float dv = r->speed - old;
    if (std::fabs(dv) < PITCH_DEAD_BAND)
        dv = 0.0f;
    // A change of -0.6 in one step asks for a pitch of -0.05. The body then turns to that goal at
    // a limited rate, so a single hard step does not make it jump.
    float goal = dv / PITCH_DIVISOR;
    goal = goal > MAX_PITCH ? MAX_PITCH : goal < -MAX_PITCH ? -MAX_PITCH : goal;
    const float step = PITCH_RATE * h;
    if (r->body_pitch < goal)
        r->body_pitch = r->body_pitch + step > goal ? goal : r->body_pitch + step;
    else if (r->body_pitch > goal)
        r->body_pitch = r->body_pitch - step < goal ? goal : r->body_pitch - step;
}

// --- lane changes, wheels, lights, sound
// -----------------------------------------------------

void traffic_u::try_lane_change(traffic_vehicle_t* r)
{
    const road_item_u* road = as_road(r->current_item.get());
    if (r->lock || !road)
        return;
    const int32_t lanes = int32_t(traffic_road_lane_count(road));
    // The squared distance is compared with a multiple of the length value: with 16 the limit is
    // 1120, or about 33 m. Without a leader the change is tried anyway.
    if (const traffic_vehicle_t* v = vehicle(r->ahead))
        if (length_sq(r->render_placement.position - v->render_placement.position) > LANE_CHANGE_REACH * r->length_value)
            return;
    const int32_t magnitude = r->lane < 0 ? -r->lane : r->lane;
    // The side is drawn first and there is no second try: on the outermost lane an outward draw
    // does nothing, and on lane 1 an inward one.
    if (random.rand_f() <= 0.5f) {
        if (magnitude < lanes)
            change_lane(r, outward(r->lane));
    } else if (magnitude != 1) {
        change_lane(r, inward(r->lane));
    }
}

void traffic_u::wheels_and_lights(traffic_vehicle_t* r, float h)
{
    float v = r->speed;
    if (r->state == TRAFFIC_CRASHED && r->body_actor) {
        const physics_scene_t* scene = this->scene();
        const float scale = scene ? scene->get_scale() : 1.0f;
        vec3 forward = r->body_actor->get_world_placement().orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
        forward.normalize();
        // A wreck's speed field is zero, so the wheels turn with the part of the body's velocity
        // along its forward axis. Tiny values are dropped so that they do not creep at rest.
        v = forward.dot(r->body_actor->body_get_linear_velocity() * scale);
        if (std::fabs(v) < MOVING)
            v = 0.0f;
    }
    // Distance over radius gives radians, turned into degrees: h = 1/30, a radius of 0.5 and a
    // speed of 15 add about 57 degrees. The remainder keeps the angle from growing without end.
    r->wheel_angle = std::fmod(r->wheel_angle + h / r->wheel_radius * v * RAD_TO_DEG, 360.0f);
    // The id shifts the minute, so vehicles do not switch together: id 12 is 2 minutes early at
    // dusk and at dawn. The sum is not wrapped at midnight, and a value past 1440 still counts as
    // night.
    const uint32_t m = game_minutes() % 1440 + r->id / IDS_PER_MINUTE;
    uint32_t flags = 0;
    if (m < DAWN || m > DUSK)
        flags |= TRAFFIC_LIGHT_HEAD;
    if (r->brake_light_timer > 0.0f) {
        flags |= TRAFFIC_LIGHT_BRAKE;
        r->brake_light_timer -= h;
    }
    // The phase is shared, so all indicators blink in step, and a wreck with both set shows hazard
    // lights.
    if (!(blink_phase > BLINK_ON)) {
        if (r->inner_indicator)
            flags |= TRAFFIC_LIGHT_INNER;
        if (r->outer_indicator)
            flags |= TRAFFIC_LIGHT_OUTER;
    }
    r->light_flags = flags;
}

// Starts or stops the sound only when its state has to change, so it can be called repeatedly
// without restarting it. A wreck is silent at every detail level, the others at level 1 and below.
void traffic_u::switch_engine_sound(traffic_vehicle_t* r)
{
    sound_u* sound = r->engine_sound;
    if (!sound || !sound->is_alive())
        return;
    if (r->state == TRAFFIC_CRASHED) {
        if (sound->is_playing())
            sound->stop();
        return;
    }
    if (r->detail_level <= 1) {
        if (sound->is_playing())
            sound->stop();
    } else if (!sound->is_playing()) {
        sound->play();
    }
}

}  // namespace morva

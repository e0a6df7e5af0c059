// test plug-in of the game's host runs: "t_drive", which drives the player's truck along points of the ground with the player's keys
#include "tests/game/host_run/truck_drive.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drivers/sndcommon/sound_device.h"
#include "host_api/host_api_binder.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/host_run/drive_rule.h"
#include "tests/game/host_run/script_view.h"
#include "tests/morvane/testmod_script.h"
#include "tests/morvane/testmod_script_input.h"

using namespace morva;

namespace game_script {

namespace {

constexpr char COMMAND_NAME[] = "t_drive";
// Set-1 codes of the keys the default bindings give: a and d steer left and right, w is
// the throttle and s the brake.
constexpr uint8_t LEFT_KEY = 0x1E, RIGHT_KEY = 0x20, THROTTLE_KEY = 0x11, BRAKE_KEY = 0x1F;
// The cab's view (the sample trucks' "camera.interior"): the driver's eye 0.55 m left of
// the truck's placement, 2.35 m above it and 1.6 m ahead; the middle of the rear axles lies
// 2 m behind the placement.
constexpr float EYE_LEFT = 0.55f, EYE_AHEAD = 1.6f, REAR_AXLES_BEHIND = 2.0f;
constexpr float EYE_ABOVE = 2.35f;
// A drive gives up when the truck has not moved STUCK_DISTANCE (m) for STUCK_SECONDS while
// it should drive (its engine off, something in its way, or the world held by a window over
// it), or when it has been farther than OFF_WAY_MAX from the way for OFF_WAY_SECONDS.
constexpr float STUCK_DISTANCE = 0.5f;
constexpr double STUCK_SECONDS = 8.0;
constexpr float OFF_WAY_MAX = 12.0f;
constexpr double OFF_WAY_SECONDS = 3.0;
// A knock: the speed changing by more than this in a frame (m/s, and m/s^2 over the frame),
// far beyond what the brakes do; each is logged.
constexpr float KNOCK_SPEED = 1.5f;
constexpr float KNOCK_RATE = 15.0f;
// A leg's first stray farther than this from the way is logged.
constexpr float STRAY_LOGGED = 3.0f;
// Below this speed (m/s) the truck stands; a stop is over once it has stood STILL_SECONDS.
constexpr float STANDING_SPEED = 0.15f;
// A truck not moving while its view shows more than this speed (m/s) stands in a held world.
constexpr float SHOWN_MOVING = 0.5f;
constexpr double STILL_SECONDS = 0.5;
// The view is the cab's when, moving faster than this (m/s), the truck moves within
// VIEW_ANGLE_MAX (radians) of the way the view faces, or against it.
constexpr float VIEW_CHECK_SPEED = 3.0f;
constexpr float VIEW_ANGLE_MAX = 0.6f;
constexpr double VIEW_WRONG_SECONDS = 1.0;
// The way's progress is looked for this far back and ahead of the last.
constexpr float SEARCH_BACK = 5.0f, SEARCH_AHEAD = 40.0f;
constexpr float KMH = 3.6f;
// The fastest speeds a drive takes (km/h): backing, the truck alone and slowly.
constexpr float SPEED_MAX = 150.0f, BACKING_SPEED_MAX = 15.0f;
constexpr float PI = 3.14159265f;

// What the cab's view shows of the truck.
enum sight_t { SEEN, NO_SOUND_DEVICE, VIEW_NOT_LEVEL };

// The truck as the cab's view shows it, its height the ground's under it.
sight_t see_truck(truck_view_t* truck, float* height)
{
    const sound::listener_t* listener = view_listener();
    if (!listener)
        return NO_SOUND_DEVICE;
    const sound::listener_t& eye = *listener;
    const quat_t view(eye.orientation[0], eye.orientation[1], eye.orientation[2], eye.orientation[3]);
    const vec3 ahead = view.rotate(vec3(0.0f, 0.0f, -1.0f));
    const float flat = std::hypot(ahead.x, ahead.z);
    if (flat < 0.1f)
        return VIEW_NOT_LEVEL;
    const ground_t forward{ahead.x / flat, ahead.z / flat};
    // The truck's right is its heading turned a quarter clockwise seen from above.
    const ground_t right{-forward.z, forward.x};
    truck->forward = forward;
    truck->place = ground_t{eye.position[0] + EYE_LEFT * right.x - EYE_AHEAD * forward.x,
                            eye.position[2] + EYE_LEFT * right.z - EYE_AHEAD * forward.z};
    truck->rear = ground_t{truck->place.x - REAR_AXLES_BEHIND * forward.x,
                           truck->place.z - REAR_AXLES_BEHIND * forward.z};
    truck->speed = eye.velocity[0] * forward.x + eye.velocity[2] * forward.z;
    *height = eye.position[1] - EYE_ABOVE;
    return SEEN;
}

// The message of a sight that shows no truck.
const char* unseen_why(sight_t sight)
{
    return sight == NO_SOUND_DEVICE ? "no sound device follows the view"
                                    : "the view looks straight down, not from the cab (its key is 1)";
}

// Whether the truck moves along the way the view faces (or against it), as the cab's view
// does; true while it moves too slowly to tell.
bool view_is_the_cab(const truck_view_t& truck)
{
    const sound::listener_t* listener = view_listener();
    if (!listener)
        return false;
    const float* v = listener->velocity;
    const float moving = std::hypot(v[0], v[2]);
    if (moving < VIEW_CHECK_SPEED)
        return true;
    const float along = std::fabs(v[0] * truck.forward.x + v[2] * truck.forward.z) / moving;
    return along >= std::cos(VIEW_ANGLE_MAX);
}

struct drive_t {
    bool on = false;
    drive_path_t path;
    drive_rule_t rule;
    double started = 0.0, limit = 0.0, last_frame = 0.0;
    // The next point to pass (1 the first after the start), the progress of the place and
    // of the rear axles along the way.
    unsigned next = 1;
    float s_place = 0.0f, s_rear = 0.0f;
    // The farthest off the way since the last point passed, whether this leg's stray was
    // logged, and the time since which the truck is far off, stands, or shows another view.
    float leg_off = 0.0f;
    bool stray_logged = false;
    double far_since = -1.0, still_since = -1.0, wrong_view_since = -1.0;
    // Where the truck was when it last moved STUCK_DISTANCE, and when.
    ground_t moved_from;
    double moved_at = 0.0;
    // The steering as the keys have set it, and the keys held.
    float steering = 0.0f;
    drive_keys_t held;
    // The last look at the truck, and the heading (radians) before it.
    truck_view_t truck;
    float heading_before = 0.0f, speed_before = 0.0f;
    float height = 0.0f, off = 0.0f;
};

drive_t drive;
// The steering the keys left when the last drive ended, and when: a drive that follows
// another goes on from it (let go, the wheel returns to the middle within a third of a second).
float steering_left = 0.0f;
double steering_left_at = 0.0;

// Presses or lets go of a key when its state changes; false when the key could not be put
// into the window.
bool set_key(uint8_t key, bool was, bool now)
{
    return was == now || testmod::press_key(COMMAND_NAME, key, now);
}

// The keys of a frame: the pedals along the way of travel, which backing swaps.
bool apply_keys(const drive_keys_t& keys)
{
    const bool backwards = drive.rule.backwards;
    const uint8_t go = backwards ? BRAKE_KEY : THROTTLE_KEY, halt = backwards ? THROTTLE_KEY : BRAKE_KEY;
    const bool done = set_key(LEFT_KEY, drive.held.steer > 0, keys.steer > 0) &&
                      set_key(RIGHT_KEY, drive.held.steer < 0, keys.steer < 0) &&
                      set_key(go, drive.held.throttle, keys.throttle) && set_key(halt, drive.held.brake, keys.brake);
    drive.held = keys;
    return done;
}

bool drive_hold();

// Lets the keys go and ends the drive.
void end_drive()
{
    testmod::remove_frame_hold(drive_hold);
    if (drive.on) {
        apply_keys(drive_keys_t{});
        steering_left = drive.steering;
        steering_left_at = game_time();
    }
    drive.on = false;
}

double elapsed()
{
    return game_time() - drive.started;
}

// Where the truck is, for the log's last words.
void log_truck(const char* head, const char* why)
{
    const truck_view_t& t = drive.truck;
    message("%s: %s%s%sthe truck at (%.1f, %.1f, %.1f) facing (%.2f, %.2f), %.1f km/h, %.1f m off the way", COMMAND_NAME,
            head, why, why[0] ? "; " : "", double(t.place.x), double(drive.height), double(t.place.z),
            double(t.forward.x), double(t.forward.z), double(t.speed * KMH), double(drive.off));
}

// Ends the drive and the run: what follows in the script expects the truck where the drive
// was to bring it.
void give_up(const char* why)
{
    char head[160];
    const ground_t p = drive.path.point(drive.next < drive.path.count() ? drive.next : drive.path.count() - 1);
    snprintf(head, sizeof head, "gave up after %.1f s on the leg to point %u (%.1f, %.1f): ", elapsed(), drive.next,
             double(p.x), double(p.z));
    log_truck(head, why);
    end_drive();
    message("%s: the run ends", COMMAND_NAME);
    _cmd_execute(string("quit"), CMD_IMMEDIATE);
}

// Logs the points the truck's place has passed since the last frame.
void log_points_passed()
{
    const unsigned last = drive.path.count() - 1;
    while (drive.next <= last && drive.s_place >= drive.path.along(drive.next) - (drive.next == last ? 0.0f : 0.5f)) {
        const ground_t p = drive.path.point(drive.next);
        message("%s: point %u of %u (%.1f, %.1f) passed after %.1f s at %.1f km/h, %.1f m off the way at most since "
                "the last",
                COMMAND_NAME, drive.next, last, double(p.x), double(p.z), elapsed(), double(drive.truck.speed * KMH),
                double(drive.leg_off));
        ++drive.next;
        drive.leg_off = 0.0f;
        drive.stray_logged = false;
    }
}

// Notes how long a condition has held, from the time it began; -1 while it does not.
bool held_for(bool condition, double* since, double seconds)
{
    if (!condition) {
        *since = -1.0;
        return false;
    }
    if (*since < 0.0)
        *since = game_time();
    return game_time() - *since >= seconds;
}

// Once a frame while the drive lasts: the truck looked at, the points it passed logged,
// the end or a reason to give up found, else the keys of the frame.
bool drive_hold()
{
    if (!drive.on)
        return false;
    const double now = game_time();
    const float dt = float(now - drive.last_frame);
    drive.last_frame = now;
    if (const sight_t sight = see_truck(&drive.truck, &drive.height); sight != SEEN) {
        give_up(unseen_why(sight));
        return false;
    }
    drive_t& d = drive;
    const float speed_change = d.truck.speed - d.speed_before;
    d.speed_before = d.truck.speed;
    if (std::fabs(speed_change) > std::fmax(KNOCK_SPEED, KNOCK_RATE * dt))
        message("%s: a knock after %.1f s at (%.1f, %.1f): the speed went from %.1f to %.1f km/h in a frame",
                COMMAND_NAME, elapsed(), double(d.truck.place.x), double(d.truck.place.z),
                double((d.truck.speed - speed_change) * KMH), double(d.truck.speed * KMH));
    d.s_place = d.path.nearest(d.truck.place, d.s_place, SEARCH_BACK, SEARCH_AHEAD, &d.off);
    d.s_rear = d.path.nearest(d.truck.rear, d.s_rear, SEARCH_BACK, SEARCH_AHEAD, nullptr);
    d.leg_off = std::fmax(d.leg_off, d.off);
    if (d.off > STRAY_LOGGED && !d.stray_logged) {
        d.stray_logged = true;
        message("%s: %.1f m off the way on the leg to point %u after %.1f s, at (%.1f, %.1f)", COMMAND_NAME,
                double(d.off), d.next, elapsed(), double(d.truck.place.x), double(d.truck.place.z));
    }
    log_points_passed();

    const float wanted = d.rule.wanted_speed(d.path, d.s_place);
    // The speed along the way of travel.
    const float travel = d.rule.backwards ? -d.truck.speed : d.truck.speed;
    const bool still = std::fabs(d.truck.speed) < STANDING_SPEED;
    if (d.rule.stop && wanted <= 0.0f && held_for(still, &d.still_since, STILL_SECONDS)) {
        const ground_t end = d.path.point(d.path.count() - 1);
        char head[160];
        snprintf(head, sizeof head, "stopped %.1f m from the last point (%.1f, %.1f) after %.1f s: ",
                 double(std::hypot(d.truck.place.x - end.x, d.truck.place.z - end.z)), double(end.x), double(end.z),
                 elapsed());
        log_truck(head, "");
        end_drive();
        return false;
    }
    if (!d.rule.stop && d.next >= d.path.count()) {
        char head[160];
        snprintf(head, sizeof head, "passed the last point after %.1f s: ", elapsed());
        log_truck(head, "");
        end_drive();
        return false;
    }
    if (elapsed() >= d.limit) {
        give_up("out of time");
        return false;
    }
    if (std::hypot(d.truck.place.x - d.moved_from.x, d.truck.place.z - d.moved_from.z) > STUCK_DISTANCE ||
        wanted <= 0.0f) {
        d.moved_from = d.truck.place;
        d.moved_at = now;
    } else if (now - d.moved_at >= STUCK_SECONDS) {
        give_up(std::fabs(d.truck.speed) > SHOWN_MOVING
                    ? "the truck has not moved for 8 s while its view shows it moving (is the world held?)"
                    : "the truck has not moved for 8 s (is its engine running, is it blocked?)");
        return false;
    }
    if (held_for(d.off > OFF_WAY_MAX, &d.far_since, OFF_WAY_SECONDS)) {
        give_up("far off the way");
        return false;
    }
    if (held_for(!view_is_the_cab(d.truck), &d.wrong_view_since, VIEW_WRONG_SECONDS)) {
        give_up("the view is not the cab's (its key is 1)");
        return false;
    }

    // Left turns count positive: the heading angle on the ground (x towards z) turns the
    // other way.
    const float heading = std::atan2(d.truck.forward.z, d.truck.forward.x);
    float turned = d.heading_before - heading;
    turned = turned > PI ? turned - 2.0f * PI : turned < -PI ? turned + 2.0f * PI : turned;
    d.heading_before = heading;
    if (dt > 0.0f)
        d.steering = steering_from_turning(d.steering, turned / dt, d.truck.speed);
    drive_keys_t keys;
    keys.steer = steering_key(d.steering, d.rule.wanted_steering(d.path, d.truck, d.s_rear), dt);
    d.steering = keyboard_steering_after(d.steering, keys.steer, dt);
    drive_rule_t::pedals(travel, wanted, d.held.brake, &keys);
    if (!apply_keys(keys)) {
        give_up("the keys could not be pressed");
        return false;
    }
    return true;
}

// Reads "x,z" into the point; false for anything else.
bool read_point(const char* word, ground_t* out)
{
    char* end = nullptr;
    out->x = strtof(word, &end);
    if (end == word || *end != ',')
        return false;
    const char* second = end + 1;
    out->z = strtof(second, &end);
    return end != second && *end == 0 && std::isfinite(out->x) && std::isfinite(out->z);
}

int32_t usage()
{
    error("%s: usage %s <km/h> <seconds> <x,z> [<x,z> ...] [stop] [back], at most %u points, a speed above 0 and "
          "at most %.0f (%.0f backing), seconds above 0 and at most 1800",
          COMMAND_NAME, COMMAND_NAME, drive_path_t::POINTS_MAX - 1, double(SPEED_MAX), double(BACKING_SPEED_MAX));
    return CMD_FAILED;
}

// Takes the word "stop" or "back" off the end of the command's words.
bool last_word_is(const cmd_fn_param_t& param, unsigned* words, const char* word)
{
    if (*words == 0 || strcmp(param.args[*words - 1].c_str(), word) != 0)
        return false;
    --*words;
    return true;
}

int32_t cmd_drive(const cmd_fn_param_t& param)
{
    unsigned words = param.args.count();
    const bool backwards = last_word_is(param, &words, "back");
    const bool stop = last_word_is(param, &words, "stop");
    if (words < 4)
        return usage();
    char* end = nullptr;
    const float kmh = strtof(param.args[1].c_str(), &end);
    if (*end != 0 || !(kmh > 0.0f && kmh <= (backwards ? BACKING_SPEED_MAX : SPEED_MAX)))
        return usage();
    const double seconds = strtod(param.args[2].c_str(), &end);
    if (*end != 0 || !(seconds > 0.0 && seconds <= 1800.0))
        return usage();
    if (words - 3 > drive_path_t::POINTS_MAX - 1)
        return usage();
    truck_view_t truck;
    float height = 0.0f;
    if (const sight_t sight = see_truck(&truck, &height); sight != SEEN) {
        error("%s: the truck cannot be seen: %s", COMMAND_NAME, unseen_why(sight));
        return CMD_FAILED;
    }
    end_drive();
    drive = drive_t{};
    drive.path.add(truck.place);
    for (unsigned i = 3; i < words; ++i) {
        ground_t p;
        if (!read_point(param.args[i].c_str(), &p))
            return usage();
        drive.path.add(p);
    }
    if (drive.path.count() < 2) {
        error("%s: the truck already stands at the last point", COMMAND_NAME);
        return CMD_FAILED;
    }
    drive.rule.cruise = kmh / KMH;
    drive.rule.stop = stop;
    drive.rule.backwards = backwards;
    drive.truck = truck;
    drive.heading_before = std::atan2(truck.forward.z, truck.forward.x);
    drive.speed_before = truck.speed;
    drive.height = height;
    drive.started = drive.last_frame = drive.moved_at = game_time();
    drive.moved_from = truck.place;
    drive.steering = keyboard_steering_after(steering_left, 0, float(drive.started - steering_left_at));
    drive.limit = seconds;
    if (!testmod::add_frame_hold(drive_hold)) {
        error("%s: cannot hold the script", COMMAND_NAME);
        return CMD_FAILED;
    }
    drive.on = true;
    const ground_t last = drive.path.point(drive.path.count() - 1);
    message("%s: from (%.1f, %.1f) facing (%.2f, %.2f) at %.1f km/h, %u points over %.0f m to (%.1f, %.1f)%s%s at "
            "%.0f km/h within %.0f s",
            COMMAND_NAME, double(truck.place.x), double(truck.place.z), double(truck.forward.x),
            double(truck.forward.z), double(truck.speed * KMH), drive.path.count() - 1, double(drive.path.length()),
            double(last.x), double(last.z), backwards ? " backing" : "", stop ? " and stop" : "", double(kmh),
            seconds);
    return CMD_DONE;
}

}  // namespace

cmd_t truck_drive_command(COMMAND_NAME, cmd_drive);

void stop_truck_drive()
{
    end_drive();
}

}  // namespace game_script

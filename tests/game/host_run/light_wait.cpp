// test plug-in of the game's host runs: "t_wait_green", which holds the frame script until the traffic light ahead of the cab shows green
#include "tests/game/host_run/light_wait.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "drivers/sndcommon/sound_device.h"
#include "host_api/host_api_binder.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "tests/game/host_run/script_view.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace game_script {

namespace {

constexpr char COMMAND_NAME[] = "t_wait_green";
// The cab's field of view across the window (degrees), as the game sets it for the view.
constexpr float CAB_FIELD_OF_VIEW = 60.0f;
// The picture is read this often (seconds of the game's time).
constexpr double LOOK_SECONDS = 0.25;
constexpr double GIVE_UP_SECONDS = 60.0;
// Around the lamps' place the picture is searched this far (metres at their distance, and
// at least this many pixels): the lit lamp and the glow around it.
constexpr float SEARCH_HALF_WIDTH = 1.2f, SEARCH_HALF_HEIGHT = 1.6f;
constexpr int SEARCH_PIXELS_MIN = 12;
// A colour is seen when at least this many of its pixels are there, more than of the others:
// in a window of 160 x 120 pixels a lit lamp 18 m ahead shows a dozen or two.
constexpr unsigned SEEN_PIXELS_MIN = 5;

enum colour_t : int { DARK = 0, RED, AMBER, GREEN };
const char* const COLOUR_NAMES[] = {"dark", "red", "amber", "green"};

// The lamp colours as the lit lamps and their glows show them.
colour_t lamp_colour(int r, int g, int b)
{
    if (r > 150 && r > g + 80 && r > b + 80)
        return RED;
    if (r > 180 && g > 110 && b < 90 && r > g + 20)
        return AMBER;
    if (g > 150 && g > r + 60 && g > b + 40)
        return GREEN;
    return DARK;
}

struct look_t {
    // Where the lamps are in the picture and how far around them to search.
    int x = 0, y = 0, half_width = 0, half_height = 0;
    // Filled by the capture: the pixels of each colour, and whether they are counted.
    unsigned counts[4] = {};
    std::atomic<bool> counted{false};
};

struct wait_t {
    bool on = false;
    vec3 lamps{0.0f, 0.0f, 0.0f};
    double started = 0.0, limit = 0.0, looked_at = 0.0;
    bool asked = false;
    // Whether a colour other than green was seen, and the last colour seen.
    bool not_green_seen = false;
    colour_t last = DARK;
    look_t look;
};

wait_t wait;

// Places the lamps in the picture of the cab's view; false when no sound device follows the
// view or the lamps lie behind it.
bool place_in_picture(const hbmp_t& image, const vec3& point, look_t* look)
{
    const sound::listener_t* listener = view_listener();
    if (!listener)
        return false;
    const sound::listener_t& eye = *listener;
    quat_t back(eye.orientation[0], eye.orientation[1], eye.orientation[2], eye.orientation[3]);
    back.invert();
    const vec3 local = back.rotate(point - vec3(eye.position[0], eye.position[1], eye.position[2]));
    // The view looks along -z, x to the right and y up; the field of view spans the width.
    const float depth = -local.z;
    if (depth < 1.0f)
        return false;
    const float focal = 0.5f * float(image.width) / std::tan(CAB_FIELD_OF_VIEW * 0.5f * 3.14159265f / 180.0f);
    look->x = int(std::lround(0.5f * float(image.width) + focal * local.x / depth));
    look->y = int(std::lround(0.5f * float(image.height) - focal * local.y / depth));
    look->half_width = std::max(SEARCH_PIXELS_MIN, int(focal * SEARCH_HALF_WIDTH / depth));
    look->half_height = std::max(SEARCH_PIXELS_MIN, int(focal * SEARCH_HALF_HEIGHT / depth));
    return true;
}

// The capture of the frame the game shows: the lamp colours around the lamps' place.
void count_colours(hbmp_t const* image)
{
    look_t& look = wait.look;
    for (unsigned& count : look.counts)
        count = 0;
    const uint32_t size = image ? hbmp_pixel_size(image->type) : 0;
    const bool blue_first = image && (image->type == hbmp_bgr || image->type == hbmp_bgra);
    if (!image || !image->data || size < 3 || size > 4 || !place_in_picture(*image, wait.lamps, &look)) {
        look.x = look.y = -1;
        look.counted = true;
        return;
    }
    const auto* pixels = static_cast<const unsigned char*>(image->data);
    for (int y = look.y - look.half_height; y <= look.y + look.half_height; ++y)
        for (int x = look.x - look.half_width; x <= look.x + look.half_width; ++x) {
            if (x < 0 || y < 0 || x >= int(image->width) || y >= int(image->height))
                continue;
            const unsigned char* p = pixels + (size_t(y) * image->width + size_t(x)) * size;
            ++look.counts[lamp_colour(p[blue_first ? 2 : 0], p[1], p[blue_first ? 0 : 2])];
        }
    look.counted = true;
}

colour_t seen(const look_t& look)
{
    colour_t best = DARK;
    for (colour_t c : {RED, AMBER, GREEN})
        if (look.counts[c] >= SEEN_PIXELS_MIN && (best == DARK || look.counts[c] > look.counts[best]))
            best = c;
    return best;
}

bool wait_hold();

void end_wait()
{
    testmod::remove_frame_hold(wait_hold);
    wait.on = false;
}

// Ends the wait and the run: what follows in the script expects the truck on its way.
void give_up(const char* why)
{
    const look_t& look = wait.look;
    message("%s: gave up after %.1f s: %s; the light at (%.1f, %.1f, %.1f) last showed %s around pixel (%d, %d) "
            "(red %u, amber %u, green %u pixels); the run ends",
            COMMAND_NAME, game_time() - wait.started, why, double(wait.lamps.x), double(wait.lamps.y),
            double(wait.lamps.z), COLOUR_NAMES[wait.last], look.x, look.y, look.counts[RED], look.counts[AMBER],
            look.counts[GREEN]);
    end_wait();
    _cmd_execute(string("quit"), CMD_IMMEDIATE);
}

// Once a frame: a picture asked for every LOOK_SECONDS, its colours looked at once counted.
bool wait_hold()
{
    if (!wait.on)
        return false;
    if (wait.asked && wait.look.counted) {
        wait.asked = false;
        if (wait.look.x < 0) {
            give_up("the light is outside the picture of the cab's view");
            return false;
        }
        const colour_t colour = seen(wait.look);
        if (colour != wait.last)
            message("%s: %s after %.1f s at pixel (%d, %d) (red %u, amber %u, green %u pixels)", COMMAND_NAME,
                    COLOUR_NAMES[colour], game_time() - wait.started, wait.look.x, wait.look.y,
                    wait.look.counts[RED], wait.look.counts[AMBER], wait.look.counts[GREEN]);
        wait.last = colour;
        if (colour == RED || colour == AMBER)
            wait.not_green_seen = true;
        if (colour == GREEN && wait.not_green_seen) {
            end_wait();
            return false;
        }
    }
    if (game_time() - wait.started > wait.limit) {
        give_up("out of time");
        return false;
    }
    if (!wait.asked && game_time() - wait.looked_at >= LOOK_SECONDS && gfx_screen_capture) {
        wait.asked = true;
        wait.look.counted = false;
        wait.looked_at = game_time();
        gfx_screen_capture(count_colours);
    }
    return true;
}

int32_t cmd_wait_green(const cmd_fn_param_t& param)
{
    float values[4] = {0.0f, 0.0f, 0.0f, float(GIVE_UP_SECONDS)};
    const unsigned words = param.args.count();
    bool valid = words == 4 || words == 5;
    for (unsigned i = 1; valid && i < words; ++i) {
        const char* word = param.args[i].c_str();
        char* end = nullptr;
        values[i - 1] = strtof(word, &end);
        valid = end != word && *end == 0 && std::isfinite(values[i - 1]);
    }
    if (!valid || !(values[3] > 0.0f && values[3] <= 600.0f)) {
        error("%s: usage %s <x> <y> <z> [seconds above 0, at most 600]", COMMAND_NAME, COMMAND_NAME);
        return CMD_FAILED;
    }
    if (!gfx_screen_capture || !view_listener()) {
        error("%s: the picture or the cab's view cannot be had (no screen capture or no sound device)", COMMAND_NAME);
        return CMD_FAILED;
    }
    end_wait();
    wait.lamps = vec3(values[0], values[1], values[2]);
    wait.limit = values[3];
    wait.started = game_time();
    wait.looked_at = wait.started - LOOK_SECONDS;
    wait.asked = false;
    wait.not_green_seen = false;
    wait.last = DARK;
    if (!testmod::add_frame_hold(wait_hold)) {
        error("%s: cannot hold the script", COMMAND_NAME);
        return CMD_FAILED;
    }
    wait.on = true;
    return CMD_DONE;
}

}  // namespace

cmd_t light_wait_command(COMMAND_NAME, cmd_wait_green);

void stop_light_wait()
{
    end_wait();
}

}  // namespace game_script

// player truck actor views: the view modes, the camera keys and the mirror cameras
#include <cmath>

#include "game/actors/actor_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/scene/camera.h"
#include "game/scene/environment.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

namespace {

constexpr int32_t CAMERA_MODE_FREE = 0;
constexpr int32_t CAMERA_MODE_INTERIOR = 2;
constexpr int32_t CAMERA_MODE_LAST = 5;
constexpr float INTERIOR_FOV = 60.0f;
constexpr float OUTSIDE_FOV = 57.0f;
// The truck sound sets: heard from inside the cabin, heard from outside.
constexpr uint32_t SOUND_SET_INSIDE = 0;
constexpr uint32_t SOUND_SET_OUTSIDE = 1;

// The mirrors: beside the front wheels, 2 m up, looking back and a little down.
const vec3 LEFT_MIRROR_OFFSET(-0.88f, 2.0f, 0.0f);
const vec3 LEFT_MIRROR_DIRECTION(-0.3f, -0.1f, 1.0f);
const vec3 RIGHT_MIRROR_OFFSET(0.88f, 2.0f, 0.0f);
const vec3 RIGHT_MIRROR_DIRECTION(0.3f, -0.1f, 1.0f);

// The camera unit of the truck definition for a view mode 1..5, when it is a live actor
// camera.
actor_camera_u* definition_camera(const driveable_vehicle_data_u* data, int32_t mode)
{
    if (!data)
        return nullptr;
    unit_base_t* unit = nullptr;
    switch (mode) {
    case 1: unit = data->behind_camera.get(); break;
    case 2: unit = data->interior_camera.get(); break;
    case 3: unit = data->bumper_camera.get(); break;
    case 4: unit = data->top_camera.get(); break;
    case 5: unit = data->tv_camera.get(); break;
    default: break;
    }
    if (!unit || !unit->is_alive() || !unit_system_t::inherits_from(unit->get_descriptor(), &actor_camera_u::unit_descriptor))
        return nullptr;
    return static_cast<actor_camera_u*>(unit);
}

}  // namespace

void game_actor_u::set_camera_mode(int32_t mode)
{
    if (mode < CAMERA_MODE_FREE || mode > CAMERA_MODE_LAST) {
        error("[Actor] View mode %d does not exist (0 to 5).", mode);
        return;
    }
    camera_mode = mode;
    base_ctrl_u* world = base_ctrl_current();
    physics_vehicle_4wheel_u* t = live_truck();
    game_proc_t* process = game_proc_t::get();
    base_camera* camera = nullptr;
    if (mode == CAMERA_MODE_FREE) {
        camera = free_camera.get();
        if (camera && t)
            camera->position = t->get_placement().position;
        if (process)
            process->set_view_fov(OUTSIDE_FOV);
    } else {
        actor_camera_u* chosen = definition_camera(t ? t->definition.get() : nullptr, mode);
        if (chosen)
            chosen->set_target(t);
        camera = chosen;
        if (process)
            process->set_view_fov(mode == CAMERA_MODE_INTERIOR ? INTERIOR_FOV : OUTSIDE_FOV);
        // In the interior view the display's needles are brought up to date at once.
        if (mode == CAMERA_MODE_INTERIOR && hud)
            hud->snap_gauges();
    }
    if (world) {
        if (camera)
            world->active_camera.set(camera);
        else
            world->active_camera.clear();
    }
    if (camera)
        camera->reset();
    // The display's gauge cluster shows outside the interior view; inside, the cab's own
    // instruments take its place and the gear box stands in for it.
    const bool inside = mode == CAMERA_MODE_INTERIOR;
    if (hud)
        hud->set_gauges_visible(!inside, false);
    select_sound_set(inside ? SOUND_SET_INSIDE : SOUND_SET_OUTSIDE);
    if (environment_u* environment = world ? world->environment.get() : nullptr)
        environment->set_inside(inside);
    // Reported as it is taken (a run's script waits for the view it asked for).
    static const char* const names[] = {"the free camera", "behind the truck", "the cab", "the bumper", "above the truck",
                                        "the roadside"};
    verbose("[Actor] View mode %d: %s.", mode, names[mode]);
}

void game_actor_u::handle_camera_keys()
{
    if (actor::impulse_pressed(IMPULSE_CAM_CYCLE)) {
        // The cycle 1, 2, 3, 4, 5 and round again; the free camera goes to 1.
        set_camera_mode(camera_mode >= 1 && camera_mode < CAMERA_MODE_LAST ? camera_mode + 1 : 1);
        return;
    }
    const cvar_t* developer = actor::find_cvar("g_developer");
    if (developer && developer->get_text()[0] == '1' && actor::impulse_pressed(IMPULSE_CAMERA_DEBUG))
        set_camera_mode(CAMERA_MODE_FREE);
    static const int32_t view_keys[] = {IMPULSE_CAMERA1, IMPULSE_CAMERA2, IMPULSE_CAMERA3, IMPULSE_CAMERA4,
                                        IMPULSE_CAMERA5};
    // camera1 is the interior view, camera2 the view from behind; the others by number.
    static const int32_t view_modes[] = {2, 1, 3, 4, 5};
    for (unsigned i = 0; i < sizeof view_keys / sizeof view_keys[0]; ++i)
        if (actor::impulse_pressed(view_keys[i]))
            set_camera_mode(view_modes[i]);
}

void game_actor_u::update_free_camera()
{
    base_ctrl_u* world = base_ctrl_current();
    unit_base_t* unit = world ? world->active_camera.get() : nullptr;
    if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &base_camera::unit_descriptor))
        return;
    base_camera* camera = static_cast<base_camera*>(unit);
    constexpr float TWO_PI = 2.0f * float(M_PI);
    constexpr float DEGREE = float(M_PI) / 180.0f;
    const auto wrap = [](float angle) { return std::fmod(angle + TWO_PI, TWO_PI); };
    camera->attitude.yaw =
        wrap(camera->attitude.yaw + (actor::impulse_value(IMPULSE_MLEFT) - actor::impulse_value(IMPULSE_MRIGHT)) * DEGREE);
    camera->attitude.pitch = wrap(camera->attitude.pitch +
                                  (actor::impulse_value(IMPULSE_MLOOKUP) - actor::impulse_value(IMPULSE_MLOOKDOWN)) * DEGREE);
    // The speed is read every frame, so a changed "g_flyspeed" takes at once.
    const float step = actor::cvar_float("g_flyspeed", 0.0f) * actor::frame_time();
    vec3 move(0.0f, 0.0f, 0.0f);
    if (actor::impulse_value(IMPULSE_FORWARD) != 0.0f)
        move.z -= step;
    if (actor::impulse_value(IMPULSE_BACKWARD) != 0.0f)
        move.z += step;
    if (actor::impulse_value(IMPULSE_LEFT) != 0.0f)
        move.x -= step;
    if (actor::impulse_value(IMPULSE_RIGHT) != 0.0f)
        move.x += step;
    const attitude_t heading_pitch(camera->attitude.yaw, camera->attitude.pitch, 0.0f);
    camera->position = camera->position + heading_pitch.rotate(move);
}

void game_actor_u::place_mirror_cameras()
{
    physics_vehicle_4wheel_u* t = live_truck();
    const driveable_vehicle_data_u* data = t ? t->definition.get() : nullptr;
    // A definition without two front wheels has no mirror points: the mirrors keep
    // their last view.
    const bool wheels = data && data->fwheel_positions.count() >= 2;
    if (t && !wheels)
        warning("[Actor] The truck has fewer than two front wheels: its mirrors show nothing new.");
    if (mirror_camera_u* left = left_mirror_camera.get()) {
        left->set_target(t);
        if (wheels)
            left->set_view(data->fwheel_positions[0] + LEFT_MIRROR_OFFSET, LEFT_MIRROR_DIRECTION);
    }
    if (mirror_camera_u* right = right_mirror_camera.get()) {
        right->set_target(t);
        if (wheels)
            right->set_view(data->fwheel_positions[1] + RIGHT_MIRROR_OFFSET, RIGHT_MIRROR_DIRECTION);
    }
}

}  // namespace morva

// editor cameras: the editor's camera base and its two cameras, the top camera that looks straight down and the free camera that flies
#include "game/editor/edit_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "game/actors/actor_common.h"
#include "game/editor/edit_ctrl.h"
#include "game/game_proc.h"
#include "host_api/host_api_binder.h"
#include "host_api/inp_records.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"

namespace morva {

using actor::impulse_value;

namespace {

// The impulses the cameras read.
enum : int32_t {
    IMPULSE_SWITCH_CAMERA = 55,  // edit_6, the "c" key
    IMPULSE_FORWARD = 100,
    IMPULSE_BACKWARD = 101,
    IMPULSE_LEFT = 102,
    IMPULSE_RIGHT = 103,
    IMPULSE_UP = 104,
    IMPULSE_DOWN = 105,
    IMPULSE_MOUSE_LEFT = 110,
    IMPULSE_MOUSE_RIGHT = 111,
    IMPULSE_MOUSE_UP = 112,
    IMPULSE_MOUSE_DOWN = 113,
    IMPULSE_WHEEL_UP = 116,
    IMPULSE_WHEEL_DOWN = 117,
};

// Turns degrees into radians: a mouse impulse of 1 turns the free camera by about 0.01745.
constexpr float DEGREES = std::numbers::pi_v<float> / 180.0f;

// Without a game process the time is 0, so timers and timed movement stand still.
float game_frame_time()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

// The point through the matrix, divided by w (left undivided when w is 0).
vec3 project(const mat4& m, const vec3& p)
{
    vec3 out;
    fptr_mult_point_matrix(&out, &p, &m, 1, sizeof(vec3), sizeof(vec3));
    return out;
}

}  // namespace

bool edit_key_held(int32_t code)
{
    const inp_trigger_t* trigger = _inp_get_trigger_code ? _inp_get_trigger_code(code) : nullptr;
    return trigger && trigger->down;
}

bool edit_control_held() { return edit_key_held(0x1D) || edit_key_held(0x9D); }

MV_UNIT_DEFINE(edit_camera_u)
MV_UNIT_DEFINE(top_camera_u)
MV_UNIT_DEFINE(free_camera_u)

// --- the base ---

void edit_camera_u::set_position(const vec3& at)
{
    // Only x and z are taken over; the camera keeps its own height.
    placement_position = vec3(at.x, placement_position.y, at.z);
    dirty = 1;
}

// The fallback for a camera without its own version: the origin, whatever the pointer.
vec3 edit_camera_u::unproject(float, float, float, bool) const { return vec3(0.0f, 0.0f, 0.0f); }

void edit_camera_u::frame()
{
    // Counted down before the input is handled, so a delay that runs out in this frame already
    // lets the key act.
    if (repeat_timer > 0.0f)
        repeat_timer -= game_frame_time();
    handle_input();
}

// Meant to be called on each frame the key is held, as the cooldown runs down only in these calls.
// The call that brings it to 0 or below still returns; the next one switches.
void edit_camera_u::request_switch(uint32_t mode)
{
    if (switch_cooldown > 0.0f) {
        switch_cooldown -= game_frame_time();
        return;
    }
    edit_ctrl_u* editor = edit_ctrl_current();
    if (!editor)
        return;
    // Read before the switch, because editor->camera() gives the new camera afterwards.
    const vec3 at = get_position();
    editor->switch_camera(mode);
    // Both cameras wait: the key still held must not switch straight back from the other.
    if (edit_camera_u* now = editor->camera()) {
        now->set_position(at);
        now->switch_cooldown = EDIT_CAMERA_SWITCH_DELAY;
    }
    editor->panning = 0;
    switch_cooldown = EDIT_CAMERA_SWITCH_DELAY;
}

// --- the top camera ---

top_camera_u::top_camera_u(unit_system_t* system) : edit_camera_u(system) { kind = EDIT_CAMERA_TOP; }

// The base call keeps the old height, which place_over then replaces with the one for the current
// zoom.
void top_camera_u::set_position(const vec3& at)
{
    edit_camera_u::set_position(at);
    place_over(at);
}

// Takes x and z from the point and the height from zoom, so zoom must be set before the call. The
// far plane follows the height: from y = 500 the ground at 0 is 500 units away, and the margin
// leaves room for what lies lower.
void top_camera_u::place_over(const vec3& at)
{
    placement_position = vec3(at.x, top_camera_height(zoom), at.z);
    dirty = 1;
    game_proc_t* process = game_proc_t::get();
    if (!process)
        return;
    viewport_t view = process->view;
    view.far_plane = std::fabs(placement_position.y) + TOP_CAMERA_FAR_MARGIN;
    process->view = view;
}

void top_camera_u::set_grid_step(float step)
{
    // Written this way round, the test turns away NaN as well as 0 and negative steps, so the
    // inverse below never divides by 0.
    if (!(step > 0.0f))
        return;
    grid_step = step;
    inverse_grid_step = 1.0f / step;
}

void top_camera_u::reset_view()
{
    // This height is provisional: place_over below uses only x and z of it and sets the height
    // from zoom.
    placement_position = vec3(0.0f, zoom * 10000.0f, 0.0f);
    quat_t down;
    down.set_axis_angle(vec3(-1.0f, 0.0f, 0.0f), std::numbers::pi_v<float> / 2.0f);
    placement_orientation = down;
    place_over(placement_position);
}

// Measures how far one grid step at the given height moves on the screen, then scales the pointer
// by it. With a grid step of 10 that projects to sx = 0.2, x = 0.5 gives at.x + 0.5 * 10 / 0.2,
// which is 25 units to the side. This relies on the camera looking straight down, with its own
// position at screen coordinate 0, and on view_projection being up to date from prepare_view.
vec3 top_camera_u::unproject(float x, float y, float height, bool) const
{
    const vec3 at = placement_position;
    const vec3 along_x = project(view_projection, vec3(at.x + grid_step, height, at.z));
    const vec3 along_z = project(view_projection, vec3(at.x, height, at.z + grid_step));
    // A matrix that maps a grid step to no screen distance leaves the pointer where the
    // camera is.
    const float sx = along_x.x, sy = along_z.y;
    return vec3(sx != 0.0f ? at.x + x * grid_step / sx : at.x, height, sy != 0.0f ? at.z + y * grid_step / sy : at.z);
}

// Rebuilds the matrix unproject uses, only after a move has set dirty. It reads the matrices the
// renderer holds at that moment, so they must already be this camera's.
void top_camera_u::prepare_view()
{
    if (!dirty)
        return;
    mat4 projection;
    gfx_view_matrix(&projection);
    mat4 world_camera;
    fptr_mult_matrix_matrix_no(&world_camera, gfx_world_matrix(), gfx_camera_matrix());
    fptr_mult_matrix_matrix_no(&view_projection, &world_camera, &projection);
    dirty = 0;
}

void top_camera_u::handle_input()
{
    // Taken before the shortcuts run: a zoom places the camera over the x and z it had when the
    // frame's input began.
    const vec3 at = placement_position;
    const float dt = game_frame_time();
    // The first held rule alone acts.
    bool zoomed = true;
    // Held keys change zoom by frame time and the wheel by a fixed step; both are clamped to 0 to
    // 1.
    if (impulse_value(IMPULSE_DOWN) != 0.0f)
        zoom = std::max(0.0f, zoom - dt * TOP_CAMERA_ZOOM_RATE);
    else if (impulse_value(IMPULSE_UP) != 0.0f)
        zoom = std::min(1.0f, zoom + dt * TOP_CAMERA_ZOOM_RATE);
    else if (impulse_value(IMPULSE_WHEEL_UP) != 0.0f)
        zoom = std::max(0.0f, zoom - TOP_CAMERA_WHEEL_STEP);
    else if (impulse_value(IMPULSE_WHEEL_DOWN) != 0.0f)
        zoom = std::min(1.0f, zoom + TOP_CAMERA_WHEEL_STEP);
    else
        zoomed = false;
    handle_shortcuts();
    if (zoomed)
        place_over(at);
}

// --- the free camera ---

free_camera_u::free_camera_u(unit_system_t* system) : edit_camera_u(system) { kind = EDIT_CAMERA_FREE; }

void free_camera_u::reset_view() {}

// Puts back the whole default view, including the far plane that the top camera changes in
// place_over.
void free_camera_u::reset_viewport()
{
    game_proc_t* process = game_proc_t::get();
    if (process)
        process->get_default_view(&process->view);
}

// Turns first and moves second, so the movement already follows this frame's orientation.
void free_camera_u::handle_input()
{
    attitude_t turn;
    turn.set(placement_orientation);
    turn.yaw += (impulse_value(IMPULSE_MOUSE_LEFT) - impulse_value(IMPULSE_MOUSE_RIGHT)) * DEGREES;
    turn.pitch += (impulse_value(IMPULSE_MOUSE_UP) - impulse_value(IMPULSE_MOUSE_DOWN)) * DEGREES;
    placement_orientation = turn.get_quaternion();

    const float dt = game_frame_time();
    const float speed = dt * FREE_CAMERA_SPEED;
    // Camera space has right along +x and forward along -z: a forward impulse of 1 gives (0, 0,
    // -speed) before the rotation.
    const vec3 local((impulse_value(IMPULSE_RIGHT) - impulse_value(IMPULSE_LEFT)) * speed, 0.0f,
                     (impulse_value(IMPULSE_BACKWARD) - impulse_value(IMPULSE_FORWARD)) * speed);
    placement_position = placement_position + placement_orientation.rotate(local);
    dirty = 1;

    // Releasing the key clears the cooldown, so a fresh press switches at once while a held key
    // has to wait.
    if (impulse_value(IMPULSE_SWITCH_CAMERA) == 0.0f)
        switch_cooldown = 0.0f;
    else
        request_switch(SWITCH_TOP);

    const float up = impulse_value(IMPULSE_UP), down = impulse_value(IMPULSE_DOWN);
    // frame() counts repeat_timer down, so a held key raises or lowers the selection once per
    // repeat delay. The distance is the top camera's grid step: with a step of 5 it is +5 for up
    // and -5 for down, and up wins when both are held.
    if ((up != 0.0f || down != 0.0f) && repeat_timer <= 0.0f) {
        repeat_timer = FREE_CAMERA_RAISE_REPEAT;
        edit_ctrl_u* editor = edit_ctrl_current();
        const top_camera_u* grid = editor ? editor->top() : nullptr;
        if (grid)
            editor->raise_selection(up != 0.0f ? grid->grid_step : -grid->grid_step);
    }
}

}  // namespace morva

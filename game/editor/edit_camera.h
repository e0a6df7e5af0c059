// editor cameras: the editor's camera base and its two cameras, the top camera that looks straight down and the free camera that flies
#pragma once
#include <cstdint>

#include "game/scene/camera.h"
#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec_names.h"

namespace morva {

// The kinds of editor camera.
enum edit_camera_kind_t : uint32_t {
    EDIT_CAMERA_BASE = 0,
    EDIT_CAMERA_TOP = 1,
    EDIT_CAMERA_FREE = 2,
};

// Seconds between two camera switches.
constexpr float EDIT_CAMERA_SWITCH_DELAY = 0.2f;

// What the editor asks of any of its cameras: a ground position (the placement's), a
// kind, a zoom value, a view-projection for projecting map points, a per-frame step with
// a key-repeat timer, and a rate-limited hand-over to the other camera. The base answers
// zoom 0 and no matrix, so the editor treats it like the free camera.
class edit_camera_u : public base_camera {
    MV_UNIT_CLASS(edit_camera_u, base_camera)
public:
    explicit edit_camera_u(unit_system_t* system) : base_camera(system) {}

    // Takes x and z, keeps the camera's height; the view is marked changed.
    virtual void set_position(const vec3& position);
    virtual vec3 get_position() const { return placement_position; }
    // The pointer (x, y in -1..1) on the horizontal plane at the height; the base gives 0.
    virtual vec3 unproject(float x, float y, float height, bool flag) const;
    virtual float get_zoom() const { return 0.0f; }
    // The world-to-screen matrix of the last drawn frame, or null.
    virtual const mat4* get_view_projection() const { return nullptr; }
    virtual void reset_view() {}
    // The repeat timer counts down by the game frame time, then handle_input.
    virtual void frame();
    virtual void prepare_view() {}
    virtual void handle_input() {}

    // The hand-over to the camera of the mode (1 top, 2 free): while the cool-down runs it
    // only counts down by the game frame time; otherwise the editor switches, the camera
    // now current gets this camera's position (keeping its own height), panning ends and
    // the cool-down starts again.
    void request_switch(uint32_t mode);

    uint8_t dirty = 1;
    float switch_cooldown = EDIT_CAMERA_SWITCH_DELAY;
    uint32_t kind = EDIT_CAMERA_BASE;
    float repeat_timer = 0.0f;
};

// The height range of the top camera: zoom 0 is this low, zoom 1 this much higher.
constexpr float TOP_CAMERA_HEIGHT_SPAN = 10250.0f;
constexpr float TOP_CAMERA_HEIGHT_BASE = -250.0f;
// The far distance reaches this far beyond the camera's height.
constexpr float TOP_CAMERA_FAR_MARGIN = 40.0f;
// Zoom per second of PgUp or PgDn, and per wheel step.
constexpr float TOP_CAMERA_ZOOM_RATE = 0.16f;
constexpr float TOP_CAMERA_WHEEL_STEP = 0.0002f;

// The camera that looks straight down; its height follows the zoom (0 to 1). It carries
// the editor's grid step, whichever camera is current.
class top_camera_u : public edit_camera_u {
    MV_UNIT_CLASS(top_camera_u, edit_camera_u)
public:
    explicit top_camera_u(unit_system_t* system);

    void set_position(const vec3& position) override;
    // The pointer through the view-projection of the last frame: one grid step along x
    // and z projected to the screen scales the pointer back to metres.
    vec3 unproject(float x, float y, float height, bool flag) const override;
    float get_zoom() const override { return zoom; }
    const mat4* get_view_projection() const override { return &view_projection; }
    // Straight down from zoom x 10000 at the origin, then placed over it.
    void reset_view() override;
    // The view-projection from the current world, camera and view matrices, when dirty.
    void prepare_view() override;
    // One zoom rule (the first whose impulse is held), the editor's shortcuts, then the
    // height follows the zoom.
    void handle_input() override;
    // The editor's shortcut table, in its order, once per frame.
    void handle_shortcuts();

    // x and z from the position, the height from the zoom; the game's view reaches
    // |height| + 40 m.
    void place_over(const vec3& position);
    // The step and its inverse.
    void set_grid_step(float step);

    float zoom = 0.05f;
    float grid_step = 1.0f;
    float inverse_grid_step = 1.0f;
    mat4 view_projection{1.0f};
};

// Metres per second the free camera flies.
constexpr float FREE_CAMERA_SPEED = 60.0f;
// Seconds between two raises of the selection with PgUp or PgDn.
constexpr float FREE_CAMERA_RAISE_REPEAT = 0.05f;

// The flying camera: mouse look, arrow keys, "c" back to the top camera, PgUp and PgDn
// raise and lower the selected nodes.
class free_camera_u : public edit_camera_u {
    MV_UNIT_CLASS(free_camera_u, edit_camera_u)
public:
    explicit free_camera_u(unit_system_t* system);

    void reset_view() override;
    void handle_input() override;
    // The game's view back to the default view.
    static void reset_viewport();
};

// Whether the keyboard trigger of the code is held, and whether a Control key is.
bool edit_key_held(int32_t code);
bool edit_control_held();

// The top camera's height for a zoom value.
inline float top_camera_height(float zoom) { return zoom * TOP_CAMERA_HEIGHT_SPAN + TOP_CAMERA_HEIGHT_BASE; }

}  // namespace morva

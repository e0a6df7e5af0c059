// game controller reflection cubes: the water and generic cubes with the sky, the vehicle cube with the world around the truck, drawn face by face into their targets
#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/item/item_draw_limits.h"
#include "game/management/item/kdop_item.h"
#include "game/management/world_batches.h"
#include "game/render/game_render_resources.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/scene/scene_lights.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment_cache.h"
#include "game/traffic/traffic.h"
#include "host_api/host_api_binder.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// Faces of the vehicle cube drawn by turns.
constexpr int32_t VEHICLE_FACES[2][3] = {{3, 0, 1}, {2, 5, 4}};
// A face's update target on its drawable: the cube faces follow the two flat targets.
constexpr uint32_t FIRST_FACE_TARGET = 2;
// The view of a face: 90 degrees from the cube's centre, 1 to 80 m.
constexpr float CUBE_FACE_FOV = 90.0f;
constexpr float CUBE_FACE_NEAR = 1.0f;
constexpr float CUBE_FACE_FAR = 80.0f;
// What the vehicle cube's faces show: signs and traffic lights draw their models within
// 5120 (squared metres), camera-facing items within 6400.
constexpr float CUBE_ITEM_DRAW_LIMIT_SQ = 5120.0f;
constexpr float CUBE_FACING_DISTANCE_LIMIT = 6400.0f;

// The render paths that draw no reflection cubes.
bool path_draws_cubes(gfx_path_t path)
{
    return path != 0 && path != 1 && path != 19;
}

// The drawing of faces into one cube target: the target's context in a scene of the
// frame's render path, with the view of a face (the target's size) pushed. Each face gets
// the camera at the centre turned to the face, its depth and stencil cleared (the sky
// covers every pixel's colour), and its picture taken into the face when it ends. When
// the pass ends the frame's own scene goes on in its render path. Without a target, or
// with a target of no size, nothing is drawn: context() is null.
class cube_face_pass_t {
public:
    cube_face_pass_t(r_drawable_t* target, gfx_path_t path) : m_target(target), m_path(path)
    {
        m_context = target && gfx_drawable_context ? gfx_drawable_context(target) : nullptr;
        int32_t width = 0, height = 0;
        if (m_context)
            gfx_drawable_get_size(target, &width, &height);
        if (width <= 0 || height <= 0) {
            m_context = nullptr;
            return;
        }
        m_view.rect = {0.0f, float(width), float(height), 0.0f};
        m_view.scissor = m_view.rect;
        m_view.near_plane = CUBE_FACE_NEAR;
        m_view.far_plane = CUBE_FACE_FAR;
        m_view.fov = CUBE_FACE_FOV;
        m_view.aspect = float(width) / float(height);
        m_context->begin_scene(m_path);
        scene_set_projection(&m_view, m_context);
        gfx_view_push(&m_view);
    }
    ~cube_face_pass_t()
    {
        if (!m_context)
            return;
        gfx_view_pop();
        m_context->end_scene();
        // A target on the window's own context ended the frame's scene with its own.
        const game_proc_t* process = game_proc_t::get();
        if (process && process->context)
            process->context->begin_scene(m_path);
    }
    cube_face_pass_t(const cube_face_pass_t&) = delete;
    cube_face_pass_t& operator=(const cube_face_pass_t&) = delete;

    r_context_t* context() const { return m_context; }

    void begin_face(int32_t face, const vec3& centre)
    {
        gfx_drawable_begin_update(m_target, FIRST_FACE_TARGET + uint32_t(face));
        quat_t orientation;
        cube_face_orientation(&orientation, face);
        scene_apply_camera(placement_t(centre, orientation), m_context, false, false, false);
        m_context->clear(false, true, true);
    }
    // What the face queued is drawn, then taken into the face.
    void end_face(int32_t face)
    {
        shaderlib_queue_render_and_flush(m_context);
        gfx_drawable_end_update(m_target, FIRST_FACE_TARGET + uint32_t(face));
    }

private:
    r_drawable_t* m_target;
    gfx_path_t m_path;
    r_context_t* m_context = nullptr;
    viewport_t m_view;
};

// The cube target of the game process's render resources, or null.
r_drawable_t* cube_target(const render_target_t game_render_resources_t::*which)
{
    const game_proc_t* process = game_proc_t::get();
    return process ? (process->render_resources.*which).drawable : nullptr;
}

}  // namespace

void cube_pass_lights_t::dim(pp_scene_light_u* sun, pp_truck_light_u* const* points, unsigned count)
{
    m_sun = sun;
    if (sun) {
        m_sun_saved[0] = sun->ambient;
        m_sun_saved[1] = sun->diffuse;
        m_sun_saved[2] = sun->specular;
        sun->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        sun->diffuse = sun->diffuse * 0.8f;
        sun->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    for (unsigned i = 0; i < 2; ++i) {
        m_points[i] = i < count ? points[i] : nullptr;
        if (m_points[i]) {
            m_point_saved[i] = m_points[i]->specular;
            m_points[i]->specular = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
}

void cube_pass_lights_t::restore()
{
    // Put back as they were: the point lights' specular colours are not taken from their
    // ambient colours, which would change the scene after every pass.
    if (m_sun) {
        m_sun->ambient = m_sun_saved[0];
        m_sun->diffuse = m_sun_saved[1];
        m_sun->specular = m_sun_saved[2];
    }
    for (unsigned i = 0; i < 2; ++i)
        if (m_points[i])
            m_points[i]->specular = m_point_saved[i];
    m_sun = nullptr;
    m_points[0] = m_points[1] = nullptr;
}

void game_ctrl_u::pre_render()
{
    if (!reflections_on)
        return;
    const game_proc_t* process = game_proc_t::get();
    const float dt = process ? float(process->get_frame_time()) : 0.0f;
    bool full_refresh = false;
    sky_cube_timer -= dt;
    if (sky_cube_timer <= 0.0f) {
        render_sky_cube(true);
        sky_cube_timer = WATER_CUBE_PERIOD;
        full_refresh = true;
    }
    render_vehicle_cube();
    world_cube_timer -= dt;
    if (world_cube_timer <= 0.0f && !full_refresh) {
        render_sky_cube(false);
        world_cube_timer = GENERIC_CUBE_PERIOD;
    }
}

vec3 game_ctrl_u::cube_centre() const
{
    vec3 centre(0.0f, 0.0f, 0.0f);
    if (const game_actor_u* held = actor.get())
        held->get_focus_point(&centre);
    return centre;
}

void game_ctrl_u::render_sky_cube(bool water)
{
    const game_proc_t* process = game_proc_t::get();
    if (process && !path_draws_cubes(process->render_path))
        return;
    if (water)
        ++water_cube_renders;
    else
        ++generic_cube_renders;
    cube_face_pass_t pass(cube_target(water ? &game_render_resources_t::water_cube
                                            : &game_render_resources_t::generic_cube),
                          process ? process->render_path : 0);
    if (!pass.context())
        return;
    const vec3 centre = cube_centre();
    environment_u* env = environment.get();
    for (int32_t face = 0; face < 6; ++face) {
        pass.begin_face(face, centre);
        if (env) {
            env->draw_skybox();
            env->draw_sun();
        }
        flush_instance_batches(false);
        pass.end_face(face);
    }
}

void game_ctrl_u::render_vehicle_cube()
{
    const game_proc_t* process = game_proc_t::get();
    if (process && !path_draws_cubes(process->render_path))
        return;
    const int32_t* faces = VEHICLE_FACES[vehicle_face_toggle ? 1 : 0];
    vehicle_face_toggle = !vehicle_face_toggle;
    for (unsigned f = 0; f < 3; ++f)
        vehicle_faces[f] = faces[f];
    cube_face_pass_t pass(cube_target(&game_render_resources_t::vehicle_cube), process ? process->render_path : 0);
    r_context_t* context = pass.context();
    if (!context)
        return;

    // The pass's own light, sky and reach.
    pp_truck_light_u* const point_lights[2] = {scene_truck_light(), scene_unlit_truck_light()};
    cube_pass_lights_t lights;
    lights.dim(scene_sun_light(), point_lights, 2);
    environment_u* env = environment.get();
    const bool bright_sky = env && env->lightning_flash;
    if (env) {
        env->lightning_flash = true;
        env->set_clouds_visible(true);
    }
    sign_draw_limit_sq = tr_light_draw_limit_sq = CUBE_ITEM_DRAW_LIMIT_SQ;
    facing_distance_limit = CUBE_FACING_DISTANCE_LIMIT;

    // The static geometry around the truck, gathered once for the three faces.
    const vec3 centre = cube_centre();
    ref_array_t<kdop_item_u> gathered;
    r_proto_t* extra = nullptr;
    segment_cache_cube_u* cache = cube_segment_cache.get();
    collect_cube_segments(cache, centre, &gathered, &extra);
    if (cache)
        cache->age_entries();
    traffic_u* cars = traffic.get();

    for (unsigned f = 0; f < 3; ++f) {
        const int32_t face = faces[f];
        pass.begin_face(face, centre);
        if (env) {
            env->draw_skybox();
            env->draw_sun();
        }
        flush_instance_batches(false);
        shaderlib_queue_render_and_flush(context);
        if (cache) {
            cache->refresh_entries();
            cache->queue_protos();
        }
        if (extra)
            gfx_queue_proto(extra);
        if (face != 3)
            for (unsigned i = 0; i < gathered.count(); ++i)
                if (kdop_item_u* item = gathered.get(i))
                    item->draw_extras();
        if (cars)
            cars->update_models(true);
        flush_facing_batches();
        flush_instance_batches(false);
        pass.end_face(face);
    }

    lights.restore();
    if (env) {
        env->lightning_flash = bright_sky;
        env->set_clouds_visible(false);
    }
    sign_draw_limit_sq = tr_light_draw_limit_sq = ITEM_DRAW_LIMIT_SQ;
    facing_distance_limit = FACING_DISTANCE_LIMIT;
    gathered.clear();
}

}  // namespace morva

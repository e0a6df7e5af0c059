// scene views: the projection of a view and a camera placement loaded into the shared packets, and the cube-map face orientations
#include <numbers>

#include "game/scene/scene.h"
#include "mvcore/math/frustum.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// Loads the view of a placement into a camera packet.
void load_camera(pp_camera_u* packet, const placement_t& placement)
{
    placement.compute_inverse_matrix(&packet->matrix);
    placement.compute_matrix(&packet->matrix_inv);
}

// Points multiply matrices from the left (p * view). The world mirrored through the
// diagonal before the view sees it: the diagonal on the left of the view, on the right of
// its inverse. The floor reflection uses this: heights flip through the floor at y 0.
void mirror_world(pp_camera_u* packet, const mat4& diagonal)
{
    mult_matrix_matrix(&packet->matrix, diagonal, packet->matrix);
    mult_matrix_matrix(&packet->matrix_inv, packet->matrix_inv, diagonal);
}

// The picture mirrored through the diagonal after the view: the diagonal on the right of
// the view, on the left of its inverse. A rear-view mirror swaps left and right about its
// own camera wherever it stands; mirroring the world instead would swap them about the
// world's x 0 and leave the camera looking at empty sky far from the origin.
void mirror_picture(pp_camera_u* packet, const mat4& diagonal)
{
    mult_matrix_matrix(&packet->matrix, packet->matrix, diagonal);
    mult_matrix_matrix(&packet->matrix_inv, diagonal, packet->matrix_inv);
}

mat4 diagonal(float x, float y)
{
    mat4 m(1.0f);
    m[0] = x;
    m[5] = y;
    return m;
}

}  // namespace

void scene_set_projection(const viewport_t* view, r_context_t* context)
{
    if (!view)
        return;
    mat4 projection;
    r_frustum_projection_matrix(&projection, view->rect, view->near_plane, view->far_plane, view->fov, view->aspect);
    for (pp_camera_u* packet : {scene_camera_packet(), scene_sky_camera_packet(), scene_preview_camera_packet(),
                                scene_sprite_camera_packet()})
        if (packet)
            packet->projection = projection;
    if (context)
        context->viewport(view);
}

void scene_apply_camera(const placement_t& camera, r_context_t* context, bool origin_only, bool mirror_x,
                        bool mirror_y)
{
    const placement_t at_origin(vec3(0.0f, 0.0f, 0.0f), camera.orientation);
    pp_camera_u* scene_camera = scene_camera_packet();
    pp_camera_u* sky_camera = scene_sky_camera_packet();
    if (scene_camera)
        load_camera(scene_camera, camera);
    if (sky_camera)
        load_camera(sky_camera, at_origin);
    for (pp_camera_u* packet : {scene_camera, sky_camera}) {
        if (!packet)
            continue;
        if (mirror_x)
            mirror_picture(packet, diagonal(-1.0f, 1.0f));
        if (mirror_y)
            mirror_world(packet, diagonal(1.0f, -1.0f));
    }
    pp_scene_light_u::refresh(nullptr);
    pp_projection_u::refresh_all();
    pp_truck_light_u::refresh_all();

    const placement_t& loaded = origin_only ? at_origin : camera;
    mat4 view, inverse;
    loaded.compute_inverse_matrix(&view);
    loaded.compute_matrix(&inverse);
    gfx_camera_load(view, inverse);
    if (context)
        context->set_matrix(0, *gfx_camera_matrix());
}

void cube_face_orientation(quat_t* out, int face)
{
    constexpr float pi = std::numbers::pi_v<float>;
    const vec3 x(1.0f, 0.0f, 0.0f), y(0.0f, 1.0f, 0.0f), z(0.0f, 0.0f, 1.0f);
    quat_t a, b;
    switch (face) {
    case 1:
        a.set_axis_angle(z, pi);
        b.set_axis_angle(y, -pi / 2);
        *out = a * b;
        return;
    case 2:
        out->set_axis_angle(x, pi / 2);
        return;
    case 3:
        out->set_axis_angle(x, -pi / 2);
        return;
    case 4:
        out->set_axis_angle(x, pi);
        return;
    case 5:
        out->set_axis_angle(z, pi);
        return;
    default:
        a.set_axis_angle(z, pi);
        b.set_axis_angle(y, pi / 2);
        *out = a * b;
        return;
    }
}

}  // namespace morva

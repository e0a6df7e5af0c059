// flare drawer: fading a flare by distance and direction and filing it, in view axes, into the frame's flare batches
#include <algorithm>
#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/models/model_template.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/scene.h"
#include "mvcore/math/geometry_points.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

namespace {

// Flares farther than 400 m are dropped; from 300 m they fade out (squared distances).
constexpr float FLARE_FAR_SQ = 160000.0f;
constexpr float FLARE_FADE_SQ = 90000.0f;
constexpr float FLARE_FADE_FACTOR = 1.0f / (FLARE_FAR_SQ - FLARE_FADE_SQ);
// How far in front of the light, towards the camera, the sprite sits.
constexpr float FLARE_LIFT = 0.5f;

float dot(const vec3& a, const vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

}  // namespace

void base_ctrl_u::render_flare(model_template_u* model, const placement_t& placement, uint32_t mode, float scale,
                               uint32_t colour)
{
    batch_mesh_t mesh;
    if (!batch_mesh_of(model, &mesh) || !mesh.usable()) {
        bool known = false;
        for (const model_template_u* reported : flare_reported)
            known = known || reported == model;
        if (!known) {
            flare_reported.append(model);
            error("[game] A flare model without a usable first piece draws nothing.");
        }
        return;
    }
    uint8_t alpha = 255;
    vec3 position = placement.position;
    if (mode == FLARE_MODE_VIEW) {
        if (colour != 0)
            alpha = uint8_t(colour >> 24);
    } else {
        vec3 eye;
        gfx_get_camera(&eye);
        const vec3 d = eye - placement.position;
        const float s = dot(d, d);
        if (s > FLARE_FAR_SQ)
            return;
        const float length = std::sqrt(s);
        const vec3 n = length > 0.0f ? d * (1.0f / length) : vec3(0.0f, 0.0f, 0.0f);
        float f = 1.0f;
        if (mode == FLARE_MODE_DIRECTIONAL)
            f = std::clamp(5.0f * dot(placement.orientation.get_cartes(), n), 0.0f, 1.0f);
        else if (mode == FLARE_MODE_COSINE)
            f = dot(placement.orientation.get_cartes(), n);
        // A light turned away is dropped before the fade, so that a flare exactly at the
        // far distance is still drawn (with alpha 0) rather than dropped by its fade.
        if (f <= 0.0f)
            return;
        if (s > FLARE_FADE_SQ)
            f = (FLARE_FAR_SQ - s) * FLARE_FADE_FACTOR * f;
        alpha = uint8_t(std::min(f, 1.0f) * 255.49f);
        const pp_camera_u* camera = scene_camera_packet();
        const vec3 lifted = placement.position + n * FLARE_LIFT;
        position = camera ? point_rotate(lifted, camera->matrix) : lifted;
    }
    add_instance(model, mesh, position, scale, alpha, colour);
}

}  // namespace morva

// world render batches: the records that feed the sprite, instance and camera-facing batches of a world
#pragma once
#include <cstdint>

#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class c_item_t;
class model_template_u;
struct render_batch_t;

// The most vertices a batch holds: its indices are 16-bit.
constexpr uint32_t BATCH_VERTEX_LIMIT = 65536;
// The radius of the sphere around a sprite or a leaf instance that must be in view.
constexpr float BATCH_VISIBLE_RADIUS = 12.0f;
// Camera-facing instances are drawn closer than this (squared metres).
constexpr float FACING_DISTANCE_LIMIT = 360000.0f;

// The small mesh a batch record copies into its batch: the first piece of a model
// template (positions, texture coordinates, per-vertex colours, 16-bit indices) and the
// material of the batch it belongs to. The colours may be missing (white).
struct batch_mesh_t {
    const vec3* positions = nullptr;
    const vec2* uvs = nullptr;
    const uint32_t* colours = nullptr;
    const uint16_t* indices = nullptr;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    c_item_t* material = nullptr;

    // Whether the mesh can be written into a batch: vertices, indices within its
    // vertices and at most a batch's vertices.
    bool usable() const;
};

// The mesh of the first piece of a template with that piece's material; false (the mesh
// left empty) for no template or a template without a usable first piece.
bool batch_mesh_of(const model_template_u* model, batch_mesh_t* out);

// A model instance of this frame (the flare drawer adds them): the template (counted),
// where and how large, its alpha and colour (0 takes the template's vertex colours).
struct batch_instance_t {
    ref_ptr_t<> model;
    batch_mesh_t mesh;
    vec3 position{0.0f, 0.0f, 0.0f};
    float scale = 1.0f;
    uint8_t alpha = 255;
    uint32_t colour = 0;
    render_batch_t* batch = nullptr;
};

// A camera-facing instance of this frame (tree leaves): the template (counted), where,
// the direction it faces and its colour (0 takes the template's vertex colours).
struct batch_facing_t {
    ref_ptr_t<> model;
    batch_mesh_t mesh;
    vec3 position{0.0f, 0.0f, 0.0f};
    vec3 facing{0.0f, 0.0f, -1.0f};
    uint32_t colour = 0;
    render_batch_t* batch = nullptr;
};

// A sprite definition of the world: its template, made from the definition's model when
// first needed, and the mesh read from it.
struct batch_sprite_def_t {
    owner_ptr_t<model_template_u> model;
    batch_mesh_t mesh;
    bool loaded = false;
};

}  // namespace morva

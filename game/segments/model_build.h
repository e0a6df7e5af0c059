// model and prefab segment builders: model items and prefabs into segments, their static collision, the prefab geometry operations, terrain grid normals and material blending helpers
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/math/mat_sq.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class model_item_u;
class model_template_u;
class prefab_item_u;
class segment_t;
struct segment_vertex_t;

// The model builder (segment type 4): the "vis" part of the item's model in world space,
// scaled, turned and moved to its node; the item's hookups from the model's locators;
// the building effects for the time of day; the cache registration unless standalone.
// False, with nothing built, when the model cannot be made or has no "vis" part.
bool build_model_segment(segment_t* segment, model_item_u* item, bool standalone);
// The model's "coll" and "wcoll" parts as triangle meshes of the world's physics scene
// (group 12, material 2) kept by the segment; sets the collision flag. False when the
// model cannot be made.
bool build_model_collision(segment_t* segment, model_item_u* item);
// The prefab builder (segment type 3): the "vis" part of the prefab's model placed, one
// terrain piece per descriptor node with terrain, vegetation on it, and (unless
// standalone) the cache registration. False when the prefab's model cannot be made.
bool build_prefab_segment(segment_t* segment, prefab_item_u* prefab, bool standalone);
// The terrain edges of the roads with segments at the prefab's nodes joined to the
// terrain pieces of the prefab's own built segment, each joined road marked changed in
// the segment cache; nothing without a segment. A road built after the prefab asks it.
void join_prefab_seams(prefab_item_u& prefab);

// What a prefab's segment holds, counted before its block is had.
struct prefab_plan_t {
    uint32_t vertices = 0;
    uint32_t indices = 0;
    uint32_t outline_vertices = 0;
    mat4 placement;
    uint32_t model_pieces = 0;
    uint32_t first_model_piece = 0;
    uint32_t nodes = 0;
    bool has_model = false;  // the template was made
    bool has_vis = false;    // and it has a "vis" part
    // The template the counts came from, kept for the build (files that destroy a plan
    // include the template's class).
    owner_ptr_t<model_template_u> model;
};
// The prefab's placement: its rotation with the translation that puts the origin node on
// map node 0. A point q of the model or the descriptor lies at R q + T.
void prefab_get_placement(const prefab_item_u* prefab, mat4* out);
// The mean position of the prefab's nodes.
vec3 prefab_get_centre(const prefab_item_u* prefab);
// The "vis" pieces' totals and each terrain node's vertices, indices and outline; false
// when the template cannot be made. A missing "vis" part is reported (counts stay 0).
bool prefab_count_pieces(prefab_plan_t* plan, prefab_item_u* prefab);
// The bytes of a prefab segment's block (piece arrays from their sizes, then vertices,
// outline vertices and indices).
size_t prefab_geometry_size(const prefab_plan_t& plan, uint32_t piece_count);

// Smooth normals of one side's terrain grid of (rows + 1) x (quads + 1) vertices: the
// inner rows 1 to rows - 1 (column 0 from first_column, one normal per row, when given),
// and the border rows 0 and rows. flip reverses the cross product (a left side).
void grid_normals_inner(uint32_t rows, uint32_t quads, segment_vertex_t* grid, bool flip, const vec3* first_column);
void grid_normals_border(uint32_t rows, uint32_t quads, segment_vertex_t* grid, bool flip);

// The lighting grey at a point as round(vertex_light * 255): in the three colour bytes
// (alpha 0), or in all four.
uint32_t light_grey_rgb(const segment_t* segment, const vec3& point);
uint32_t light_grey_rgba(const segment_t* segment, const vec3& point);
// (1 - t) a + t b for each of the four components.
void lerp_vec4(float* out, const float* a, const float* b, float t);

}  // namespace morva

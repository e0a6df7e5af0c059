// editor overlays: the start marker, the ground grid, the pin and label buffers and the queue the editor draws them through
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/math/vec_names.h"

namespace morva {

class r_proto_t;
class r_queue_t;
class segment_t;
class zml_buffer_t;

// The box at the start position: its corners and triangles.
constexpr unsigned START_MARKER_VERTICES = 8;
constexpr unsigned START_MARKER_INDEX_COUNT = 36;
extern const uint16_t START_MARKER_INDICES[START_MARKER_INDEX_COUNT];
// The ground grid: 9 x 9 vertices, 8 x 8 quads of two triangles.
constexpr unsigned GRID_SIDE = 9;
constexpr unsigned GRID_VERTICES = GRID_SIDE * GRID_SIDE;
constexpr unsigned GRID_INDEX_COUNT = 6 * (GRID_SIDE - 1) * (GRID_SIDE - 1);
// The bytes of the pin and the label buffer.
constexpr int PIN_BUFFER_SIZE = 131072;
constexpr int LABEL_BUFFER_SIZE = 32768;
// Below these zoom values of the current camera the node pins and crosses, and the
// start marker, are drawn.
constexpr float PIN_ZOOM_LIMIT = 0.1f;
constexpr float START_MARKER_ZOOM_LIMIT = 0.35f;
// The side of an icon in reference units.
constexpr float PIN_SIZE = 12.0f;

constexpr const char* START_MARKER_MATERIAL = "/material/editor/startpos.mat";
constexpr const char* GRID_MATERIAL = "/material/editor/bcgmap.mat";
constexpr const char* ICON_NODE_SEL = "/material/editor/ico_node_sel.mat";
constexpr const char* ICON_NODE_IN = "/material/editor/ico_node_in.mat";
constexpr const char* ICON_NODE_ALL = "/material/editor/ico_node_all.mat";
constexpr const char* ICON_NODE_IN_NT = "/material/editor/ico_node_in_nt.mat";
constexpr const char* ICON_NODE_ITEM = "/material/editor/ico_node_item.mat";
constexpr const char* ICON_NODE_CUT = "/material/editor/ico_node_cut.mat";
constexpr const char* ICON_NODE_SIGN = "/material/editor/ico_node_sign.mat";
constexpr const char* ICON_HEIGHT_SEL = "/material/editor/ico_height_sel.mat";

// The marker's corners for the start position: the bottom square at its height, the top
// square 2 m above, each corner 1 m out on x and z, in the order (-1, +1), (+1, +1),
// (+1, -1), (-1, -1).
void start_marker_positions(const vec3& start, vec3 out[START_MARKER_VERTICES]);
// The grid's vertices row by row (x from -80000 to 80000, z from -40800 to 40800, y -15),
// their texture coordinates in eighths, and the indices of its quads.
void background_grid_geometry(vec3 positions[GRID_VERTICES], vec2 texcoords[GRID_VERTICES],
                              uint16_t indices[GRID_INDEX_COUNT]);

// What the editor controller keeps for its overlays. The buffers and the queue are made
// with it; the two protos when the editor starts (they read the arrays here).
struct edit_overlays_t {
    edit_overlays_t();
    ~edit_overlays_t();
    edit_overlays_t(const edit_overlays_t&) = delete;
    edit_overlays_t& operator=(const edit_overlays_t&) = delete;

    // Lets the protos go; each stops reading the arrays first.
    void release_protos();

    vec3 marker[START_MARKER_VERTICES];
    r_proto_t* marker_proto = nullptr;
    vec3 grid_positions[GRID_VERTICES];
    vec2 grid_texcoords[GRID_VERTICES];
    uint16_t grid_indices[GRID_INDEX_COUNT];
    r_proto_t* grid_proto = nullptr;
    zml_buffer_t* pins = nullptr;
    zml_buffer_t* labels = nullptr;
    r_queue_t* queue = nullptr;
    // The material of the last icon put into the pin buffer (its path is not repeated).
    const char* last_icon = nullptr;
    // The segments reported for having no edge (once each).
    array_dyn_t<const segment_t*> edgeless_reported;
};

// A render proto of triangles over the overlays' arrays (kind 0 the start marker, 1 the
// grid) with the material, on the scene's editor packets; null (reported) when the host
// has no proto or packet left or the material cannot be had.
r_proto_t* overlay_make_proto(edit_overlays_t* overlays, unsigned kind, const char* material);

}  // namespace morva

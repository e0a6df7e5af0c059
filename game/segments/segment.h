// segments: the drawable and collidable geometry one map item builds for itself, and the process-wide use order of segments
#pragma once
#include <cstddef>
#include <cstdint>

#include "game/management/item/kdop_item.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/vec_names.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class fs_whole_file_t;
class material_u;
class physics_shape_t;
class r_proto_t;
class prefab_item_u;
class road_item_u;
class triangle_heap_t;
struct r_packet_format_t;
struct segment_lru_node_t;

// One vertex of a segment piece and of the segment file: 36 bytes, no padding.
struct segment_vertex_t {
    vec3 position;    // world coordinates, metres, y up
    vec3 normal;      // unit length
    uint32_t colour;  // bytes red, green, blue, alpha (alpha in the top byte of the word)
    vec2 uv;
};
static_assert(sizeof(segment_vertex_t) == 36, "segment vertices are 36 bytes");
static_assert(offsetof(segment_vertex_t, normal) == 12 && offsetof(segment_vertex_t, colour) == 24 &&
              offsetof(segment_vertex_t, uv) == 28);

// The element formats of a segment's vertex streams: the vertices are interleaved, so
// every stream reads 36 bytes from one vertex to the next (a format's third byte).
extern const r_packet_format_t segment_float3;
extern const r_packet_format_t segment_float2;
extern const r_packet_format_t segment_ubyte4;

// Segment flag bits.
enum segment_flag_t : uint32_t {
    SEG_ACTIVE = 0x1,            // shown: drawn every frame while set
    SEG_COLLISION = 0x2,         // collision shapes present
    SEG_CACHED = 0x4,            // pieces merged into the world's segment cache
    SEG_NO_PROJECTION = 0x8,     // projected textures leave the pieces out
};

// Which builder filled a segment.
enum segment_type_t : uint32_t {
    SEGMENT_ROAD = 0,
    SEGMENT_ROAD_TERRAIN = 1,  // the road variant built by the terrain-only builder
    SEGMENT_BUILDINGS = 2,
    SEGMENT_PREFAB = 3,
    SEGMENT_MODEL = 4,
};

// Collision shapes are dropped when nothing asked for them for longer than this.
constexpr uint64_t SEGMENT_COLLISION_LIFE_USEC = 1500000;

// The bounds of an item whose build has no vertex: this many metres around its first node
// along every axis.
constexpr float SEGMENT_EMPTY_BOUNDS_MARGIN = 50.0f;

// A light map that darkens the vertices of a segment: texel (i, k) lies at i + width * k,
// i along x and k along z. The tile holds a reference to the memory-manager item that
// holds the image and to its resource unit; both go with the tile, and moving a tile
// moves them.
struct segment_shadow_tile_t {
    float origin_x = 0.0f;
    float inv_width = 0.0f;  // 1 / the tile's width in metres
    float origin_z = 0.0f;
    float inv_depth = 0.0f;  // 1 / the tile's depth in metres
    uint32_t width = 512;    // texels
    uint32_t height = 512;
    const uint8_t* texels = nullptr;
    c_item_ptr_t item;
    ref_ptr_t<> unit;
};

// A vegetation model placed beside a road, drawn by the world's render batches while the
// segment is active.
struct segment_vegetation_t {
    vec3 position;
    vec3 normal;
    uint32_t model;
    uint32_t colour;
    uint32_t batch_link;
};
static_assert(sizeof(segment_vegetation_t) == 36);

// What the outline of a road segment needs of its road: the road's step count and the
// terrain quad count of each side (right side first, as the outline block holds them).
struct segment_road_outline_t {
    uint32_t steps = 0;
    uint32_t right_quads = 0;
    uint32_t left_quads = 0;
};

// The geometry of one map item: a list of pieces, each a run of 36-byte vertices and
// 16-bit indices with its own render proto (one material) and bounding sphere. All piece
// arrays, vertices and indices sit in one host memory block that the segment owns. On
// demand the segment also carries the item's static collision shapes.
//
// Pool segments are registered in the process-wide use order (front: used last) and are
// made and deleted by the world's segment pool; segments built for a moment (previews,
// bounds, the map build) are made and deleted by their user, with or without
// registration, and may have no owner.
class segment_t {
public:
    // Everything empty; a registered segment joins the use order at its front.
    explicit segment_t(bool register_use = false);
    // Releases the geometry, drops the collision shapes, tells a live owner that its
    // segment is gone, leaves the use order and lets the owner go.
    ~segment_t();
    segment_t(const segment_t&) = delete;
    segment_t& operator=(const segment_t&) = delete;

    // The bytes the piece arrays of piece_count pieces take, with room for
    // outline_vertices outline vertices behind them. Builders add the bytes of every
    // piece's vertices and indices behind this to size the block.
    static size_t piece_arrays_size(uint32_t piece_count, uint32_t outline_vertices);
    // Takes the block (host memory, freed with mem_sys_free) as the segment's geometry and
    // lays the piece arrays out in it, zeroed: index counts, index pointers, sphere
    // centres, sphere radii, vertex counts, vertex pointers (one more when outline
    // vertices are asked for, pointing at them), protos, then the outline vertices. A
    // geometry held before goes first. Answers the bytes used; the builder points every
    // piece's vertex and index pointer at its run behind them.
    size_t layout_pieces(void* block, uint32_t piece_count, uint32_t outline_vertices);

    // Queues the segment's extra proto, then (with force, or when not cached) every
    // piece proto whose bounding sphere the view sees, then the owner's extras. A segment
    // whose pieces were never laid out is reported and draws no pieces and no extras.
    void draw(bool force);
    // Shows or hides the segment; nothing happens when it is already so. The owner is
    // told; a cached segment asks the world's segment cache to rebuild the index data of
    // its entries.
    void set_active(bool active);
    // Once per frame: collision shapes not asked for in the last 1.5 s (inclusive) are
    // dropped, leaving the segment where it is in the use order; collision still in use
    // moves the segment to the front.
    void touch(uint64_t now);
    // Collision was asked for now: keeps it alive and moves the segment to the front.
    void mark_used(uint64_t now);
    void move_to_front();
    // Tells the world the geometry goes, destroys the shadow tiles, then frees the protos
    // and the geometry block. The segment stays, without pieces.
    void release_geometry();

    // The item's k-DOP bounds from the vertices of every drawn piece, widened by 0.5 m;
    // without any vertex a 50 m box around the item's first node (reported) and false.
    bool compute_bounds(kdop_item_u* item) const;
    // The editor's selection outline in debug lines. Road segments draw the terrain
    // strips of the outline block from the road's numbers; prefab segments one strip per
    // descriptor node with terrain and a quad count, none with "No Boundary"; other types
    // draw nothing.
    void draw_outline(kdop_item_u* item, const segment_road_outline_t* road = nullptr) const;
    // Writes the segment file "/map/<map name>/<edge index>.sbd" through a temporary file
    // beside it, so that a failed write leaves no partial file. False without pieces,
    // for a map name that is not one plain file name, and when the file cannot be
    // created, written or put in place.
    bool save_sbd(const char* map_name, uint32_t edge_index) const;
    // Writes the same file into the whole-file writer and finishes it without putting it
    // in place, so that a build writes every file before any replaces an old one (the
    // caller commits). A segment without pieces writes its type and a piece count of 0,
    // as the build writes one file per item. False (reported) for a map name that is not
    // one plain file name and when the file cannot be made or written.
    bool stage_sbd(fs_whole_file_t* out, const char* map_name, uint32_t edge_index) const;
    // Switches the effects of the building materials of every drawn piece between day and
    // night.
    void set_building_effects(bool day);
    // Appends the solid pieces of road and prefab segments to the heap.
    void add_triangles(triangle_heap_t& heap) const;

    // Fills the segment (without geometry) from the road: type 0, the road as owner
    // unless bounds only, every piece counted, laid out in one block and built, and the
    // road queued for the world's segment cache unless bounds only. False, with nothing
    // built, for a road too short for one step, a road without a usable look and a block
    // that cannot be had. A terrain-only road is built by build_terrain_road.
    bool build_road(road_item_u* road, bool bounds_only);
    // The same for a terrain-only road (type 1): only the right side's terrain strip
    // starting on the curve, its railing and vegetation, over the road's quad steps.
    // False for a road shorter than half a quad and a block that cannot be had.
    bool build_terrain_road(road_item_u* road, bool bounds_only);
    // The static collision of a road segment built by build_road: the terrain grids and
    // their boundary walls (none with "No Boundary"), the road surface (the city road's
    // sidewalks and road, or the ordinary road), the median and the railing pieces, each a
    // triangle mesh of the world's physics scene owned by the segment.
    // Sets the collision bit; false without a physics scene.
    bool build_road_collision(road_item_u* road);
    // The static collision of a terrain-only road's segment: its right terrain grid and
    // its railing, no walls. False without a physics scene or quad steps.
    bool build_terrain_road_collision(road_item_u* road);
    // The static collision of a prefab segment built by the prefab builder: its model's
    // "coll" part (group 14), the terrain pieces (their material's group) and one mesh of
    // boundary walls (group 9). A prefab whose model has no "coll" part gets none, not
    // even its terrain, and the collision flag stays clear; false then.
    bool build_prefab_collision(prefab_item_u* prefab);
    // The darkening at a point from the first shadow tile holding it, in [0.05, 1]; 1
    // outside every tile.
    float shadow_light(const vec3& point) const;
    // The shadow light times the world's lighting noise, at most 1.
    float vertex_light(const vec3& point) const;

    // The number of outline vertices laid out behind the piece arrays.
    uint32_t get_outline_count() const { return m_outline_count; }
    const segment_vertex_t* get_outline() const
    {
        return m_outline_count && vertex_data ? vertex_data[piece_count] : nullptr;
    }

    uint64_t last_use = 0;
    uint32_t flags = 0;
    uint32_t type = SEGMENT_ROAD;
    ref_ptr_t<kdop_item_u> owner;
    vec3 centre{0.0f, 0.0f, 0.0f};
    vec3* sphere_centres = nullptr;
    float* sphere_radii = nullptr;
    uint32_t piece_count = 0;
    r_proto_t** protos = nullptr;
    r_proto_t* extra_proto = nullptr;
    uint32_t* vertex_counts = nullptr;
    segment_vertex_t** vertex_data = nullptr;
    uint32_t* index_counts = nullptr;
    uint16_t** index_data = nullptr;
    array_dyn_t<segment_shadow_tile_t> shadow_tiles;
    segment_lru_node_t* lru_node = nullptr;
    array_dyn_t<auto_ptr_t<physics_shape_t>> collision_shapes;
    void* geometry_block = nullptr;
    array_dyn_t<segment_vegetation_t> vegetation;
    // A road segment's whole terrain grid run from piece 12's vertices on: 16-bit indices
    // split it into windows of pieces 12 and up, and piece 12 counts only the first window.
    uint32_t terrain_run_count = 0;

private:
    void forget_pieces();
    void draw_prefab_outline(const prefab_item_u* prefab) const;

    uint32_t m_outline_count = 0;
};

// A new render proto for one piece of the segment: its vertex and index packets read the
// piece's runs, its material is the material's item, and its parameter packets are the
// scene's unlit set (kind 1), the first or second tunnel set (2, 3) or the plain set (any
// other kind). Null (reported) when the host has no proto or packet left.
r_proto_t* segment_make_proto(segment_t* segment, uint32_t piece, material_u* material, uint32_t packet_kind);

// Drops one count of a proto of a segment; a piece proto made by segment_make_proto stops
// reading its segment first, so a render queue that still holds it draws nothing.
void segment_release_proto(r_proto_t* proto);

// The least recently used registered segment, or null; and how many are registered.
segment_t* segment_lru_oldest();
unsigned segment_lru_count();
// The registered segment one place nearer the front than the given one, or null at the
// front (and for a segment that is not registered).
segment_t* segment_lru_newer(const segment_t* segment);

}  // namespace morva

// road segment builder: counting a road's pieces, one block laid out with materials and scene sets, the geometry builders in order, piece bounds and the segment cache
#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/segments/road_build.h"
#include "game/segments/road_terrain.h"
#include "game/segments/segment_cache.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"

namespace morva {

namespace {

using material_list_t = array_dyn_t<resource_tie_t<material_u>>;


// One entry per kind, null until road_set_piece_builder fills it. Only the pointer is kept, so an
// installed builder has to outlive every build that may use it. A null entry is a normal state:
// the kind is left out of the counts, the layout and the build alike.
const road_piece_builder_t* piece_builders[ROAD_PIECE_KINDS] = {};

// Said once per kind when a road would have pieces of a kind no builder makes yet.
void report_kind_missing(road_piece_kind_t kind)
{
    // Function statics last as long as the program, so a second road with the same missing kind
    // stays silent.
    static bool reported[ROAD_PIECE_KINDS] = {};
    static const char* const texts[ROAD_PIECE_KINDS] = {
        "[game] Road markings are not built yet: roads are drawn without them.",
        "[game] Road railings are not built yet: roads are drawn without them.",
        "[game] Road terrain strips are not built yet: roads are drawn without them.",
        "[game] Road cracks are not built yet: roads are drawn without them.",
    };
    if (reported[kind])
        return;
    reported[kind] = true;
    warning("%s", texts[kind]);
}

// The builder of a kind the road needs, or null (said once).
const road_piece_builder_t* needed(road_piece_kind_t kind)
{
    const road_piece_builder_t* builder = piece_builders[kind];
    if (!builder)
        report_kind_missing(kind);
    return builder;
}

// A strip of S steps: two vertices per cross-section, six indices per step.
uint32_t strip_vertices(uint32_t steps, uint32_t strips)
{
    // Neighbouring steps share a cross-section, hence the one extra: 10 steps in one strip have 11
    // cross-sections and 22 vertices.
    return 2 * (steps + 1) * strips;
}

uint32_t strip_indices(uint32_t steps, uint32_t strips)
{
    // Two triangles per step: 10 steps in one strip take 60 indices.
    return 6 * steps * strips;
}

// The sizes of the pieces of fixed number, by piece; 0 where a piece does not exist.
struct piece_sizes_t {
    // Slots that are never set stay 0, which the totals and the layout read as a piece that does
    // not exist.
    uint32_t vertices[ROAD_FIXED_PIECES] = {};
    uint32_t indices[ROAD_FIXED_PIECES] = {};

    void set(uint32_t piece, uint32_t v, uint32_t i)
    {
        vertices[piece] = v;
        indices[piece] = i;
    }
};

// The material in a slot of a definition list: a slot outside the list takes slot 0 (the
// default material), said once per road and fault.
material_u* material_in(const material_list_t& list, uint64_t slot, road_item_u& road, uint32_t fault,
                        const char* what, uint64_t index)
{
    // An empty list has no default either, so the result is null. Past this test the list has at
    // least one entry, which both the fallback to slot 0 and the count() - 1 in the message rely
    // on.
    if (list.is_empty())
        return nullptr;
    // The fault flag belongs to the road, not to the slot: callers that pass the same fault share
    // one message. With bad indices on both sides of a road only the first one looked up is named,
    // but both take the default.
    if (slot >= list.count()) {
        if (road.report_once(fault))
            error("[game] Road item %u names %s %llu, past the %u definitions; the default material is used.",
                  road.get_item_index(), what, static_cast<unsigned long long>(index), list.count() - 1);
        slot = 0;
    }
    return list[unsigned(slot)].get();
}

// The slot of a 16-bit material index: one on, so that 0xFFFF names the default.
uint64_t slot16(uint16_t index)
{
    // The sum is computed as an int, so the cast has to bring it back to 16 bits: 0xFFFF + 1 is
    // 0x10000 and becomes slot 0, while index 4 becomes slot 5. Without the cast 0xFFFF would ask
    // for slot 65536.
    return uint16_t(index + 1);
}

// The slot of a road material index, likewise.
uint64_t slot32(uint32_t index)
{
    // Here the wrap happens at 32 bits: 0xFFFFFFFF becomes slot 0.
    return uint32_t(index + 1);
}

// The road's surface material (its road material entry's first material).
material_u* surface_material(road_item_u& road, const resource_server_u& server)
{
    return material_in(server.road_materials, slot32(road.material), road, road_item_u::REPORTED_MATERIAL,
                       "road material", road.material);
}

void make_proto(segment_t& segment, uint32_t piece, material_u* material, uint32_t kind)
{
    // The cursor leaves a null vertex run for an empty piece, and such a piece gets no proto. The
    // piece's run therefore has to be taken before this is called.
    if (segment.vertex_data[piece])
        segment.protos[piece] = segment_make_proto(&segment, piece, material, kind);
}

// The counting pass: the sizes of the surface pieces, the transition flag, and what the
// builders of the other kinds add.
void count_pieces(segment_t& segment, road_build_context_t& context, road_item_u& road, piece_sizes_t& sizes)
{
    const uint32_t S = context.steps;
    // The railing builder writes its sizes into the context and not into the size table; a road of
    // a single step has no railings. A missing builder is reported only when a side names a
    // railing.
    if (S > 1 && (road.right.railing != ROAD_NONE16 || road.left.railing != ROAD_NONE16))
        if (const road_piece_builder_t* railings = needed(ROAD_PIECES_RAILINGS); railings && railings->count)
            railings->count(segment, context, road);

    const bool city = (road.flags & ROAD_CITY) != 0;
    // Both edge strips are counted for every road, even on a city side without a sidewalk, so
    // their runs are always part of the block.
    sizes.set(ROAD_PIECE_RIGHT_EDGE, strip_vertices(S, 1), strip_indices(S, 1));
    sizes.set(ROAD_PIECE_LEFT_EDGE, strip_vertices(S, 1), strip_indices(S, 1));
    sizes.set(ROAD_PIECE_SURFACE, strip_vertices(S, 2), strip_indices(S, 2));
    // These flags do not change any size. They only decide in lay_out_surface whether the edge
    // gets a proto; without one its run is still there but road_piece_bounds passes it over.
    context.right_edge_present = !city || road_sidewalk_size(road.flags, false) != ROAD_SIDEWALK_0M;
    context.left_edge_present = !city || road_sidewalk_size(road.flags, true) != ROAD_SIDEWALK_0M;

    const road_look_t& look = *context.look;
    const bool lines = look.center_styles[0] != 0 || look.center_styles[1] != 0 || look.ints[0] != 0 || look.ints[1] != 0;
    if (lines)
        if (const road_piece_builder_t* markings = needed(ROAD_PIECES_MARKINGS); markings && markings->count)
            markings->count(segment, context, road);
    // The markings' counts stay 0 when the look has no lines or no builder counted them, and the
    // piece then drops out of the layout and the build.
    sizes.set(ROAD_PIECE_MARKINGS, context.markings_vertices, context.markings_indices);

    // The two median pieces come together or not at all, so later code tests only one of them.
    if (look.reals[2] > 0.0f) {
        sizes.set(ROAD_PIECE_MEDIAN_EDGES, strip_vertices(S, 2), strip_indices(S, 2));
        sizes.set(ROAD_PIECE_MEDIAN, strip_vertices(S, 1), strip_indices(S, 1));
    }
    if (city) {
        // Six strips make 12 vertices per cross-section, the number ROAD_CURB_VERTICES_PER_SECTION
        // stands for. The two have to change together, because the limit on steps is derived from
        // that constant.
        context.curb_vertices = strip_vertices(S, 6);
        context.curb_indices = strip_indices(S, 6);
        sizes.set(ROAD_PIECE_CURBS, context.curb_vertices, context.curb_indices);
    }
    const node_item_u* start = road.get_node(0);
    const road_item_u* before = start ? as_road(start->backward_item.get()) : nullptr;
    // The patch needs a road arriving at the start node with a different road material. The first
    // road of a chain, and one that follows an item which is not a road, have none.
    context.transition = before && before != &road && before->material != road.material;
    if (context.transition)
        sizes.set(ROAD_PIECE_TRANSITION, 8, 12);

    // The terrain strips and their extra pieces come with the terrain builder, which also
    // writes the outline block.
    if (road.right.quad_count > 0 || road.left.quad_count > 0)
        road_count_terrain(segment, context, road, true);
    if (road.flags & ROAD_CRACKS) {
        if (needed(ROAD_PIECES_CRACKS)) {
            // A row takes two steps, or four with the half-step flag: 20 steps give 10 rows with
            // 80 vertices and 120 indices, or 5 rows with 40 and 60. The division rounds down, so
            // a very short road can have zero rows; its cracks piece still gets a number but has
            // no runs and no proto.
            const uint32_t rows = (road.flags & ROAD_HALF_STEP) ? S / 4 : S / 2;
            context.cracks = true;
            context.cracks_vertices = 8 * rows;
            context.cracks_indices = 12 * rows;
        }
    }

    // The totals decide the size of the block, and the cursor does not check its end, so every run
    // taken later has to be counted in this pass. The railing pieces and piece 12 have no entry in
    // the size table and add 0 here; that keeps the sums below from counting them twice. The sums
    // are added on, since the terrain's count may already have raised the index total.
    for (uint32_t piece = 0; piece < ROAD_FIXED_PIECES; ++piece) {
        context.vertex_total += sizes.vertices[piece];
        context.index_total += sizes.indices[piece];
    }
    // The railings' four pieces are counted by their builder; the terrain's vertices here,
    // its indices by its builder.
    for (unsigned side = 0; side < 2; ++side) {
        context.vertex_total += context.railing_visual_vertices[side] + context.railing_collision_vertices[side];
        context.index_total += context.railing_visual_indices[side] + context.railing_collision_indices[side];
    }
    context.vertex_total += context.right_terrain_vertices + context.left_terrain_vertices;
    context.vertex_total += context.cracks_vertices;
    context.index_total += context.cracks_indices;
}

// The pieces of fixed number laid out in their order with their materials and scene sets.
void lay_out_surface(segment_t& segment, road_build_context_t& context, road_item_u& road, const piece_sizes_t& sizes,
                     road_block_cursor_t& cursor)
{
    const resource_server_u& server = *context.server;
    const bool city = (road.flags & ROAD_CITY) != 0;
    const uint32_t lit = road_piece_packet_kind(context, true);
    // This order, not the piece numbers, is the order of the runs in the block. All runs are taken
    // before the first proto is made, because make_proto looks at the vertex pointers. The
    // transition piece gets only its runs here.
    for (uint32_t piece : {ROAD_PIECE_SURFACE, ROAD_PIECE_RIGHT_EDGE, ROAD_PIECE_LEFT_EDGE, ROAD_PIECE_MEDIAN_EDGES,
                           ROAD_PIECE_MEDIAN, ROAD_PIECE_CURBS, ROAD_PIECE_MARKINGS, ROAD_PIECE_TRANSITION})
        if (sizes.vertices[piece] || sizes.indices[piece])
            cursor.take(segment, piece, sizes.vertices[piece], sizes.indices[piece]);

    make_proto(segment, ROAD_PIECE_SURFACE, surface_material(road, server), lit);
    material_u* edges[2];
    if (city) {
        // City roads read their edge materials from the sidewalk list, other roads from the
        // terrain list. Both sides are looked up before the presence flags are tested, under the
        // same fault flag.
        edges[0] = material_in(server.sidewalk_materials, slot16(road.right.sidewalk), road,
                               road_item_u::REPORTED_SIDES, "sidewalk material", road.right.sidewalk);
        edges[1] = material_in(server.sidewalk_materials, slot16(road.left.sidewalk), road,
                               road_item_u::REPORTED_SIDES, "sidewalk material", road.left.sidewalk);
    } else {
        edges[0] = material_in(server.terrain_materials, slot16(road.right.terrain_material), road,
                               road_item_u::REPORTED_SIDES, "terrain material", road.right.terrain_material);
        edges[1] = material_in(server.terrain_materials, slot16(road.left.terrain_material), road,
                               road_item_u::REPORTED_SIDES, "terrain material", road.left.terrain_material);
    }
    if (context.right_edge_present)
        make_proto(segment, ROAD_PIECE_RIGHT_EDGE, edges[0], lit);
    if (context.left_edge_present)
        make_proto(segment, ROAD_PIECE_LEFT_EDGE, edges[1], lit);
    if (sizes.vertices[ROAD_PIECE_MEDIAN]) {
        material_u* centre = material_in(server.terrain_materials, slot16(road.centre_material), road,
                                         road_item_u::REPORTED_CENTRE, "centre material", road.centre_material);
        make_proto(segment, ROAD_PIECE_MEDIAN_EDGES, centre, lit);
        make_proto(segment, ROAD_PIECE_MEDIAN, centre, lit);
    }
    // The curbs use the same road material index as the surface but look it up in a second list.
    // An index past both lists is reported once, as both lookups share the fault flag.
    if (city)
        make_proto(segment, ROAD_PIECE_CURBS,
                   material_in(server.road_materials_2, slot32(road.material), road, road_item_u::REPORTED_MATERIAL,
                               "road material", road.material),
                   lit);
    if (sizes.vertices[ROAD_PIECE_MARKINGS])
        make_proto(segment, ROAD_PIECE_MARKINGS, server.acc_material.get(), road_piece_packet_kind(context, false));
}

// Piece 12 (terrain) and the pieces behind it: the terrain's vertices, opaque black until
// the terrain builder lights them, the stamp pieces, the cracks, then the railings.
void lay_out_behind(segment_t& segment, road_build_context_t& context, road_item_u& road,
                    road_block_cursor_t& cursor)
{
    // The terrain goes first, then the cracks, then the railings. Each takes its runs from the
    // same cursor, so each starts where the one before it stopped.
    road_lay_out_terrain(segment, context, road, cursor);
    if (context.cracks) {
        // The cracks piece has the last number: with 5 extra pieces it is piece 18, and build_road
        // makes room for 19. The extra pieces must have been counted by now, or the number would
        // fall on one of them.
        const uint32_t piece = ROAD_FIXED_PIECES + context.extra_pieces;
        cursor.take(segment, piece, context.cracks_vertices, context.cracks_indices);
        make_proto(segment, piece, context.server->crack_material.get(), road_piece_packet_kind(context, false));
    }
    // The table is read directly, without the report, since the counting pass has already said
    // that a builder is missing. With all counts at 0 there is nothing to lay out.
    const road_piece_builder_t* railings = piece_builders[ROAD_PIECES_RAILINGS];
    if (railings && railings->lay_out &&
        (context.railing_visual_vertices[0] || context.railing_visual_vertices[1] ||
         context.railing_collision_vertices[0] || context.railing_collision_vertices[1]))
        railings->lay_out(segment, context, road, cursor);
}

void build_kind(road_piece_kind_t kind, segment_t& segment, road_build_context_t& context, road_item_u& road,
                bool present)
{
    // Both the builder and its build step are optional; a kind without either is passed over
    // silently.
    const road_piece_builder_t* builder = piece_builders[kind];
    if (present && builder && builder->build)
        builder->build(segment, context, road);
}

}  // namespace

// Every drawn piece with indices gets the sphere around the box of its vertices.
void road_piece_bounds(segment_t& segment)
{
    for (uint32_t piece = 0; piece < segment.piece_count; ++piece) {
        // Pieces passed over here keep whatever sphere they had, so nothing should read the sphere
        // of a piece without a proto.
        if (!segment.protos[piece] || !segment.index_counts[piece] || !segment.vertex_data[piece])
            continue;
        // The box starts inside out, so that the first vertex sets both corners. This holds for
        // coordinates within plus or minus 999999.9.
        vec3 low(999999.9f, 999999.9f, 999999.9f);
        vec3 high(-999999.9f, -999999.9f, -999999.9f);
        const segment_vertex_t* v = segment.vertex_data[piece];
        for (uint32_t i = 0; i < segment.vertex_counts[piece]; ++i) {
            low = low.min(v[i].position);
            high = high.max(v[i].position);
        }
        const vec3 centre = (low + high) * 0.5f;
        segment.sphere_centres[piece] = centre;
        // Half the box's diagonal: a box from (0, 0, 0) to (6, 8, 0) has its centre at (3, 4, 0)
        // and a radius of 5. The sphere holds all the vertices but need not be the smallest that
        // does.
        segment.sphere_radii[piece] = (centre - low).length();
    }
}

void road_count_terrain(segment_t& segment, road_build_context_t& context, road_item_u& road, bool both_sides)
{
    // Without a builder all terrain counts stay 0, which also keeps road_lay_out_terrain from
    // taking a run.
    const road_piece_builder_t* terrain = needed(ROAD_PIECES_TERRAIN);
    if (!terrain)
        return;
    const uint32_t S = context.steps;
    // Both sides share one fault flag, so a road with too many quads on each side gives one
    // message.
    for (const road_side_t* side : {&road.right, &road.left})
        if (side->quad_count > ROAD_MAX_QUADS && road.report_once(road_item_u::REPORTED_QUADS))
            warning("[game] Road item %u has %u terrain quads on a side, more than its profile's %u: %u are built.",
                    road.get_item_index(), unsigned(side->quad_count), ROAD_MAX_QUADS, ROAD_MAX_QUADS);
    context.right_terrain_quads = road.terrain_quads(false);
    context.left_terrain_quads = both_sides ? road.terrain_quads(true) : 0;
    // A side with quads has a grid of (q + 1) vertices across each cross-section.
    if (context.right_terrain_quads)
        context.right_terrain_vertices = (context.right_terrain_quads + 1) * (S + 1);
    if (context.left_terrain_quads)
        context.left_terrain_vertices = (context.left_terrain_quads + 1) * (S + 1);
    if (!context.right_terrain_quads && !context.left_terrain_quads)
        return;
    // Two outline vertices per cross-section and side: 10 steps give 44 for both sides, 22 for the
    // right alone. With both_sides set the left's share is reserved even if only the right has
    // quads. They lie with the piece arrays and are not part of vertex_total.
    context.outline_vertices = (both_sides ? 4 : 2) * (S + 1);
    // The entry's count comes last, so that it finds the quads, grid vertices and outline already
    // in the context.
    if (terrain->count)
        terrain->count(segment, context, road);
}

void road_lay_out_terrain(segment_t& segment, road_build_context_t& context, road_item_u& road,
                          road_block_cursor_t& cursor)
{
    const uint32_t terrain_vertices = context.right_terrain_vertices + context.left_terrain_vertices;
    if (!terrain_vertices)
        return;
    // Piece 12 is taken with no indices, which leaves its index pointer null; index runs come from
    // the entry's lay-out below. Both sides share this one vertex run.
    cursor.take(segment, ROAD_PIECE_TERRAIN, terrain_vertices, 0);
    segment.terrain_run_count = terrain_vertices;
    segment_vertex_t* v = segment.vertex_data[ROAD_PIECE_TERRAIN];
    for (uint32_t i = 0; i < terrain_vertices; ++i)
        v[i].colour = 0xFF000000u;
    const road_piece_builder_t* terrain = piece_builders[ROAD_PIECES_TERRAIN];
    if (terrain && terrain->lay_out)
        terrain->lay_out(segment, context, road, cursor);
}

void road_block_cursor_t::take(segment_t& segment, uint32_t piece, uint32_t vertex_count, uint32_t index_count)
{
    segment.vertex_counts[piece] = vertex_count;
    segment.index_counts[piece] = index_count;
    // An empty run is marked by a null pointer, which make_proto and road_piece_bounds test for.
    // The cursor then moves on by the counts, so the next piece starts directly behind this one.
    segment.vertex_data[piece] = vertex_count ? vertices : nullptr;
    segment.index_data[piece] = index_count ? indices : nullptr;
    vertices += vertex_count;
    indices += index_count;
}

void road_set_piece_builder(road_piece_kind_t kind, const road_piece_builder_t* builder)
{
    // A kind outside the table is ignored. Passing null takes a builder out again.
    if (kind < ROAD_PIECE_KINDS)
        piece_builders[kind] = builder;
}

const road_piece_builder_t* road_piece_builder(road_piece_kind_t kind)
{
    return kind < ROAD_PIECE_KINDS ? piece_builders[kind] : nullptr;
}

bool segment_t::build_road(road_item_u* road, bool bounds_only)
{
    if (!road)
        return false;
    // A segment can be built again, so the old block and the extra proto go first. If the new
    // build then fails, the segment is left without geometry.
    if (geometry_block || extra_proto)
        release_geometry();
    type = SEGMENT_ROAD;
    // A bounds-only build works on the road without becoming its segment: the owner stays as it
    // was, the neighbours are not refreshed and the cache is not told.
    if (!bounds_only)
        owner = road;
    if (road->is_terrain_only())
        return build_terrain_road(road, bounds_only);
    road_build_context_t context;
    context.steps = road->get_road_step_count();
    if (context.steps == 0)
        return false;
    base_ctrl_u* world = base_ctrl_current();
    context.server = world ? world->resource_server.get() : nullptr;
    context.look = context.server ? context.server->get_road_look(road->look) : nullptr;
    // No world, no resource server and an index outside the looks all end here, since each leaves
    // the look null; without a server the message gives 0 looks.
    if (!context.look) {
        if (road->report_once(road_item_u::REPORTED_LOOK))
            error("[game] Road item %u names road look %u, outside the %u road looks: it is not built.",
                  road->get_item_index(), road->look, context.server ? context.server->road_looks.count() : 0u);
        return false;
    }
    // This has to come before any counting, because it keeps vertex numbers within 16 bits. The
    // limit is 65536 / 12 - 1 = 5460 steps, and the curbs then take 12 * 5461 = 65532 vertices.
    if (context.steps > ROAD_MAX_STEPS) {
        if (road->report_once(road_item_u::REPORTED_LENGTH))
            error("[game] Road item %u is %.0f m long, too long for one segment: it is not built.",
                  road->get_item_index(), double(road->length));
        return false;
    }
    context.light_zone = road->get_light_zone();
    context.bounds_only = bounds_only;
    const node_item_u* a = road->get_node(0);
    const node_item_u* b = road->get_node(1);
    // The midpoint of the two nodes; with a node missing the centre keeps its earlier value.
    if (a && b)
        centre = (a->position + b->position) * 0.5f;

    piece_sizes_t sizes;
    count_pieces(*this, context, *road, sizes);
    const uint32_t pieces = ROAD_FIXED_PIECES + context.extra_pieces + (context.cracks ? 1 : 0);
    // One block holds everything: the piece arrays with the outline, then all vertices, then all
    // indices. The size here and layout_pieces below have to be given the same piece and outline
    // counts, or the vertex runs would not start where the size assumes.
    const size_t arrays = piece_arrays_size(pieces, context.outline_vertices);
    const size_t bytes = arrays + sizeof(segment_vertex_t) * size_t(context.vertex_total) +
                         sizeof(uint16_t) * size_t(context.index_total);
    // A host that supplies no allocator is treated like a failed allocation.
    void* block = mem_sys_alloc ? mem_sys_alloc(bytes) : nullptr;
    if (!block) {
        error("[game] No memory for the %zu bytes of the segment of road item %u.", bytes, road->get_item_index());
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(block) + layout_pieces(block, pieces, context.outline_vertices);
    road_block_cursor_t cursor;
    cursor.vertices = reinterpret_cast<segment_vertex_t*>(base);
    // The index runs start right behind the last counted vertex, so a vertex run left out of the
    // totals would run into the indices.
    cursor.indices = reinterpret_cast<uint16_t*>(base + sizeof(segment_vertex_t) * size_t(context.vertex_total));
    lay_out_surface(*this, context, *road, sizes, cursor);
    lay_out_behind(*this, context, *road, cursor);

    // From here on vertices and indices are written into runs that are already fixed; a builder
    // must stay within the counts it gave in the counting pass. The steps that belong to optional
    // kinds go through build_kind.
    build_road_surface(*this, context, *road);
    build_road_curbs(*this, context, *road);
    build_kind(ROAD_PIECES_MARKINGS, *this, context, *road, sizes.vertices[ROAD_PIECE_MARKINGS] > 0);
    build_kind(ROAD_PIECES_RAILINGS, *this, context, *road,
               context.railing_visual_vertices[0] || context.railing_visual_vertices[1] ||
                   context.railing_collision_vertices[0] || context.railing_collision_vertices[1]);
    build_kind(ROAD_PIECES_TERRAIN, *this, context, *road,
               context.right_terrain_vertices + context.left_terrain_vertices > 0);
    // Only a real build does this, and only while the road still points at this segment.
    if (!bounds_only && road->segment == this)
        road_refresh_neighbours(*this, *road);
    build_road_transition(*this, context, *road);
    build_kind(ROAD_PIECES_CRACKS, *this, context, *road, context.cracks);
    // The spheres are taken from the finished positions, so this has to stay behind the last
    // builder that writes vertices.
    road_piece_bounds(*this);

    // A build that fails in this function returns before this point, so the cache is not given a
    // road whose segment has no geometry.
    if (!bounds_only && world && world->segment_cache)
        world->segment_cache->add_item(road);
    return true;
}

}  // namespace morva

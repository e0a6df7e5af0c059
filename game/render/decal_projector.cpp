// decal projector: cuts the triangles of a heap that lie inside an upright box into a decal with box texture coordinates
#include <cmath>

#include "game/management/item/kdop_bounds.h"
#include "game/render/decal.h"
#include "game/render/render_packets.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// A vertex closer than this to a box face counts as lying on it.
constexpr float FACE_TOLERANCE = 0.001f;
// A triangle cut by six planes keeps at most nine vertices.
constexpr uint32_t POLYGON_MAX = 12;

struct polygon_t {
    vec3 points[POLYGON_MAX];
    uint32_t count = 0;
};

// Keeps the part of the polygon on the kept side of the plane coordinate[axis] = value
// (keep_below: at or below it). Vertices within the tolerance count as on the plane and
// stay; where an edge crosses from inside to outside or back, the crossing is added.
void clip(polygon_t& polygon, unsigned axis, float value, bool keep_below)
{
    enum { INSIDE, ON, OUTSIDE };
    auto side = [&](const vec3& p) {
        const float c = p[axis];
        if (std::fabs(c - value) <= FACE_TOLERANCE)
            return ON;
        return (keep_below ? c < value : c > value) ? INSIDE : OUTSIDE;
    };
    polygon_t out;
    for (uint32_t i = 0; i < polygon.count; ++i) {
        const vec3& a = polygon.points[i];
        const vec3& b = polygon.points[(i + 1) % polygon.count];
        const int sa = side(a);
        const int sb = side(b);
        if (sa != OUTSIDE && out.count < POLYGON_MAX)
            out.points[out.count++] = a;
        if ((sa == INSIDE && sb == OUTSIDE) || (sa == OUTSIDE && sb == INSIDE)) {
            const float t = (value - a[axis]) / (b[axis] - a[axis]);
            vec3 crossing = a + (b - a) * t;
            crossing[axis] = value;
            if (out.count < POLYGON_MAX)
                out.points[out.count++] = crossing;
        }
    }
    polygon = out.count >= 3 ? out : polygon_t();
}

// The projector's state while one decal is made: the box frame (centre, the axes across
// and along it, turned by the heading only) and its half extents.
struct projector_t {
    const triangle_heap_t& heap;
    vec3 centre;
    vec3 half;
    vec3 across;
    vec3 along;
    kdop_node_t bounds;
    decal_t& decal;
    bool failed = false;

    vec3 to_box(const vec3& p) const
    {
        const vec3 d = p - centre;
        return vec3(d.dot(across), d.y, d.dot(along));
    }
    vec3 to_world(const vec3& b) const { return centre + across * b.x + vec3(0.0f, b.y, 0.0f) + along * b.z; }

    void add_triangle(const triangle_mesh_t& mesh, uint32_t position);
    void walk(const kdop_node_t* node);
    bool start_piece();
};

bool overlaps(const kdop_node_t& a, const kdop_node_t& b)
{
    for (unsigned i = 0; i < KDOP_AXES; ++i)
        if (a.minimum[i] > b.maximum[i] || a.maximum[i] < b.minimum[i])
            return false;
    return true;
}

bool projector_t::start_piece()
{
    decal_piece_t piece;
    piece.first_vertex = decal.positions.count();
    piece.first_index = decal.indices.count();
    if (!decal.pieces.append(piece)) {
        failed = true;
        return false;
    }
    return true;
}

void projector_t::add_triangle(const triangle_mesh_t& mesh, uint32_t position)
{
    polygon_t polygon;
    const uint8_t* base = static_cast<const uint8_t*>(mesh.vertices);
    for (uint32_t k = 0; k < 3; ++k) {
        const uint32_t v = mesh.index_count ? mesh.indices[position + k] : position + k;
        if (v >= mesh.vertex_count)
            return;
        const float* p = reinterpret_cast<const float*>(base + size_t(v) * mesh.stride);
        polygon.points[polygon.count++] = to_box(vec3(p[0], p[1], p[2]));
    }
    const struct {
        unsigned axis;
        float value;
        bool keep_below;
    } planes[6] = {{0, -half.x, false}, {0, half.x, true},  {2, -half.z, false},
                   {2, half.z, true},   {1, -half.y, false}, {1, half.y, true}};
    for (const auto& plane : planes) {
        clip(polygon, plane.axis, plane.value, plane.keep_below);
        if (polygon.count < 3)
            return;
    }
    // A piece's 16-bit indices end at 65,535 vertices: a further piece takes the rest.
    if (decal.pieces.is_empty() || decal.pieces.last().vertex_count + polygon.count > decal_t::PIECE_VERTICES_MAX)
        if (!start_piece())
            return;
    decal_piece_t& piece = decal.pieces.last();
    const uint32_t first = piece.vertex_count;
    for (uint32_t i = 0; i < polygon.count; ++i) {
        const vec3& b = polygon.points[i];
        if (!decal.positions.append(to_world(b)) ||
            !decal.uvs.append(vec2((b.x / half.x + 1.0f) * 0.5f, (b.z / half.z + 1.0f) * 0.5f))) {
            failed = true;
            return;
        }
    }
    piece.vertex_count += polygon.count;
    for (uint32_t i = 0; i + 2 < polygon.count; ++i)
        for (uint32_t corner : {first, first + i + 1, first + i + 2})
            if (!decal.indices.append(uint16_t(corner))) {
                failed = true;
                return;
            }
    piece.index_count = decal.indices.count() - piece.first_index;
}

void projector_t::walk(const kdop_node_t* node)
{
    if (!node || failed || !overlaps(*node, bounds))
        return;
    if (!node->is_leaf()) {
        walk(node->left);
        walk(node->right);
        return;
    }
    const uint32_t* words = node->objects();
    for (uint32_t i = 0; i < node->count && !failed; ++i) {
        const uint32_t slot = words[i] >> 24;
        if (slot >= heap.get_slot_count())
            continue;
        // A removed mesh has no tree, so the rebuilt root tree never leads to it.
        add_triangle(heap.get_slot(slot), words[i] & TRIANGLE_POSITION_MASK);
    }
}

// The packets of a decal piece name the decal in their first producer word (cleared when
// the decal goes) and the piece in the second.
const decal_t* decal_of(const r_packet_t* packet)
{
    return reinterpret_cast<const decal_t*>(packet->producer[0]);
}

const decal_piece_t* piece_of(const r_packet_t* packet)
{
    const decal_t* decal = decal_of(packet);
    return decal && packet->producer[1] < decal->pieces.count() ? &decal->pieces[unsigned(packet->producer[1])]
                                                                 : nullptr;
}

uintptr_t* position_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const decal_piece_t* piece = piece_of(packet);
    *scratch = piece ? reinterpret_cast<uintptr_t>(decal_of(packet)->positions.begin() + piece->first_vertex) : 0;
    return scratch;
}

uintptr_t* colour_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const decal_t* decal = decal_of(packet);
    *scratch = decal ? reinterpret_cast<uintptr_t>(&decal->colour) : 0;
    return scratch;
}

uintptr_t* uv_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const decal_piece_t* piece = piece_of(packet);
    *scratch = piece ? reinterpret_cast<uintptr_t>(decal_of(packet)->uvs.begin() + piece->first_vertex) : 0;
    return scratch;
}

uint32_t vertex_count(r_packet_t* packet)
{
    const decal_piece_t* piece = piece_of(packet);
    return piece ? piece->vertex_count : 0;
}

uintptr_t* index_stream(uintptr_t* scratch, r_packet_t* packet)
{
    const decal_piece_t* piece = piece_of(packet);
    *scratch = piece ? reinterpret_cast<uintptr_t>(decal_of(packet)->indices.begin() + piece->first_index) : 0;
    return scratch;
}

uint32_t index_count(r_packet_t* packet)
{
    const decal_piece_t* piece = piece_of(packet);
    return piece ? piece->index_count : 0;
}

// Position, one constant colour and the texture coordinate, shared by every decal.
const r_packet_layout_t decal_vertex_layout = make_packet_layout(
    {.position = {&packet_float3, position_stream}, .colour = {&packet_ubyte4_const, colour_stream},
     .texcoord = {&packet_float2, uv_stream}},
    vertex_count);
const r_index_layout_t decal_index_layout = {&packet_ushort1, index_stream, index_count};

// Gives every piece its proto with the shared layouts; false, reported, when the host has
// none left.
bool make_protos(decal_t& decal)
{
    for (uint32_t i = 0; i < decal.pieces.count(); ++i) {
        r_proto_t* proto =
            make_packet_proto(&decal_vertex_layout, &decal_index_layout, reinterpret_cast<uintptr_t>(&decal), i);
        if (!proto) {
            error("[game] No render proto for a light pool.");
            return false;
        }
        decal.pieces[i].proto = proto;
    }
    return true;
}

}  // namespace

decal_t* decal_project(triangle_heap_t& heap, const vec3& centre, const vec3& half_extents, const quat_t& orientation,
                       decal_walk_t walk)
{
    if (!(half_extents.x > 0.0f) || !(half_extents.y > 0.0f) || !(half_extents.z > 0.0f))
        return nullptr;
    decal_t* decal = new (std::nothrow) decal_t;
    if (!decal) {
        error("[game] No memory for a light pool.");
        return nullptr;
    }
    projector_t projector{heap, centre, half_extents, vec3(1.0f, 0.0f, 0.0f), vec3(0.0f, 0.0f, 1.0f), kdop_empty(),
                          *decal};
    // The bounds: the box turned fully.
    for (int corner = 0; corner < 8; ++corner) {
        const vec3 local(corner & 1 ? half_extents.x : -half_extents.x, corner & 2 ? half_extents.y : -half_extents.y,
                         corner & 4 ? half_extents.z : -half_extents.z);
        kdop_add_point(&projector.bounds, centre + orientation.rotate(local));
    }
    // The box frame: turned by the heading only, so that forward (-z) is the horizontal
    // part of the orientation's forward.
    const vec3 forward = orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    if (length > 1e-6f) {
        projector.along = vec3(-forward.x / length, 0.0f, -forward.z / length);
        projector.across = vec3(projector.along.z, 0.0f, -projector.along.x);
    }
    if (walk == DECAL_WALK_ALL) {
        for (unsigned slot = 0; slot < heap.get_slot_count() && !projector.failed; ++slot) {
            const triangle_mesh_t& mesh = heap.get_slot(slot);
            if (!mesh.tree.root)
                continue;
            const uint32_t triangles = mesh.index_count ? mesh.index_count / 3
                                                        : (mesh.vertex_count >= 3 ? mesh.vertex_count - 2 : 0);
            for (uint32_t t = 0; t < triangles && !projector.failed; ++t)
                projector.add_triangle(mesh, mesh.index_count ? 3 * t : t);
        }
    } else {
        if (!heap.get_root_tree().root || heap.is_root_tree_changed())
            heap.build_root_tree();
        projector.walk(heap.get_root_tree().root);
    }
    if (projector.failed) {
        error("[game] No memory for the triangles of a light pool.");
        delete decal;
        return nullptr;
    }
    if (decal->positions.is_empty() || !make_protos(*decal)) {
        delete decal;
        return nullptr;
    }
    return decal;
}

}  // namespace morva

// model instances: set-up of the render packets, shared buffers and skinned copies, part visibility and release
#include "game/models/model_inst.h"

#include <cstring>

#include "host_api/host_api_binder.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_buffer.h"

namespace morva {

using namespace model_format;

MV_UNIT_DEFINE(model_inst_u)

namespace {

// The geometry's shared buffer slots.
constexpr unsigned VERTEX_SLOT = 1;
constexpr unsigned INDEX_SLOT = 2;

// A shared buffer refills itself from the geometry it was made for (its context word):
// vertex blocks A and B together, or the index block.
void refill_from_block(r_buffer_t* buffer, unsigned at_word)
{
    // acquire_shared stored this pointer, so the geometry must still exist whenever a refill runs.
    const model_geom_u* geometry = reinterpret_cast<const model_geom_u*>(buffer->host_word);
    if (!geometry || !buffer->base)
        return;
    uint32_t size = 0;
    // fill gets no length, so the data must run on for the whole buffer. For vertices that is
    // block A and then block B, which works because the geometry check insists that B directly
    // follows A.
    const uint8_t* data = geometry->get_block(at_word, &size);
    if (data)
        buffer->base->fill(data);
}

void refill_vertices(r_buffer_t* buffer)
{
    refill_from_block(buffer, GEOM_W_BLOCK_A_AT);
}

void refill_indices(r_buffer_t* buffer)
{
    refill_from_block(buffer, GEOM_W_INDICES_AT);
}

// The geometry's shared buffer of a slot, made and filled when the slot is empty, with
// one use taken; null (reported) when it cannot be made.
r_buffer_t* acquire_shared(model_geom_u* geometry, unsigned slot, uint32_t size, uint32_t kind,
                           void (*refill)(r_buffer_t*))
{
    if (!geometry->get_buffer(slot)) {
        // The allocator is a host function pointer that may be null, which counts as a failed
        // allocation.
        r_buffer_t* buffer = gfx_alloc_buffer ? gfx_alloc_buffer(size, kind) : nullptr;
        if (!buffer) {
            error("[model] No render buffer of %u bytes for the model '%s'", size, geometry->path());
            return nullptr;
        }
        // The context word and the refill function must be in place before refill() below, since
        // refill_from_block gives up on a zero context word.
        buffer->host_word = reinterpret_cast<uintptr_t>(geometry);
        buffer->refill_fn = refill;
        geometry->set_buffer(slot, buffer);
        if (buffer->base)
            buffer->base->refill();
    }
    // One use is taken whether the buffer is new or was already there, so every successful call
    // needs one release_buffer.
    return geometry->acquire_buffer(slot);
}

}  // namespace

unit_base_t* model_inst_u::clone() const
{
    // The template's copy rebuilds the clone through its own set-up, look and variant,
    // which give it its instance data and part visibility.
    model_inst_u* copy = static_cast<model_inst_u*>(create_instance(get_system()));
    // A copy that fails half-way has no owner yet and is destroyed here. If no instance could be
    // created, the null is returned as it is.
    if (copy && !model_template_u::_clone_to(copy)) {
        unit_base_t::destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

void model_inst_u::destroy()
{
    // This comes first because it still needs the template's geometry and piece arrays.
    release_instance();
    model_template_u::destroy();
}

bool model_inst_u::setup(model_desc_u* descriptor, model_geom_u* geometry, bool rigid_flag)
{
    // A repeated setup must give its buffer uses back while get_geom() still returns the geometry
    // they were taken from.
    release_instance();
    if (!model_template_u::setup(descriptor, geometry, rigid_flag))
        return false;
    return setup_instance(rigid_flag);
}

bool model_inst_u::setup_instance(bool rigid_flag)
{
    model_geom_u* geometry = get_geom();
    if (!geometry)
        return false;
    const uint32_t pieces = m_piece_count;
    if (!m_part_flags.resize(m_part_count) || !m_vpackets.resize(pieces) || !m_ipackets.resize(pieces)) {
        error("[model] No memory for the instance of the model '%s'", geometry->path());
        release_instance();
        return false;
    }
    for (uint32_t& flags : m_part_flags)
        flags = MODEL_PART_VISIBLE;
    // release_instance releases every packet that is not null, so the entries are cleared before a
    // later step can fail.
    for (unsigned i = 0; i < pieces; ++i)
        m_vpackets[i] = m_ipackets[i] = nullptr;
    m_flags = 0;
    if (rigid_flag || geometry->get_bone_count() == 0)
        m_flags |= MODEL_INST_RIGID;

    if (is_rigid()) {
        uint32_t size_a = 0, size_b = 0, size_i = 0;
        const uint8_t* block_a = geometry->get_block(GEOM_W_BLOCK_A_AT, &size_a);
        geometry->get_block(GEOM_W_BLOCK_B_AT, &size_b);
        const uint8_t* block_i = geometry->get_block(GEOM_W_INDICES_AT, &size_i);
        // The sum is tested in 64 bits because the buffer size is a 32-bit value: 0xFFFFFFF0 plus
        // 0x20 would otherwise shrink to 0x10.
        if (!block_a || !block_i || uint64_t(size_a) + size_b > 0xFFFFFFFFu) {
            error("[model] The vertex data of the model '%s' cannot be shared", geometry->path());
            release_instance();
            return false;
        }
        if (!acquire_shared(geometry, VERTEX_SLOT, size_a + size_b, R_BUFFER_VERTEX, refill_vertices)) {
            release_instance();
            return false;
        }
        // Both bases point to the start of block A, because the two blocks share one buffer and
        // offsets into it count from there.
        m_vertex_base_a = m_vertex_base_b = block_a;
        if (!acquire_shared(geometry, INDEX_SLOT, size_i, R_BUFFER_INDEX, refill_indices)) {
            // The vertex use is returned by hand: m_uses_buffers is still false, so
            // release_instance would skip it.
            geometry->release_buffer(VERTEX_SLOT);
            m_vertex_base_a = m_vertex_base_b = nullptr;
            release_instance();
            return false;
        }
        m_index_base = block_i;
        // Set only once both uses are held, as release_instance gives back both or neither.
        m_uses_buffers = true;
    } else {
        // Skinned: the bones once, identity skin matrices, copies of the positions,
        // normals and tangents that skinning rewrites.
        const uint32_t bones = geometry->get_bone_count();
        // Tangents are counted apart, since only some pieces may have them. Their total cannot
        // exceed the vertex total, so the one 32-bit test below covers both.
        uint64_t vertices = 0, tangent_vertices = 0;
        for (unsigned i = 0; i < pieces; ++i) {
            vertices += get_vertex_count(i);
            if (has_tangents(i))
                tangent_vertices += get_vertex_count(i);
        }
        if (vertices > 0xFFFFFFFFu || !m_bones.resize(bones) || !m_skin.resize(bones) ||
            !m_skin_positions.resize(unsigned(vertices)) || !m_skin_normals.resize(unsigned(vertices)) ||
            !m_skin_tangents.resize(unsigned(tangent_vertices)) || !m_skin_first.resize(pieces)) {
            error("[model] No memory for the skinned copies of the model '%s'", geometry->path());
            release_instance();
            return false;
        }
        // With an identity skin matrix, a bone's matrix equals its bind matrix until a pose is
        // evaluated.
        for (uint32_t b = 0; b < bones; ++b) {
            geometry->get_bone(b, &m_bones[b]);
            m_skin[b] = mat4(1.0f);
        }
        // Pieces of 100, 50 and 30 vertices start at 0, 100 and 150. If the second has no
        // tangents, the tangent copies of the first and third start at 0 and 100.
        uint32_t first = 0, first_tangent = 0;
        for (unsigned i = 0; i < pieces; ++i) {
            const uint32_t count = get_vertex_count(i);
            m_skin_first[i] = first;
            // An empty piece is skipped, because first may already equal the size of the copies
            // and name no element.
            if (count) {
                memcpy(&m_skin_positions[first], m_positions[i], size_t(count) * sizeof(vec3));
                memcpy(&m_skin_normals[first], m_normals[i], size_t(count) * sizeof(vec3));
                // The piece pointers are redirected only after the copy, which reads the
                // geometry's data through them. From here on the template's arrays lead to the
                // writable copies.
                m_positions[i] = &m_skin_positions[first];
                m_normals[i] = &m_skin_normals[first];
                if (has_tangents(i)) {
                    memcpy(&m_skin_tangents[first_tangent], m_tangents[i], size_t(count) * sizeof(vec4));
                    m_tangents[i] = &m_skin_tangents[first_tangent];
                    first_tangent += count;
                }
            }
            first += count;
        }
        m_flags |= MODEL_INST_POSE_DIRTY;
    }

    for (unsigned i = 0; i < pieces; ++i) {
        r_packet_t* vertices = gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
        r_packet_t* indices = vertices && gfx_alloc_packet ? gfx_alloc_packet() : nullptr;
        if (!indices) {
            // The vertex packet is not in m_vpackets yet, so release_instance would not find it.
            if (vertices)
                vertices->release();
            error("[model] No render packets for the model '%s'", geometry->path());
            release_instance();
            return false;
        }
        for (r_packet_t* packet : {vertices, indices}) {
            // Each packet carries the instance and the piece number, so its source can be found
            // from the packet alone.
            packet->producer[0] = reinterpret_cast<uintptr_t>(this);
            packet->producer[1] = i;
            if (is_rigid())
                packet->set_buffer(geometry->get_buffer(packet == vertices ? VERTEX_SLOT : INDEX_SLOT));
        }
        vertices->vertex_layout = vertex_format(has_tangents(i), has_colours2(i));
        indices->index_layout = index_format();
        // Packets are stored in pairs once complete; from then on release_instance is what
        // releases them.
        m_vpackets[i] = vertices;
        m_ipackets[i] = indices;
    }
    // Besides the pose, this marks every part, so the first skinning pass leaves no visible part
    // out.
    if (!is_rigid())
        mark_pose_dirty();
    return true;
}

// Works on an empty, partly built or complete instance and may be called repeatedly: arrays are
// emptied, pointers nulled and flags reset. The failure exits of setup_instance rely on this.
void model_inst_u::release_instance()
{
    model_geom_u* geometry = get_geom();
    if (m_uses_buffers && geometry) {
        geometry->release_buffer(VERTEX_SLOT);
        geometry->release_buffer(INDEX_SLOT);
    }
    m_uses_buffers = false;
    m_vertex_base_a = m_vertex_base_b = m_index_base = nullptr;
    for (r_packet_t* packet : m_vpackets)
        if (packet)
            packet->release();
    for (r_packet_t* packet : m_ipackets)
        if (packet)
            packet->release();
    m_vpackets.clear();
    m_ipackets.clear();
    // The template's piece arrays point back into the geometry once the copies go.
    if (geometry && m_skin_first.count()) {
        // m_skin_first is the last array that set-up sizes, so while it is empty no piece pointer
        // has moved into the copies. The pointers must be put back before the copies are cleared
        // below, or they would dangle.
        for (unsigned i = 0; i < m_piece_count && i < m_positions.count(); ++i) {
            m_positions[i] = geometry->get_positions(i);
            m_normals[i] = geometry->get_normals(i);
            if (i < m_tangents.count())
                m_tangents[i] = geometry->get_tangents(i);
        }
    }
    m_skin_positions.clear();
    m_skin_normals.clear();
    m_skin_tangents.clear();
    m_skin_first.clear();
    m_skin.clear();
    m_bones.clear();
    // The first node is fetched anew each round, so the loop ends only if remove_channel takes its
    // node off the list. The slots are cleared afterwards because the list holds indices into
    // them.
    while (vdatalist_node_t* node = m_active.get_first())
        remove_channel(unsigned(*static_cast<int32_t*>(node->data())));
    m_channels.clear();
    m_part_flags.clear();
    m_flags = 0;
}

void model_inst_u::set_variant(int variant_index)
{
    model_template_u::set_variant(variant_index);
    model_desc_u* descriptor = get_desc();
    // An index outside the descriptor's variants leaves the part visibility untouched.
    if (!descriptor || variant_index < 0 || uint32_t(variant_index) >= descriptor->get_variant_count())
        return;
    for (unsigned part = 0; part < m_part_flags.count(); ++part) {
        int32_t visible;
        // A part without the value keeps its state from before: one hidden by the previous variant
        // stays hidden.
        if (descriptor->get_int_attribute(&visible, "visible", variant_index, int(part)))
            set_part_visible(part, visible != 0);
    }
}

void model_inst_u::set_part_visible(unsigned part, bool visible)
{
    if (part >= m_part_flags.count())
        return;
    // Only the visibility bit changes. A part whose skinned vertices are out of date keeps that
    // mark while hidden and can be re-skinned once shown.
    if (visible)
        m_part_flags[part] |= MODEL_PART_VISIBLE;
    else
        m_part_flags[part] &= ~MODEL_PART_VISIBLE;
}

void model_inst_u::mark_pose_dirty()
{
    // Pose and parts are marked separately, because one pose evaluation serves all parts while
    // each part is re-skinned on its own.
    m_flags |= MODEL_INST_POSE_DIRTY;
    for (uint32_t& flags : m_part_flags)
        flags |= MODEL_PART_SKIN_DIRTY;
}

int model_inst_u::find_bone(const char* name) const
{
    token_t token;
    if (!string_to_token(&token, string(name)))
        return -1;
    model_geom_u* geometry = get_geom();
    if (!geometry)
        return -1;
    model_bone_t bone;
    // A linear search that reads each bone record from the geometry, so callers should keep the
    // index. If names repeat, the lowest index wins.
    for (uint32_t i = 0, n = geometry->get_bone_count(); i < n; ++i)
        if (geometry->get_bone(i, &bone) && bone.name == token)
            return int(i);
    return -1;
}

bool model_inst_u::get_bone_matrix(mat4* out, int bone)
{
    *out = mat4(1.0f);
    model_geom_u* geometry = get_geom();
    // The -1 that find_bone returns for an unknown name can be passed straight in: the result is
    // false and an identity matrix.
    if (!geometry || bone < 0 || uint32_t(bone) >= geometry->get_bone_count())
        return false;
    // A rigid instance never fills m_bones or m_skin, so the bind matrix is read from the
    // geometry.
    if (is_rigid()) {
        model_bone_t record;
        geometry->get_bone(unsigned(bone), &record);
        *out = record.bind;
        return true;
    }
    // Must run before m_skin is read, since marking the pose dirty does not update the matrices.
    evaluate_pose();
    mult_matrix_matrix(out, m_bones[unsigned(bone)].bind, m_skin[unsigned(bone)]);
    return true;
}

}  // namespace morva

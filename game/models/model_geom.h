// model geometry: the .zmg resource, its pieces, parts, bones and locators read in place
#pragma once
#include <cstdint>

#include "game/models/model_format.h"
#include "game/models/model_resource.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/shapes.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/strings/token.h"

namespace morva {

class r_buffer_t;
class mstring_t;

// One bone of a skeleton, read out of its 200-byte record.
struct model_bone_t {
    token_t name;
    mat4 bind;             // the bone's placement in model space in the rest pose
    mat4 inverse_bind;
    quat_t stretch;        // rest stretch rotation
    quat_t rotation;       // rest rotation
    vec3 translation;      // rest translation
    vec3 scale;            // rest scale
    float scale_sign;      // +1, or -1 for a mirrored bone
    uint8_t parent;        // model_format::NO_PARENT for none; parents precede their bones
};

// The geometry file of a model, read whole and used in place: every accessor asks the
// item for its data (reading the file again when it was freed) and reads the value at
// its offset. The loader checks every table, block, record and index against the file,
// so the accessors trust what they read; indices passed by callers are checked and give
// 0, null, false or -1 when out of range.
class model_geom_u : public model_resource_u {
    MV_UNIT_CLASS(model_geom_u, model_resource_u)
public:
    // Render buffers that instances share: slot 1 the vertex buffer of rigid instances,
    // slot 2 the index buffer; slots 0 and 3 stay empty.
    static constexpr unsigned BUFFER_SLOTS = 4;

    ~model_geom_u() override;
    bool load_memory() override;

    // The loaded file, or null when it cannot be made resident.
    const uint8_t* get_data() const;
    uint32_t get_piece_count() const;
    uint32_t get_part_count() const;
    uint32_t get_bone_count() const;
    uint32_t get_locator_count() const;
    // The first bone record (200 bytes each), or null without bones.
    const uint8_t* get_bones() const;
    // The values of one bone; false for an unknown bone.
    bool get_bone(unsigned bone, model_bone_t* out) const;
    // The address and size of a data block named by its header word (vertex block A or
    // B, the index block); null for a file that cannot be made resident.
    const uint8_t* get_block(unsigned at_word, uint32_t* size) const;
    // The piece's bounding sphere, or for -1 the whole model's; false for another index.
    bool get_bounding_sphere(int piece, sphere_t* out) const;
    // The box of the piece's positions; it stays reversed (minimum above maximum) for a
    // piece without vertices or an unknown piece.
    void get_piece_box(int piece, aabox_t* out) const;

    // Pieces.
    uint32_t get_index_count(unsigned piece) const;
    uint32_t get_vertex_count(unsigned piece) const;
    uint32_t get_influences(unsigned piece) const;
    uint32_t get_material_slot(unsigned piece) const;
    const vec3* get_positions(unsigned piece) const;
    const vec3* get_normals(unsigned piece) const;
    const vec2* get_uvs(unsigned piece) const;
    const uint32_t* get_colours(unsigned piece) const;   // bytes red, green, blue, alpha
    const uint32_t* get_colours2(unsigned piece) const;  // null when the piece has none
    const vec4* get_tangents(unsigned piece) const;      // null when the piece has none
    const uint16_t* get_indices(unsigned piece) const;
    const uint16_t* get_set_numbers(unsigned piece) const;
    const uint8_t* get_set_bones(unsigned piece) const;
    const uint8_t* get_set_weights(unsigned piece) const;
    bool has_tangents(unsigned piece) const;
    bool has_colours2(unsigned piece) const;

    // Parts: the first with the name wins.
    int find_part(token_t name) const;
    int find_part_by_name(const char* name) const;
    token_t get_part_token(unsigned part) const;
    bool get_part_pieces(unsigned part, uint32_t* count, uint32_t* first) const;
    bool get_part_locators(unsigned part, uint32_t* count, uint32_t* first) const;

    // Locators: the first with the name wins.
    int find_locator(const char* name) const;
    token_t get_locator_token(unsigned locator) const;
    // The locator's eight floats: position x, y, z and its fourth component, then the
    // orientation w, x, y, z.
    bool get_locator_placement(unsigned locator, float out[8]) const;
    // The name of the hookup unit at the locator, or the empty text when it names none.
    bool get_locator_hookup(unsigned locator, mstring_t* out) const;

    // Shared render buffers. set_buffer stores a buffer without counting it; acquire adds
    // a count and a use, release drops both, and the slot empties at its last use.
    r_buffer_t* acquire_buffer(unsigned slot);
    void release_buffer(unsigned slot);
    void set_buffer(unsigned slot, r_buffer_t* buffer);
    r_buffer_t* get_buffer(unsigned slot) const { return slot < BUFFER_SLOTS ? m_buffers[slot] : nullptr; }
    uint32_t get_buffer_uses(unsigned slot) const { return slot < BUFFER_SLOTS ? m_buffer_uses[slot] : 0; }

private:
    // The file offset of a piece record; false for an unknown piece.
    bool piece_at(const model_bytes_t& file, unsigned piece, uint64_t* at) const;
    // The address of a piece's array from its record word, or null.
    const uint8_t* piece_array(unsigned piece, unsigned word) const;

    r_buffer_t* m_buffers[BUFFER_SLOTS] = {};
    uint32_t m_buffer_uses[BUFFER_SLOTS] = {};
};

// Checks a loaded geometry file past its size and magic word: every table, block, record,
// string and index lies inside the file, parts and skinning stay within their counts,
// parents precede their bones. False after reporting the first fault.
bool model_geom_check(const model_bytes_t& file, const char* path);

}  // namespace morva

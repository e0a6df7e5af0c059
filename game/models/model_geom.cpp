// model geometry: the .zmg resource, its pieces, parts, bones and locators read in place
#include "game/models/model_geom.h"

#include <cfloat>
#include <cstring>

#include "mvcore/messages.h"
#include "mvcore/strings/token.h"
#include "mvshared/render/r_buffer.h"

namespace morva {

using namespace model_format;

// Loads a geometry file whole, checks it once, and then answers queries by reading values straight
// out of its bytes. Loading is the gate: the accessors largely rely on the offsets stored in the
// file and test the piece, part, bone or locator numbers their callers pass. Each query fetches
// the bytes afresh, turns a number into a record offset and reads fields from there, with piece
// lookups sharing piece_at and piece_array. Apart from the file data, a few render buffer slots
// are shared between users through paired acquire and release calls.
MV_UNIT_DEFINE(model_geom_u)

model_geom_u::~model_geom_u() {}

bool model_geom_u::load_memory()
{
    if (!read_file())
        return false;
    // Size and magic are settled before model_geom_check, which expects both to hold. Each failure
    // after the read unloads the data, so a rejected file does not stay resident for the accessors
    // to use.
    if (!m_item->data || m_item->data_size < GEOM_HEADER_SIZE) {
        error("[model] Model geometry '%s' is malformed.", path());
        unload_memory();
        return false;
    }
    const uint32_t magic = read_version();
    if (magic != GEOM_MAGIC) {
        error("[model] Model geometry '%s' has incorrect file magic/version %x - expected magic/version %x", path(), magic,
              GEOM_MAGIC);
        unload_memory();
        return false;
    }
    if (!model_geom_check(model_bytes_t(m_item->data, m_item->data_size), path())) {
        unload_memory();
        return false;
    }
    return true;
}

const uint8_t* model_geom_u::get_data() const
{
    return bytes().data();
}

uint32_t model_geom_u::get_piece_count() const
{
    return bytes().u32(4 * GEOM_W_PIECES);
}

uint32_t model_geom_u::get_part_count() const
{
    return bytes().u32(4 * GEOM_W_PARTS);
}

uint32_t model_geom_u::get_bone_count() const
{
    return bytes().u32(4 * GEOM_W_BONES);
}

uint32_t model_geom_u::get_locator_count() const
{
    return bytes().u32(4 * GEOM_W_LOCATORS);
}

const uint8_t* model_geom_u::get_bones() const
{
    model_bytes_t file = bytes();
    const uint32_t count = file.u32(4 * GEOM_W_BONES);
    // The product is taken in 64 bits, and a model without bones gives null instead of the address
    // of an empty table.
    return count ? file.at(file.u32(4 * GEOM_W_BONES_AT), uint64_t(count) * BONE_SIZE) : nullptr;
}

bool model_geom_u::get_bone(unsigned bone, model_bone_t* out) const
{
    model_bytes_t file = bytes();
    if (bone >= file.u32(4 * GEOM_W_BONES))
        return false;
    // Records lie back to back: bone 3 starts 600 bytes into the table and its parent byte is at
    // 796. For an unknown bone the function has already returned with the output untouched.
    const uint64_t at = file.u32(4 * GEOM_W_BONES_AT) + uint64_t(bone) * BONE_SIZE;
    out->name = file.u64(at);
    file.floats(at + BONE_BIND, out->bind.m, 16);
    file.floats(at + BONE_INVERSE_BIND, out->inverse_bind.m, 16);
    // One scratch array serves the quaternions, stored with w first, and then the three-float
    // vectors, which leave its fourth value stale and unused.
    float q[4];
    file.floats(at + BONE_STRETCH, q, 4);
    out->stretch = quat_t(q[0], q[1], q[2], q[3]);
    file.floats(at + BONE_ROTATION, q, 4);
    out->rotation = quat_t(q[0], q[1], q[2], q[3]);
    file.floats(at + BONE_TRANSLATION, q, 3);
    out->translation = vec3(q[0], q[1], q[2]);
    file.floats(at + BONE_SCALE, q, 3);
    out->scale = vec3(q[0], q[1], q[2]);
    out->scale_sign = file.f32(at + BONE_SCALE_SIGN);
    out->parent = file.u8(at + BONE_PARENT);
    return true;
}

// Works only for header words whose size word comes directly after the offset word, as with block
// A at words 17 and 18 or the indices at 21 and 22.
const uint8_t* model_geom_u::get_block(unsigned at_word, uint32_t* size) const
{
    model_bytes_t file = bytes();
    *size = file.u32(4 * (at_word + 1));
    return file.at(file.u32(4 * at_word), *size);
}

bool model_geom_u::get_bounding_sphere(int piece, sphere_t* out) const
{
    model_bytes_t file = bytes();
    // The model's sphere and a piece's sphere have the same four-float layout, so only the offset
    // differs: byte 20 of the file for the model, or byte 16 of the piece's record.
    uint64_t at = 4 * GEOM_W_SPHERE;
    if (piece != -1) {
        if (piece < 0 || !piece_at(file, unsigned(piece), &at))
            return false;
        at += 4 * PIECE_W_SPHERE;
    }
    float values[4];
    file.floats(at, values, 4);
    *out = sphere_t(vec3(values[0], values[1], values[2]), values[3]);
    return true;
}

void model_geom_u::get_piece_box(int piece, aabox_t* out) const
{
    // Reversed extents make the first position set both corners, and they remain as the mark of an
    // empty box when the loop adds nothing.
    out->set_reverse_extents();
    if (piece < 0)
        return;
    const vec3* positions = get_positions(unsigned(piece));
    const uint32_t count = get_vertex_count(unsigned(piece));
    for (uint32_t i = 0; positions && i < count; ++i)
        out->enlarge(positions[i]);
}

// The one range test for piece numbers, which the piece accessors go through. On false the offset
// is not written, so callers must not read it.
bool model_geom_u::piece_at(const model_bytes_t& file, unsigned piece, uint64_t* at) const
{
    if (piece >= file.u32(4 * GEOM_W_PIECES))
        return false;
    *at = file.u32(4 * GEOM_W_PIECES_AT) + uint64_t(piece) * PIECE_SIZE;
    return true;
}

uint32_t model_geom_u::get_index_count(unsigned piece) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    return piece_at(file, piece, &at) ? file.u32(at + 4 * PIECE_W_INDICES) : 0;
}

uint32_t model_geom_u::get_vertex_count(unsigned piece) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    return piece_at(file, piece, &at) ? file.u32(at + 4 * PIECE_W_VERTICES) : 0;
}

uint32_t model_geom_u::get_influences(unsigned piece) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    return piece_at(file, piece, &at) ? file.u32(at + 4 * PIECE_W_INFLUENCES) : 0;
}

uint32_t model_geom_u::get_material_slot(unsigned piece) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    return piece_at(file, piece, &at) ? file.u32(at + 4 * PIECE_W_SLOT) : 0;
}

// Turns an offset word of the piece record into an address inside the loaded file. The result is a
// view, not a copy, and carries no length: callers take the element count from get_vertex_count,
// get_index_count or get_influences.
const uint8_t* model_geom_u::piece_array(unsigned piece, unsigned word) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    if (!piece_at(file, piece, &at))
        return nullptr;
    const uint32_t offset = file.u32(at + 4 * word);
    if (offset == NO_OFFSET)
        return nullptr;
    // A length of zero asks for the address alone; the extent of the array is a matter for the
    // check made at loading.
    return file.at(offset, 0);
}

const vec3* model_geom_u::get_positions(unsigned piece) const
{
    return reinterpret_cast<const vec3*>(piece_array(piece, PIECE_W_POSITIONS));
}

const vec3* model_geom_u::get_normals(unsigned piece) const
{
    return reinterpret_cast<const vec3*>(piece_array(piece, PIECE_W_NORMALS));
}

const vec2* model_geom_u::get_uvs(unsigned piece) const
{
    return reinterpret_cast<const vec2*>(piece_array(piece, PIECE_W_UVS));
}

const uint32_t* model_geom_u::get_colours(unsigned piece) const
{
    return reinterpret_cast<const uint32_t*>(piece_array(piece, PIECE_W_COLOURS));
}

const uint32_t* model_geom_u::get_colours2(unsigned piece) const
{
    return reinterpret_cast<const uint32_t*>(piece_array(piece, PIECE_W_COLOURS2));
}

const vec4* model_geom_u::get_tangents(unsigned piece) const
{
    return reinterpret_cast<const vec4*>(piece_array(piece, PIECE_W_TANGENTS));
}

const uint16_t* model_geom_u::get_indices(unsigned piece) const
{
    return reinterpret_cast<const uint16_t*>(piece_array(piece, PIECE_W_INDICES_AT));
}

// A piece without influences has no skinning arrays, so the count is tested before the offset word
// is used. The same holds for the bones and weights below.
const uint16_t* model_geom_u::get_set_numbers(unsigned piece) const
{
    return get_influences(piece) ? reinterpret_cast<const uint16_t*>(piece_array(piece, PIECE_W_SET_NUMBERS)) : nullptr;
}

const uint8_t* model_geom_u::get_set_bones(unsigned piece) const
{
    return get_influences(piece) ? piece_array(piece, PIECE_W_SET_BONES) : nullptr;
}

const uint8_t* model_geom_u::get_set_weights(unsigned piece) const
{
    return get_influences(piece) ? piece_array(piece, PIECE_W_SET_WEIGHTS) : nullptr;
}

bool model_geom_u::has_tangents(unsigned piece) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    return piece_at(file, piece, &at) && file.u32(at + 4 * PIECE_W_TANGENTS) != NO_OFFSET;
}

bool model_geom_u::has_colours2(unsigned piece) const
{
    model_bytes_t file = bytes();
    uint64_t at;
    return piece_at(file, piece, &at) && file.u32(at + 4 * PIECE_W_COLOURS2) != NO_OFFSET;
}

// Compares the token at the start of each part record in file order, so the cost grows with the
// number of parts.
int model_geom_u::find_part(token_t name) const
{
    model_bytes_t file = bytes();
    const uint32_t count = file.u32(4 * GEOM_W_PARTS);
    const uint64_t table = file.u32(4 * GEOM_W_PARTS_AT);
    for (uint32_t i = 0; i < count; ++i)
        if (file.u64(table + uint64_t(i) * PART_SIZE) == name)
            return int(i);
    return -1;
}

int model_geom_u::find_part_by_name(const char* name) const
{
    token_t token;
    // A name that cannot be turned into a token is reported as not found, just like one no part
    // has.
    return string_to_token(&token, string(name)) ? find_part(token) : -1;
}

token_t model_geom_u::get_part_token(unsigned part) const
{
    model_bytes_t file = bytes();
    if (part >= file.u32(4 * GEOM_W_PARTS))
        return 0;
    return file.u64(file.u32(4 * GEOM_W_PARTS_AT) + uint64_t(part) * PART_SIZE);
}

// The piece count comes before the first piece in the record: for part 2, which starts at byte 48
// of the table, they are at 56 and 60. On false neither output is written, so callers that ignore
// the result must preset them.
bool model_geom_u::get_part_pieces(unsigned part, uint32_t* count, uint32_t* first) const
{
    model_bytes_t file = bytes();
    if (part >= file.u32(4 * GEOM_W_PARTS))
        return false;
    const uint64_t at = file.u32(4 * GEOM_W_PARTS_AT) + uint64_t(part) * PART_SIZE;
    *count = file.u32(at + 8);
    *first = file.u32(at + 12);
    return true;
}

bool model_geom_u::get_part_locators(unsigned part, uint32_t* count, uint32_t* first) const
{
    model_bytes_t file = bytes();
    if (part >= file.u32(4 * GEOM_W_PARTS))
        return false;
    const uint64_t at = file.u32(4 * GEOM_W_PARTS_AT) + uint64_t(part) * PART_SIZE;
    *count = file.u32(at + 16);
    *first = file.u32(at + 20);
    return true;
}

int model_geom_u::find_locator(const char* name) const
{
    token_t token;
    if (!string_to_token(&token, string(name)))
        return -1;
    model_bytes_t file = bytes();
    const uint32_t count = file.u32(4 * GEOM_W_LOCATORS);
    const uint64_t table = file.u32(4 * GEOM_W_LOCATORS_AT);
    for (uint32_t i = 0; i < count; ++i)
        if (file.u64(table + uint64_t(i) * LOCATOR_SIZE) == token)
            return int(i);
    return -1;
}

token_t model_geom_u::get_locator_token(unsigned locator) const
{
    model_bytes_t file = bytes();
    if (locator >= file.u32(4 * GEOM_W_LOCATORS))
        return 0;
    return file.u64(file.u32(4 * GEOM_W_LOCATORS_AT) + uint64_t(locator) * LOCATOR_SIZE);
}

bool model_geom_u::get_locator_placement(unsigned locator, float out[8]) const
{
    model_bytes_t file = bytes();
    if (locator >= file.u32(4 * GEOM_W_LOCATORS))
        return false;
    // The eight floats follow the 8-byte name and fill bytes 8 to 39, ending where the hookup
    // offset begins.
    file.floats(file.u32(4 * GEOM_W_LOCATORS_AT) + uint64_t(locator) * LOCATOR_SIZE + 8, out, 8);
    return true;
}

bool model_geom_u::get_locator_hookup(unsigned locator, mstring_t* out) const
{
    model_bytes_t file = bytes();
    // Emptied first so that no early return leaves old text behind. True with empty text means the
    // locator names no hookup; false means the locator is unknown or its name could not be read or
    // copied.
    out->copy(string::EMPTY);
    if (locator >= file.u32(4 * GEOM_W_LOCATORS))
        return false;
    const uint32_t offset = file.u32(file.u32(4 * GEOM_W_LOCATORS_AT) + uint64_t(locator) * LOCATOR_SIZE + LOCATOR_HOOKUP);
    if (offset == NO_OFFSET)
        return true;
    // Unlike the piece arrays, this offset counts from the string pool: with the pool at 5000, an
    // offset of 12 is read at 5012. The end of the pool, not of the file, limits the text.
    const uint64_t pool = file.u32(4 * GEOM_W_POOL_AT);
    const char* name = file.text(pool + offset, pool + file.u32(4 * GEOM_W_POOL_SIZE));
    return name && out->copy(string(name));
}

r_buffer_t* model_geom_u::acquire_buffer(unsigned slot)
{
    if (slot >= BUFFER_SLOTS || !m_buffers[slot])
        return nullptr;
    // The buffer's own count and the slot's use count rise together, and release_buffer lowers
    // both. A reference taken directly on the buffer does not keep the slot filled.
    m_buffers[slot]->add_ref();
    ++m_buffer_uses[slot];
    return m_buffers[slot];
}

void model_geom_u::release_buffer(unsigned slot)
{
    if (slot >= BUFFER_SLOTS || !m_buffers[slot] || !m_buffer_uses[slot])
        return;
    r_buffer_t* buffer = m_buffers[slot];
    // The local pointer is needed because the last use empties the slot while the buffer still has
    // a reference to drop.
    if (--m_buffer_uses[slot] == 0) {
        m_buffers[slot] = nullptr;
        // A buffer that outlives the slot (a packet still counts it) no longer refills
        // itself from this geometry.
        if (buffer->host_word == reinterpret_cast<uintptr_t>(this)) {
            // Done only while the buffer is still tied to this geometry, and before the release
            // below, after which the buffer may no longer exist.
            buffer->refill_fn = nullptr;
            buffer->host_word = 0;
        }
    }
    buffer->release();
}

// Replaces the pointer without releasing the old buffer or resetting the use count, so set a slot
// only when it has no uses. Otherwise earlier users would release the new buffer in place of the
// one they acquired.
void model_geom_u::set_buffer(unsigned slot, r_buffer_t* buffer)
{
    if (slot < BUFFER_SLOTS)
        m_buffers[slot] = buffer;
}

}  // namespace morva

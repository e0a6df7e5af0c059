// model writer: the bytes of .zmd, .zmg, .zma and .zmc files in the exporter's order
#include "tools/modelc/model_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "game/models/model_format.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/strings/token.h"

namespace morva::modelc {

using namespace model_format;

namespace {

// Little-endian output with patching of words written before their value is known.
class out_t {
public:
    // Every offset this class hands out or takes counts from the length the string had at
    // construction, so a file can be appended to a string that already holds bytes and its offsets
    // still start at 0.
    explicit out_t(std::string* bytes) : b(bytes), base(bytes->size()) {}

    uint32_t here() const { return uint32_t(b->size() - base); }
    void u8(uint8_t v) { b->push_back(char(v)); }
    void u16(uint16_t v)
    {
        u8(uint8_t(v));
        u8(uint8_t(v >> 8));
    }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(uint8_t(v >> (8 * i)));
    }
    void u64(uint64_t v)
    {
        u32(uint32_t(v));
        u32(uint32_t(v >> 32));
    }
    // The float goes out as its bit pattern through u32, so the byte order does not depend on the
    // host: 1.0f is 0x3F800000 and is written as 00 00 80 3F.
    void f32(float v)
    {
        uint32_t bits;
        memcpy(&bits, &v, 4);
        u32(bits);
    }
    void floats(const float* v, unsigned n)
    {
        for (unsigned i = 0; i < n; ++i)
            f32(v[i]);
    }
    void zeros(unsigned n) { b->append(n, '\0'); }
    // Pads with zeros up to a multiple of n, counted from the start of this output and not of the
    // string. With n = 4, an offset of 10 gets two zeros and an offset of 12 gets none. n must not
    // be 0.
    void align(unsigned n)
    {
        while (here() % n)
            u8(0);
    }
    void text(const std::string& s)
    {
        b->append(s);
        u8(0);
    }
    // Overwrites four bytes that are already there and never grows the string, so the word at this
    // offset must have been written or reserved with zeros first.
    void patch32(uint32_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            (*b)[base + at + i] = char(uint8_t(v >> (8 * i)));
    }

private:
    std::string* b;
    size_t base;
};

// Turns a name into its 64-bit token. The empty name is refused before string_to_token is asked,
// and reason is set only on failure; what says which kind of name it was.
bool token_of(const std::string& name, uint64_t* out, const char* what, std::string* reason)
{
    if (name.empty() || !string_to_token(out, string(name.c_str()))) {
        *reason = std::string("the ") + what + " name '" + name + "' is no name of 1 to 12 letters, digits and underscores";
        return false;
    }
    return true;
}

// A string pool that keeps each text once.
struct pool_t {
    std::string bytes;
    std::vector<std::pair<std::string, uint32_t>> known;
    // Returns the text's offset within the pool, not within the file. Adding "a.b", "cd" and "a.b"
    // again gives 0, 4 and 0, as the first text takes three letters and its ending zero.
    uint32_t add(const std::string& s)
    {
        for (const auto& [text, at] : known)
            if (text == s)
                return at;
        const uint32_t at = uint32_t(bytes.size());
        bytes.append(s);
        bytes.push_back('\0');
        known.emplace_back(s, at);
        return at;
    }
};

// Centre of the bounds and the largest distance from it.
std::array<float, 4> sphere_of(const std::vector<const vertex_t*>& vertices)
{
    // The first vertex seeds the bounds below, so an empty list has to leave here; it gets a
    // sphere of radius 0 at the origin.
    if (vertices.empty())
        return {0, 0, 0, 0};
    vec3f lo = vertices[0]->position, hi = lo;
    for (const vertex_t* v : vertices)
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v->position[k]);
            hi[k] = std::max(hi[k], v->position[k]);
        }
    const vec3f c = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    // Squared distances are compared and the root is taken once at the end. Two vertices at (0, 0,
    // 0) and (2, 0, 0) give the centre (1, 0, 0) and the radius 1.
    float r2 = 0;
    for (const vertex_t* v : vertices) {
        float d2 = 0;
        for (int k = 0; k < 3; ++k)
            d2 += (v->position[k] - c[k]) * (v->position[k] - c[k]);
        r2 = std::max(r2, d2);
    }
    return {c[0], c[1], c[2], std::sqrt(r2)};
}

// A quatf keeps w first, the same order in which rest_pose stores its result back.
quat_t q_of(const quatf& q)
{
    return quat_t(q[0], q[1], q[2], q[3]);
}

// The 4 x 4 matrix of a placement, translation in elements 3, 7 and 11.
void matrix_of(const vec3f& position, const quatf& orientation, float out[16])
{
    mat4 m;
    q_of(orientation).get_matrix(&m);
    memcpy(out, m.m, sizeof m.m);
    out[3] = position[0];
    out[7] = position[1];
    out[11] = position[2];
}

// The placement maps p to R p + t, so its inverse maps p to R' p - R' t, with R' the inverse
// rotation. The last column is therefore the position turned by R' and negated: an unturned bone
// at (1, 2, 3) gets -1, -2, -3.
void inverse_matrix_of(const vec3f& position, const quatf& orientation, float out[16])
{
    mat4 m;
    q_of(orientation).get_imatrix(&m);
    memcpy(out, m.m, sizeof m.m);
    for (int r = 0; r < 3; ++r)
        out[4 * r + 3] = -(m.m[4 * r] * position[0] + m.m[4 * r + 1] * position[1] + m.m[4 * r + 2] * position[2]);
}

}  // namespace

// The rest values of a bone relative to its parent.
pose_t rest_pose(const model_t& model, const bone_t& bone)
{
    pose_t pose;
    // A negative parent marks a root, whose placement in model space already is its rest pose.
    // Stretch and scale keep the defaults of pose_t on both paths.
    if (bone.parent < 0) {
        pose.rotation = bone.orientation;
        pose.translation = bone.position;
        return pose;
    }
    // The parent index is used unchecked, so the caller must have made sure that it lies inside
    // the model's bones; write_geometry does so before it calls.
    const bone_t& parent = model.bones[size_t(bone.parent)];
    quat_t inverse = q_of(parent.orientation);
    inverse.invert();
    const quat_t rotation = inverse * q_of(bone.orientation);
    // Both positions are in model space, so their difference has to be turned back by the parent's
    // orientation to be in the parent's own axes. With an unturned parent at (0, 1, 0), a bone at
    // (0, 3, 0) gets the offset (0, 2, 0).
    const vec3 offset = inverse.rotate(vec3(bone.position[0] - parent.position[0], bone.position[1] - parent.position[1],
                                            bone.position[2] - parent.position[2]));
    pose.rotation = {rotation.w, rotation.x, rotation.y, rotation.z};
    pose.translation = {offset.x, offset.y, offset.z};
    return pose;
}

// Collects all attribute records first, because the header and the rows need their count and row
// places, then writes the tables one after another behind a zeroed header and fills that in last.
// A bad look or variant name, or a wrong material count, is found while writing, so after false
// bytes may hold part of a file.
bool write_descriptor(const model_t& model, std::string* bytes, std::string* reason)
{
    const uint32_t looks = uint32_t(model.looks.size()), variants = uint32_t(model.variants.size());
    const uint32_t parts = uint32_t(model.parts.size());
    uint32_t pieces = 0;
    for (const part_t& part : model.parts)
        pieces += uint32_t(part.pieces.size());

    // Records in part order: "visible" first, then the part's own attributes. Integer and
    // float records get a 4-byte place in the variant row each.
    struct record_t {
        uint64_t name;
        uint32_t type;
        std::vector<uint32_t> row_values;  // per variant
        std::string text;
        // For an integer or float record this is its byte offset within a variant row; for a
        // string it stays 0 until the written word is patched with the text's file offset.
        uint32_t value = 0;
    };
    std::vector<record_t> records;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    uint32_t row_size = 0;
    for (const part_t& part : model.parts) {
        const uint32_t first = uint32_t(records.size());
        record_t visible{0, ATTR_INT, {}, {}, 0};
        // The result needs no check, as the fixed name has seven letters and so keeps the rule for
        // names.
        token_of("visible", &visible.name, "attribute", reason);
        for (const variant_t& variant : model.variants) {
            const bool hidden = std::find(variant.hidden.begin(), variant.hidden.end(), part.name) != variant.hidden.end();
            visible.row_values.push_back(hidden ? 0 : 1);
        }
        records.push_back(visible);
        for (const attribute_t& a : part.attributes) {
            record_t r{0, a.type, {}, a.text, 0};
            if (!token_of(a.name, &r.name, "attribute", reason))
                return false;
            // A part's own attribute has the same value in each variant, so it is repeated once
            // per row; only "visible" differs between rows. Strings have no row values, which is
            // why the loops over rows must skip them.
            if (a.type != ATTR_STRING)
                r.row_values.assign(variants, a.value);
            records.push_back(r);
        }
        // The end is one past the last record. A first part with two attributes gets 0 to 3, and a
        // following part with none gets 3 to 4, its "visible" alone.
        ranges.emplace_back(first, uint32_t(records.size()));
    }
    // Places are given out in record order: an integer, a string and a float get 0, none and 4,
    // and the row size becomes 8. The loop that writes the rows must go through the records in
    // this same order and skip the same ones, or the places would point at other values.
    for (record_t& r : records)
        if (r.type != ATTR_STRING) {
            r.value = row_size;
            row_size += 4;
        }

    out_t out(bytes);
    out.zeros(DESC_HEADER_SIZE);
    // The first eight words are set here by position and the rest start as 0. All 16 are patched
    // over the start of the file at the end, so the reserved header must hold at least 64 bytes.
    uint32_t words[16] = {DESC_VERSION, model.slots, looks, pieces, variants, parts, uint32_t(records.size()), row_size};

    words[DESC_W_LOOK_NAMES] = out.here();
    for (const look_t& look : model.looks) {
        uint64_t token;
        if (!token_of(look.name, &token, "look", reason))
            return false;
        out.u64(token);
    }
    words[DESC_W_VARIANT_NAMES] = out.here();
    for (const variant_t& variant : model.variants) {
        uint64_t token;
        if (!token_of(variant.name, &token, "variant", reason))
            return false;
        out.u64(token);
    }
    words[DESC_W_PART_RANGES] = out.here();
    for (const auto& [first, end] : ranges) {
        out.u32(first);
        out.u32(end);
    }

    // Strings go to the pool after the material table; their offsets are known only then,
    // so the records' string offsets are patched.
    pool_t pool;
    std::vector<std::pair<uint32_t, uint32_t>> string_patches;  // (where, pool offset)
    words[DESC_W_RECORDS_AT] = out.here();
    for (const record_t& r : records) {
        out.u64(r.name);
        out.u32(r.type);
        // The name and type are already out, so here() is the position of the value word written
        // next, the one to be patched.
        if (r.type == ATTR_STRING)
            string_patches.emplace_back(out.here(), pool.add(r.text));
        out.u32(r.value);
    }
    words[DESC_W_ROWS] = out.here();
    for (uint32_t v = 0; v < variants; ++v)
        for (const record_t& r : records)
            if (r.type != ATTR_STRING)
                out.u32(r.row_values[v]);
    words[DESC_W_MATERIALS] = out.here();
    for (const look_t& look : model.looks) {
        // The material table holds no count per look, only slots entries for one look after the
        // other, so a look with more or fewer paths would shift all the looks after it.
        if (look.materials.size() != model.slots) {
            *reason = "the look '" + look.name + "' names " + std::to_string(look.materials.size()) +
                      " materials for " + std::to_string(model.slots) + " slots";
            return false;
        }
        for (const std::string& path : look.materials) {
            string_patches.emplace_back(out.here(), pool.add(path));
            out.u32(0);
        }
    }
    words[DESC_W_POOL] = out.here();
    words[DESC_W_POOL_SIZE] = uint32_t(pool.bytes.size());
    // Appending past the writer is fine, because here() is taken from the string's length and not
    // from a counter.
    bytes->append(pool.bytes);
    // Pool offsets become file offsets: with the pool at 200, a text at offset 4 in it is stored
    // as 204.
    for (const auto& [at, offset] : string_patches)
        out.patch32(at, words[DESC_W_POOL] + offset);
    for (unsigned i = 0; i < 16; ++i)
        out.patch32(4 * i, words[i]);
    return true;
}

// Checks the pieces, then writes bones, parts, locators, piece records, texts, skinning, the two
// vertex blocks and the indices in that order, noting each offset as it is reached. Names and bone
// order are checked only while writing, so bytes may hold part of a file after false.
bool write_geometry(const model_t& model, std::string* bytes, std::string* reason)
{
    // Flat lists in part order. The part records store ranges into them, so pieces and locators
    // must be written in exactly this order. The pointers lead into model, which stays unchanged
    // during the call.
    std::vector<const piece_t*> pieces;
    std::vector<const locator_t*> locators;
    for (const part_t& part : model.parts) {
        for (const piece_t& piece : part.pieces)
            pieces.push_back(&piece);
        for (const locator_t& locator : part.locators)
            locators.push_back(&locator);
    }
    const bool skinned = !model.bones.empty();
    // Bone and parent numbers are written as single bytes; with 255 bones the highest number is
    // 254.
    if (model.bones.size() > 255) {
        *reason = "more than 255 bones";
        return false;
    }
    std::vector<const vertex_t*> all;
    for (const piece_t* piece : pieces) {
        if (piece->vertices.size() > 65535) {
            *reason = "a piece of " + std::to_string(piece->vertices.size()) + " vertices (at most 65535)";
            return false;
        }
        if (piece->indices.size() % 3) {
            *reason = "a piece whose index count is no multiple of 3";
            return false;
        }
        for (uint16_t index : piece->indices)
            if (index >= piece->vertices.size()) {
                *reason = "a piece index beyond its vertices";
                return false;
            }
        // A negative bone passes and means that the piece names none. In a model without bones,
        // any number from 0 up is refused.
        if (piece->bone >= int(model.bones.size())) {
            *reason = "a piece follows a bone the model does not have";
            return false;
        }
        for (const vertex_t& v : piece->vertices)
            all.push_back(&v);
    }

    out_t out(bytes);
    out.zeros(GEOM_HEADER_SIZE);
    uint32_t words[23] = {GEOM_MAGIC, uint32_t(pieces.size()), uint32_t(model.parts.size()), uint32_t(model.bones.size()),
                          uint32_t(locators.size())};
    const std::array<float, 4> sphere = sphere_of(all);
    // The floats are copied bit for bit into the integer words, so patching them later gives the
    // same bytes as f32 would.
    for (int k = 0; k < 4; ++k)
        memcpy(&words[GEOM_W_SPHERE + k], &sphere[size_t(k)], 4);

    words[GEOM_W_BONES_AT] = out.here();
    for (size_t i = 0; i < model.bones.size(); ++i) {
        const bone_t& bone = model.bones[i];
        uint64_t token;
        if (!token_of(bone.name, &token, "bone", reason))
            return false;
        // A parent must have a lower number than its child, which also rules out a bone that is
        // its own parent. This has to come before rest_pose, which reads the parent by that
        // number.
        if (bone.parent >= int(i)) {
            *reason = "the bone '" + bone.name + "' comes before its parent";
            return false;
        }
        float bind[16], inverse[16];
        matrix_of(bone.position, bone.orientation, bind);
        inverse_matrix_of(bone.position, bone.orientation, inverse);
        const pose_t rest = rest_pose(model, bone);
        // A bone record takes 200 bytes: 8 for the token, 128 for the two matrices, 60 for fifteen
        // floats, and the parent byte with three zeros to fill its word.
        out.u64(token);
        out.floats(bind, 16);
        out.floats(inverse, 16);
        out.floats(rest.stretch.data(), 4);
        out.floats(rest.rotation.data(), 4);
        out.floats(rest.translation.data(), 3);
        out.floats(rest.scale.data(), 3);
        out.f32(1.0f);
        out.u8(bone.parent < 0 ? NO_PARENT : uint8_t(bone.parent));
        out.zeros(3);
    }

    words[GEOM_W_PARTS_AT] = out.here();
    // Running totals give each part the start of its range: parts with 2, 0 and 3 pieces start at
    // 0, 2 and 2.
    uint32_t first_piece = 0, first_locator = 0;
    for (const part_t& part : model.parts) {
        uint64_t token;
        if (!token_of(part.name, &token, "part", reason))
            return false;
        out.u64(token);
        out.u32(uint32_t(part.pieces.size()));
        out.u32(first_piece);
        out.u32(uint32_t(part.locators.size()));
        out.u32(first_locator);
        first_piece += uint32_t(part.pieces.size());
        first_locator += uint32_t(part.locators.size());
    }

    pool_t pool;
    words[GEOM_W_LOCATORS_AT] = out.here();
    for (const locator_t* locator : locators) {
        uint64_t token;
        if (!token_of(locator->name, &token, "locator", reason))
            return false;
        out.u64(token);
        out.floats(locator->position.data(), 4);
        out.floats(locator->orientation.data(), 4);
        // This offset stays relative to the pool, unlike the strings of the descriptor, so it
        // needs no patch. NO_OFFSET marks a locator without a hookup, since 0 is the place of the
        // first text.
        out.u32(locator->hookup.empty() ? NO_OFFSET : pool.add(locator->hookup));
    }

    // Piece records are written with zero offsets and patched once the blocks are laid out.
    words[GEOM_W_PIECES_AT] = out.here();
    out.zeros(uint32_t(pieces.size()) * PIECE_SIZE);
    words[GEOM_W_POOL_AT] = out.here();
    words[GEOM_W_POOL_SIZE] = uint32_t(pool.bytes.size());
    bytes->append(pool.bytes);
    // The texts can end at any byte; the padding brings the blocks that follow back to a multiple
    // of 4.
    out.align(4);

    std::vector<std::array<uint32_t, 18>> records(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        const piece_t& piece = *pieces[i];
        std::array<uint32_t, 18>& r = records[i];
        r[PIECE_W_INDICES] = uint32_t(piece.indices.size());
        r[PIECE_W_VERTICES] = uint32_t(piece.vertices.size());
        r[PIECE_W_INFLUENCES] = skinned ? 1 : 0;
        r[PIECE_W_SLOT] = piece.slot;
        std::vector<const vertex_t*> own;
        for (const vertex_t& v : piece.vertices)
            own.push_back(&v);
        const std::array<float, 4> s = sphere_of(own);
        memcpy(&r[PIECE_W_SPHERE], s.data(), 16);
        // These two marks stay unless the piece has second colours or tangents, in which case the
        // vertex blocks below replace them with offsets.
        r[PIECE_W_COLOURS2] = NO_OFFSET;
        r[PIECE_W_TANGENTS] = NO_OFFSET;
    }

    // Skinning: every piece follows one bone, so it has one weight set (bone, full weight).
    words[GEOM_W_SKIN_AT] = out.here();
    // Without bones nothing is written here: the skin size becomes 0 and the three set offsets in
    // the piece records keep their initial 0.
    if (skinned)
        for (size_t i = 0; i < pieces.size(); ++i) {
            const piece_t& piece = *pieces[i];
            records[i][PIECE_W_SET_NUMBERS] = out.here();
            // With a single weight set, each vertex refers to set 0. A piece of 3 vertices takes
            // 16 bytes in all: 6 padded to 8, then the bone and the weight at 4 each.
            for (size_t k = 0; k < piece.vertices.size(); ++k)
                out.u16(0);
            out.align(4);
            records[i][PIECE_W_SET_BONES] = out.here();
            // In a model with bones, a piece that names none follows bone 0.
            out.u8(uint8_t(piece.bone < 0 ? 0 : piece.bone));
            out.align(4);
            records[i][PIECE_W_SET_WEIGHTS] = out.here();
            out.u8(255);
            out.align(4);
        }
    words[GEOM_W_SKIN_SIZE] = out.here() - words[GEOM_W_SKIN_AT];

    words[GEOM_W_BLOCK_A_AT] = out.here();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const piece_t& piece = *pieces[i];
        // Each attribute is a run of its own and not interleaved by vertex. Four vertices with
        // tangents take 48 + 48 + 64 = 160 bytes here, and in the second block 32 for the texture
        // coordinates and 16 for each colour set.
        records[i][PIECE_W_POSITIONS] = out.here();
        for (const vertex_t& v : piece.vertices)
            out.floats(v.position.data(), 3);
        records[i][PIECE_W_NORMALS] = out.here();
        for (const vertex_t& v : piece.vertices)
            out.floats(v.normal.data(), 3);
        if (piece.tangents) {
            records[i][PIECE_W_TANGENTS] = out.here();
            for (const vertex_t& v : piece.vertices)
                out.floats(v.tangent.data(), 4);
        }
    }
    words[GEOM_W_BLOCK_A_SIZE] = out.here() - words[GEOM_W_BLOCK_A_AT];

    words[GEOM_W_BLOCK_B_AT] = out.here();
    for (size_t i = 0; i < pieces.size(); ++i) {
        const piece_t& piece = *pieces[i];
        records[i][PIECE_W_UVS] = out.here();
        for (const vertex_t& v : piece.vertices)
            out.floats(v.uv.data(), 2);
        records[i][PIECE_W_COLOURS] = out.here();
        for (const vertex_t& v : piece.vertices)
            out.u32(v.colour);
        if (piece.colours2) {
            records[i][PIECE_W_COLOURS2] = out.here();
            for (const vertex_t& v : piece.vertices)
                out.u32(v.colour2);
        }
    }
    words[GEOM_W_BLOCK_B_SIZE] = out.here() - words[GEOM_W_BLOCK_B_AT];

    words[GEOM_W_INDICES_AT] = out.here();
    for (size_t i = 0; i < pieces.size(); ++i) {
        // Indices count from the first vertex of their own piece, and the pieces' lists follow
        // each other without padding.
        records[i][PIECE_W_INDICES_AT] = out.here();
        for (uint16_t index : pieces[i]->indices)
            out.u16(index);
    }
    words[GEOM_W_INDICES_SIZE] = out.here() - words[GEOM_W_INDICES_AT];

    // All offsets are known by now, so the 18 words of each record go over the zeros reserved for
    // it. PIECE_SIZE must be at least 72, or a record would run into the next.
    for (size_t i = 0; i < pieces.size(); ++i)
        for (unsigned w = 0; w < 18; ++w)
            out.patch32(words[GEOM_W_PIECES_AT] + uint32_t(i) * PIECE_SIZE + 4 * w, records[i][w]);
    for (unsigned i = 0; i < 23; ++i)
        out.patch32(4 * i, words[i]);
    return true;
}

// All checks come before the first byte is written, so a failed call leaves bytes as it was.
bool write_animation(const model_t& model, const anim_t& anim, std::string* bytes, std::string* reason)
{
    uint64_t token;
    if (!token_of(anim.name, &token, "animation", reason))
        return false;
    const size_t frames = anim.durations.size(), channels = anim.channels.size();
    if (frames == 0 || frames > 65535) {
        *reason = "the animation '" + anim.name + "' has " + std::to_string(frames) + " keys (1 to 65535)";
        return false;
    }
    // The poses are one flat list: 3 keys on 2 channels need 6. A root track is either empty or
    // has one entry per key.
    if (anim.keys.size() != frames * channels || (!anim.root_translations.empty() && anim.root_translations.size() != frames) ||
        (!anim.root_rotations.empty() && anim.root_rotations.size() != frames)) {
        *reason = "the animation '" + anim.name + "' does not have a pose per key and channel";
        return false;
    }
    for (float d : anim.durations)
        if (!(d > 0)) {
            *reason = "the animation '" + anim.name + "' has a key whose duration is not above 0";
            return false;
        }
    // The number is written as one byte below, which holds it as long as the model keeps to the
    // 255 bones that write_geometry accepts.
    for (int bone : anim.channels)
        if (bone < 0 || bone >= int(model.bones.size())) {
            *reason = "the animation '" + anim.name + "' drives a bone the model does not have";
            return false;
        }
    float length = anim.length;
    // A negative length asks for a derived one: the time at which the last key begins, so the last
    // duration is left out. Durations of 0.5, 0.5 and 0.2 give 1.0. A single key would give 0 that
    // way, so its own duration is used.
    if (length < 0) {
        length = 0;
        for (size_t i = 0; i + 1 < frames; ++i)
            length += anim.durations[i];
        if (frames == 1)
            length = anim.durations[0];
    }
    uint16_t flags = 0;
    if (!anim.root_translations.empty())
        flags |= ANIM_ROOT_TRANSLATIONS;
    if (!anim.root_rotations.empty())
        flags |= ANIM_ROOT_ROTATIONS;

    out_t out(bytes);
    out.u32(ANIM_VERSION);
    out.u64(token);
    out.u16(uint16_t(frames));
    out.u16(flags);
    out.u32(uint32_t(channels));
    out.f32(length);
    // Room for five offsets, each patched when its block is reached, which makes the header 44
    // bytes. The ANIM_ positions are used as byte offsets, not as word numbers like those of the
    // other formats here.
    out.zeros(5 * 4);
    out.patch32(ANIM_DURATIONS_AT, out.here());
    out.floats(anim.durations.data(), unsigned(frames));
    out.patch32(ANIM_BONES_AT, out.here());
    for (int bone : anim.channels)
        out.u8(uint8_t(bone));
    // One byte per channel can end off a multiple of 4, and the keys are floats: 5 channels get
    // three zeros.
    out.align(4);
    out.patch32(ANIM_KEYS_AT, out.here());
    for (const pose_t& key : anim.keys) {
        out.floats(key.stretch.data(), 4);
        out.floats(key.rotation.data(), 4);
        out.floats(key.translation.data(), 3);
        out.floats(key.scale.data(), 3);
    }
    // An offset of 0 says that the track is absent; no real block can start there, as the header
    // does.
    out.patch32(ANIM_ROOT_TRANSLATIONS_AT, anim.root_translations.empty() ? 0 : out.here());
    for (const vec3f& t : anim.root_translations)
        out.floats(t.data(), 3);
    out.patch32(ANIM_ROOT_ROTATIONS_AT, anim.root_rotations.empty() ? 0 : out.here());
    for (const quatf& q : anim.root_rotations)
        out.floats(q.data(), 4);
    return true;
}

bool write_collision(const model_t& model, std::string* bytes, std::string* reason)
{
    const uint32_t looks = uint32_t(model.looks.size()), variants = uint32_t(model.variants.size());
    // The slot count covers both the longest physics list and the highest slot a shape uses. Lists
    // of 2 entries and a shape on slot 3 give 4 slots, and the entries that a look does not name
    // are written as 0.
    uint32_t slots = 0;
    for (const look_t& look : model.looks)
        slots = std::max(slots, uint32_t(look.physics.size()));
    for (const shape_t& shape : model.shapes) {
        slots = std::max(slots, shape.slot + 1);
        if (shape.kind == SHAPE_MESH && (shape.mesh < 0 || shape.mesh >= int(model.meshes.size()))) {
            *reason = "a mesh shape without its mesh";
            return false;
        }
        // The chains below pick shapes by comparing names, so an unknown variant would otherwise
        // just leave the shape out without a word.
        for (const std::string& name : shape.variants)
            if (std::none_of(model.variants.begin(), model.variants.end(),
                             [&](const variant_t& v) { return v.name == name; })) {
                *reason = "a shape names the unknown variant '" + name + "'";
                return false;
            }
    }
    for (const mesh_t& mesh : model.meshes) {
        if (mesh.vertices.size() > 65535 || mesh.indices.size() % 3) {
            *reason = "a collision mesh of more than 65535 vertices or an index count that is no multiple of 3";
            return false;
        }
        for (uint16_t index : mesh.indices)
            if (index >= mesh.vertices.size()) {
                *reason = "a collision mesh index beyond its vertices";
                return false;
            }
    }

    out_t out(bytes);
    out.zeros(COLL_HEADER_SIZE);
    uint32_t words[10] = {COLL_VERSION, looks, variants, slots, uint32_t(model.meshes.size())};
    words[COLL_W_LOOK_NAMES] = out.here();
    for (const look_t& look : model.looks) {
        uint64_t token;
        if (!token_of(look.name, &token, "look", reason))
            return false;
        out.u64(token);
    }
    words[COLL_W_VARIANT_NAMES] = out.here();
    for (const variant_t& variant : model.variants) {
        uint64_t token;
        if (!token_of(variant.name, &token, "variant", reason))
            return false;
        out.u64(token);
    }
    words[COLL_W_MATERIALS] = out.here();
    for (const look_t& look : model.looks)
        for (uint32_t slot = 0; slot < slots; ++slot)
            out.u32(slot < look.physics.size() ? look.physics[slot] : 0);
    words[COLL_W_MESHES_AT] = out.here();
    // The mesh records and chain starts are reserved as zeros, since the chains and mesh data they
    // point to come later and vary in size.
    out.zeros(uint32_t(model.meshes.size()) * MESH_SIZE);
    words[COLL_W_SHAPE_LISTS] = out.here();
    out.zeros(variants * 4);

    // One chain per variant: its shapes in model order, then the end record.
    for (uint32_t v = 0; v < variants; ++v) {
        out.patch32(words[COLL_W_SHAPE_LISTS] + 4 * v, out.here());
        for (const shape_t& shape : model.shapes) {
            // A shape that names no variant belongs to all of them. A shape in several variants is
            // written again in each chain, while its mesh is stored once and shared by number.
            if (!shape.variants.empty() &&
                std::find(shape.variants.begin(), shape.variants.end(), model.variants[v].name) == shape.variants.end())
                continue;
            // The size is part of the record, so a chain can be walked without knowing each kind.
            const uint32_t size = shape_record_size(shape.kind);
            const uint32_t start = out.here();
            out.u32(shape.kind);
            out.u32(size);
            out.u32(shape.slot);
            out.u32(shape.user);
            out.u32(shape.kind == SHAPE_MESH ? uint32_t(shape.mesh) : 0);
            out.u32(0);
            if (shape.kind == SHAPE_PLANE) {
                out.floats(shape.plane.data(), 4);
            } else if (shape.kind != SHAPE_MESH) {
                out.floats(shape.position.data(), 3);
                if (shape.kind == SHAPE_SPHERE) {
                    out.f32(shape.radius);
                } else {
                    out.floats(shape.orientation.data(), 4);
                    if (shape.kind == SHAPE_BOX) {
                        out.floats(shape.size.data(), 3);
                    } else {
                        out.f32(shape.radius);
                        out.f32(shape.length);
                    }
                }
            }
            // Fills the record up to its stated size. A capsule has written 60 bytes by now: 24 of
            // common words, 12 of position, 16 of orientation, and its radius and length. The size
            // must not be below what was written, as the unsigned difference would wrap to a huge
            // count.
            out.zeros(start + size - out.here());
        }
        // A variant without shapes still gets this end record, so its chain start points at a
        // valid, empty chain.
        out.u32(SHAPE_END);
        out.u32(0);
    }
    for (size_t m = 0; m < model.meshes.size(); ++m) {
        const mesh_t& mesh = model.meshes[m];
        // The record's four words are the index count, the vertex count, the offset of the
        // vertices and the offset of the indices.
        const uint32_t record = words[COLL_W_MESHES_AT] + uint32_t(m) * MESH_SIZE;
        out.patch32(record, uint32_t(mesh.indices.size()));
        out.patch32(record + 4, uint32_t(mesh.vertices.size()));
        out.patch32(record + 8, out.here());
        for (const vec3f& v : mesh.vertices)
            out.floats(v.data(), 3);
        out.patch32(record + 12, out.here());
        for (uint16_t index : mesh.indices)
            out.u16(index);
        // An odd number of indices ends halfway through a word: 3 take 6 bytes and get two zeros,
        // so that the next mesh's floats start at a multiple of 4.
        out.align(4);
    }
    for (unsigned i = 0; i < 10; ++i)
        out.patch32(4 * i, words[i]);
    return true;
}

}  // namespace morva::modelc

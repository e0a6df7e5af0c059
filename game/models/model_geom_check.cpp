// model geometry checks: every table, array, string and index of a .zmg file against the file itself
#include "game/models/model_geom.h"

namespace morva {

using namespace model_format;

namespace {

// One check of one loaded file; the first fault is reported and ends it.
class geom_checker_t : model_check_t {
public:
    geom_checker_t(const model_bytes_t& file, const char* path) : model_check_t{"geometry", path}, f(file) {}

    // The four counts are read first because every later check uses them as limits. The blocks
    // come next: locators need the pool's range, and pieces need the vertex, index and skinning
    // ranges. Each step runs only when the one before it passed, so a later check can rely on what
    // an earlier one proved.
    bool run()
    {
        pieces = f.u32(4 * GEOM_W_PIECES);
        parts = f.u32(4 * GEOM_W_PARTS);
        bones = f.u32(4 * GEOM_W_BONES);
        locators = f.u32(4 * GEOM_W_LOCATORS);
        return blocks() && check_bones() && check_parts() && check_locators() && check_pieces();
    }

private:
    struct block_t {
        uint64_t at = 0, size = 0;
        // Subtracting only after the offset is known to lie in the block keeps the last test from
        // wrapping. With at 100 and size 50, offset 140 takes a length of 10 but not 11, and
        // offset 150 takes only length 0.
        bool holds(uint64_t offset, uint64_t length) const { return offset >= at && offset <= at + size && length <= at + size - offset; }
    };

    bool block(unsigned word, const char* name, block_t* out)
    {
        // A block is described by two neighbouring header words, its file offset and then its
        // size. Both are stored before the test, so the range may be used only after true is
        // returned.
        out->at = f.u32(4 * word);
        out->size = f.u32(4 * (word + 1));
        if (!f.holds(out->at, out->size))
            return fail(4 * word, "the %s lies outside the file", name);
        return true;
    }

    bool blocks()
    {
        if (!block(GEOM_W_POOL_AT, "string pool", &pool) || !block(GEOM_W_SKIN_AT, "skinning block", &skin) ||
            !block(GEOM_W_BLOCK_A_AT, "vertex block A", &block_a) || !block(GEOM_W_BLOCK_B_AT, "vertex block B", &block_b) ||
            !block(GEOM_W_INDICES_AT, "index block", &index_block))
            return false;
        // Rigid instances share both vertex blocks as one buffer filled from block A.
        if (block_b.at != block_a.at + block_a.size)
            return fail(4 * GEOM_W_BLOCK_B_AT, "vertex block B does not directly follow vertex block A");
        return true;
    }

    // A table of count records at the offset in a header word; records that are read
    // as floats must start on a 4-byte boundary.
    bool table(unsigned word, uint32_t count, uint32_t record_size, const char* name, uint64_t* at)
    {
        *at = f.u32(4 * word);
        if (!f.holds(*at, count, record_size))
            return fail(4 * word, "the %s table of %u records lies outside the file", name, count);
        // This holds for an empty table too: a count of 0 does not excuse a misaligned offset.
        if (*at % 4)
            return fail(4 * word, "the %s table does not start on a 4-byte boundary", name);
        return true;
    }

    // Requiring each parent to come before its child rules out self-parents and cycles, and lets a
    // single forward pass visit parents first. Bone 0 can therefore only be a root, since no
    // number lies below 0.
    bool check_bones()
    {
        uint64_t at;
        if (!table(GEOM_W_BONES_AT, bones, BONE_SIZE, "bone", &at))
            return false;
        for (uint32_t i = 0; i < bones; ++i) {
            // The index is widened before the multiplication so that the product cannot wrap at 32
            // bits.
            const uint64_t parent_at = at + uint64_t(i) * BONE_SIZE + BONE_PARENT;
            const uint8_t parent = f.u8(parent_at);
            if (parent != NO_PARENT && parent >= i)
                return fail(parent_at, "bone %u has the parent %u, which does not precede it", i, parent);
        }
        return true;
    }

    bool check_parts()
    {
        uint64_t at;
        if (!table(GEOM_W_PARTS_AT, parts, PART_SIZE, "part", &at))
            return false;
        for (uint32_t i = 0; i < parts; ++i) {
            const uint64_t record = at + uint64_t(i) * PART_SIZE;
            // The sum is taken in 64 bits: 0xFFFFFFFF plus 2 would wrap to 1 and pass. An end
            // equal to the count is allowed, so with 10 pieces the words 7 and 3 pass, while 8 and
            // 3 make 11 and fail.
            if (uint64_t(f.u32(record + 12)) + f.u32(record + 8) > pieces)
                return fail(record + 8, "the pieces of part %u run past the %u pieces", i, pieces);
            if (uint64_t(f.u32(record + 20)) + f.u32(record + 16) > locators)
                return fail(record + 16, "the locators of part %u run past the %u locators", i, locators);
        }
        return true;
    }

    bool check_locators()
    {
        uint64_t at;
        if (!table(GEOM_W_LOCATORS_AT, locators, LOCATOR_SIZE, "locator", &at))
            return false;
        for (uint32_t i = 0; i < locators; ++i) {
            const uint64_t hookup_at = at + uint64_t(i) * LOCATOR_SIZE + LOCATOR_HOOKUP;
            const uint32_t hookup = f.u32(hookup_at);
            // The stored offset counts from the start of the pool, so the pool's own offset is
            // added. The limit handed over is the end of the pool, not of the file. NO_OFFSET
            // marks a locator without a hookup name.
            if (hookup != NO_OFFSET && !f.text(pool.at + hookup, pool.at + pool.size))
                return fail(hookup_at, "the hookup name of locator %u is not a string of the string pool", i);
        }
        return true;
    }

    // An array of a piece: inside its block and aligned for its element type.
    bool array(uint64_t piece_at, unsigned word, uint64_t count, uint32_t element, uint32_t align, const block_t& in,
               const char* name, unsigned piece)
    {
        const uint64_t at = piece_at + 4 * word;
        const uint32_t offset = f.u32(at);
        // The count is limited before it is multiplied, so count * element stays within 2^40 and
        // cannot wrap. The offset counts from the start of the file, as the block's range does.
        if (count > (uint64_t(1) << 40) / element || !in.holds(offset, count * element))
            return fail(at, "the %s of piece %u lie outside their block", name, piece);
        if (offset % align)
            return fail(at, "the %s of piece %u are not aligned to %u bytes", name, piece, align);
        return true;
    }

    bool optional_array(uint64_t piece_at, unsigned word, uint64_t count, uint32_t element, const block_t& in,
                        const char* name, unsigned piece)
    {
        // NO_OFFSET means that the piece lacks this array. Any other value must pass the full
        // test, with 4-byte alignment.
        return f.u32(piece_at + 4 * word) == NO_OFFSET || array(piece_at, word, count, element, 4, in, name, piece);
    }

    bool check_pieces()
    {
        uint64_t at;
        if (!table(GEOM_W_PIECES_AT, pieces, PIECE_SIZE, "piece", &at))
            return false;
        for (uint32_t i = 0; i < pieces; ++i)
            if (!check_piece(at + uint64_t(i) * PIECE_SIZE, i))
                return false;
        return true;
    }

    bool check_piece(uint64_t p, unsigned i)
    {
        const uint32_t indices = f.u32(p + 4 * PIECE_W_INDICES);
        const uint32_t vertices = f.u32(p + 4 * PIECE_W_VERTICES);
        // Indices are taken three to a triangle, so a remainder would leave an incomplete one.
        if (indices % 3)
            return fail(p, "the index count %u of piece %u is not a multiple of 3", indices, i);
        if (!array(p, PIECE_W_POSITIONS, vertices, 12, 4, block_a, "positions", i) ||
            !array(p, PIECE_W_NORMALS, vertices, 12, 4, block_a, "normals", i) ||
            !optional_array(p, PIECE_W_TANGENTS, vertices, 16, block_a, "tangents", i) ||
            !array(p, PIECE_W_UVS, vertices, 8, 4, block_b, "texture coordinates", i) ||
            !array(p, PIECE_W_COLOURS, vertices, 4, 4, block_b, "colours", i) ||
            !optional_array(p, PIECE_W_COLOURS2, vertices, 4, block_b, "second colours", i) ||
            !array(p, PIECE_W_INDICES_AT, indices, 2, 2, index_block, "indices", i))
            return false;
        const uint64_t first = f.u32(p + 4 * PIECE_W_INDICES_AT);
        // The array test above has shown that all these indices can be read; now their values are
        // tested. A piece with 4 vertices may use 0 to 3, and a piece without vertices passes only
        // if it has no indices.
        for (uint32_t k = 0; k < indices; ++k) {
            const uint16_t index = f.u16(first + 2 * uint64_t(k));
            if (index >= vertices)
                return fail(first + 2 * uint64_t(k), "index %u of piece %u is not below its vertex count %u", index, i,
                            vertices);
        }
        return check_skinning(p, i, vertices);
    }

    // Weights are reached in two steps: a vertex names a weight set, and the set selects a run of
    // influences entries in both the bone-number and the weight array. The set numbers must be
    // checked first, because the size of the other two arrays follows from them.
    bool check_skinning(uint64_t p, unsigned i, uint32_t vertices)
    {
        const uint32_t influences = f.u32(p + 4 * PIECE_W_INFLUENCES);
        if (!influences)
            return true;
        if (!bones)
            return fail(p + 4 * PIECE_W_INFLUENCES, "piece %u has weights but the model has no bones", i);
        if (!array(p, PIECE_W_SET_NUMBERS, vertices, 2, 2, skin, "weight-set numbers", i))
            return false;
        const uint64_t numbers = f.u32(p + 4 * PIECE_W_SET_NUMBERS);
        uint32_t sets = 0;
        // The number of sets is taken as the highest set number used plus one. Set numbers 0, 2, 1
        // give 3 sets, and with 4 influences each, both arrays must hold 12 bytes. Without
        // vertices it stays 0.
        for (uint32_t v = 0; v < vertices; ++v) {
            const uint32_t set = f.u16(numbers + 2 * uint64_t(v));
            if (set + 1 > sets)
                sets = set + 1;
        }
        if (!array(p, PIECE_W_SET_BONES, uint64_t(sets) * influences, 1, 1, skin, "bone numbers", i) ||
            !array(p, PIECE_W_SET_WEIGHTS, uint64_t(sets) * influences, 1, 1, skin, "weights", i))
            return false;
        const uint64_t bone_numbers = f.u32(p + 4 * PIECE_W_SET_BONES);
        const uint64_t weights = f.u32(p + 4 * PIECE_W_SET_WEIGHTS);
        // The first zero weight ends a set, and the bone numbers behind it are not checked. Code
        // that reads a set must stop there too, or it may meet a bone number out of range.
        for (uint64_t s = 0; s < sets; ++s)
            for (uint64_t k = 0; k < influences && f.u8(weights + s * influences + k); ++k) {
                // Entry 1 of set 2 with 4 influences is at 2 * 4 + 1 = 9 in both arrays.
                const uint64_t at = bone_numbers + s * influences + k;
                if (f.u8(at) >= bones)
                    return fail(at, "bone number %u of piece %u is not below the bone count %u", f.u8(at), i, bones);
            }
        return true;
    }

    // Held by reference, so the file must outlive the checker.
    const model_bytes_t& f;
    uint32_t pieces = 0, parts = 0, bones = 0, locators = 0;
    // Filled by blocks(); empty ranges at offset 0 until then.
    block_t pool, skin, block_a, block_b, index_block;
};

}  // namespace

bool model_geom_check(const model_bytes_t& file, const char* path)
{
    // A fresh checker serves each call, since its counts and ranges belong to one file.
    return geom_checker_t(file, path).run();
}

}  // namespace morva

// model collision checks: the tables, shape chains, meshes and values of a .zmc file against the file itself
#include <cmath>
#include <cstring>

#include "game/models/model_coll.h"
#include "mvcore/collections/arrays/array.h"

namespace morva {

using namespace model_format;

namespace {

// Checks a collision file once while it loads, so that building shapes can follow its offsets
// later. run() tests the header and tables and then has chain() follow each variant's records;
// chain() sends mesh records on to mesh(), and both have their floats tested by values(). The slot
// count and mesh table offset that run() reads first, and two bit arrays sized from the file, are
// shared by these steps. The first fault is reported with its offset and ends the whole check.
class coll_checker_t : model_check_t {
public:
    coll_checker_t(const model_bytes_t& file, const char* path) : model_check_t{"collision", path}, f(file) {}

    bool run()
    {
        // Reads past the end give 0, so without this test a cut header could pass for one with no
        // looks or variants.
        if (f.size() < COLL_HEADER_SIZE)
            return fail(f.size(), "the header of %u bytes is cut short", COLL_HEADER_SIZE);
        const uint32_t looks = f.u32(4 * COLL_W_LOOKS);
        const uint32_t variants = f.u32(4 * COLL_W_VARIANTS);
        slots = f.u32(4 * COLL_W_SLOTS);
        meshes = f.u32(4 * COLL_W_MESHES_AT);
        // The material count is multiplied in 64 bits: 65536 looks of 65536 slots would wrap to 0
        // in 32 bits.
        if (!table(f, COLL_W_LOOK_NAMES, looks, 8, "look name") ||
            !table(f, COLL_W_VARIANT_NAMES, variants, 8, "variant name") ||
            !table(f, COLL_W_MATERIALS, uint64_t(looks) * slots, 4, "material") ||
            !table(f, COLL_W_SHAPE_LISTS, variants, 4, "shape list"))
            return false;
        // Chains may share records and records may share meshes: each is checked once.
        if (!visited.resize(unsigned(f.size() / 4 / 8 + 1)) || !meshes_checked.resize(unsigned(f.size() / MESH_SIZE / 8 + 1)))
            return fail(0, "no memory to check a file of %zu bytes", f.size());
        // Every bit has to start clear, since a set bit lets a record or mesh pass without a
        // check.
        memset(visited.begin(), 0, visited.count());
        memset(meshes_checked.begin(), 0, meshes_checked.count());
        const uint64_t lists = f.u32(4 * COLL_W_SHAPE_LISTS);
        for (uint32_t v = 0; v < variants; ++v)
            if (!chain(lists + 4 * uint64_t(v), v))
                return false;
        return true;
    }

private:
    static bool test_and_set(array_t<uint8_t>& bits, uint64_t i)
    {
        // Bit 13 is bit 5 of byte 1, with the mask 32. Callers first show that the record or mesh
        // lies in the file, which keeps i / 8 inside the array.
        uint8_t& byte = bits[unsigned(i / 8)];
        const uint8_t mask = uint8_t(1u << (i % 8));
        const bool was = (byte & mask) != 0;
        byte |= mask;
        return was;
    }

    // Walks one variant's chain up to its end record. Every step moves forward, so the
    // walk ends within the file.
    bool chain(uint64_t list_entry, uint32_t variant)
    {
        uint64_t at = f.u32(list_entry);
        // The offset of the word that led to the current record, so that a bad offset is reported
        // where it is written.
        uint64_t from = list_entry;
        for (;;) {
            // Only the kind word is asked for at first, because an end record may be the last 4
            // bytes of the file.
            if (!f.holds(at, 4))
                return fail(from, "the shape record of variant %u at %llu lies outside the file", variant,
                            static_cast<unsigned long long>(at));
            const uint32_t kind = f.u32(at + SHAPE_KIND);
            if (kind == SHAPE_END)
                return true;
            // A record off a 4-byte boundary has no bit and is checked again for each chain that
            // reaches it. Marking before checking works because a fault ends the whole run.
            if (at % 4 == 0 && test_and_set(visited, at / 4))
                return true;  // the rest of this chain was checked with another variant
            if (!f.holds(at, shape_record_size(kind)))
                return fail(at, "the shape record of kind %u of variant %u is cut short", kind, variant);
            // Kinds outside this range get only the size and step tests, as build_shapes steps
            // over them without using their fields.
            if (kind >= SHAPE_BOX && kind <= SHAPE_MESH && f.u32(at + SHAPE_SLOT) >= slots)
                return fail(at + SHAPE_SLOT, "the material slot %u of a shape is not below the %u slots",
                            f.u32(at + SHAPE_SLOT), slots);
            // Everything from the position to the end of these records is taken as floats. A mesh
            // record is left out because it holds a mesh index there.
            if (kind >= SHAPE_BOX && kind <= SHAPE_PLANE &&
                !values(at + SHAPE_POSITION, (shape_record_size(kind) - SHAPE_POSITION) / 4, "a shape record"))
                return false;
            if (kind == SHAPE_MESH && !mesh(at + SHAPE_MESH_INDEX))
                return false;
            const uint32_t next = f.u32(at + SHAPE_NEXT);
            // The step is unsigned and the position has 64 bits, so any step but 0 moves forward
            // without wrapping; one that goes too far is caught at the top of the loop.
            if (next == 0)
                return fail(at + SHAPE_NEXT, "a shape record of variant %u names itself as the next one", variant);
            from = at + SHAPE_NEXT;
            at += next;
        }
    }

    bool mesh(uint64_t index_at)
    {
        const uint32_t index = f.u32(index_at);
        const uint64_t at = meshes + uint64_t(index) * MESH_SIZE;
        if (!f.holds(at, MESH_SIZE))
            return fail(index_at, "mesh %u lies outside the file", index);
        // This has to follow the bounds test, which shows that the index has a bit in the array.
        if (test_and_set(meshes_checked, index))
            return true;
        const uint32_t index_count = f.u32(at), vertex_count = f.u32(at + 4);
        const uint64_t vertices = f.u32(at + 8), indices = f.u32(at + 12);
        if (index_count % 3)
            return fail(at, "the index count %u of mesh %u is not a multiple of 3", index_count, index);
        if (!f.holds(vertices, vertex_count, 12))
            return fail(at + 8, "the vertices of mesh %u lie outside the file", index);
        if (!f.holds(indices, index_count, 2))
            return fail(at + 12, "the indices of mesh %u lie outside the file", index);
        if (!values(vertices, uint64_t(vertex_count) * 3, "a mesh"))
            return false;
        // With 4 vertices the indices 0 to 3 pass. A mesh without vertices passes only when it has
        // no indices either.
        for (uint32_t i = 0; i < index_count; ++i)
            if (f.u16(indices + 2 * uint64_t(i)) >= vertex_count)
                return fail(indices + 2 * uint64_t(i), "index %u of mesh %u is not below its vertex count %u",
                            f.u16(indices + 2 * uint64_t(i)), index, vertex_count);
        return true;
    }

    // The count floats from at: each a number the physics can take.
    bool values(uint64_t at, uint64_t count, const char* what)
    {
        for (uint64_t i = 0; i < count; ++i) {
            const float value = f.f32(at + 4 * i);
            // Written as a negated <= so that NaN fails too: every comparison with NaN is false,
            // and a plain > would let it through.
            if (!(std::fabs(value) <= COLL_MAX_VALUE))
                return fail(at + 4 * i, "%s holds the value %g, which is not a number within %g", what, double(value),
                            double(COLL_MAX_VALUE));
        }
        return true;
    }

    // A reference, so the caller's view must outlive the checker.
    const model_bytes_t& f;
    uint32_t slots = 0;
    uint64_t meshes = 0;
    array_dyn_t<uint8_t> visited;         // a bit per 4-byte boundary: records already checked
    array_dyn_t<uint8_t> meshes_checked;  // a bit per mesh index that can lie in the file
};

}  // namespace

bool model_coll_check(const model_bytes_t& file, const char* path)
{
    return coll_checker_t(file, path).run();
}

}  // namespace morva

// model dump: the four model formats printed as text, every read bounded by the file
#include <cinttypes>
#include <cstdarg>
#include <cstdio>

#include "game/models/model_bytes.h"
#include "game/models/model_format.h"
#include "mvcore/strings/token.h"
#include "tools/modelc/model_writer.h"

namespace morva::modelc {

using namespace model_format;

namespace {

// Prints the descriptor, geometry, animation and collision formats as readable lines.
// dump_model_file picks one of the four printing methods by the file's first word and its
// extension. Each method checks the header size, prints the header's counts, checks that the
// tables lie in the file and then walks them. Lines are appended to the caller's text as they are
// made, so a dump that fails part way leaves the lines before the failure there and puts the cause
// in the reason.
class dump_t {
public:
    dump_t(const std::string& bytes, std::string* text, std::string* reason)
        : f(bytes.data(), bytes.size()), out(text), m_reason(reason)
    {
    }

    bool descriptor();
    bool geometry();
    bool animation();
    bool collision();

private:
    // The format attribute counts the hidden this pointer as argument 1, hence 2 and 3.
    void line(const char* format, ...) __attribute__((format(printf, 2, 3)))
    {
        char buffer[512];
        va_list args;
        va_start(args, format);
        // vsnprintf cuts a line at 511 characters and still terminates it; the newline is added
        // afterwards, so a cut line also ends properly.
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        out->append(buffer);
        out->push_back('\n');
    }

    // Returns false in every case, so that a failed check can set the reason and leave in one
    // statement.
    bool outside(const char* what)
    {
        *m_reason = std::string("the ") + what + " lies outside the file";
        return false;
    }

    std::string name(uint64_t token)
    {
        string_dyn_t<> text;
        token_to_string(&text, token);
        return text.c_str();
    }

    // The text at an offset, or a note that there is none.
    std::string text_at(uint64_t offset)
    {
        const char* text = f.text(offset, f.size());
        return text ? text : "(no string)";
    }

    model_bytes_t f;
    std::string* out;
    std::string* m_reason;
};

bool dump_t::descriptor()
{
    if (f.size() < DESC_HEADER_SIZE)
        return outside("header");
    // The DESC_W_ constants count 32-bit words, so each is multiplied by 4 to give a byte offset.
    const uint32_t slots = f.u32(4 * DESC_W_SLOTS), looks = f.u32(4 * DESC_W_LOOKS);
    const uint32_t variants = f.u32(4 * DESC_W_VARIANTS), parts = f.u32(4 * DESC_W_PARTS);
    const uint32_t records = f.u32(4 * DESC_W_RECORDS), row = f.u32(4 * DESC_W_ROW_SIZE);
    line("descriptor version %u: %u slots, %u looks, %u pieces, %u variants, %u parts, %u records, rows of %u bytes, "
         "pool of %u bytes at %u",
         f.u32(0), slots, looks, f.u32(4 * DESC_W_PIECES), variants, parts, records, row, f.u32(4 * DESC_W_POOL_SIZE),
         f.u32(4 * DESC_W_POOL));
    const uint64_t look_names = f.u32(4 * DESC_W_LOOK_NAMES), materials = f.u32(4 * DESC_W_MATERIALS);
    // The product is taken in 64 bits: 65536 looks of 65536 slots would wrap to 0 in 32 bits and
    // pass the check with no table at all.
    if (!f.holds(look_names, looks, 8) || !f.holds(materials, uint64_t(looks) * slots, 4))
        return outside("look table");
    for (uint32_t l = 0; l < looks; ++l) {
        line("look %u '%s'", l, name(f.u64(look_names + 8 * uint64_t(l))).c_str());
        // The material offsets lie look after look. With 3 slots, look 2 slot 1 is entry 2 * 3 + 1
        // = 7, 28 bytes into the table.
        for (uint32_t s = 0; s < slots; ++s)
            line("  slot %u \"%s\"", s, text_at(f.u32(materials + 4 * (uint64_t(l) * slots + s))).c_str());
    }
    const uint64_t variant_names = f.u32(4 * DESC_W_VARIANT_NAMES), rows = f.u32(4 * DESC_W_ROWS);
    // There is one row of attribute values per variant, and the header gives the row's size in
    // bytes.
    if (!f.holds(variant_names, variants, 8) || !f.holds(rows, variants, row))
        return outside("variant table");
    const uint64_t ranges = f.u32(4 * DESC_W_PART_RANGES), table = f.u32(4 * DESC_W_RECORDS_AT);
    if (!f.holds(ranges, parts, 8) || !f.holds(table, records, ATTR_RECORD_SIZE))
        return outside("part table");
    for (uint32_t v = 0; v < variants; ++v)
        line("variant %u '%s'", v, name(f.u64(variant_names + 8 * uint64_t(v))).c_str());
    for (uint32_t p = 0; p < parts; ++p) {
        const uint32_t first = f.u32(ranges + 8 * uint64_t(p)), end = f.u32(ranges + 8 * uint64_t(p) + 4);
        line("part %u: records %u to %u", p, first, end);
        // The range excludes its end. The second condition keeps the walk inside the table checked
        // above: with 5 records, a range of 3 to 9 prints records 3 and 4. A range whose end is
        // not above its first prints none.
        for (uint32_t r = first; r < end && r < records; ++r) {
            const uint64_t at = table + uint64_t(r) * ATTR_RECORD_SIZE;
            const uint32_t type = f.u32(at + 8), value = f.u32(at + 12);
            std::string values;
            // A string attribute holds the file offset of its text and is the same for all
            // variants. For other types the value is a byte offset into each variant's row: with
            // rows of 12 bytes and value 4, variant 2 is read at rows + 28.
            if (type == ATTR_STRING) {
                values = "\"" + text_at(value) + "\"";
            } else {
                for (uint32_t v = 0; v < variants; ++v) {
                    char one[32];
                    if (type == ATTR_FLOAT)
                        snprintf(one, sizeof one, " %g", double(f.f32(rows + uint64_t(row) * v + value)));
                    else
                        snprintf(one, sizeof one, " %d", int32_t(f.u32(rows + uint64_t(row) * v + value)));
                    values += one;
                }
            }
            line("  '%s' type %u:%s%s", name(f.u64(at)).c_str(), type, type == ATTR_STRING ? " " : "", values.c_str());
        }
    }
    return true;
}

bool dump_t::geometry()
{
    if (f.size() < GEOM_HEADER_SIZE)
        return outside("header");
    const uint32_t pieces = f.u32(4 * GEOM_W_PIECES), parts = f.u32(4 * GEOM_W_PARTS);
    const uint32_t bones = f.u32(4 * GEOM_W_BONES), locators = f.u32(4 * GEOM_W_LOCATORS);
    line("geometry %08x: %u pieces, %u parts, %u bones, %u locators, sphere (%g %g %g) %g", f.u32(0), pieces, parts, bones,
         locators, double(f.f32(20)), double(f.f32(24)), double(f.f32(28)), double(f.f32(32)));
    // The names follow the header words from GEOM_W_BONES_AT on, so their order must match the
    // header's. An empty name marks a word that holds the byte size of the block before it; the
    // loop skips it, as that size is printed on the block's own line.
    static const char* const blocks[] = {"bones",         "parts",          "locators",       "pieces",
                                         "string pool",   "",               "skinning block", "",
                                         "vertex block A", "",              "vertex block B", "",
                                         "index block"};
    // From the string pool on, offset and size words alternate, which the remainder test picks
    // out. The temporary string behind c_str() lives until the call to line has returned.
    for (unsigned w = GEOM_W_BONES_AT; w <= GEOM_W_INDICES_AT; ++w)
        if (blocks[w - GEOM_W_BONES_AT][0])
            line("  %s at %u%s", blocks[w - GEOM_W_BONES_AT], f.u32(4 * w),
                 (w >= GEOM_W_POOL_AT && (w - GEOM_W_POOL_AT) % 2 == 0)
                     ? (", " + std::to_string(f.u32(4 * (w + 1))) + " bytes").c_str()
                     : "");
    const uint64_t bone_at = f.u32(4 * GEOM_W_BONES_AT), part_at = f.u32(4 * GEOM_W_PARTS_AT);
    const uint64_t locator_at = f.u32(4 * GEOM_W_LOCATORS_AT), piece_at = f.u32(4 * GEOM_W_PIECES_AT);
    if (!f.holds(bone_at, bones, BONE_SIZE) || !f.holds(part_at, parts, PART_SIZE) ||
        !f.holds(locator_at, locators, LOCATOR_SIZE) || !f.holds(piece_at, pieces, PIECE_SIZE))
        return outside("record tables");
    for (uint32_t b = 0; b < bones; ++b) {
        const uint64_t at = bone_at + uint64_t(b) * BONE_SIZE;
        // The position is floats 3, 7 and 11 of the bind matrix (bytes 12, 28 and 44), the last in
        // each of its first three rows of four.
        line("bone %u '%s' parent %u at (%g %g %g)", b, name(f.u64(at)).c_str(), f.u8(at + BONE_PARENT),
             double(f.f32(at + BONE_BIND + 12)), double(f.f32(at + BONE_BIND + 28)), double(f.f32(at + BONE_BIND + 44)));
    }
    for (uint32_t p = 0; p < parts; ++p) {
        const uint64_t at = part_at + uint64_t(p) * PART_SIZE;
        // The ranges of pieces and locators are only printed, not followed, so one that reaches
        // past its table does not stop the dump.
        line("part %u '%s': %u pieces from %u, %u locators from %u", p, name(f.u64(at)).c_str(), f.u32(at + 8),
             f.u32(at + 12), f.u32(at + 16), f.u32(at + 20));
    }
    const uint64_t pool = f.u32(4 * GEOM_W_POOL_AT);
    for (uint32_t l = 0; l < locators; ++l) {
        const uint64_t at = locator_at + uint64_t(l) * LOCATOR_SIZE;
        // A hookup offset counts from the start of the string pool, unlike the descriptor's text
        // offsets, which count from the start of the file. NO_OFFSET has to be tested first, as it
        // is a marker and not a place in the pool.
        const uint32_t hookup = f.u32(at + LOCATOR_HOOKUP);
        line("locator %u '%s' at (%g %g %g %g) orientation (%g %g %g %g) hookup %s", l, name(f.u64(at)).c_str(),
             double(f.f32(at + 8)), double(f.f32(at + 12)), double(f.f32(at + 16)), double(f.f32(at + 20)),
             double(f.f32(at + 24)), double(f.f32(at + 28)), double(f.f32(at + 32)), double(f.f32(at + 36)),
             hookup == NO_OFFSET ? "none" : ("\"" + text_at(pool + hookup) + "\"").c_str());
    }
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint64_t at = piece_at + uint64_t(i) * PIECE_SIZE;
        // Reads a word of the current piece's record by its index. The sphere's floats at bytes 16
        // to 28 are words 4 to 7 of the same record.
        auto w = [&](unsigned word) { return f.u32(at + 4 * word); };
        line("piece %u: %u indices, %u vertices, %u influences, slot %u, sphere (%g %g %g) %g%s%s", i, w(PIECE_W_INDICES),
             w(PIECE_W_VERTICES), w(PIECE_W_INFLUENCES), w(PIECE_W_SLOT), double(f.f32(at + 16)), double(f.f32(at + 20)),
             double(f.f32(at + 24)), double(f.f32(at + 28)), w(PIECE_W_TANGENTS) != NO_OFFSET ? ", tangents" : "",
             w(PIECE_W_COLOURS2) != NO_OFFSET ? ", second colours" : "");
    }
    return true;
}

bool dump_t::animation()
{
    if (f.size() < ANIM_HEADER_SIZE)
        return outside("header");
    const uint32_t frames = f.u16(ANIM_FRAMES), channels = f.u32(ANIM_CHANNELS);
    const uint16_t flags = f.u16(ANIM_FLAGS);
    line("animation version %u '%s': %u frames, %u channels, flags %x, length %g", f.u32(0),
         name(f.u64(ANIM_NAME)).c_str(), frames, channels, flags, double(f.f32(ANIM_LENGTH)));
    const uint64_t durations = f.u32(ANIM_DURATIONS_AT), bones = f.u32(ANIM_BONES_AT), keys = f.u32(ANIM_KEYS_AT);
    // Each frame has one duration, each channel one byte for its bone, and each pair of frame and
    // channel one key.
    if (!f.holds(durations, frames, 4) || !f.holds(bones, channels, 1) ||
        !f.holds(keys, uint64_t(frames) * channels, ANIM_KEY_SIZE))
        return outside("key tables");
    for (uint32_t c = 0; c < channels; ++c)
        line("channel %u drives bone %u", c, f.u8(bones + c));
    for (uint32_t i = 0; i < frames; ++i) {
        line("key %u lasts %g", i, double(f.f32(durations + 4 * uint64_t(i))));
        for (uint32_t c = 0; c < channels; ++c) {
            float v[14];
            // Keys lie frame after frame: with 3 channels, frame 2 channel 1 is key 2 * 3 + 1 = 7.
            // The first four of the 14 floats are read but not printed; rotation starts at 4,
            // translation at 8 and scale at 11.
            f.floats(keys + (uint64_t(i) * channels + c) * ANIM_KEY_SIZE, v, 14);
            line("  channel %u rotation (%g %g %g %g) translation (%g %g %g) scale (%g %g %g)", c, double(v[4]),
                 double(v[5]), double(v[6]), double(v[7]), double(v[8]), double(v[9]), double(v[10]), double(v[11]),
                 double(v[12]), double(v[13]));
        }
    }
    return true;
}

bool dump_t::collision()
{
    if (f.size() < COLL_HEADER_SIZE)
        return outside("header");
    const uint32_t looks = f.u32(4 * COLL_W_LOOKS), variants = f.u32(4 * COLL_W_VARIANTS), slots = f.u32(4 * COLL_W_SLOTS);
    line("collision version %u: %u looks, %u variants, %u slots, %u meshes", f.u32(0), looks, variants, slots,
         f.u32(4 * COLL_W_MESHES));
    const uint64_t look_names = f.u32(4 * COLL_W_LOOK_NAMES), variant_names = f.u32(4 * COLL_W_VARIANT_NAMES);
    const uint64_t materials = f.u32(4 * COLL_W_MATERIALS), lists = f.u32(4 * COLL_W_SHAPE_LISTS);
    const uint64_t meshes = f.u32(4 * COLL_W_MESHES_AT);
    if (!f.holds(look_names, looks, 8) || !f.holds(variant_names, variants, 8) ||
        !f.holds(materials, uint64_t(looks) * slots, 4) || !f.holds(lists, variants, 4))
        return outside("tables");
    for (uint32_t l = 0; l < looks; ++l) {
        std::string numbers;
        // Here the table holds material numbers, printed as they are, where the descriptor's table
        // holds offsets of strings.
        for (uint32_t s = 0; s < slots; ++s)
            numbers += " " + std::to_string(f.u32(materials + 4 * (uint64_t(l) * slots + s)));
        line("look %u '%s': physics materials%s", l, name(f.u64(look_names + 8 * uint64_t(l))).c_str(), numbers.c_str());
    }
    // Indexed by the shape kind, so it needs an entry for every value up to SHAPE_MESH.
    static const char* const kinds[] = {"?", "box", "sphere", "capsule", "plane", "mesh"};
    for (uint32_t v = 0; v < variants; ++v) {
        line("variant %u '%s'", v, name(f.u64(variant_names + 8 * uint64_t(v))).c_str());
        // The list gives only the file offset of the variant's first shape. The rest are found by
        // following the chain until a SHAPE_END record.
        uint64_t at = f.u32(lists + 4 * uint64_t(v));
        for (;;) {
            // Checks the two words that every record starts with, its kind and the distance to the
            // next, before either is read. The end record needs no more than these.
            if (!f.holds(at, 8))
                return outside("shape chain");
            const uint32_t kind = f.u32(at), next = f.u32(at + 4);
            if (kind == SHAPE_END)
                break;
            float g[10];
            // Ten floats from the position on are read whatever the kind is, and printed without
            // names for all shapes but meshes.
            f.floats(at + SHAPE_POSITION, g, 10);
            if (kind == SHAPE_MESH) {
                // A mesh shape holds only an index; its counts of indices and vertices are the
                // first two words of that entry in the mesh table.
                const uint64_t mesh = meshes + uint64_t(f.u32(at + SHAPE_MESH_INDEX)) * MESH_SIZE;
                line("  mesh %u: %u indices, %u vertices, slot %u, user %u", f.u32(at + SHAPE_MESH_INDEX), f.u32(mesh),
                     f.u32(mesh + 4), f.u32(at + SHAPE_SLOT), f.u32(at + SHAPE_USER));
            } else {
                // A kind above SHAPE_MESH prints as "unknown" instead of reading past the names,
                // and the walk goes on with the next record.
                line("  %s slot %u user %u: %g %g %g %g %g %g %g %g %g %g", kind <= SHAPE_MESH ? kinds[kind] : "unknown",
                     f.u32(at + SHAPE_SLOT), f.u32(at + SHAPE_USER), double(g[0]), double(g[1]), double(g[2]), double(g[3]),
                     double(g[4]), double(g[5]), double(g[6]), double(g[7]), double(g[8]), double(g[9]));
            }
            // A distance of 0 would read the same record for ever. Any other distance is unsigned
            // and moves forward, so the chain reaches its end record or fails the check at the top
            // of the loop.
            if (next == 0)
                return outside("next shape (a record names itself)");
            // The distance counts from the start of this record: at 100 with a next of 48, the
            // following record is at 148.
            at += next;
        }
    }
    return true;
}

bool ends_with(const std::string& s, const char* tail)
{
    const std::string t(tail);
    // The size is compared first, because the subtraction would wrap for a name shorter than the
    // tail. Case matters.
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

}  // namespace

bool dump_model_file(const std::string& file_name, const std::string& bytes, std::string* text, std::string* reason)
{
    dump_t dump(bytes, text, reason);
    const model_bytes_t f(bytes.data(), bytes.size());
    const uint32_t first = f.u32(0);
    // The order of the tests decides. The geometry magic wins over any extension, while the
    // version words mainly serve files whose extension tells nothing.
    if (first == GEOM_MAGIC || ends_with(file_name, ".zmg"))
        return dump.geometry();
    // A .zma file is kept out of the version test, so one whose first word equals DESC_VERSION
    // still goes on to the animation dump. A .zmd file is taken whatever its version, which is
    // printed but not compared.
    if (ends_with(file_name, ".zmd") || (first == DESC_VERSION && !ends_with(file_name, ".zma")))
        return dump.descriptor();
    if (ends_with(file_name, ".zma") || first == ANIM_VERSION)
        return dump.animation();
    if (ends_with(file_name, ".zmc") || first == COLL_VERSION)
        return dump.collision();
    *reason = "no model file (.zmd, .zmg, .zma or .zmc)";
    return false;
}

}  // namespace morva::modelc

// prefabgen: reads a prefab source, checks every index it holds and lays out the version-15 descriptor
#include "tools/prefabgen/prefab_compile.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "game/management/item/prefab_format.h"
#include "game/management/stored_rotation.h"
#include "mvcore/math/curves.h"
#include "tools/datagen/gen_output.h"
#include "tools/datagen/gen_source.h"

namespace morva::prefabgen {

using namespace prefab_format;
using datagen::gen_source_t;

namespace {

constexpr const char* TOOL = "prefabgen";
// The game's edge measure: 300 chords, refined from 3 m four times.
constexpr unsigned CHORDS = 300;
// Added up 300 times this brings t to about 1, so the last chord ends at or very near the curve's
// end point. It has to change together with CHORDS.
constexpr float CHORD_STEP = 0.0033333334f;
constexpr float START_LENGTH = 3.0f;
constexpr unsigned REFINEMENTS = 4;
// Coordinates beyond this are refused: no map is that large.
constexpr double COORD_LIMIT = 1.0e6;

// An index the source names, kept with its line for the checks after reading.
struct reference_t {
    // Either NONE or a zero-based index. Which table it points into depends on the field holding
    // it: lanes and links name curves, exits and lights name nodes.
    uint32_t value;
    uint32_t line;
};

// points and normals grow together, three floats each per "edge" line, so points.size() / 3 is the
// number of cross-sections and the same index finds a point and its normal.
struct node_t {
    float position[3] = {0, 0, 0};
    float direction[3] = {0, 0, -1};
    reference_t in[LANES];
    reference_t out[LANES];
    std::vector<float> points;   // 3 per cross-section
    std::vector<float> normals;
    node_t()
    {
        // A lane the source doesn't mention must read as none; a zero here would connect it to
        // curve 0.
        for (unsigned i = 0; i < LANES; ++i)
            in[i] = out[i] = {NONE, 0};
    }
};

struct curve_t {
    uint32_t line = 0;
    uint8_t flags = 0;
    // Not read from the source: check() builds it from exits once the node indices are known to be
    // good, so it is still 0 until then.
    uint32_t exit_mask = 0;
    std::vector<reference_t> exits;
    float start[3] = {0, 0, 0};
    float end[3] = {0, 0, 0};
    float start_direction[3] = {0, 0, -1};
    float end_direction[3] = {0, 0, -1};
    // Tells a given length from a missing one, so that an explicit "length 0" is kept and not
    // replaced by a measured length.
    bool has_length = false;
    float length = 0.0f;
    std::vector<reference_t> next;
    std::vector<reference_t> previous;
    uint32_t phase = 0;
};

struct locator_t {
    float position[3] = {0, 0, 0};
    float rotation[4] = {1, 0, 0, 0};
    // Holds the definition of a sign or the controlled node of a light. Without a line of its own
    // it stays 0, which for a light means node 0.
    reference_t value = {0, 0};
};

// The order of records in the source is their numbering: the third "curve" line is curve 2
// wherever a reference names it, and write() keeps that order.
struct prefab_t {
    std::vector<node_t> nodes;
    std::vector<curve_t> curves;
    std::vector<locator_t> signs;
    std::vector<locator_t> lights;
};

enum record_t { R_NONE, R_NODE, R_CURVE, R_SIGN, R_LIGHT };

// Declared apart from its definition to carry the format attribute, which lets the compiler check
// the arguments from the fourth on against the format string.
bool fail_at(const gen_source_t& source, uint32_t line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Reports a fault at a remembered line, for checks that run after the reader has moved past it. It
// returns false in every case so that callers can return its result directly; a message over 299
// characters is cut by vsnprintf.
bool fail_at(const gen_source_t& source, uint32_t line, const char* format, ...)
{
    char what[300];
    va_list args;
    va_start(args, format);
    vsnprintf(what, sizeof what, format, args);
    va_end(args);
    fprintf(stderr, "%s: %s:%u: %s\n", TOOL, source.path().c_str(), line, what);
    return false;
}

// Reads count numbers from the current line, each held within COORD_LIMIT either way, directions
// and rotations included. On a fault the values before it are already stored in out, which does no
// harm because the whole compile then stops.
bool read_floats(gen_source_t& source, float* out, unsigned count, const char* what)
{
    for (unsigned i = 0; i < count; ++i) {
        double value;
        if (!source.number(value, -COORD_LIMIT, COORD_LIMIT, what))
            return false;
        out[i] = float(value);
    }
    return true;
}

// Up to max indices to the line's end; -1 is none.
bool read_references(gen_source_t& source, std::vector<reference_t>& out, unsigned max, const char* what)
{
    // A repeated field line replaces the earlier list instead of adding to it.
    out.clear();
    while (source.more()) {
        // Tested before the next value is read, so exactly max entries pass and one more is
        // refused. For links this keeps the count that write() stores within the MAX_LINKS slots
        // that put_links() fills.
        if (out.size() == max)
            return source.fail("more than %u %s", max, what);
        int64_t value;
        if (!source.integer(value, -1, 0xFFFFFFFE, what))
            return false;
        // NONE is let through here for every kind of list; check() later refuses it where a link
        // or an exit must name something. The line is kept because the index may refer to a record
        // further down the source.
        out.push_back({value < 0 ? NONE : uint32_t(value), source.line()});
    }
    return true;
}

bool read_node_field(gen_source_t& source, const text_view_t& key, node_t& node)
{
    if (key.equals("position"))
        return read_floats(source, node.position, 3, "position");
    if (key.equals("direction"))
        return read_floats(source, node.direction, 3, "direction");
    if (key.equals("in") || key.equals("out")) {
        // Read into a temporary list first, since the node's tables have a fixed size. Lanes
        // beyond the end of the list keep what they held, which is NONE from the constructor.
        std::vector<reference_t> lanes;
        if (!read_references(source, lanes, LANES, "lanes"))
            return false;
        reference_t* table = key.equals("in") ? node.in : node.out;
        for (size_t i = 0; i < lanes.size(); ++i)
            table[i] = lanes[i];
        return true;
    }
    if (key.equals("edge")) {
        // One line carries both halves of a cross-section, three floats of point and then three of
        // normal; splitting them here is what keeps the two arrays the same length.
        float values[6];
        if (!read_floats(source, values, 6, "edge point and normal"))
            return false;
        node.points.insert(node.points.end(), values, values + 3);
        node.normals.insert(node.normals.end(), values + 3, values + 6);
        return true;
    }
    return source.fail("'%.*s' is no field of a node", int(key.length), key.data);
}

bool read_curve_field(gen_source_t& source, const text_view_t& key, curve_t& curve)
{
    if (key.equals("start"))
        return read_floats(source, curve.start, 3, "start point");
    if (key.equals("end"))
        return read_floats(source, curve.end, 3, "end point");
    if (key.equals("start_direction"))
        return read_floats(source, curve.start_direction, 3, "start direction");
    if (key.equals("end_direction"))
        return read_floats(source, curve.end_direction, 3, "end direction");
    if (key.equals("length")) {
        double value;
        if (!source.number(value, 0.0, COORD_LIMIT, "length"))
            return false;
        curve.has_length = true;
        curve.length = float(value);
        return true;
    }
    if (key.equals("flags")) {
        static const char* const names[] = {"stop", "trailer", "signal_b", "signal_a", nullptr};
        // Runs parallel to names: the index choice() gives back selects the bit, so a new word
        // needs its entry at the same place in both arrays, ahead of the nullptr.
        static const uint8_t bits[] = {0x01, 0x04, 0x08, 0x10};
        while (source.more()) {
            unsigned index;
            if (!source.choice(names, index, "curve flag"))
                return false;
            // Bits are only ever added, so "stop signal_a" gives 0x01 | 0x10 = 0x11, and a second
            // flags line adds to the first.
            curve.flags |= bits[index];
        }
        return true;
    }
    if (key.equals("exits"))
        return read_references(source, curve.exits, MAX_NODES, "exit nodes");
    if (key.equals("next"))
        return read_references(source, curve.next, MAX_LINKS, "successors");
    if (key.equals("previous"))
        return read_references(source, curve.previous, MAX_LINKS, "predecessors");
    if (key.equals("phase")) {
        int64_t value;
        if (!source.integer(value, 0, 0xFFFFFFFF, "phase"))
            return false;
        curve.phase = uint32_t(value);
        return true;
    }
    return source.fail("'%.*s' is no field of a curve", int(key.length), key.data);
}

bool read_locator_field(gen_source_t& source, const text_view_t& key, locator_t& locator, bool light)
{
    if (key.equals("position"))
        return read_floats(source, locator.position, 3, "position");
    if (key.equals("rotation")) {
        if (!read_floats(source, locator.rotation, 4, "rotation"))
            return false;
        // The game refuses a descriptor whose locator turns by no rotation.
        const float* r = locator.rotation;
        // Tested while the line is still current, so the message points at the rotation itself. A
        // locator without a rotation line keeps the identity 1, 0, 0, 0.
        if (!is_stored_rotation(quat_t(r[0], r[1], r[2], r[3])))
            return source.fail("the rotation (%g; %g, %g, %g) is no rotation: its length is not from %g to %g",
                               double(r[0]), double(r[1]), double(r[2]), double(r[3]), STORED_ROTATION_LENGTH_MIN,
                               STORED_ROTATION_LENGTH_MAX);
        return true;
    }
    if (key.equals(light ? "controls" : "definition")) {
        int64_t value;
        // A controlled node is stored as a single byte by write(), hence the limit of 255; a
        // definition may use all 32 bits. Neither accepts -1, so there is no "none" here.
        if (!source.integer(value, 0, light ? 255 : 0xFFFFFFFF, light ? "controlled node" : "definition"))
            return false;
        locator.value = {uint32_t(value), source.line()};
        return true;
    }
    return source.fail("'%.*s' is no field of a %s locator", int(key.length), key.data, light ? "light" : "sign");
}

// Walks the source once, with open naming the kind of the latest record. Field lines go to the
// last element of that kind's list, so a record can't be reopened after another has begun.
bool read_source(gen_source_t& source, prefab_t& prefab)
{
    record_t open = R_NONE;
    text_view_t key;
    while (source.next_line(key)) {
        bool ok;
        if (key.equals("node")) {
            if (prefab.nodes.size() == MAX_NODES)
                return source.fail("a prefab has at most %u nodes", MAX_NODES);
            prefab.nodes.emplace_back();
            open = R_NODE;
            ok = true;
        } else if (key.equals("curve")) {
            prefab.curves.emplace_back();
            prefab.curves.back().line = source.line();
            open = R_CURVE;
            ok = true;
        } else if (key.equals("sign")) {
            prefab.signs.emplace_back();
            open = R_SIGN;
            ok = true;
        } else if (key.equals("light")) {
            prefab.lights.emplace_back();
            // Remembers the record's own line, so that a light with no "controls" line still has a
            // place to report when its default node 0 doesn't exist.
            prefab.lights.back().value.line = source.line();
            open = R_LIGHT;
            ok = true;
        } else {
            switch (open) {
            case R_NODE: ok = read_node_field(source, key, prefab.nodes.back()); break;
            case R_CURVE: ok = read_curve_field(source, key, prefab.curves.back()); break;
            case R_SIGN: ok = read_locator_field(source, key, prefab.signs.back(), false); break;
            case R_LIGHT: ok = read_locator_field(source, key, prefab.lights.back(), true); break;
            default: ok = source.fail("'%.*s' comes before any node, curve, sign or light", int(key.length), key.data);
            }
        }
        if (!ok || !source.end_line())
            return false;
    }
    // The loop ending is not taken as success by itself; the source's failed state decides whether
    // all of it was read.
    return !source.failed();
}

// Lets NONE pass, which suits lanes. Callers that need a real target have to refuse NONE
// themselves before calling this.
bool check_index(const gen_source_t& source, const reference_t& ref, size_t count, const char* what)
{
    if (ref.value == NONE || ref.value < count)
        return true;
    return fail_at(source, ref.line, "%s %u of %zu does not exist", what, ref.value, count);
}

// Runs after the whole source is read because references may point forward, such as a node naming
// curves defined below it. It also fills each curve's exit_mask, which is why prefab isn't const
// and why it must run before write().
bool check(const gen_source_t& source, prefab_t& prefab)
{
    const size_t curves = prefab.curves.size();
    for (const node_t& node : prefab.nodes)
        for (unsigned i = 0; i < LANES; ++i)
            if (!check_index(source, node.in[i], curves, "curve") || !check_index(source, node.out[i], curves, "curve"))
                return false;
    for (curve_t& curve : prefab.curves) {
        for (const std::vector<reference_t>* list : {&curve.next, &curve.previous})
            for (const reference_t& ref : *list)
                if (ref.value == NONE)
                    return fail_at(source, ref.line, "a curve link cannot be none");
                else if (!check_index(source, ref, curves, "curve"))
                    return false;
        for (const reference_t& ref : curve.exits) {
            // Has to come before the range check, which accepts NONE; otherwise NONE would reach
            // the shift below.
            if (ref.value == NONE)
                return fail_at(source, ref.line, "an exit must name a node");
            if (!check_index(source, ref, prefab.nodes.size(), "node"))
                return false;
            // Node n takes bit n + 1 and bit 0 stays clear: exits 0 and 2 give 0x2 | 0x8 = 0xA.
            // Naming a node twice changes nothing.
            curve.exit_mask |= 1u << (ref.value + 1);
        }
    }
    for (const locator_t& light : prefab.lights)
        if (light.value.value >= prefab.nodes.size())
            return fail_at(source, light.value.line, "node %u of %zu does not exist", light.value.value,
                           prefab.nodes.size());
    return true;
}

void put_f32(std::vector<uint8_t>& out, float value)
{
    // Copies the float's bits unchanged and sends them through put_u32, so floats and integers
    // share one byte order in the file.
    uint32_t bits;
    memcpy(&bits, &value, sizeof bits);
    datagen::put_u32(out, bits);
}

void put_floats(std::vector<uint8_t>& out, const float* values, unsigned count)
{
    for (unsigned i = 0; i < count; ++i)
        put_f32(out, values[i]);
}

void put_zeros(std::vector<uint8_t>& out, size_t count)
{
    out.insert(out.end(), count, 0);
}

void put_links(std::vector<uint8_t>& out, const std::vector<reference_t>& links)
{
    // Writes MAX_LINKS slots however many links there are, the rest as NONE, so curve records keep
    // a fixed size.
    for (unsigned k = 0; k < MAX_LINKS; ++k)
        datagen::put_u32(out, k < links.size() ? links[k].value : NONE);
}

// Offsets are worked out first from the record counts, then the bytes are appended strictly in
// sequence. Nothing seeks, so the tables must be written in the order of the offsets and each
// record must fill exactly its size constant; a field added without adjusting the padding shifts
// everything after it.
void write(const prefab_t& prefab, std::vector<uint8_t>& out)
{
    out.clear();
    uint32_t edges = 0;
    for (const node_t& node : prefab.nodes)
        edges += uint32_t(node.points.size() / 3);
    const uint32_t nodes_at = HEADER_SIZE;
    const uint32_t curves_at = nodes_at + uint32_t(prefab.nodes.size()) * NODE_SIZE;
    const uint32_t signs_at = curves_at + uint32_t(prefab.curves.size()) * CURVE_SIZE;
    const uint32_t lights_at = signs_at + uint32_t(prefab.signs.size()) * SIGN_SIZE;
    const uint32_t points_at = lights_at + uint32_t(prefab.lights.size()) * LIGHT_SIZE;
    const uint32_t normals_at = points_at + edges * EDGE_SIZE;

    uint32_t header[HEADER_WORDS] = {};
    header[W_VERSION] = VERSION;
    header[W_NODES] = uint32_t(prefab.nodes.size());
    header[W_CURVES] = uint32_t(prefab.curves.size());
    header[W_SIGNS] = uint32_t(prefab.signs.size());
    header[W_LIGHTS] = uint32_t(prefab.lights.size());
    header[W_NODE_TABLE] = nodes_at;
    header[W_CURVE_TABLE] = curves_at;
    header[W_SIGN_TABLE] = signs_at;
    header[W_LIGHT_TABLE] = lights_at;
    header[W_EDGE_POINTS] = points_at;
    header[W_EDGE_NORMALS] = normals_at;
    for (uint32_t word : header)
        datagen::put_u32(out, word);

    // Running index into the shared edge arrays: nodes with 2, 0 and 3 cross-sections get first
    // values 0, 2 and 2.
    uint32_t first = 0;
    for (const node_t& node : prefab.nodes) {
        const uint32_t count = uint32_t(node.points.size() / 3);
        datagen::put_u32(out, first);
        datagen::put_u32(out, count);
        first += count;
        put_floats(out, node.position, 3);
        put_floats(out, node.direction, 3);
        // Fills the gap from the end of the direction, 12 bytes for its three floats, up to the
        // lane tables.
        put_zeros(out, NODE_INPUT_LANES - (NODE_DIRECTION + 12));
        for (const reference_t& lane : node.in)
            datagen::put_u32(out, lane.value);
        for (const reference_t& lane : node.out)
            datagen::put_u32(out, lane.value);
    }
    for (const curve_t& curve : prefab.curves) {
        put_zeros(out, CURVE_FLAGS);
        out.push_back(curve.flags);
        // The paddings in this record subtract the size of the field just written: 1 byte for the
        // flags here, 4 for the exit mask below.
        put_zeros(out, CURVE_EXIT_MASK - CURVE_FLAGS - 1);
        datagen::put_u32(out, curve.exit_mask);
        put_zeros(out, CURVE_START - CURVE_EXIT_MASK - 4);
        put_floats(out, curve.start, 3);
        put_floats(out, curve.end, 3);
        put_floats(out, curve.start_direction, 3);
        put_floats(out, curve.end_direction, 3);
        put_f32(out, curve.has_length
                         ? curve.length
                         : prefab_curve_length(curve.start, curve.start_direction, curve.end, curve.end_direction));
        put_links(out, curve.next);
        put_links(out, curve.previous);
        // The counts tell how many of the slots above are in use. They can be trusted to match
        // because check() allows no NONE inside either list.
        datagen::put_u32(out, uint32_t(curve.next.size()));
        datagen::put_u32(out, uint32_t(curve.previous.size()));
        datagen::put_u32(out, curve.phase);
    }
    for (const locator_t& sign : prefab.signs) {
        put_zeros(out, SIGN_POSITION);
        put_floats(out, sign.position, 3);
        put_floats(out, sign.rotation, 4);
        datagen::put_u32(out, sign.value.value);
        put_zeros(out, SIGN_SIZE - SIGN_DEFINITION - 4);
    }
    for (const locator_t& light : prefab.lights) {
        put_floats(out, light.position, 3);
        put_floats(out, light.rotation, 4);
        // The narrowing loses nothing: the reader caps the value at 255 and check() holds it below
        // the number of nodes.
        out.push_back(uint8_t(light.value.value));
        put_zeros(out, LIGHT_SIZE - LIGHT_NODE - 1);
    }
    // All points come first and all normals after them, both in node order, so a node's first and
    // count apply to either array.
    for (const node_t& node : prefab.nodes)
        put_floats(out, node.points.data(), unsigned(node.points.size()));
    for (const node_t& node : prefab.nodes)
        put_floats(out, node.normals.data(), unsigned(node.normals.size()));
}

}  // namespace

// The curve's shape depends on its own length, so each pass shapes it with the previous estimate
// and measures again. With unit directions along a straight 9 m gap, the first pass uses a third
// of 1 and measures about 9, the next uses 3 and again gets about 9. Directions are not
// normalised, so longer ones stretch the curve. The number of passes is fixed, with no test for
// convergence.
float prefab_curve_length(const float p0[3], const float d0[3], const float p1[3], const float d1[3])
{
    const vec3 a(p0[0], p0[1], p0[2]), b(p1[0], p1[1], p1[2]);
    const vec3 da(d0[0], d0[1], d0[2]), db(d1[0], d1[1], d1[2]);
    float length = START_LENGTH;
    for (unsigned i = 0; i < REFINEMENTS; ++i) {
        const float third = length / 3.0f;
        float sum = 0.0f, t = 0.0f;
        vec3 previous = a;
        for (unsigned k = 1; k <= CHORDS; ++k) {
            // t is accumulated in single precision rather than computed as k / 300; another way of
            // stepping could change the last digits of the result.
            t += CHORD_STEP;
            vec3 point;
            smooth_curve(a, da * third, b, db * third, t, &point, nullptr);
            sum += (point - previous).length();
            previous = point;
        }
        length = sum;
    }
    return length;
}

bool compile_prefab(const char* source_path, std::vector<uint8_t>& bytes)
{
    gen_source_t source(TOOL, source_path);
    prefab_t prefab;
    // The order matters, and the first failure stops the rest. bytes isn't touched until write(),
    // so after a fault it still holds whatever the caller passed in.
    if (!source.load() || !read_source(source, prefab) || !check(source, prefab))
        return false;
    write(prefab, bytes);
    return true;
}

}  // namespace morva::prefabgen

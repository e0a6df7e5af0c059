// unit writer: collects units and writes them as a unit text file in its canonical form
#include "mvcore/units/unit_save.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>

#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_finite.h"
#include "mvcore/units/unit_resource_tie.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// Bytes gathered before they go to the file.
const unsigned OUT_SIZE = 64 * 1024;

// Valid only as long as the class descriptor keeps its name, for the pointer is into that string
// and not a copy.
const char* type_of(const unit_base_t* unit) { return unit->get_descriptor()->class_name->c_str(); }

// Tells whether a text can stand in the file without quotes. The ranges are plain ASCII, so the
// locale has no say: "arm_01" passes, while "arm.01", "-5" and any accented letter do not.
bool bare_text(const string& text)
{
    const char* p = text.c_str();
    // An empty text is not bare; put_text() then writes it as a pair of quotes, so that the value
    // still leaves something in the file.
    if (!*p)
        return false;
    for (; *p; p++) {
        char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// The order of the writer's table of nameless units.
bool address_before(const unit_base_t* a, const unit_base_t* b) { return std::less<const unit_base_t*>()(a, b); }

// A unit a pointer attribute holds, as the writer sees it: dead units count as null.
unit_base_t* alive(unit_base_t* unit) { return unit && unit->is_alive() ? unit : nullptr; }

}  // namespace

// The file is only kept by reference, so it must outlive the saver. The output buffer is not made
// here but by the first write_all().
unit_save_t::unit_save_t(file_t& file, unit_traversal_mode_t mode) : m_file(file), m_mode(mode) {}

unit_save_t::~unit_save_t()
{
    // The flags sit on the units, which may live on after the saver, so they have to be cleared
    // here or a later saver would skip those units.
    reset();
    delete[] m_out;
}

void unit_save_t::reset()
{
    // The flags go first, while the collection still holds its references; after clear() a unit
    // may no longer exist.
    for (ref_ptr_t<>& unit : m_collected)
        if (unit.get())
            unit.get()->clear_flags(UF_COLLECTED);
    m_collected.clear();
    m_traversal_depth = 0;
}

void unit_save_t::add(unit_base_t* unit) { add(unit, m_mode); }

// Collects one unit under the rules of add(); true when it was collected now.
bool unit_save_t::collect(unit_base_t* unit, unit_traversal_mode_t mode)
{
    // The flag on the unit answers "already collected" without a search through the collection.
    if (!unit || (unit->get_flags() & UF_COLLECTED))
        return false;
    bool restricted = mode == UTM_OWNED_IN_SYSTEM || mode == UTM_ALL_IN_SYSTEM;
    // Depth is 0 while the starting unit itself is collected, so that one is taken whatever its
    // system; the units found under it must share the system that add() noted from it.
    if (restricted && m_traversal_depth > 0 && unit->get_system_index() != m_traversal_system)
        return false;
    if (mode > UTM_ALL)
        V_ABORT("unit_save_t::add(): Unknown unit traversal mode.");
    unsigned n = m_collected.count();
    // The new entry is made first and filled second. If either step fails the collection shrinks
    // back to n, so no empty entry is left at its end.
    if (!m_collected.resize(n + 1) || !m_collected[n].set(unit)) {
        m_collected.resize(n);
        error("[unit] Can not collect the unit of type '%s' for saving.", type_of(unit));
        return false;
    }
    // Set only once the entry holds the unit, so that reset(), which goes through the collection,
    // finds every unit flagged here.
    unit->set_flags(UF_COLLECTED);
    return true;
}

// The walk keeps its own stack of units whose attributes are being visited, so that
// the order is that of a recursive depth-first, pre-order walk in attribute order while
// the depth of ownership costs no stack.
void unit_save_t::add(unit_base_t* unit, unit_traversal_mode_t mode)
{
    // A unit that is already collected ends the call as well, so its held units are not walked
    // again: after an add with UTM_UNIT_ONLY, adding the same unit with UTM_ALL collects nothing
    // more until reset().
    if (!collect(unit, mode) || mode == UTM_UNIT_ONLY)
        return;
    bool restricted = mode == UTM_OWNED_IN_SYSTEM || mode == UTM_ALL_IN_SYSTEM;
    if (restricted) {
        // Noted after the starting unit was collected and before anything under it is, which is
        // when collect() begins to compare systems.
        if (m_traversal_depth == 0)
            m_traversal_system = unit->get_system_index();
        m_traversal_depth++;
    }
    array_dyn_t<visit_t> stack;
    // A visit begins at the unit's own class with a null attribute, which next_held() takes to
    // mean that this class is not yet entered.
    if (!stack.append(visit_t{unit, unit->get_descriptor(), nullptr, 0}))
        error("[unit] Can not collect the units held by the unit of type '%s' for saving.", type_of(unit));
    // The top of the stack is asked for one held unit at a time. If A holds B and C, and B holds
    // D, the visits give A, B, D, C: B is pushed and finished before A is asked again.
    while (stack.count()) {
        unit_base_t* next = nullptr;
        if (!next_held(&stack.last(), mode, &next)) {
            // The holder below goes on where it stopped, because next_held() moves its position
            // forward before it hands out a value.
            stack.resize(stack.count() - 1);
            continue;
        }
        // Null, an already collected unit and one of another system are refused by collect() and
        // so never pushed. When only the push fails, the unit stays collected but what it holds is
        // not walked.
        if (collect(next, mode) && !stack.append(visit_t{next, next->get_descriptor(), nullptr, 0}))
            error("[unit] Can not collect the units held by the unit of type '%s' for saving.", type_of(next));
    }
    // Matches the increment above; at depth 0 the next restricted add() notes a system of its own.
    if (restricted && --m_traversal_depth == 0)
        m_traversal_system = 0;
}

// Steps the visit to the next unit value that the mode follows (null and dead units
// included, as null); false when the unit's attributes are done.
bool unit_save_t::next_held(visit_t* v, unit_traversal_mode_t mode, unit_base_t** out)
{
    // Owned units are followed in every mode that gets here; references only in the two modes that
    // include them.
    bool references = mode == UTM_ALL_IN_SYSTEM || mode == UTM_ALL;
    while (v->d) {
        // The position has three states: a null attribute (enter this class), the end mark (go on
        // to the parent class) and a real attribute. Each turn of the loop handles one, until the
        // parents run out.
        if (!v->attr) {
            v->attr = v->d->attributes;
            v->index = 0;
        } else if (v->attr->type == UA_END) {
            v->d = v->d->parent;
            v->attr = nullptr;
            continue;
        }
        const unit_attribute_t* attr = v->attr;
        // Only a class with an empty attribute table gets here; the next turn sees the end mark
        // and moves to its parent.
        if (attr->type == UA_END)
            continue;
        bool owned = attr->type == UA_OWNED || attr->type == UA_OWNED_ARRAY;
        bool referenced = attr->type == UA_REF || attr->type == UA_REF_ARRAY;
        if (!owned && !(referenced && references)) {
            v->attr++;
            v->index = 0;
            continue;
        }
        unit_base_t* unit = v->unit;
        unit_base_t* value = nullptr;
        if (!ua_is_array(attr->type)) {
            if (!unit->get_value(attr, &value)) {
                unit->get_name(&m_name);
                error("[unit] Failed to get scalar '%s' of unit '%s'", attr->name, m_name.c_str());
                // A failed read is reported and then treated as null, so one bad attribute does
                // not stop the walk over the rest.
                value = nullptr;
            }
            // Step on before returning, or the next call would hand out this same value again.
            v->attr++;
            v->index = 0;
            *out = alive(value);
            return true;
        }
        // The size is asked anew for each element, so the index is compared with the array as it
        // is now and not as it was when the visit reached it.
        unsigned size = 0;
        if (!unit->get_size(attr, &size)) {
            unit->get_name(&m_name);
            error("[unit] Failed to get size of '%s' of unit '%s'", attr->name, m_name.c_str());
            v->attr++;
            v->index = 0;
            continue;
        }
        // Covers the empty array too: index 0 is not below size 0, so the walk passes to the next
        // attribute.
        if (v->index >= size) {
            v->attr++;
            v->index = 0;
            continue;
        }
        // Advanced before the read, so that an element which can not be read is passed over and
        // not tried for ever.
        unsigned i = v->index++;
        if (!unit->get_value(attr, i, &value)) {
            unit->get_name(&m_name);
            error("[unit] Failed to get element '%s' @%u of unit '%s'", attr->name, i, m_name.c_str());
            value = nullptr;
        }
        *out = alive(value);
        return true;
    }
    return false;
}

// Every unit pointed at must be collected or named, so the file can name it.
bool unit_save_t::check_references()
{
    // The check goes on after a bad reference, so one call reports all that it finds and not just
    // the first.
    bool ok = true;
    for (ref_ptr_t<>& collected : m_collected) {
        unit_base_t* unit = collected.get();
        if (!unit)
            continue;
        for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent) {
            for (const unit_attribute_t* attr = d->attributes; attr->type != UA_END; attr++) {
                // Relies on the codes of the owned and reference attributes, single and array,
                // lying together between these two.
                if (attr->type < UA_OWNED || attr->type > UA_REF_ARRAY)
                    continue;
                unsigned size = 1;
                bool array = ua_is_array(attr->type);
                // A size or value that can not be read is passed over here without a report; this
                // function judges only the pointers it can see.
                if (array && !unit->get_size(attr, &size))
                    size = 0;
                for (unsigned i = 0; i < size; i++) {
                    unit_base_t* value = nullptr;
                    if (!(array ? unit->get_value(attr, i, &value) : unit->get_value(attr, &value)))
                        value = nullptr;
                    value = alive(value);
                    // A named unit outside the collection is fine, since its name is enough to
                    // write the reference. A nameless one has a usable name in the file only
                    // through its place in the collection.
                    if (!value || (value->get_flags() & UF_COLLECTED) || !value->is_nameless())
                        continue;
                    unit->get_name(&m_name);
                    error("[unit] Attempt to serialise nameless unit - attribute '%s' of unit '%s'", attr->name,
                          m_name.c_str());
                    ok = false;
                }
            }
        }
    }
    return ok;
}

// The order matters: references are checked before any hook runs, so a refusal there leaves the
// units untouched, and once the pre-save hooks have run each way out goes through the post-save
// hooks.
bool unit_save_t::save(unit_payload_format_t format)
{
    m_format = format;
    if (!check_references())
        return false;
    unsigned count = m_collected.count();
    for (unsigned i = 0; i < count; i++) {
        unit_base_t* unit = m_collected[i].get();
        if (!unit || unit->_call_pre_save())
            continue;
        unit->get_name(&m_name);
        error("[unit] The unit '%s' (of type '%s') failed to prepare itself for saving.", m_name.c_str(), type_of(unit));
        // Undoes the preparation in reverse, the failed unit included: a failure at i = 2 calls
        // the hooks of 2, 1 and 0. Units after it were not prepared and are left alone.
        for (unsigned j = i + 1; j-- > 0;)
            if (m_collected[j].get())
                m_collected[j].get()->_call_post_save();
        return false;
    }
    // Any other format writes nothing and counts as a write error, but the post-save hooks below
    // still run.
    bool ok = format == UPF_TEXT && write_all();
    if (!ok)
        error("[unit] Error while writing units to file '%s'", m_file.get_path().c_str());
    // Runs after a failed write too, because every unit was prepared. A failing hook makes the
    // result false but does not keep the remaining units from their own.
    for (unsigned i = 0; i < count; i++) {
        unit_base_t* unit = m_collected[i].get();
        if (!unit || unit->_call_post_save())
            continue;
        unit->get_name(&m_name);
        error("[unit] The unit '%s' (of type '%s') failed to recover itself for saving.", m_name.c_str(), type_of(unit));
        ok = false;
    }
    return ok;
}

// A failed write is remembered: from then on nothing more is sent to the file, and each put() and
// flush() answers false until write_all() starts anew.
bool unit_save_t::flush()
{
    if (m_used > 0 && !m_write_failed && !m_file.write(m_out, m_used))
        m_write_failed = true;
    // Emptied even after a failure, so the buffer never stays full; the text in it is given up.
    m_used = 0;
    return !m_write_failed;
}

// Text may be longer than the room left, or than the whole buffer. With 65530 bytes used, a put of
// 10 copies 6, flushes the full 65536 on the next turn and copies the last 4 to the start.
bool unit_save_t::put(const char* text, unsigned n)
{
    if (m_write_failed)
        return false;
    while (n > 0) {
        // A full buffer is flushed only when more text comes, so room below is at least 1 and the
        // loop always moves on.
        if (m_used == OUT_SIZE && !flush())
            return false;
        unsigned room = OUT_SIZE - m_used;
        unsigned part = n < room ? n : room;
        memcpy(m_out + m_used, text, part);
        m_used += part;
        text += part;
        n -= part;
    }
    return true;
}

// The closing zero is not counted and so does not reach the file.
bool unit_save_t::put(const char* text) { return put(text, static_cast<unsigned>(strlen(text))); }

// Whole numbers of moderate size as decimals (negative zero as "-0"), every other float
// as "&" and the hex digits of its bits, so each reads back exactly.
bool unit_save_t::put_real(float value)
{
    char text[24];
    // Both limits are shut out, so 8000000 is the largest decimal. Floats hold every whole number
    // of this size exactly, and the cast to int can not overflow. For example 3.0 gives "3", 0.5
    // gives "&3f000000", and infinities and NaNs take the bit form.
    if (std::isfinite(value) && value > -8000001.0f && value < 8000001.0f && value == std::trunc(value)) {
        // Negative zero equals zero and would lose its sign in the cast to int.
        if (value == 0.0f && std::signbit(value))
            return put("-0");
        snprintf(text, sizeof(text), "%d", static_cast<int>(value));
    } else {
        uint32_t bits;
        // Copying the bytes gives the exact bits; a cast would convert the number instead.
        memcpy(&bits, &value, sizeof(bits));
        snprintf(text, sizeof(text), "&%08x", bits);
    }
    return put(text);
}

// Bare when it is a non-empty run of letters, digits and underscores; otherwise quoted
// with escapes that the scanner reads back.
bool unit_save_t::put_text(const string& text, bool always_quoted)
{
    if (!always_quoted && bare_text(text))
        return put(text.c_str());
    if (!put("\""))
        return false;
    // run marks the start of the plain characters not yet written. They go out in one piece when a
    // character needing an escape, or the end, is met.
    const char* run = text.c_str();
    const char* p = run;
    for (;; p++) {
        // Taken as unsigned so that bytes from 128 up do not turn negative; 0xE9 becomes \xe9 and
        // not a longer, sign-extended number.
        unsigned char c = static_cast<unsigned char>(*p);
        bool plain = c >= 32 && c < 127 && c != '"' && c != '\\';
        if (plain)
            continue;
        // The end of the text is not plain either, so this also writes the last run before the
        // loop is left.
        if (!put(run, static_cast<unsigned>(p - run)))
            return false;
        if (c == 0)
            break;
        char escape[8];
        if (c == '"' || c == '\\')
            snprintf(escape, sizeof(escape), "\\%c", c);
        else if (c == '\n')
            snprintf(escape, sizeof(escape), "\\n");
        else if (c == '\r')
            snprintf(escape, sizeof(escape), "\\r");
        else
            snprintf(escape, sizeof(escape), "\\x%02x", c);
        if (!put(escape))
            return false;
        run = p + 1;
    }
    return put("\"");
}

// Nameless units are written under "_nameless" and their 1-based place in the collection
// (eight upper-case hex digits in two groups of four, as a nameless name is printed), not
// under their address: the same tree then writes the same text every time, and the
// reader reconnects the references by these names as by any nameless name.
void unit_save_t::number_nameless()
{
    // The collection may have changed since an earlier save, and the places with it.
    m_nameless.clear();
    for (unsigned i = 0; i < m_collected.count(); i++) {
        unit_base_t* unit = m_collected[i].get();
        // The number counts all collected units, named ones too, so the numbers may have gaps:
        // with a named unit first and a nameless one second, the nameless one is number 2.
        if (unit && unit->is_nameless() && !m_nameless.append(nameless_t{unit, i + 1}))
            break;  // the rest print their addresses
    }
    // The table was filled in collection order; put_unit_name() searches it by halves and needs it
    // ordered by address.
    std::sort(m_nameless.begin(), m_nameless.end(),
              [](const nameless_t& a, const nameless_t& b) { return address_before(a.unit, b.unit); });
}

bool unit_save_t::put_unit_name(unit_base_t* unit)
{
    if (unit->is_nameless()) {
        const nameless_t* begin = m_nameless.begin();
        const nameless_t* end = m_nameless.end();
        // Uses the same order as the sort in number_nameless(); the two must change together.
        const nameless_t* at = std::lower_bound(
            begin, end, static_cast<const unit_base_t*>(unit), [](const nameless_t& a, const unit_base_t* u) { return address_before(a.unit, u); });
        if (at != end && at->unit == unit) {
            char text[32];
            // The high and low 16 bits make the two groups: number 1 gives "_nameless.0000.0001"
            // and 65537 gives "_nameless.0001.0001".
            snprintf(text, sizeof(text), "_nameless.%04" PRIX32 ".%04" PRIX32, at->number >> 16, at->number & 0xFFFFu);
            return put(text);
        }
    }
    return unit->get_name(&m_name) && put(m_name.c_str());
}

bool unit_save_t::write_all()
{
    // Made once and kept for later saves by the same saver.
    if (!m_out) {
        m_out = new (std::nothrow) char[OUT_SIZE];
        if (!m_out)
            return false;
    }
    // Text left by an earlier attempt and its failure mark must not carry over into this one.
    m_used = 0;
    m_write_failed = false;
    number_nameless();
    bool ok = put("VktNunit\r\n{\r\n");
    for (unsigned i = 0; ok && i < m_collected.count(); i++) {
        unit_base_t* unit = m_collected[i].get();
        if (unit)
            ok = write_unit(unit);
    }
    ok = ok && put("}\r\n");
    m_nameless.clear();
    // flush() stands first so that the text gathered so far reaches the file even when a unit
    // could not be written.
    return flush() && ok;
}

// Writes a line of type and name, the attributes and a closing brace. Attributes go from the
// unit's own class up through its parents, the same order in which next_held() walks them.
bool unit_save_t::write_unit(unit_base_t* unit)
{
    if (!put(type_of(unit)) || !put(" : ") || !put_unit_name(unit) || !put(" {\r\n"))
        return false;
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent)
        for (const unit_attribute_t* attr = d->attributes; attr->type != UA_END; attr++)
            if (!write_attribute(unit, attr))
                return false;
    return put("}\r\n\r\n");
}

bool unit_save_t::write_attribute(unit_base_t* unit, const unit_attribute_t* attr)
{
    if (attr->type > UA_CODE_MAX) {
        error("[unit] Unknown unit attribute type.");
        return false;
    }
    char text[32];
    if (!ua_is_array(attr->type)) {
        // A matrix begins with a line break of its own, so no space is put after its colon.
        return put(" ") && put(attr->name) && put(":") && (attr->type == UA_MATRIX || put(" ")) &&
               write_value(unit, attr, false, 0) && put("\r\n");
    }
    unsigned size = 0;
    if (!unit->get_size(attr, &size))
        return false;
    // An array gives its size on one line and then one line for each element, such as "name: 2",
    // "name[0]: 5" and "name[1]: 7". An empty array is just "name: 0".
    snprintf(text, sizeof(text), ": %u\r\n", size);
    if (!put(" ") || !put(attr->name) || !put(text))
        return false;
    for (unsigned i = 0; i < size; i++) {
        snprintf(text, sizeof(text), "[%u]:", i);
        if (!put(" ") || !put(attr->name) || !put(text) || (attr->type != UA_MATRIX_ARRAY && !put(" ")) ||
            !write_value(unit, attr, true, i) || !put("\r\n"))
            return false;
    }
    return true;
}

namespace {

// Lets each case of write_value() serve both a single value and an array element; index counts
// only for an element.
template <class V>
bool read_value(const unit_base_t* unit, const unit_attribute_t* attr, bool element, unsigned index, V* out)
{
    return element ? unit->get_value(attr, index, out) : unit->get_value(attr, out);
}

// read_value for a value of reals, which is written only when the loader would take it back:
// its reals finite unless the attribute is declared for others, and within its domain.
// Anything else is reported and nothing more is written.
template <class V>
bool read_reals(const unit_base_t* unit, const unit_attribute_t* attr, bool element, unsigned index, V* out)
{
    if (!read_value(unit, attr, element, index, out))
        return false;
    // Kept apart from the domain check so that the message can say which of the two failed; a
    // value that is not finite is not put to the domain check.
    const bool finite = unit_finite::reals_held(attr, *out);
    if (finite && unit->check_value(attr, *out) == UCR_OK)
        return true;
    string_dyn_t<> name;
    unit->get_name(&name);
    error("[unit] The value of the attribute '%s' of unit '%s' (of type '%s') is %s, which the unit files do not "
          "take back; the units are not written.",
          attr->name, name.c_str(), type_of(unit), finite ? "out of the attribute domain" : "not a finite number");
    return false;
}

}  // namespace

bool unit_save_t::write_value(unit_base_t* unit, const unit_attribute_t* attr, bool element, unsigned index)
{
    char text[48];
    switch (ua_element(attr->type)) {
    case UA_TEXT:
    case UA_TOKEN:
        // The cast makes the template read through the string base type. m_name is the shared
        // scratch string, so the text must be written before another name is fetched into it.
        return read_value(unit, attr, element, index, static_cast<mstring_t*>(&m_name)) && put_text(m_name, false);
    case UA_REAL: {
        float v;
        return read_reals(unit, attr, element, index, &v) && put_real(v);
    }
    case UA_VEC2: {
        vec2 v;
        return read_reals(unit, attr, element, index, &v) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(")");
    }
    case UA_VEC3: {
        vec3 v;
        return read_reals(unit, attr, element, index, &v) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(")");
    }
    case UA_VEC4: {
        vec4 v;
        return read_reals(unit, attr, element, index, &v) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(", ") && put_real(v.w) && put(")");
    }
    case UA_MATRIX: {
        // Four lines, each a column of the row-major matrix.
        mat4 m;
        if (!read_reals(unit, attr, element, index, &m))
            return false;
        // Line k takes elements k, 4+k, 8+k and 12+k, so the first line holds m[0], m[4], m[8] and
        // m[12].
        for (unsigned k = 0; k < 4; k++)
            if (!put("\r\n  (") || !put_real(m[k]) || !put(", ") || !put_real(m[4 + k]) || !put(", ") ||
                !put_real(m[8 + k]) || !put(", ") || !put_real(m[12 + k]) || !put(")"))
                return false;
        return true;
    }
    case UA_QUAT: {
        quat_t q;
        // The real part w comes first, set off by a semicolon from x, y and z; the placements
        // below write their orientation the same way.
        return read_reals(unit, attr, element, index, &q) && put("(") && put_real(q.w) && put("; ") && put_real(q.x) &&
               put(", ") && put_real(q.y) && put(", ") && put_real(q.z) && put(")");
    }
    case UA_PLACEMENT: {
        placement_t p;
        // The references are bound before p is filled, but read only after read_reals() succeeds,
        // since it stands first in the chain. The later cases do likewise.
        const vec3& v = p.position;
        const quat_t& q = p.orientation;
        return read_reals(unit, attr, element, index, &p) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(") (") && put_real(q.w) && put("; ") && put_real(q.x) && put(", ") &&
               put_real(q.y) && put(", ") && put_real(q.z) && put(")");
    }
    case UA_PLACEMENT_SCALE: {
        placement_scale_t p;
        const vec3& v = p.position;
        const quat_t& q = p.orientation;
        return read_reals(unit, attr, element, index, &p) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(") ") && put_real(p.scale) && put(" (") && put_real(q.w) && put("; ") &&
               put_real(q.x) && put(", ") && put_real(q.y) && put(", ") && put_real(q.z) && put(")");
    }
    case UA_PLACEMENT_NONUNIFORM: {
        placement_nonuniform_t p;
        const vec3& v = p.position;
        const vec3& s = p.scale;
        const quat_t& q = p.orientation;
        return read_reals(unit, attr, element, index, &p) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(") (") && put_real(s.x) && put(", ") && put_real(s.y) && put(", ") &&
               put_real(s.z) && put(") (") && put_real(q.w) && put("; ") && put_real(q.x) && put(", ") && put_real(q.y) &&
               put(", ") && put_real(q.z) && put(")");
    }
    case UA_PLANE: {
        plane_t p;
        const vec3& v = p.normal;
        return read_reals(unit, attr, element, index, &p) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(") ") && put_real(p.d);
    }
    case UA_SPHERE: {
        sphere_t s;
        const vec3& v = s.center;
        return read_reals(unit, attr, element, index, &s) && put("(") && put_real(v.x) && put(", ") && put_real(v.y) &&
               put(", ") && put_real(v.z) && put(") ") && put_real(s.radius);
    }
    case UA_BOX: {
        aabox_t b;
        return read_reals(unit, attr, element, index, &b) && put("(") && put_real(b.min.x) && put(", ") &&
               put_real(b.min.y) && put(", ") && put_real(b.min.z) && put(") (") && put_real(b.max.x) && put(", ") &&
               put_real(b.max.y) && put(", ") && put_real(b.max.z) && put(")");
    }
    case UA_INT:
    case UA_INT2: {
        int v;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        snprintf(text, sizeof(text), "%d", v);
        return put(text);
    }
    case UA_UINT:
    case UA_UINT2:
    case UA_UINT_PLAIN: {
        unsigned v;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        // All bits set is written as "nil" for two of the three kinds; the plain kind writes the
        // same value as 4294967295.
        if (v == 0xFFFFFFFFu && ua_element(attr->type) != UA_UINT_PLAIN)
            return put("nil");
        snprintf(text, sizeof(text), "%u", v);
        return put(text);
    }
    case UA_INT64: {
        int64_t v;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        snprintf(text, sizeof(text), "%" PRId64, v);
        return put(text);
    }
    case UA_UINT64: {
        uint64_t v;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        if (v == ~0ull)
            return put("nil");
        snprintf(text, sizeof(text), "%" PRIu64, v);
        return put(text);
    }
    case UA_BOOL: {
        bool v;
        return read_value(unit, attr, element, index, &v) && put(v ? "true" : "false");
    }
    case UA_ENUM: {
        int v;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        const unit_attr_t<UA_ENUM>* domain = attr->get_domain<UA_ENUM>();
        // Without a table of symbols the number is written with no warning, as there is nothing to
        // compare it with.
        if (domain && domain->count && domain->by_value) {
            const string* symbol = unit_base_t::lookup_enum_symbol(domain, v);
            // An empty symbol counts as none, for it would leave the attribute without a value in
            // the file.
            if (symbol && !symbol->is_empty())
                return put(symbol->c_str());
            unit->get_name(&m_name);
            warning("[unit] Unit '%s' (type '%s') attribute '%s' value is outside its domain - %d!", m_name.c_str(),
                    type_of(unit), attr->name, v);
        }
        // A value outside the domain does not fail the save: it was warned about and goes out as
        // its number.
        snprintf(text, sizeof(text), "%d", v);
        return put(text);
    }
    case UA_OWNED:
    case UA_REF: {
        unit_base_t* v = nullptr;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        // Must match check_references(), which also takes dead units as null; otherwise a dead
        // nameless unit could be named here without having been checked.
        v = alive(v);
        if (!v)
            return put("null");
        return put_unit_name(v);
    }
    case UA_RESOURCE: {
        unit_base_t* v = nullptr;
        if (!read_value(unit, attr, element, index, &v))
            return false;
        // Settled before the handler is asked, as it names only non-null resources.
        if (!v)
            return put("null");
        // Quoted even when the name is bare, so a resource named null is written as "null" in
        // quotes and differs from the null above.
        return unit_resource_tie_t::current()->get_resource_name(&m_name, v) && put_text(m_name, true);
    }
    default:
        error("[unit] Unknown unit attribute type.");
        return false;
    }
}

}  // namespace morva

// unit loader: attribute lines and their values, checked and stored through the accessors
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_load_detail.h"

#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "mvcore/auto_ptr.h"
#include "mvcore/math/geometry_planes.h"
#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_finite.h"
#include "mvcore/units/unit_proxy.h"
#include "mvcore/units/unit_resource_tie.h"
#include "mvcore/units/unit_scanner.h"

namespace morva {

using unit_load_detail::NAMELESS;
using unit_load_detail::type_of;

namespace {

// The attribute of that exact name of d's class or, failing that, the nearest ancestor's
// (as unit_system_t::get_attribute_descriptor, for a name that is a view).
const unit_attribute_t* find_attribute(const unit_descriptor_t* d, const text_view_t& name)
{
    for (; d; d = d->parent) {
        for (const unit_attribute_t* a = d->attributes; a->type != UA_END; ++a) {
            size_t i = 0;
            // The view carries a length and no promise of a terminator, while the attribute's name
            // ends with a zero, so both ends are tested.
            while (i < name.length && a->name[i] != 0 && a->name[i] == name.data[i])
                i++;
            // Both names must end together. The view "pos" stops at i = 3 against "position",
            // where the attribute's name still has a character left, so a mere prefix does not
            // match.
            if (i == name.length && a->name[i] == 0)
                return a;
        }
    }
    return nullptr;
}

}  // namespace

// Handles one line in one of three forms: a value for a plain attribute, an indexed or appended
// element of an array, or, for an array without an index, the number of elements to expect. The
// first two continue in read_value, which finds the target through m_attr, m_element and m_index;
// the count form ends here.
bool unit_load_t::read_attribute(const text_view_t& attribute_name)
{
    const unit_attribute_t* attr = find_attribute(m_unit->get_descriptor(), attribute_name);
    if (!attr) {
        m_text.copy(string(attribute_name.data), 0, 0, static_cast<unsigned>(attribute_name.length));
        m_scanner->report_location();
        error("[unit] The unit '%s' of type '%s' has no attribute named '%s'.", m_unit_name.c_str(), type_of(m_unit),
              m_text.c_str());
        return false;
    }
    m_attr = attr;
    // A type above UA_CODE_MAX is not treated as an array, so no index is read for it and the line
    // goes on to read_value.
    bool array = ua_is_array(attr->type) && attr->type <= UA_CODE_MAX;
    bool present = false;
    uint32_t index = 0;
    if (array) {
        if (!m_scanner->scan_index(&present, &index))
            return false;
        if (present && index != UNIT_SCAN_APPEND) {
            unsigned size = 0;
            if (!m_unit->get_size(attr, &size)) {
                m_scanner->report_location();
                error("[unit] Failed to get the size of array attribute '%s' of unit '%s' (of type '%s').", attr->name,
                      m_unit_name.c_str(), type_of(m_unit));
                return false;
            }
            // store() appends at the end, so an explicit index must equal the current size. With
            // two elements stored, [2] is accepted, while [1] would overwrite and [3] would leave
            // a gap, and both are refused.
            if (index != size) {
                m_scanner->report_location();
                error("[unit] The values in array attribute '%s' of unit '%s' (of type '%s') must be specified in order - "
                      "trying to set the element %u of array of size %u.",
                      attr->name, m_unit_name.c_str(), type_of(m_unit), index, size);
                return false;
            }
        }
    }
    if (!m_scanner->scan_colon())
        return false;
    if (array && !present) {
        uint64_t count = 0;
        if (!m_scanner->scan_uint(&count))
            return false;
        // The count is narrowed to unsigned further down. 4294967296 >> 32 is 1 and is refused,
        // where the cast would have turned it into 0.
        if (count >> 32) {
            m_scanner->report_location();
            error("[unit] The requested length of the array attribute '%s' of unit '%s' (of type '%s') is too large.",
                  attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        // Every element needs a line of its own: all count lines of a file together
        // reserve no more elements than the file and its includes have bytes.
        uint64_t bytes = m_scanner->bytes_scanned();
        // With 1000 bytes scanned and 900 elements already reserved, 100 are left: a count of 5000
        // is cut to 100 and m_reserved becomes 1000. A cut count is no error, since the elements
        // still arrive through their own lines. The comparison keeps the unsigned subtraction from
        // wrapping.
        uint64_t left = bytes > m_reserved ? bytes - m_reserved : 0;
        if (count > left)
            count = left;
        m_reserved += count;
        if (!m_unit->request_capacity(attr, static_cast<unsigned>(count))) {
            m_scanner->report_location();
            error("[unit] Failed to set the requested length of the array attribute '%s' of unit '%s' (of type '%s').",
                  attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        return true;
    }
    // These two tell store() where the value goes. m_index serves its error message; the position
    // itself comes from appending.
    m_element = array;
    m_index = index;
    return read_value(attr);
}

// shown is printed as it stands, so callers that want quotes put them into the text. Null selects
// the wording without a value, used for compound types such as matrices and placements.
void unit_load_t::report_rejected(const unit_attribute_t* attr, const char* shown)
{
    m_scanner->report_location();
    if (shown)
        error("[unit] The requested value %s of the attribute '%s' of unit '%s' (of type '%s') is out of the attribute "
              "domain.",
              shown, attr->name, m_unit_name.c_str(), type_of(m_unit));
    else
        error("[unit] The requested value of the attribute '%s' of unit '%s' (of type '%s') is out of the attribute "
              "domain.",
              attr->name, m_unit_name.c_str(), type_of(m_unit));
}

// Follows the same convention for shown as report_rejected.
void unit_load_t::report_non_finite(const unit_attribute_t* attr, const char* shown)
{
    m_scanner->report_location();
    if (shown)
        error("[unit] The requested value %s of the attribute '%s' of unit '%s' (of type '%s') is not a finite number.",
              shown, attr->name, m_unit_name.c_str(), type_of(m_unit));
    else
        error("[unit] The requested value of the attribute '%s' of unit '%s' (of type '%s') is not a finite number.",
              attr->name, m_unit_name.c_str(), type_of(m_unit));
}

template <class V>
bool unit_load_t::store(const unit_attribute_t* attr, const V& value)
{
    // Appending is enough for an indexed element, because read_attribute has already required the
    // index to equal the size.
    bool ok = m_element ? m_unit->append_value(attr, UNIT_INDEX_END, value) : m_unit->set_value(attr, value);
    if (ok)
        return true;
    m_scanner->report_location();
    if (m_element) {
        unsigned index = m_index;
        // An append has no number of its own, so the message shows the current size: with 3
        // elements stored, the one that failed would have been [3]. If the size cannot be read, 0
        // is shown.
        if (index == UNIT_SCAN_APPEND && !m_unit->get_size(attr, &index))
            index = 0;
        error("[unit] The unit '%s' (of type '%s') could not set the value of attribute '%s[%u].", m_unit_name.c_str(),
              type_of(m_unit), attr->name, index);
    } else {
        error("[unit] The unit '%s' (of type '%s') could not set the value of attribute '%s'.", m_unit_name.c_str(),
              type_of(m_unit), attr->name);
    }
    return false;
}

// Every value is checked here or in check_and_store_shown: a real that is no finite number
// is refused unless the attribute is declared to take one, then the value must lie in the
// attribute's domain.
template <class V>
bool unit_load_t::check_and_store(const unit_attribute_t* attr, const V& value, const char* shown)
{
    // Finiteness is tested before the domain, so a NaN or an infinity gets its own message and is
    // not reported as out of the domain.
    if (!unit_finite::reals_held(attr, value)) {
        report_non_finite(attr, shown);
        return false;
    }
    if (m_unit->check_value(attr, value) != UCR_OK) {
        report_rejected(attr, shown);
        return false;
    }
    return store(attr, value);
}

template <class V, class F>
bool unit_load_t::check_and_store_shown(const unit_attribute_t* attr, const V& value, F show)
{
    // The same checks as check_and_store, but the text of the value is built by show after a check
    // has failed, so accepted values cost no formatting. show may capture the caller's locals by
    // reference because it is called before this method returns.
    if (!unit_finite::reals_held(attr, value)) {
        string_dyn_t<> shown;
        show(&shown);
        report_non_finite(attr, shown.c_str());
        return false;
    }
    if (m_unit->check_value(attr, value) != UCR_OK) {
        string_dyn_t<> shown;
        show(&shown);
        report_rejected(attr, shown.c_str());
        return false;
    }
    return store(attr, value);
}

// Switches on the element type, so a single attribute and an element of an array share one case;
// store() tells them apart later. Each case scans the complete value before it checks and stores
// it, so a failed scan leaves the attribute untouched. The operands of each || chain are scanned
// from left to right, and their order is the order of the parts in the file.
bool unit_load_t::read_value(const unit_attribute_t* attr)
{
    uint32_t type = ua_element(attr->type);
    switch (type) {
    case UA_TEXT:
    case UA_TOKEN: {
        string_dyn_t<>& text = m_text;
        if (!m_scanner->scan_string(&text))
            return false;
        // The cast makes the template parameter string instead of string_dyn_t<>, so the accessors
        // are called with the base type.
        return check_and_store_shown(attr, static_cast<const string&>(text), [&](mstring_t* out) {
            out->copy(string("'"));
            out->append(text);
            out->append('\'');
        });
    }
    case UA_REAL: {
        float v = 0;
        if (!m_scanner->scan_real(&v))
            return false;
        // %g keeps six significant digits, so 0.1234567 appears in the message as 0.123457; the
        // check and the store use v itself.
        return check_and_store_shown(attr, v, [&](mstring_t* out) { out->printf("'%g'", v); });
    }
    case UA_VEC2: {
        vec2 v;
        if (!m_scanner->scan_vec2(&v))
            return false;
        return check_and_store_shown(attr, v, [&](mstring_t* out) { out->printf("'(%g, %g)'", v.x, v.y); });
    }
    case UA_VEC3: {
        vec3 v;
        if (!m_scanner->scan_vec3(&v))
            return false;
        return check_and_store_shown(attr, v,
                                     [&](mstring_t* out) { out->printf("'(%g, %g, %g)'", v.x, v.y, v.z); });
    }
    case UA_VEC4: {
        vec4 v;
        if (!m_scanner->scan_vec4(&v))
            return false;
        return check_and_store_shown(
            attr, v, [&](mstring_t* out) { out->printf("'(%g, %g, %g, %g)'", v.x, v.y, v.z, v.w); });
    }
    case UA_MATRIX: {
        // Four vectors, each a column of the row-major matrix.
        mat4 m;
        for (unsigned k = 0; k < 4; k++) {
            vec4 column;
            if (!m_scanner->scan_vec4(&column))
                return false;
            // k counts the vectors read and r the components. The third component of the first
            // vector (k = 0, r = 2) lands in m[8], and the second of the last (k = 3, r = 1) in
            // m[7].
            for (unsigned r = 0; r < 4; r++)
                m[r * 4 + k] = column[r];
        }
        return check_and_store(attr, m, nullptr);
    }
    case UA_QUAT: {
        quat_t q;
        if (!m_scanner->scan_quat(&q))
            return false;
        return check_and_store_shown(
            attr, q, [&](mstring_t* out) { out->printf("'(%g; %g, %g, %g)'", q.w, q.x, q.y, q.z); });
    }
    case UA_PLACEMENT: {
        placement_t p;
        if (!m_scanner->scan_vec3(&p.position) || !m_scanner->scan_quat(&p.orientation))
            return false;
        return check_and_store(attr, p, nullptr);
    }
    case UA_PLACEMENT_SCALE: {
        placement_scale_t p;
        // The scale stands between position and orientation in the file. Swapping the operands
        // would change the accepted format, not just the code.
        if (!m_scanner->scan_vec3(&p.position) || !m_scanner->scan_real(&p.scale) || !m_scanner->scan_quat(&p.orientation))
            return false;
        return check_and_store(attr, p, nullptr);
    }
    case UA_PLACEMENT_NONUNIFORM: {
        placement_nonuniform_t p;
        if (!m_scanner->scan_vec3(&p.position) || !m_scanner->scan_vec3(&p.scale) || !m_scanner->scan_quat(&p.orientation))
            return false;
        return check_and_store(attr, p, nullptr);
    }
    case UA_PLANE: {
        plane_t p;
        if (!m_scanner->scan_vec3(&p.normal) || !m_scanner->scan_real(&p.d))
            return false;
        // The normalized equation is what gets checked and stored, so a plane read back can differ
        // from the written numbers. A normal of (0, 0, 2) with d = 4 describes the same plane as
        // (0, 0, 1) with d = 2.
        vec4 equation = p.as_vec4();
        plane_normalize(&equation, equation);
        p = plane_t(vec3(equation.x, equation.y, equation.z), equation.w);
        return check_and_store(attr, p, nullptr);
    }
    case UA_SPHERE: {
        sphere_t s;
        if (!m_scanner->scan_vec3(&s.center) || !m_scanner->scan_real(&s.radius))
            return false;
        return check_and_store(attr, s, nullptr);
    }
    case UA_BOX: {
        aabox_t b;
        if (!m_scanner->scan_vec3(&b.min) || !m_scanner->scan_vec3(&b.max))
            return false;
        return check_and_store(attr, b, nullptr);
    }
    case UA_INT:
    case UA_INT2:
    case UA_INT64: {
        int64_t v = 0;
        if (!m_scanner->scan_int(&v))
            return false;
        // The check receives the full 64-bit value, before any narrowing. 4294967297 is judged as
        // itself and not as the 1 that a cast to 32 bits would leave.
        if (m_unit->check_value(attr, v) != UCR_OK) {
            char shown[32];
            // The longest text is that of the smallest int64_t, 20 characters with its sign, so 32
            // bytes hold it and the terminator.
            snprintf(shown, sizeof(shown), "%" PRId64, v);
            report_rejected(attr, shown);
            return false;
        }
        // The argument's type selects the accessor overload, so a 64-bit attribute must get the
        // int64_t and the narrower ones an int.
        return type == UA_INT64 ? store(attr, v) : store(attr, static_cast<int>(v));
    }
    case UA_UINT:
    case UA_UINT2:
    case UA_UINT_PLAIN:
    case UA_UINT64: {
        uint64_t v = 0;
        if (!m_scanner->scan_uint(&v))
            return false;
        // As for signed integers, the check comes before the cast: 4294967296 would otherwise
        // arrive as 0.
        if (m_unit->check_value(attr, v) != UCR_OK) {
            char shown[32];
            snprintf(shown, sizeof(shown), "%" PRIu64, v);
            report_rejected(attr, shown);
            return false;
        }
        return type == UA_UINT64 ? store(attr, v) : store(attr, static_cast<unsigned>(v));
    }
    case UA_BOOL: {
        bool v = false;
        if (!m_scanner->scan_bool(&v))
            return false;
        return check_and_store(attr, v, v ? "'true'" : "'false'");
    }
    case UA_ENUM:
        return read_enum_value(attr);
    case UA_OWNED:
    case UA_REF:
        return read_unit_value(attr);
    case UA_RESOURCE:
        return read_resource_value(attr);
    default:
        // An element type without a case stops here with its value still unread.
        m_scanner->report_location();
        error("[unit] Unknown unit attribute type.");
        return false;
    }
}

// Accepts a symbol or a plain number and turns both into an int. Each form has its own membership
// test and message, and the result still passes through check_and_store_shown like other values.
bool unit_load_t::read_enum_value(const unit_attribute_t* attr)
{
    unit_scan_enum_t v;
    if (!m_scanner->scan_enum(&v))
        return false;
    const unit_attr_t<UA_ENUM>* domain = attr->get_domain<UA_ENUM>();
    int value = 0;
    if (v.is_symbol) {
        if (!unit_base_t::lookup_enum_value(domain, v.symbol, &value)) {
            m_scanner->report_location();
            error("[unit] The requested value '%s' is outside the domain of the attribute '%s' of unit '%s' (of type "
                  "'%s').",
                  v.symbol.c_str(), attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
    } else {
        // The range is tested while the number is still 64 bits wide; after the cast below, an
        // oversized value could pass for a valid one.
        if (v.value < INT_MIN || v.value > INT_MAX) {
            m_scanner->report_location();
            error("[unit] The requested value %" PRId64 " of the attribute '%s' of unit '%s' (of type '%s') is too large.",
                  v.value, attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        value = static_cast<int>(v.value);
        // Without a symbol table every number is a value (the writer writes them so).
        bool has_table = domain && domain->count && domain->by_value;
        // With a table holding 0, 1 and 2, the number 7 is refused here. If the domain is absent
        // or its table is empty, the lookup is skipped.
        if (has_table && !unit_base_t::lookup_enum_symbol(domain, value)) {
            m_scanner->report_location();
            error("[unit] The requested value '%d' is outside the domain of the attribute '%s' of unit '%s' (of type "
                  "'%s').",
                  value, attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
    }
    return check_and_store_shown(attr, value, [&](mstring_t* out) { out->printf("%d", value); });
}

bool unit_load_t::read_unit_value(const unit_attribute_t* attr)
{
    text_view_t name;
    bool quoted = false;
    if (!m_scanner->scan_unit_name(&name, &quoted))
        return false;
    unit_base_t* unit = nullptr;
    // The word null without quotes means no unit. In quotes it is an ordinary unit name and goes
    // to bind_name, as does a longer name that merely begins with it.
    if (!(!quoted && name.length == 4 && memcmp(name.data, "null", 4) == 0)) {
        unit = bind_name(name, nullptr);
        if (!unit)
            return false;
    }
    // Null and units already known are checked now. A placeholder is let through, and
    // accept_resolved checks the unit behind it once the load is resolved.
    if ((!unit || !unit->is_proxy()) && m_unit->check_value(attr, unit) != UCR_OK) {
        string_dyn_t<> shown("'");
        shown.append(string(name_text(name)));
        shown.append('\'');
        report_rejected(attr, shown.c_str());
        return false;
    }
    if (unit && ua_element(attr->type) == UA_OWNED) {
        unit_proxy_u* owned = own_placeholder(unit);
        if (!owned) {
            m_scanner->report_location();
            error("[unit] The unit name '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') is already "
                  "taken.",
                  name_text(name), attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        // A unit has at most one owner, so a second owning attribute that names it is refused.
        if (unit->is_owned()) {
            m_scanner->report_location();
            error("[unit] The unit '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') is already owned by "
                  "something else.",
                  name_text(name), attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        // The named unit is the top of its set (nothing owns it yet): when the unit being
        // read is in that set, the named unit owns it already, directly or further down.
        uint32_t top = owner_set(owned->load_slot);
        uint32_t here = owner_set(m_unit_placeholder->load_slot);
        // If A owns B and B owns C, the three share one set, so an owning attribute of C that
        // names A is refused. A unit that names itself is caught the same way, since both lookups
        // then give the same set.
        if (top == here) {
            m_scanner->report_location();
            error("[unit] The unit '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') would own the "
                  "unit that owns it: ownership cycle.",
                  name_text(name), attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        // The sets are joined after the store succeeds, so a refused value leaves them as they
        // were.
        if (!store(attr, unit))
            return false;
        // The smaller set goes under the larger, which keeps the chains to the representative
        // short. With sizes 5 for top and 2 for here, the two are swapped and the surviving set
        // gets size 7. After the swap the names no longer tell owner from owned, which is harmless
        // because the sets answer just whether two units belong together.
        if (m_owner_size[top] > m_owner_size[here]) {
            uint32_t t = top;
            top = here;
            here = t;
        }
        m_owner_parent[top] = here;
        m_owner_size[here] += m_owner_size[top];
        return true;
    }
    // References and null leave the ownership sets alone. A placeholder stored here as a reference
    // stays in the attribute until resolve_references replaces it.
    return store(attr, unit);
}

bool unit_load_t::read_resource_value(const unit_attribute_t* attr)
{
    string_dyn_t<> text;
    bool quoted = false;
    if (!m_scanner->scan_string(&text, &quoted))
        return false;
    // "null" stores no tie and never reaches the handler.
    if (text == string("null") && !quoted) {
        // The attribute's domain still decides whether null is acceptable.
        if (m_unit->check_value(attr, static_cast<unit_base_t*>(nullptr)) != UCR_OK) {
            report_rejected(attr, "'null'");
            return false;
        }
        return true;
    }
    unit_resource_tie_t* handler = unit_resource_tie_t::current();
    const string& as_string = text;
    unit_base_t* resource = handler->load_resource(&as_string, m_unit, attr);
    string_dyn_t<> shown("'");
    shown.append(text);
    shown.append('\'');
    // The resource has to be loaded before it can be checked, so a refusal must hand it back to
    // the handler. The same holds for a failed store; after a successful one nothing is unloaded
    // here.
    if (m_unit->check_value(attr, resource) != UCR_OK) {
        report_rejected(attr, shown.c_str());
        handler->unload_resource(resource, m_unit, attr);
        return false;
    }
    if (!store(attr, resource)) {
        handler->unload_resource(resource, m_unit, attr);
        return false;
    }
    return true;
}

}  // namespace morva

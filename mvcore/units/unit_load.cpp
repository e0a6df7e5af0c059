// unit loader: reads a unit text file into a unit system, all or nothing
#include "mvcore/units/unit_load.h"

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
#include "mvcore/units/unit_proxy.h"
#include "mvcore/units/unit_resource_tie.h"
#include "mvcore/units/unit_scanner.h"

namespace morva {

namespace {

const char MAGIC[8] = {'V', 'k', 't', 'N', 'u', 'n', 'i', 't'};
const char NAMELESS[] = "_nameless";

// A dotted name whose components (empty ones dropped) are tokens; "_nameless" allowed.
bool valid_unit_name(const string& name)
{
    const char* p = name.c_str();
    unsigned components = 0;
    while (*p) {
        while (*p == '.')
            p++;
        const char* start = p;
        while (*p && *p != '.')
            p++;
        if (p == start)
            continue;
        if (p - start > static_cast<ptrdiff_t>(TOKEN_LENGTH_MAX))
            return false;
        string_fixed_t<TOKEN_LENGTH_MAX + 1> component;
        component.copy(string(start), 0, 0, static_cast<unsigned>(p - start));
        if (!is_valid_token(component))
            return false;
        components++;
    }
    return components > 0;
}

// A name written with a leading "." stands for the nameless name "_nameless" + name.
void rewrite_name(mstring_t* name)
{
    if ((*name)[0] != '.')
        return;
    string_dyn_t<> full(NAMELESS);
    full.append(*name);
    name->copy(full);
}

const char* type_of(const unit_base_t* unit) { return unit->get_descriptor()->class_name->c_str(); }

}  // namespace

unit_load_t::unit_load_t(file_t& file, unit_system_t& system) : m_file(file), m_system(system) {}

unit_load_t::~unit_load_t()
{
    reset();
    delete[] m_buffer;
}

void unit_load_t::reset()
{
    delete m_scanner;
    m_scanner = nullptr;
    for (ref_ptr_t<>& placeholder : m_placeholders) {
        unit_base_t* p = placeholder.raw();
        if (p && p->is_alive())
            unit_base_t::destroy_unowned(p);
    }
    m_placeholders.clear();
    m_placeholder_names.clear();
    m_roots.clear();
    m_unit = nullptr;
    m_attr = nullptr;
}

// After a failure: units that no placeholder or root held any more (units owning each
// other, for one) are destroyed as well, so nothing of the file survives.
void unit_load_t::destroy_created()
{
    for (unsigned i = m_created.count(); i-- > 0;) {
        unit_base_t* unit = m_created[i];
        if (!unit->is_alive())
            continue;
        if (unit->is_owned())
            unit->destroy();
        else
            unit_base_t::destroy_unowned(unit);
    }
    m_created.clear();
}

bool unit_load_t::load()
{
    reset();
    m_created.clear();
    const char* file_name = m_file.get_path().c_str();
    uint64_t size = m_file.size();
    if (size > 0xFFFFFFFDull) {
        error("[unit] The file '%s' is larger than we can handle. (reported size %" PRIu64 ")", file_name, size);
        return false;
    }
    if (size < 8) {
        error("[unit] The file '%s' does not contain serialised units. (reported size %zu < 8)", file_name,
              static_cast<size_t>(size));
        return false;
    }
    uint32_t n = static_cast<uint32_t>(size);
    delete[] m_buffer;
    m_buffer = new (std::nothrow) char[n + 2];
    if (!m_buffer || !m_file.seek(0, FS_SEEK_SET) || !m_file.read(m_buffer, n)) {
        error("[unit] Error while reading units from file '%s'", file_name);
        delete[] m_buffer;
        m_buffer = nullptr;
        return false;
    }
    m_buffer[n] = m_buffer[n + 1] = 0;
    if (memcmp(m_buffer, MAGIC, sizeof(MAGIC)) != 0) {
        error("[unit] The file '%s' does not contain serialised units - missing magic mark.", file_name);
        delete[] m_buffer;
        m_buffer = nullptr;
        return false;
    }
    m_scanner = new unit_scanner_t(m_file.get_path(), m_file.get_fs_realm(), m_buffer, n);
    bool ok = true;
    if (!m_scanner->scan_file_magic()) {
        error("[unit] The file '%s' does not contain serialised units. (scan_file_magic)", file_name);
        ok = false;
    } else if (!m_scanner->scan_open()) {
        error("[unit] The file '%s' does not contain serialised units. (scan_open)", file_name);
        ok = false;
    }
    ok = ok && read_units() && m_scanner->scan_eof() && resolve() && call_post_load();
    delete m_scanner;
    m_scanner = nullptr;
    delete[] m_buffer;
    m_buffer = nullptr;
    m_unit = nullptr;
    m_attr = nullptr;
    if (!ok) {
        reset();
        destroy_created();
        return false;
    }
    m_created.clear();
    for (ref_ptr_t<>& placeholder : m_placeholders) {
        unit_base_t* p = placeholder.raw();
        if (p && p->is_alive())
            unit_base_t::destroy_unowned(p);
    }
    m_placeholders.clear();
    m_placeholder_names.clear();
    return true;
}

bool unit_load_t::read_units()
{
    string_dyn_t<> type_name;
    for (;;) {
        if (!m_scanner->scan_type_name(&type_name))
            return false;
        if (type_name.is_empty())
            return true;
        if (!read_unit(type_name))
            return false;
    }
}

bool unit_load_t::read_unit(const string& type_name)
{
    const unit_descriptor_t* descriptor = m_system.find_unit_type(type_name);
    if (!descriptor) {
        m_scanner->report_location();
        error("[unit] The '%s' is not a unit type name.", type_name.c_str());
        return false;
    }
    if (!descriptor->create) {
        m_scanner->report_location();
        error("[unit] The unit type '%s' is abstract and can not be instantiated.", type_name.c_str());
        return false;
    }
    unit_base_t* unit = m_system.create_unit(*descriptor);
    if (!unit) {
        m_scanner->report_location();
        error("[unit] Creation of unit instance of type '%s' failed.", type_name.c_str());
        return false;
    }
    m_created.append(unit);
    unit->_call_pre_load();
    string_dyn_t<> name;
    if (!m_scanner->scan_colon() || !m_scanner->scan_unit_name(&name)) {
        m_created.remove(m_created.count() - 1);
        unit_base_t::destroy_unowned(unit);
        return false;
    }
    m_unit_name.copy(name);
    rewrite_name(&name);
    if (!bind_name(name, unit)) {
        m_created.remove(m_created.count() - 1);
        if (unit->is_alive())
            unit_base_t::destroy_unowned(unit);
        return false;
    }
    m_unit = unit;
    if (!m_scanner->scan_open())
        return false;
    string_dyn_t<> attribute_name;
    for (;;) {
        if (!m_scanner->scan_attribute_name(&attribute_name))
            return false;
        if (attribute_name.is_empty())
            break;
        if (!read_attribute(attribute_name))
            return false;
    }
    m_unit = nullptr;
    return true;
}

// The placeholder of a name: for a definition (defined not null) a new or waiting
// placeholder that takes the unit; for a reference the unit or placeholder the name
// already has, or a new empty placeholder. Null after a report.
unit_base_t* unit_load_t::bind_name(const string& name, unit_base_t* defined)
{
    if (!valid_unit_name(name)) {
        m_scanner->report_location();
        error("[unit] The unit name '%s' is in wrong format.", name.c_str());
        return nullptr;
    }
    unit_t* found = unit_system_t::find_unit(name);
    if (found) {
        if (!defined)
            return found;
        if (found->is_proxy()) {
            unit_proxy_u* proxy = static_cast<unit_proxy_u*>(found);
            if (!proxy->bound.raw()) {
                if (!proxy->bound.set(defined) || !proxy->owned.set(defined)) {
                    proxy->bound.clear();
                    m_scanner->report_location();
                    error("[unit] Failed to set the name '%s' to proxy.", name.c_str());
                    return nullptr;
                }
                return proxy;
            }
            unit_base_t* holder = proxy->bound.raw();
            m_scanner->report_location();
            error("[unit] The unit name '%s' is already taken by an existing unit (of type '%s').", name.c_str(),
                  type_of(holder));
            return nullptr;
        }
        m_scanner->report_location();
        error("[unit] The unit name '%s' is already taken by an existing unit (of type '%s').", name.c_str(),
              type_of(found));
        return nullptr;
    }
    unsigned n = m_placeholders.count();
    if (!m_placeholders.resize(n + 1) || !m_placeholder_names.resize(n + 1)) {
        m_placeholders.resize(n);
        m_scanner->report_location();
        error("[unit] Failed to set the name '%s' to proxy.", name.c_str());
        return nullptr;
    }
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(m_system.create_unit(unit_proxy_u::unit_descriptor));
    if (!proxy) {
        m_placeholders.resize(n);
        m_placeholder_names.resize(n);
        m_scanner->report_location();
        error("[unit] Creation of unit instance of type '%s' failed.", unit_proxy_u::class_name.c_str());
        return nullptr;
    }
    if (!m_placeholders[n].set(proxy) || !proxy->unit_name_t::set_name(name, false) ||
        (defined && (!proxy->bound.set(defined) || !proxy->owned.set(defined)))) {
        proxy->bound.clear();
        unit_base_t::destroy_unowned(proxy);
        m_placeholders.resize(n);
        m_placeholder_names.resize(n);
        m_scanner->report_location();
        error("[unit] Failed to set the name '%s' to proxy.", name.c_str());
        return nullptr;
    }
    m_placeholder_names[n].copy(name);
    return proxy;
}

bool unit_load_t::read_attribute(const string& attribute_name)
{
    const char* type_name = type_of(m_unit);
    const unit_attribute_t* attr = unit_system_t::get_attribute_descriptor(m_unit->get_descriptor(), attribute_name);
    if (!attr) {
        m_scanner->report_location();
        error("[unit] The unit '%s' of type '%s' has no attribute named '%s'.", m_unit_name.c_str(), type_name,
              attribute_name.c_str());
        return false;
    }
    m_attr = attr;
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
                      m_unit_name.c_str(), type_name);
                return false;
            }
            if (index != size) {
                m_scanner->report_location();
                error("[unit] The values in array attribute '%s' of unit '%s' (of type '%s') must be specified in order - "
                      "trying to set the element %u of array of size %u.",
                      attr->name, m_unit_name.c_str(), type_name, index, size);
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
        if (count >> 32) {
            m_scanner->report_location();
            error("[unit] The requested length of the array attribute '%s' of unit '%s' (of type '%s') is too large.",
                  attr->name, m_unit_name.c_str(), type_name);
            return false;
        }
        // Every element needs a line of its own: reserving more than the file's bytes
        // only wastes memory.
        uint64_t limit = m_file.size();
        if (count > limit)
            count = limit;
        if (!m_unit->request_capacity(attr, static_cast<unsigned>(count))) {
            m_scanner->report_location();
            error("[unit] Failed to set the requested length of the array attribute '%s' of unit '%s' (of type '%s').",
                  attr->name, m_unit_name.c_str(), type_name);
            return false;
        }
        return true;
    }
    m_element = array;
    m_index = index;
    return read_value(attr);
}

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

template <class V>
bool unit_load_t::store(const unit_attribute_t* attr, const V& value)
{
    bool ok = m_element ? m_unit->append_value(attr, UNIT_INDEX_END, value) : m_unit->set_value(attr, value);
    if (ok)
        return true;
    m_scanner->report_location();
    if (m_element) {
        unsigned index = m_index;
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

template <class V>
bool unit_load_t::check_and_store(const unit_attribute_t* attr, const V& value, const char* shown)
{
    if (m_unit->check_value(attr, value) != UCR_OK) {
        report_rejected(attr, shown);
        return false;
    }
    return store(attr, value);
}

bool unit_load_t::read_value(const unit_attribute_t* attr)
{
    char shown[192];
    uint32_t type = ua_element(attr->type);
    switch (type) {
    case UA_TEXT:
    case UA_TOKEN: {
        string_dyn_t<> text;
        if (!m_scanner->scan_string(&text))
            return false;
        string_dyn_t<> quoted("'");
        quoted.append(text);
        quoted.append('\'');
        return check_and_store(attr, static_cast<const string&>(text), quoted.c_str());
    }
    case UA_REAL: {
        float v = 0;
        if (!m_scanner->scan_real(&v))
            return false;
        snprintf(shown, sizeof(shown), "'%g'", v);
        return check_and_store(attr, v, shown);
    }
    case UA_VEC2: {
        vec2 v;
        if (!m_scanner->scan_vec2(&v))
            return false;
        snprintf(shown, sizeof(shown), "'(%g, %g)'", v.x, v.y);
        return check_and_store(attr, v, shown);
    }
    case UA_VEC3: {
        vec3 v;
        if (!m_scanner->scan_vec3(&v))
            return false;
        snprintf(shown, sizeof(shown), "'(%g, %g, %g)'", v.x, v.y, v.z);
        return check_and_store(attr, v, shown);
    }
    case UA_VEC4: {
        vec4 v;
        if (!m_scanner->scan_vec4(&v))
            return false;
        snprintf(shown, sizeof(shown), "'(%g, %g, %g, %g)'", v.x, v.y, v.z, v.w);
        return check_and_store(attr, v, shown);
    }
    case UA_MATRIX: {
        // Four vectors, each a column of the row-major matrix.
        mat4 m;
        for (unsigned k = 0; k < 4; k++) {
            vec4 column;
            if (!m_scanner->scan_vec4(&column))
                return false;
            for (unsigned r = 0; r < 4; r++)
                m[r * 4 + k] = column[r];
        }
        return check_and_store(attr, m, nullptr);
    }
    case UA_QUAT: {
        quat_t q;
        if (!m_scanner->scan_quat(&q))
            return false;
        snprintf(shown, sizeof(shown), "'(%g; %g, %g, %g)'", q.w, q.x, q.y, q.z);
        return check_and_store(attr, q, shown);
    }
    case UA_PLACEMENT: {
        placement_t p;
        if (!m_scanner->scan_vec3(&p.position) || !m_scanner->scan_quat(&p.orientation))
            return false;
        return check_and_store(attr, p, nullptr);
    }
    case UA_PLACEMENT_SCALE: {
        placement_scale_t p;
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
        snprintf(shown, sizeof(shown), "%" PRId64, v);
        if (m_unit->check_value(attr, v) != UCR_OK) {
            report_rejected(attr, shown);
            return false;
        }
        return type == UA_INT64 ? store(attr, v) : store(attr, static_cast<int>(v));
    }
    case UA_UINT:
    case UA_UINT2:
    case UA_UINT_PLAIN:
    case UA_UINT64: {
        uint64_t v = 0;
        if (!m_scanner->scan_uint(&v))
            return false;
        snprintf(shown, sizeof(shown), "%" PRIu64, v);
        if (m_unit->check_value(attr, v) != UCR_OK) {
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
        m_scanner->report_location();
        error("[unit] Unknown unit attribute type.");
        return false;
    }
}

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
        if (v.value < INT_MIN || v.value > INT_MAX) {
            m_scanner->report_location();
            error("[unit] The requested value %" PRId64 " of the attribute '%s' of unit '%s' (of type '%s') is too large.",
                  v.value, attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        value = static_cast<int>(v.value);
        // Without a symbol table every number is a value (the writer writes them so).
        bool has_table = domain && domain->count && domain->by_value;
        if (has_table && !unit_base_t::lookup_enum_symbol(domain, value)) {
            m_scanner->report_location();
            error("[unit] The requested value '%d' is outside the domain of the attribute '%s' of unit '%s' (of type "
                  "'%s').",
                  value, attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
    }
    char shown[32];
    snprintf(shown, sizeof(shown), "%d", value);
    return check_and_store(attr, value, shown);
}

bool unit_load_t::read_unit_value(const unit_attribute_t* attr)
{
    string_dyn_t<> name;
    bool quoted = false;
    if (!m_scanner->scan_unit_name(&name, &quoted))
        return false;
    unit_base_t* unit = nullptr;
    if (!(name == string("null") && !quoted)) {
        rewrite_name(&name);
        unit = bind_name(name, nullptr);
        if (!unit)
            return false;
    }
    string_dyn_t<> shown("'");
    shown.append(name);
    shown.append('\'');
    if ((!unit || !unit->is_proxy()) && m_unit->check_value(attr, unit) != UCR_OK) {
        report_rejected(attr, shown.c_str());
        return false;
    }
    if (unit && ua_element(attr->type) == UA_OWNED) {
        if (!unit->is_proxy()) {
            m_scanner->report_location();
            error("[unit] The unit name '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') is already "
                  "taken.",
                  name.c_str(), attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
        if (unit->is_owned()) {
            m_scanner->report_location();
            error("[unit] The unit '%s', referenced in the attribute '%s' of unit '%s' (of type '%s') is already owned by "
                  "something else.",
                  name.c_str(), attr->name, m_unit_name.c_str(), type_of(m_unit));
            return false;
        }
    }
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

void unit_load_t::report_dangling(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* placeholder)
{
    string_dyn_t<> unit_name;
    unit->get_name(&unit_name);
    const char* target = "";
    for (unsigned i = 0; i < m_placeholders.count(); i++)
        if (m_placeholders[i].raw() == placeholder)
            target = m_placeholder_names[i].c_str();
    m_scanner->report_location();
    error("[unit] The unit '%s' of type '%s' has dangling pointer (to '%s') in the attribute named '%s'.",
          unit_name.c_str(), type_of(unit), target, attr->name);
}

// A unit that a placeholder stood for must fit the attribute's class like any other.
bool unit_load_t::accept_resolved(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* placeholder,
                                  unit_base_t* value)
{
    if (unit->check_value(attr, value) == UCR_OK)
        return true;
    string_dyn_t<> unit_name;
    unit->get_name(&unit_name);
    const char* target = "";
    for (unsigned i = 0; i < m_placeholders.count(); i++)
        if (m_placeholders[i].raw() == placeholder)
            target = m_placeholder_names[i].c_str();
    m_scanner->report_location();
    error("[unit] The requested value '%s' of the attribute '%s' of unit '%s' (of type '%s') is out of the attribute "
          "domain.",
          target, attr->name, unit_name.c_str(), type_of(unit));
    return false;
}

// Replaces the placeholders in the referenced-unit attributes of unit by their units.
bool unit_load_t::resolve_references(unit_base_t* unit)
{
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent) {
        for (const unit_attribute_t* attr = d->attributes; attr->type != UA_END; attr++) {
            if (attr->type == UA_REF) {
                unit_base_t* value = nullptr;
                if (!unit->get_value(attr, &value) || !value || !value->is_proxy())
                    continue;
                unit_base_t* bound = static_cast<unit_proxy_u*>(value)->bound.get();
                if (bound && !accept_resolved(unit, attr, value, bound))
                    return false;
                if (!bound || !unit->set_value(attr, bound)) {
                    report_dangling(unit, attr, value);
                    return false;
                }
            } else if (attr->type == UA_REF_ARRAY) {
                unsigned size = 0;
                unit->get_size(attr, &size);
                for (unsigned i = 0; i < size; i++) {
                    unit_base_t* value = nullptr;
                    if (!unit->get_value(attr, i, &value) || !value || !value->is_proxy())
                        continue;
                    unit_base_t* bound = static_cast<unit_proxy_u*>(value)->bound.get();
                    if (bound && !accept_resolved(unit, attr, value, bound))
                        return false;
                    if (!bound || !unit->set_value(attr, i, bound)) {
                        report_dangling(unit, attr, value);
                        return false;
                    }
                }
            }
        }
    }
    return true;
}

// Moves the units out of the placeholders held by the owned-unit attributes of unit.
bool unit_load_t::take_owned(unit_base_t* unit)
{
    for (const unit_descriptor_t* d = unit->get_descriptor(); d; d = d->parent) {
        for (const unit_attribute_t* attr = d->attributes; attr->type != UA_END; attr++) {
            if (attr->type != UA_OWNED && attr->type != UA_OWNED_ARRAY)
                continue;
            bool array = attr->type == UA_OWNED_ARRAY;
            unsigned size = 1;
            if (array)
                unit->get_size(attr, &size);
            for (unsigned i = 0; i < size; i++) {
                unit_base_t* value = nullptr;
                if (!(array ? unit->get_value(attr, i, &value) : unit->get_value(attr, &value)) || !value ||
                    !value->is_proxy())
                    continue;
                unit_proxy_u* proxy = static_cast<unit_proxy_u*>(value);
                if (!proxy->bound.get() || !proxy->owned.get()) {
                    report_dangling(unit, attr, proxy);
                    return false;
                }
                if (!accept_resolved(unit, attr, proxy, proxy->owned.get()))
                    return false;
                // Held here while the placeholder in the attribute is destroyed.
                ref_ptr_t<> keep(proxy->owned.get());
                unit_base_t* owned = proxy->owned.release().take();
                if (!(array ? unit->set_value(attr, i, owned) : unit->set_value(attr, owned))) {
                    proxy->owned.set(owned);
                    report_dangling(unit, attr, proxy);
                    return false;
                }
            }
        }
    }
    return true;
}

bool unit_load_t::resolve()
{
    // Placeholders: names go to their units, references to the units themselves.
    for (unsigned i = 0; i < m_placeholders.count(); i++) {
        if (static_cast<unit_proxy_u*>(m_placeholders[i].raw())->bound.get())
            continue;
        m_scanner->report_location();
        warning("[unit] The pointer to '%s' looks like dangling pointer.", m_placeholder_names[i].c_str());
    }
    for (unsigned i = 0; i < m_placeholders.count(); i++) {
        unit_proxy_u* proxy = static_cast<unit_proxy_u*>(m_placeholders[i].raw());
        unit_base_t* bound = proxy->bound.get();
        if (!bound)
            continue;
        if (!bound->is_anonymous() && strncmp(m_placeholder_names[i].c_str(), NAMELESS, sizeof(NAMELESS) - 1) != 0)
            static_cast<unit_t*>(bound)->take_name_from(proxy);
        if (!resolve_references(bound))
            return false;
    }
    // Ownership, in creation order.
    for (unsigned i = 0; i < m_created.count(); i++)
        if (m_created[i]->is_alive() && !take_owned(m_created[i]))
            return false;
    // Roots: what the placeholders still own, in the order of their names.
    for (ref_ptr_t<>& placeholder : m_placeholders) {
        unit_proxy_u* proxy = static_cast<unit_proxy_u*>(placeholder.get());
        if (!proxy || !proxy->owned.get())
            continue;
        unsigned n = m_roots.count();
        if (!m_roots.resize(n + 1))
            return false;
        m_roots[n].set(proxy->owned.release());
    }
    return true;
}

bool unit_load_t::call_post_load()
{
    for (unsigned i = 0; i < m_created.count(); i++) {
        unit_base_t* unit = m_created[i];
        if (!unit->is_alive())
            continue;
        if (!unit->_call_post_load()) {
            string_dyn_t<> name;
            unit->get_name(&name);
            m_scanner->report_location();
            error("[unit] The unit '%s' of type '%s' failed in its post-load hook.", name.c_str(), type_of(unit));
            return false;
        }
    }
    return true;
}

owner_ptr_ret_t<unit_base_t> unit_load_t::load_tree_generic()
{
    if (!load())
        return owner_ptr_ret_t<unit_base_t>();
    if (m_roots.count() != 1) {
        if (m_roots.count() == 0)
            error("[unit] There were no units in the file '%s'.", m_file.get_path().c_str());
        else
            error("[unit] There are multiple unit trees in the file '%s'.", m_file.get_path().c_str());
        reset();
        return owner_ptr_ret_t<unit_base_t>();
    }
    owner_ptr_ret_t<unit_base_t> root = m_roots[0].release();
    reset();
    return root;
}

owner_ptr_ret_t<unit_base_t> unit_load_t::load_named_tree_generic(const string& name)
{
    if (name[0] == '.' || strncmp(name.c_str(), "_nameless.", 10) == 0) {
        error("[unit] Can not filter nameless units based on name.");
        return owner_ptr_ret_t<unit_base_t>();
    }
    if (!load())
        return owner_ptr_ret_t<unit_base_t>();
    if (m_roots.count() == 0) {
        error("[unit] There were no units in the file '%s'.", m_file.get_path().c_str());
        reset();
        return owner_ptr_ret_t<unit_base_t>();
    }
    int match = -1;
    string_dyn_t<> root_name;
    for (unsigned i = 0; i < m_roots.count(); i++) {
        unit_base_t* root = m_roots[i].get();
        if (root && root->get_name(&root_name) && strcasecmp(root_name.c_str(), name.c_str()) == 0)
            match = static_cast<int>(i);
    }
    if (match < 0) {
        error("[unit] There was not a root unit '%s' in the file '%s'.", name.c_str(), m_file.get_path().c_str());
        reset();
        return owner_ptr_ret_t<unit_base_t>();
    }
    owner_ptr_ret_t<unit_base_t> root = m_roots[static_cast<unsigned>(match)].release();
    reset();
    return root;
}

owner_ptr_ret_t<unit_base_t> unit_load_t::load_tree_as(const unit_descriptor_t& expected)
{
    owner_ptr_ret_t<unit_base_t> root = load_tree_generic();
    if (root && !unit_system_t::inherits_from(root.get()->get_descriptor(), &expected)) {
        report_bad_type(root.get(), &expected);
        return owner_ptr_ret_t<unit_base_t>();
    }
    return root;
}

void unit_load_t::report_bad_type(const unit_base_t* unit, const unit_descriptor_t* expected)
{
    string_dyn_t<> name;
    if (unit)
        unit->get_name(&name);
    error("[unit] The unit '%s' in file '%s' has type '%s', but the code expected '%s' type.", name.c_str(),
          m_file.get_path().c_str(), unit ? type_of(unit) : "", expected ? expected->class_name->c_str() : "");
}

owner_ptr_ret_t<unit_base_t> load_unit_tree(const string& path, const unit_descriptor_t* expected)
{
    auto_ptr_t<file_t> file(fs_open(path, FS_REALM_UFS));
    if (!file) {
        error("load_unit_tree() - Failed to open file (%s)", path.c_str());
        return owner_ptr_ret_t<unit_base_t>();
    }
    unit_system_t* system = unit_system_t::get_default();
    owner_ptr_ret_t<unit_base_t> root;
    if (system) {
        unit_load_t loader(*file, *system);
        root = expected ? loader.load_tree_as(*expected) : loader.load_tree_generic();
    }
    if (!root)
        error("load_unit_tree() - Failed to load unit tree from file (%s)", path.c_str());
    return root;
}

}  // namespace morva

// units: the unit header, its counting and the anonymous and named root classes
#include "mvcore/units/unit_base.h"

#include <cstring>
#include <new>

#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// Owned units are destroyed by recursion down to this depth of ownership; deeper ones
// wait on a list that the outermost release works off, so a long chain of owners
// cannot exhaust the stack while ordinary trees keep their order of destruction.
constexpr unsigned OWNED_RELEASE_DEPTH_MAX = 64;
unsigned g_release_depth = 0;
// Units whose owner let go of them past the depth: still counted, not destroyed yet.
array_dyn_t<unit_base_t*> g_release_pending;

const unit_attribute_t UNIT_BASE_ATTRIBUTES[] = {{&unit_base_t::unit_descriptor, 0, UA_END, nullptr, nullptr, 0}};
const unit_attribute_t UNIT_ATTRIBUTES[] = {{&unit_t::unit_descriptor, 0, UA_END, nullptr, nullptr, 0}};
}  // namespace

// ---- unit_base_t

const string unit_base_t::class_name("unit_base");
const uint32_t unit_base_t::fingerprint = unit_fingerprint("unit_base_t");
const unit_descriptor_t unit_base_t::unit_descriptor = {
    &unit_base_t::class_name, &unit_base_t::create_instance, &unit_base_t::destroy_instance, nullptr,
    UNIT_BASE_ATTRIBUTES,     &unit_base_t::fingerprint};

bool unit_base_t::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

unit_base_t* unit_base_t::create_instance(unit_system_t* system)
{
    return new (std::nothrow) unit_base_t(system);
}

void unit_base_t::destroy_instance(unit_base_t* unit, unit_system_t*)
{
    delete unit;
}

unit_base_t::unit_base_t(unit_system_t* system)
{
    V_ASSERT(system != nullptr);
    m_flags = static_cast<uint8_t>(UF_ALIVE | (system->get_index() & UF_SYSTEM_MASK));
}

unit_base_t::~unit_base_t() {}

void unit_base_t::destroy()
{
    m_flags &= 0x3F;
}

unit_base_t* unit_base_t::clone() const
{
    unit_base_t* copy = create_instance(get_system());
    if (copy && !_clone_to(copy)) {
        destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

bool unit_base_t::is_anonymous() const
{
    return true;
}

bool unit_base_t::is_nameless() const
{
    return true;
}

bool unit_base_t::get_name(mstring_t* out) const
{
    return unit_name_t::compose_nameless(out, this);
}

token_t unit_base_t::get_name_suffix() const
{
    return unit_name_t::compose_nameless_suffix(this);
}

const unit_descriptor_t* unit_base_t::get_descriptor() const
{
    return &unit_descriptor;
}

bool unit_base_t::_call_pre_save()
{
    return true;
}

bool unit_base_t::_call_post_save()
{
    return true;
}

void unit_base_t::_call_pre_load() {}

bool unit_base_t::_call_post_load()
{
    return true;
}

bool unit_base_t::_clone_to(unit_base_t*) const
{
    return true;
}

unit_system_t* unit_base_t::get_system() const
{
    return unit_system_t::get_system(get_system_index());
}

bool unit_base_t::add_ref()
{
    if (m_ref_count >= UNIT_REF_COUNT_MAX)
        return false;
    ++m_ref_count;
    return true;
}

void unit_base_t::release_ref()
{
    V_ASSERT(m_ref_count > 0);
    if (--m_ref_count == 0)
        unit_system_t::add_to_garbage(this);
}

void unit_base_t::hand_over_ref()
{
    V_ASSERT(m_ref_count > 0);
    --m_ref_count;
}

void unit_base_t::release_owned()
{
    // A dead unit has released everything already; it is not destroyed twice.
    if (!is_alive()) {
        release_ref();
        return;
    }
    if (g_release_depth >= OWNED_RELEASE_DEPTH_MAX && g_release_pending.append(this))
        return;
    ++g_release_depth;
    destroy();
    release_ref();
    if (--g_release_depth > 0)
        return;
    // The outermost release: the units left for later go now, each starting a new
    // stretch of recursion (and leaving deeper units in turn).
    while (g_release_pending.count()) {
        unit_base_t* unit = g_release_pending.last();
        g_release_pending.resize(g_release_pending.count() - 1);
        ++g_release_depth;
        if (unit->is_alive())
            unit->destroy();
        unit->release_ref();
        --g_release_depth;
    }
}

void unit_base_t::destroy_unowned(unit_base_t* unit)
{
    if (!unit || unit->is_owned())
        return;
    if (!unit->add_ref()) {
        // Held by the most holders a count allows: they keep it, it only dies.
        unit->destroy();
        return;
    }
    unit->set_flags(UF_OWNED);
    unit->destroy();
    unit->release_ref();
}

bool unit_base_t::owns_attribute(const unit_attribute_t* attr) const
{
    // The real class chain only: a placeholder stands for any class when values are
    // checked, but its object has none of their fields.
    for (const unit_descriptor_t* d = get_descriptor(); d; d = d->parent)
        if (d == attr->owner)
            return true;
    return false;
}

bool unit_base_t::lookup_enum_value(const unit_attr_t<UA_ENUM>* domain, const string& symbol, int* value)
{
    if (!domain || !domain->by_name || domain->count == 0)
        return false;
    for (uint32_t i = 0; i < domain->count; ++i) {
        int order = domain->by_name[i].name.compare(symbol);
        if (order == 0) {
            if (value)
                *value = domain->by_name[i].value;
            return true;
        }
        if (order > 0)
            return false;
    }
    return false;
}

const string* unit_base_t::lookup_enum_symbol(const unit_attr_t<UA_ENUM>* domain, int value)
{
    if (!domain || !domain->by_value || domain->count == 0)
        return nullptr;
    for (uint32_t i = 0; i < domain->count; ++i) {
        if (domain->by_value[i].value == value)
            return &domain->by_value[i].name;
        if (domain->by_value[i].value > value)
            return nullptr;
    }
    return nullptr;
}

// ---- unit_t

const string unit_t::class_name("unit");
const uint32_t unit_t::fingerprint = unit_fingerprint("unit_t");
const unit_descriptor_t unit_t::unit_descriptor = {&unit_t::class_name,         &unit_t::create_instance,
                                                   &unit_t::destroy_instance,   &unit_base_t::unit_descriptor,
                                                   UNIT_ATTRIBUTES,             &unit_t::fingerprint};

bool unit_t::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

unit_base_t* unit_t::create_instance(unit_system_t* system)
{
    return new (std::nothrow) unit_t(system);
}

void unit_t::destroy_instance(unit_base_t* unit, unit_system_t*)
{
    delete unit;
}

unit_t::~unit_t()
{
    unlink();
}

void unit_t::destroy()
{
    mark_dying();
    _destroy_attributes(unit_descriptor);
    unit_base_t::destroy();
}

unit_base_t* unit_t::clone() const
{
    unit_t* copy = static_cast<unit_t*>(create_instance(get_system()));
    if (copy && !_clone_to(copy)) {
        destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

bool unit_t::_clone_to(unit_t* target) const
{
    return unit_base_t::_clone_to(target) && _clone_attributes_to(unit_descriptor, target);
}

bool unit_t::is_anonymous() const
{
    return false;
}

bool unit_t::is_nameless() const
{
    return !is_linked();
}

bool unit_t::get_name(mstring_t* out) const
{
    return is_linked() ? compose_name(out) : compose_nameless(out, this);
}

token_t unit_t::get_name_suffix() const
{
    return is_linked() ? compose_suffix() : compose_nameless_suffix(this);
}

const unit_descriptor_t* unit_t::get_descriptor() const
{
    return &unit_descriptor;
}

// ---- type functions

bool unit_attr_type_is_unit(unit_attr_type_t type)
{
    if (type > UA_CODE_MAX)
        V_ABORT("unit_attr_type_is_unit(): Unknown type.");
    return type >= UA_OWNED && type <= UA_REF_ARRAY;
}

bool unit_attr_type_is_array(unit_attr_type_t type)
{
    if (type > UA_CODE_MAX)
        V_ABORT("unit_attr_type_is_array(): Unknown type.");
    return ua_is_array(type);
}

unit_attr_type_t unit_attr_type_element_type(unit_attr_type_t type)
{
    if (type > UA_CODE_MAX)
        V_ABORT("unit_attr_type_element_type(): Unknown type.");
    return static_cast<unit_attr_type_t>(ua_element(type));
}

}  // namespace morva

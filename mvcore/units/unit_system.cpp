// unit systems: the table of up to eight systems, class identity and the garbage list
#include "mvcore/units/unit_system.h"

#include <cstring>
#include <new>

#include "mvcore/units/unit_proxy.h"

namespace morva {

namespace {

// Keeps the process-wide table of unit systems, the default among them and one garbage list they
// all share. A bit in the used mask marks each taken slot; the constructor claims a slot and the
// destructor releases it. The first system creates the shared list and the name tree, and the last
// one gone frees them. Units are queued by add_to_garbage and destroyed later by clean_garbage.
constexpr unsigned NO_DEFAULT = UF_UNIT_SYTEMS_COUNT;

unit_system_t* g_systems[UF_UNIT_SYTEMS_COUNT];
unsigned g_used_mask = 0;
unsigned g_default = NO_DEFAULT;
array_dyn_t<unit_base_t*>* g_garbage = nullptr;

}  // namespace

unit_system_t::unit_system_t(unit_bank_t& bank) : m_bank(&bank), m_index(0)
{
    // The bound is tested before the shift. With mask 0b1011 the scan stops at index 2, the lowest
    // clear bit.
    while (m_index < UF_UNIT_SYTEMS_COUNT && (g_used_mask & (1u << m_index)))
        ++m_index;
    if (m_index == UF_UNIT_SYTEMS_COUNT)
        V_ABORT("[unit] Can not create more unit systems - already UF_UNIT_SYTEMS_COUNT systems exist.");
    g_used_mask |= 1u << m_index;
    g_systems[m_index] = this;
    // A null list means no other system is alive, so this runs again for a system made after the
    // last one has gone.
    if (!g_garbage) {
        unit_name_t::tree_setup();
        g_garbage = new (std::nothrow) array_dyn_t<unit_base_t*>;
        V_ASSERT(g_garbage != nullptr);
    }
}

unit_system_t::~unit_system_t()
{
    g_used_mask &= ~(1u << m_index);
    g_systems[m_index] = nullptr;
    // Otherwise a later system that reuses this slot would silently become the default.
    if (g_default == m_index)
        g_default = NO_DEFAULT;
    if (g_used_mask == 0) {
        delete g_garbage;
        g_garbage = nullptr;
        unit_name_t::tree_teardown();
    }
}

unit_system_t* unit_system_t::get_system(unsigned index)
{
    return index < UF_UNIT_SYTEMS_COUNT ? g_systems[index] : nullptr;
}

void unit_system_t::set_default()
{
    if (g_default != NO_DEFAULT && g_default != m_index)
        warning("[unit] Stealing the default unit system.");
    g_default = m_index;
}

unit_system_t* unit_system_t::get_default()
{
    // NO_DEFAULT is 8, one past the last slot, so it must not index the table.
    return g_default == NO_DEFAULT ? nullptr : g_systems[g_default];
}

unit_base_t* unit_system_t::create_unit(const unit_descriptor_t& descriptor)
{
    // Reached through get_default() without a default system; read through a volatile
    // copy so the test is not assumed away.
    unit_system_t* volatile self = this;
    if (!self)
        V_ABORT("There is no default unit system.");
    if (!descriptor.create)
        V_ABORT("Attempt to instantiate abstract unit type.");
    return descriptor.create(self);
}

unit_base_t* unit_system_t::create_unit(const string& type_name)
{
    unit_system_t* volatile self = this;
    if (!self)
        V_ABORT("There is no default unit system.");
    const unit_descriptor_t* descriptor = m_bank->get_descriptor(type_name);
    return descriptor ? create_unit(*descriptor) : nullptr;
}

const unit_descriptor_t* unit_system_t::find_unit_type(const string& type_name) const
{
    return m_bank->get_descriptor(type_name);
}

unit_t* unit_system_t::find_unit(const string& name)
{
    return unit_name_t::find_unit(name);
}

uint32_t unit_system_t::compute_fingerprint(const string& text)
{
    // For "ab" this gives 97 * 31 + 98 = 3105.
    return unit_fingerprint(text.c_str());
}

bool unit_system_t::inherits_from(const unit_descriptor_t* d, const unit_descriptor_t* base)
{
    if (!d)
        return false;
    for (const unit_descriptor_t* c = d; c; c = c->parent)
        if (c == base)
            return true;
    // Only the placeholder class itself passes here, not a class derived from it.
    return d == &unit_proxy_u::unit_descriptor;
}

bool unit_system_t::inherits_from(const unit_descriptor_t* d, uint32_t fingerprint)
{
    if (!d)
        return false;
    for (const unit_descriptor_t* c = d; c; c = c->parent)
        if (*c->fingerprint == fingerprint)
            return true;
    return *d->fingerprint == unit_proxy_u::fingerprint;
}

const unit_attribute_t* unit_system_t::get_attribute_descriptor(const unit_descriptor_t* d, const string& name)
{
    // A class's own table is searched before its parent's, so a redeclared name hides the
    // inherited one.
    for (; d; d = d->parent)
        for (const unit_attribute_t* a = d->attributes; a->type != UA_END; ++a)
            if (strcmp(a->name, name.c_str()) == 0)
                return a;
    return nullptr;
}

void unit_system_t::add_to_garbage(unit_base_t* unit)
{
    if (!g_garbage || (unit->get_flags() & UF_GARBAGE))
        return;
    // The flag is set only once the append has succeeded, so a unit that did not fit can be queued
    // later.
    if (g_garbage->append(unit))
        unit->set_flags(UF_GARBAGE);
}

void unit_system_t::clean_garbage()
{
    if (!g_garbage)
        return;
    // The length is read again after every unit: destroying one may queue others.
    for (unsigned i = 0; i < g_garbage->count(); ++i) {
        unit_base_t* unit = (*g_garbage)[i];
        // Cleared before the count is tested, because add_to_garbage ignores a unit that still
        // carries the flag.
        unit->clear_flags(UF_GARBAGE);
        // Taken again since it was queued: freeing it would leave its holder dangling.
        // Its last holder queues it again.
        if (unit->get_ref_count() != 0)
            continue;
        unit->get_descriptor()->destroy(unit, get_system(unit->get_system_index()));
    }
    // Emptied only after the loop, so indices stay valid while destroyed units append more; until
    // then get_garbage_count still includes the units already handled.
    g_garbage->resize(0);
}

unsigned unit_system_t::get_garbage_count()
{
    return g_garbage ? g_garbage->count() : 0;
}

}  // namespace morva

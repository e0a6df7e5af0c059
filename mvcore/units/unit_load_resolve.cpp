// unit loader: placeholders resolved into names, references, owners and roots; post-load hooks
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
#include "mvcore/units/unit_proxy.h"
#include "mvcore/units/unit_resource_tie.h"
#include "mvcore/units/unit_scanner.h"

namespace morva {

using unit_load_detail::NAMELESS;
using unit_load_detail::type_of;

// Searches the whole list by address and answers an empty string for a unit that is not in it, so
// the result can go straight into a message. The walk is linear, and report_dangling and
// accept_resolved call it after something has already failed.
const char* unit_load_t::placeholder_name(const unit_base_t* placeholder) const
{
    const char* name = "";
    for (unsigned i = 0; i < m_placeholders.count(); i++)
        if (m_placeholders[i].raw() == placeholder)
            name = placeholder_name_at(i);
    return name;
}

// The callers also use this when an accessor refuses the resolved unit, so the message does not
// prove that the target is missing.
void unit_load_t::report_dangling(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* placeholder)
{
    string_dyn_t<> unit_name;
    unit->get_name(&unit_name);
    const char* target = placeholder_name(placeholder);
    m_scanner->report_location();
    error("[unit] The unit '%s' of type '%s' has dangling pointer (to '%s') in the attribute named '%s'.",
          unit_name.c_str(), type_of(unit), target, attr->name);
}

// A unit that a placeholder stood for must fit the attribute's class like any other.
bool unit_load_t::accept_resolved(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* placeholder,
                                  unit_base_t* value)
{
    // read_unit_value skips check_value for a placeholder, whose class says nothing about the unit
    // that will fill it. The domain test for such a value happens here instead, before the caller
    // replaces it.
    if (unit->check_value(attr, value) == UCR_OK)
        return true;
    string_dyn_t<> unit_name;
    unit->get_name(&unit_name);
    const char* target = placeholder_name(placeholder);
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
                // The short circuit keeps a null unit away from set_value. An unbound placeholder
                // and a refused store both end in the report below.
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
            // A single attribute is handled as an array of one: the size stays 1 and the accessors
            // without an index are used.
            unsigned size = 1;
            if (array)
                unit->get_size(attr, &size);
            for (unsigned i = 0; i < size; i++) {
                unit_base_t* value = nullptr;
                if (!(array ? unit->get_value(attr, i, &value) : unit->get_value(attr, &value)) || !value ||
                    !value->is_proxy())
                    continue;
                unit_proxy_u* proxy = static_cast<unit_proxy_u*>(value);
                // owned is tested besides bound because release() below empties it: a unit can be
                // taken out of its placeholder once, and a second attribute with the same
                // placeholder would stop here.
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
                    // The attribute refused the unit, so it goes back to the placeholder instead
                    // of being left without an owner.
                    proxy->owned.set(owned);
                    report_dangling(unit, attr, proxy);
                    return false;
                }
            }
        }
    }
    return true;
}

// The order of the passes matters. Names and references come first because they read bound from
// placeholders that the ownership pass may destroy. Roots come last because a unit still owned by
// its placeholder is then known to be claimed by no attribute. A false return does not undo the
// passes already made.
bool unit_load_t::resolve()
{
    // Placeholders: names go to their units, references to the units themselves.
    for (unsigned i = 0; i < m_placeholders.count(); i++) {
        if (static_cast<unit_proxy_u*>(m_placeholders[i].raw())->bound.get())
            continue;
        // This is still a warning: if a unit's attribute holds the placeholder, resolve_references
        // or take_owned turns it into an error.
        m_scanner->report_location();
        warning("[unit] The pointer to '%s' looks like dangling pointer.", placeholder_name_at(i));
    }
    for (unsigned i = 0; i < m_placeholders.count(); i++) {
        unit_proxy_u* proxy = static_cast<unit_proxy_u*>(m_placeholders[i].raw());
        unit_base_t* bound = proxy->bound.get();
        if (!bound)
            continue;
        // sizeof(NAMELESS) - 1 is 9, so the comparison covers the prefix, and a printable name
        // such as "_nameless.1A2B" is not passed on to the unit. Otherwise the unit takes the
        // placeholder's place in the name list, and lookups of that name find the unit from then
        // on.
        if (!bound->is_anonymous() && strncmp(placeholder_name_at(i), NAMELESS, sizeof(NAMELESS) - 1) != 0)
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
        // The slot is made before release(), so the unit still belongs to its placeholder when the
        // resize fails.
        if (!m_roots.resize(n + 1))
            return false;
        m_roots[n].set(proxy->owned.release());
    }
    return true;
}

// Hooks run in creation order, which need not follow ownership. The first failure ends the walk:
// hooks that have already run are not undone here, and the later ones are not called.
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

}  // namespace morva

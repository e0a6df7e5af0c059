// attribute cloning: copying the attributes of one unit class into another unit
#include <cstring>

#include "mvcore/units/unit_fields.h"

namespace morva {

using namespace unit_fields;

namespace {

// Owned units are cloned by recursion down to this depth of ownership; deeper ones are
// left on a list that the outermost clone of an owned unit works off, so a long chain
// of owners cannot exhaust the stack while ordinary trees keep their order.
constexpr unsigned OWNED_CLONE_DEPTH_MAX = 64;
unsigned g_clone_depth = 0;

// Where an owned unit goes: the slot of attr (element index of an owning array) in the
// clone target, copied from the same slot of source.
struct clone_site_t {
    const unit_base_t* source;
    unit_base_t* target;
    const unit_attribute_t* attr;
    unsigned index;
};

// A clone left for later: both units stay counted until it is made.
struct pending_clone_t {
    ref_ptr_t<> source;
    ref_ptr_t<> target;
    const unit_attribute_t* attr = nullptr;
    unsigned index = 0;
};
array_dyn_t<pending_clone_t> g_clone_pending;

// The owning slot a site names, or null when the target no longer has it.
owner_ptr_base_t* site_slot(unit_base_t* unit, const unit_attribute_t* attr, unsigned index)
{
    if (attr->type == UA_OWNED)
        return &field<owner_ptr_base_t>(unit, attr);
    array_t<owner_ptr_t<>>& slots = array_field<owner_ptr_t<>>(unit, attr);
    return index < slots.count() ? &slots[index] : nullptr;
}

void report_failed_clone(const unit_base_t* unit, const unit_attribute_t* attr)
{
    string_dyn_t<> name;
    unit->get_name(&name);
    error("[unit] Failed to clone the the attribute '%s' of unit '%s' (type '%s').", attr->name, name.c_str(),
          unit->get_descriptor()->class_name->c_str());
}

// Makes the clones left for later, deepest first; each may leave further ones. False
// after the first that fails, with the list dropped.
bool clone_pending()
{
    while (g_clone_pending.count()) {
        pending_clone_t job = static_cast<pending_clone_t&&>(g_clone_pending.last());
        g_clone_pending.resize(g_clone_pending.count() - 1);
        unit_base_t* target = job.target.get();
        unit_base_t* source = job.source.get();
        owner_ptr_base_t* slot = target ? site_slot(target, job.attr, job.index) : nullptr;
        if (!slot || !source)
            continue;
        owner_ptr_base_t* from = site_slot(source, job.attr, job.index);
        unit_base_t* original = from ? from->get() : nullptr;
        if (!original) {
            slot->clear();
            continue;
        }
        ++g_clone_depth;
        unit_base_t* copy = original->clone();
        --g_clone_depth;
        if (!copy || !slot->set(copy)) {
            if (copy)
                unit_base_t::destroy_unowned(copy);
            report_failed_clone(source, job.attr);
            g_clone_pending.clear();
            return false;
        }
    }
    return true;
}

// Clones the alive unit of source into target as its owner; a null or dead source
// empties target. False when the unit cannot be cloned (target is emptied).
bool clone_owned(unit_base_t* source, owner_ptr_base_t& target, const clone_site_t& site)
{
    if (!source || !source->is_alive()) {
        target.clear();
        return true;
    }
    if (g_clone_depth >= OWNED_CLONE_DEPTH_MAX) {
        unsigned n = g_clone_pending.count();
        if (g_clone_pending.resize(n + 1)) {
            pending_clone_t& job = g_clone_pending[n];
            if (job.source.set(const_cast<unit_base_t*>(site.source)) && job.target.set(site.target)) {
                job.attr = site.attr;
                job.index = site.index;
                target.clear();
                return true;
            }
            g_clone_pending.resize(n);
        }
    }
    ++g_clone_depth;
    unit_base_t* copy = source->clone();
    --g_clone_depth;
    if (!copy) {
        target.clear();
        if (g_clone_depth == 0)
            g_clone_pending.clear();
        return false;
    }
    if (!target.set(copy)) {
        unit_base_t::destroy_unowned(copy);
        return false;
    }
    // The outermost clone of an owned unit finishes the deeper ones of its tree.
    if (g_clone_depth == 0 && !clone_pending()) {
        target.clear();
        return false;
    }
    return true;
}

bool clone_attribute(const unit_base_t* self, const unit_attribute_t* attr, unit_base_t* target)
{
    const uint32_t code = attr->type;
    switch (code) {
    case UA_TEXT:
        return field<mstring_t>(target, attr).copy(field<mstring_t>(self, attr));
    case UA_TEXT_ARRAY: {
        const array_t<string_dyn_t<>>& s = array_field<string_dyn_t<>>(self, attr);
        array_t<string_dyn_t<>>& t = array_field<string_dyn_t<>>(target, attr);
        t.resize(0);
        t.request_capacity(s.count());
        for (unsigned i = 0; i < s.count(); ++i) {
            if (!t.resize(i + 1) || !t[i].copy(s[i])) {
                t.resize(0);
                return false;
            }
        }
        return true;
    }
    case UA_OWNED:
        return clone_owned(field<owner_ptr_base_t>(self, attr).raw(), field<owner_ptr_base_t>(target, attr),
                           clone_site_t{self, target, attr, 0});
    case UA_OWNED_ARRAY: {
        const array_t<owner_ptr_t<>>& s = array_field<owner_ptr_t<>>(self, attr);
        array_t<owner_ptr_t<>>& t = array_field<owner_ptr_t<>>(target, attr);
        t.resize(0);
        t.request_capacity(s.count());
        for (unsigned i = 0; i < s.count(); ++i) {
            if (!t.resize(i + 1) || !clone_owned(s[i].raw(), t[i], clone_site_t{self, target, attr, i})) {
                t.resize(0);
                return false;
            }
        }
        return true;
    }
    case UA_REF: {
        // A dead unit is not shared and keeps its count.
        return field<ref_ptr_base_t>(target, attr).set(field<ref_ptr_base_t>(self, attr).get());
    }
    case UA_REF_ARRAY: {
        const array_t<ref_ptr_t<>>& s = array_field<ref_ptr_t<>>(self, attr);
        array_t<ref_ptr_t<>>& t = array_field<ref_ptr_t<>>(target, attr);
        t.resize(0);
        if (!t.resize(s.count()))
            return false;
        for (unsigned i = 0; i < s.count(); ++i) {
            if (!t[i].set(s[i].get())) {
                t.resize(0);
                return false;
            }
        }
        return true;
    }
    case UA_RESOURCE:
        return tie_handler().clone_value(self, attr, target);
    case UA_RESOURCE_ARRAY:
        return tie_handler().clone_array(self, attr, target);
    default:
        break;
    }
    if (code == UA_END || code > UA_CODE_MAX)
        V_ABORT("[unit] Unknown attribute type in _clone_attributes_to().");
    // Every other scalar is copied bit for bit, every other array element by element.
    bool known = with_element_type(code, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (is_unit_slot<E> || std::is_same_v<E, string_dyn_t<>>) {
            return false;  // handled above
        } else {
            if (!ua_is_array(code)) {
                memcpy(target->attribute_field(attr), self->attribute_field(attr), sizeof(E));
                return true;
            }
            const array_t<E>& s = array_field<E>(self, attr);
            array_t<E>& t = array_field<E>(target, attr);
            t.resize(0);
            if (!t.resize(s.count()))
                return false;
            for (unsigned i = 0; i < s.count(); ++i)
                t[i] = s[i];
            return true;
        }
    });
    return known;
}

}  // namespace

bool unit_base_t::_clone_attributes_to(const unit_descriptor_t& descriptor, unit_base_t* target) const
{
    for (const unit_attribute_t* attr = descriptor.attributes; attr->type != UA_END; ++attr) {
        if (!clone_attribute(this, attr, target)) {
            string_dyn_t<> name;
            get_name(&name);
            error("[unit] Failed to clone the the attribute '%s' of unit '%s' (type '%s').", attr->name, name.c_str(),
                  get_descriptor()->class_name->c_str());
            return false;
        }
    }
    return true;
}

}  // namespace morva

// attribute cloning: copying the attributes of one unit class into another unit
#include <cstring>

#include "mvcore/units/unit_fields.h"

namespace morva {

using namespace unit_fields;

namespace {

// Clones the alive unit of source into target as its owner; a null or dead source
// empties target. False when the unit cannot be cloned (target is emptied).
bool clone_owned(unit_base_t* source, owner_ptr_base_t& target)
{
    if (!source || !source->is_alive()) {
        target.clear();
        return true;
    }
    unit_base_t* copy = source->clone();
    if (!copy) {
        target.clear();
        return false;
    }
    return target.set(copy);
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
        return clone_owned(field<owner_ptr_base_t>(self, attr).raw(), field<owner_ptr_base_t>(target, attr));
    case UA_OWNED_ARRAY: {
        const array_t<owner_ptr_t<>>& s = array_field<owner_ptr_t<>>(self, attr);
        array_t<owner_ptr_t<>>& t = array_field<owner_ptr_t<>>(target, attr);
        t.resize(0);
        t.request_capacity(s.count());
        for (unsigned i = 0; i < s.count(); ++i) {
            if (!t.resize(i + 1) || !clone_owned(s[i].raw(), t[i])) {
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

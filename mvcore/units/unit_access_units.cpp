// attribute accessors for units and resource ties, and the array operations of every kind
#include "mvcore/units/unit_fields.h"

namespace morva {

using namespace unit_fields;

namespace {

// Reads, writes and inserts units held by attributes, and gives arrays of every element kind their
// size, capacity and removal operations. Each call first matches the attribute against the unit;
// resource ties then go to tie_handler(), while the other kinds are worked on in the unit's own
// field. For arrays, with_element_type turns the code known at run time into an element type E, so
// that one generic lambda serves all kinds.
constexpr uint64_t UNIT_CODES = codes({UA_OWNED, UA_REF, UA_RESOURCE});

}  // namespace

bool unit_base_t::get_value(const unit_attribute_t* attr, unit_base_t** out) const
{
    if (!accepts(this, attr, UNIT_CODES))
        return false;
    // accepts has let through only the codes in UNIT_CODES, so the default case is the resource
    // tie.
    switch (attr->type) {
    case UA_OWNED:
        *out = field<owner_ptr_base_t>(this, attr).raw();
        return true;
    case UA_REF:
        *out = field<ref_ptr_base_t>(this, attr).raw();
        return true;
    default:
        return tie_handler().get_value(this, attr, out);
    }
}

bool unit_base_t::set_value(const unit_attribute_t* attr, unit_base_t* const& value)
{
    if (!accepts(this, attr, UNIT_CODES))
        return false;
    // Owners and references are separate slot types with their own set, so the field has to be
    // taken as the type its code names.
    switch (attr->type) {
    case UA_OWNED:
        return field<owner_ptr_base_t>(this, attr).set(value);
    case UA_REF:
        return field<ref_ptr_base_t>(this, attr).set(value);
    default:
        return tie_handler().set_value(this, attr, value);
    }
}

bool unit_base_t::get_value(const unit_attribute_t* attr, unsigned index, unit_base_t** out) const
{
    if (!accepts_array(this, attr, UNIT_CODES))
        return false;
    // Resource arrays have to leave here, before the code below treats the field as an array_t of
    // unit slots.
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().get_element(this, attr, index, out);
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        // The lambda is compiled for other element types as well, and those need not have raw().
        // if constexpr drops this branch for them; a plain if would have to compile it.
        if constexpr (is_unit_slot<E>) {
            const array_t<E>& a = array_field<E>(this, attr);
            if (index >= a.count())
                return false;
            *out = a[index].raw();
            return true;
        } else {
            return false;
        }
    });
}

bool unit_base_t::set_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value)
{
    if (!accepts_array(this, attr, UNIT_CODES))
        return false;
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().set_element(this, attr, index, value);
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (is_unit_slot<E>) {
            array_t<E>& a = array_field<E>(this, attr);
            // The index is tested first, so set is not reached for an element past the end.
            return index < a.count() && a[index].set(value);
        } else {
            return false;
        }
    });
}

namespace {

// Inserts a unit into an owning or reference array: the slot is opened, then written
// as an owner or a reference writes.
bool insert_unit(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* value, bool after)
{
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (is_unit_slot<E>) {
            array_t<E>& a = array_field<E>(unit, attr);
            unsigned position;
            // Everything that can refuse the insertion beforehand is tested before the slot is
            // opened, so a refused call leaves the array's length unchanged. A null value skips
            // the holder test and is inserted as an empty slot.
            if (!(after ? append_position(a.count(), index, &position) : prepend_position(a.count(), index, &position)))
                return false;
            // A unit whose count is full cannot take another holder.
            if (value && value->get_ref_count() >= UNIT_REF_COUNT_MAX)
                return false;
            if (!open_slot(a, position))
                return false;
            // Written through set rather than by plain assignment, so the new slot takes its unit
            // in the way of its own kind.
            return a[position].set(value);
        } else {
            return false;
        }
    });
}

}  // namespace

bool unit_base_t::append_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value)
{
    if (!accepts_array(this, attr, UNIT_CODES))
        return false;
    // The tie handler gets the index as the caller gave it and works out the position itself.
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().append_value(this, attr, index, value);
    return insert_unit(this, attr, index, value, true);
}

bool unit_base_t::prepend_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value)
{
    if (!accepts_array(this, attr, UNIT_CODES))
        return false;
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().prepend_value(this, attr, index, value);
    return insert_unit(this, attr, index, value, false);
}

bool unit_base_t::get_value(const unit_attribute_t* attr, array_t<unit_base_t*>* out) const
{
    if (!accepts_array(this, attr, UNIT_CODES))
        return false;
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().get_array(this, attr, out);
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        if constexpr (is_unit_slot<E>) {
            const array_t<E>& a = array_field<E>(this, attr);
            // Old contents of out are dropped only now, so a refused attribute leaves out
            // untouched. If an append fails later, out keeps the units copied up to then.
            out->resize(0);
            for (unsigned i = 0; i < a.count(); ++i)
                if (!out->append(a[i].raw()))
                    return false;
            return true;
        } else {
            return false;
        }
    });
}

// ---- array operations of every kind

namespace {

// Unlike accepts_array, this takes no set of codes, because the operations below do not depend on
// the element kind. The order matters: attr is tested for null before its type is read, and the
// type is held to UA_CODE_MAX before ua_is_array sees it.
bool accepts_any_array(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return attr && attr->type <= UA_CODE_MAX && ua_is_array(attr->type) && unit->owns_attribute(attr);
}

}  // namespace

bool unit_base_t::remove_value(const unit_attribute_t* attr, unsigned index)
{
    if (!accepts_any_array(this, attr))
        return false;
    // The index goes on unchanged, so UNIT_INDEX_END is left for the tie handler to interpret.
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().remove_value(this, attr, index);
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        array_t<E>& a = array_field<E>(this, attr);
        // UNIT_INDEX_END means the last element: with 5 elements it becomes 4. An empty array
        // skips this step, since 0 - 1 would wrap around, and the test below then refuses any
        // index.
        if (index == UNIT_INDEX_END && a.count() > 0)
            index = a.count() - 1;
        if (index >= a.count())
            return false;
        close_slot(a, index);
        return true;
    });
}

bool unit_base_t::request_capacity(const unit_attribute_t* attr, unsigned n)
{
    if (!accepts_any_array(this, attr))
        return false;
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().request_capacity(this, attr, n);
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        // True tells the caller that the attribute was accepted and the request passed on.
        array_field<E>(this, attr).request_capacity(n);
        return true;
    });
}

bool unit_base_t::get_size(const unit_attribute_t* attr, unsigned* out) const
{
    if (!accepts_any_array(this, attr))
        return false;
    if (attr->type == UA_RESOURCE_ARRAY)
        return tie_handler().get_size(this, attr, out);
    // No is_unit_slot test is needed here, since count() belongs to the array and not to its
    // elements.
    return with_element_type(attr->type, [&](auto tag) {
        using E = typename decltype(tag)::type;
        *out = array_field<E>(this, attr).count();
        return true;
    });
}

}  // namespace morva

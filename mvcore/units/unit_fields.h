// unit fields: the storage behind each attribute type code, and slot moves in arrays
#pragma once
#include <initializer_list>
#include <type_traits>

#include "mvcore/units/unit_ptr.h"
#include "mvcore/units/unit_resource_tie.h"

#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"

namespace morva::unit_fields {

template <class E>
struct type_tag {
    using type = E;
};

template <class E>
constexpr bool is_unit_slot = std::is_same_v<E, owner_ptr_t<>> || std::is_same_v<E, ref_ptr_t<>>;

// Calls f with the tag of the field type of code's scalar kind (the element type of an
// array code). Codes without a field of their own (0, resource ties, unknown) give false.
template <class F>
bool with_element_type(uint32_t code, F&& f)
{
    switch (ua_element(code)) {
    case UA_TEXT:
        return f(type_tag<string_dyn_t<>>{});
    case UA_TOKEN:
    case UA_UINT64:
        return f(type_tag<uint64_t>{});
    case UA_REAL:
        return f(type_tag<float>{});
    case UA_VEC2:
        return f(type_tag<vec2>{});
    case UA_VEC3:
        return f(type_tag<vec3>{});
    case UA_VEC4:
        return f(type_tag<vec4>{});
    case UA_MATRIX:
        return f(type_tag<mat4>{});
    case UA_QUAT:
        return f(type_tag<quat_t>{});
    case UA_PLACEMENT:
        return f(type_tag<placement_t>{});
    case UA_PLACEMENT_SCALE:
        return f(type_tag<placement_scale_t>{});
    case UA_PLACEMENT_NONUNIFORM:
        return f(type_tag<placement_nonuniform_t>{});
    case UA_PLANE:
        return f(type_tag<plane_t>{});
    case UA_SPHERE:
        return f(type_tag<sphere_t>{});
    case UA_BOX:
        return f(type_tag<aabox_t>{});
    case UA_INT:
    case UA_INT2:
    case UA_ENUM:
        return f(type_tag<int32_t>{});
    case UA_UINT:
    case UA_UINT2:
    case UA_UINT_PLAIN:
        return f(type_tag<uint32_t>{});
    case UA_INT64:
        return f(type_tag<int64_t>{});
    case UA_BOOL:
        return f(type_tag<bool>{});
    case UA_OWNED:
        return f(type_tag<owner_ptr_t<>>{});
    case UA_REF:
        return f(type_tag<ref_ptr_t<>>{});
    default:
        return false;
    }
}

template <class F>
F& field(unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<F*>(unit->attribute_field(attr));
}

template <class F>
const F& field(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<const F*>(unit->attribute_field(attr));
}

template <class E>
array_t<E>& array_field(unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<array_t<E>*>(unit->attribute_field(attr));
}

template <class E>
const array_t<E>& array_field(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<const array_t<E>*>(unit->attribute_field(attr));
}

// Moves the content of slot from into the (vacated) slot to. Texts hand their buffer
// over; unit pointers move uncounted, except that a unit no longer alive is let go of
// and its slot becomes null.
template <class E>
void move_slot(array_t<E>& a, unsigned from, unsigned to)
{
    if constexpr (std::is_same_v<E, string_dyn_t<>>) {
        a[from].move_to(&a[to]);
    } else if constexpr (is_unit_slot<E>) {
        unit_base_t* unit = a[from].detach();
        if (unit && !unit->is_alive()) {
            unit->release_ref();
            unit = nullptr;
        }
        a[to].attach(unit);
    } else {
        a[to] = a[from];
    }
}

// Grows the array by one and opens slot p (0 to the count), moving the later elements up.
// False, nothing changed, when the array cannot grow.
template <class E>
bool open_slot(array_t<E>& a, unsigned p)
{
    unsigned n = a.count();
    if (!a.resize(n + 1))
        return false;
    for (unsigned i = n; i > p; --i)
        move_slot(a, i - 1, i);
    return true;
}

// Removes slot p: a unit pointer lets go of its unit first (an owner destroys it), then
// the later elements move down.
template <class E>
void close_slot(array_t<E>& a, unsigned p)
{
    if constexpr (is_unit_slot<E>)
        a[p].clear();
    for (unsigned i = p; i + 1 < a.count(); ++i)
        move_slot(a, i + 1, i);
    a.resize(a.count() - 1);
}

// A set of type codes as bits.
constexpr uint64_t codes(std::initializer_list<uint32_t> list)
{
    uint64_t mask = 0;
    for (uint32_t code : list)
        mask |= uint64_t(1) << code;
    return mask;
}

constexpr bool has_code(uint64_t mask, uint32_t code)
{
    return code <= UA_CODE_MAX && ((mask >> code) & 1) != 0;
}

// Prologue of every accessor but check_value: an attribute of the unit's class chain
// whose code is one the overload takes.
inline bool accepts(const unit_base_t* unit, const unit_attribute_t* attr, uint64_t scalar_codes)
{
    return attr && has_code(scalar_codes, attr->type) && unit->owns_attribute(attr);
}

// The same for the element forms: an array code whose scalar code the overload takes.
inline bool accepts_array(const unit_base_t* unit, const unit_attribute_t* attr, uint64_t scalar_codes)
{
    return attr && ua_is_array(attr->type) && has_code(scalar_codes, attr->type - 1) && unit->owns_attribute(attr);
}

// Where append_value inserts: after index, or at the end for UNIT_INDEX_END. False for
// any other index.
inline bool append_position(unsigned count, unsigned index, unsigned* position)
{
    if (index == UNIT_INDEX_END) {
        *position = count;
        return true;
    }
    if (index < count) {
        *position = index + 1;
        return true;
    }
    return false;
}

// Where prepend_value inserts: before an existing element.
inline bool prepend_position(unsigned count, unsigned index, unsigned* position)
{
    *position = index;
    return index < count;
}

inline unit_resource_tie_t& tie_handler()
{
    return *unit_resource_tie_t::current();
}

}  // namespace morva::unit_fields

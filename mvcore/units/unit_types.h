// unit records: attribute type codes, domains, attribute records and class descriptors
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/strings/string.h"

namespace morva {

class unit_base_t;
class unit_system_t;
class unit_bank_t;
struct unit_descriptor_t;

// Attribute type codes: every odd code is a scalar kind, the next even code an array
// of it (an array_t of the scalar's field type). 0 ends an attribute table.
enum unit_attr_type_t : uint32_t {
    UA_END = 0,
    UA_TEXT = 1,             // string_dyn_t<>; array: array_dyn_t<string_dyn_t<>>
    UA_TEXT_ARRAY = 2,
    UA_TOKEN = 3,            // token_t
    UA_TOKEN_ARRAY = 4,
    UA_REAL = 5,             // float
    UA_REAL_ARRAY = 6,
    UA_VEC2 = 7,             // vec_t<float, 2>
    UA_VEC2_ARRAY = 8,
    UA_VEC3 = 9,             // vec_t<float, 3>
    UA_VEC3_ARRAY = 10,
    UA_VEC4 = 11,            // vec_t<float, 4>
    UA_VEC4_ARRAY = 12,
    UA_MATRIX = 13,          // mat_sq_t<float, 4>
    UA_MATRIX_ARRAY = 14,
    UA_QUAT = 15,            // quat_t
    UA_QUAT_ARRAY = 16,
    UA_PLACEMENT = 17,       // placement_t
    UA_PLACEMENT_ARRAY = 18,
    UA_PLACEMENT_SCALE = 19, // placement_scale_t
    UA_PLACEMENT_SCALE_ARRAY = 20,
    UA_PLACEMENT_NONUNIFORM = 21,  // placement_nonuniform_t
    UA_PLACEMENT_NONUNIFORM_ARRAY = 22,
    UA_PLANE = 23,           // plane_t
    UA_PLANE_ARRAY = 24,
    UA_SPHERE = 25,          // sphere_t
    UA_SPHERE_ARRAY = 26,
    UA_BOX = 27,             // aabox_t
    UA_BOX_ARRAY = 28,
    UA_INT = 29,             // int32_t
    UA_INT_ARRAY = 30,
    UA_UINT = 31,            // uint32_t, all ones written "nil"
    UA_UINT_ARRAY = 32,
    UA_INT2 = 33,            // second signed 32-bit code, handled exactly like UA_INT
    UA_INT2_ARRAY = 34,
    UA_UINT2 = 35,           // second unsigned 32-bit code, handled exactly like UA_UINT
    UA_UINT2_ARRAY = 36,
    UA_INT64 = 37,           // int64_t
    UA_INT64_ARRAY = 38,
    UA_UINT64 = 39,          // uint64_t, all ones written "nil"
    UA_UINT64_ARRAY = 40,
    UA_UINT_PLAIN = 41,      // uint32_t without "nil" and without domain
    UA_UINT_PLAIN_ARRAY = 42,
    UA_BOOL = 43,            // bool
    UA_BOOL_ARRAY = 44,
    UA_ENUM = 45,            // int32_t from a symbol table
    UA_ENUM_ARRAY = 46,
    UA_OWNED = 47,           // owner_ptr_t<T>; array: owner_array_t<T>
    UA_OWNED_ARRAY = 48,
    UA_REF = 49,             // ref_ptr_t<T>; array: ref_array_t<T>
    UA_REF_ARRAY = 50,
    UA_RESOURCE = 51,        // whatever the resource-tie handler keeps there
    UA_RESOURCE_ARRAY = 52,
};

constexpr uint32_t UA_CODE_MAX = 52;

// Results of the check operations.
enum unit_check_result_t : uint32_t {
    UCR_OK = 0,
    UCR_NULL_UNIT = 2,
    UCR_NULL_ATTRIBUTE = 3,
    UCR_FOREIGN_ATTRIBUTE = 4,  // declared by a class the unit does not derive from
    UCR_WRONG_KIND = 5,
    UCR_TYPE_RANGE = 6,         // does not fit the attribute type's range
    UCR_BELOW_MINIMUM = 7,
    UCR_ABOVE_MAXIMUM = 8,
    UCR_TEXT_TOO_LONG = 9,
    UCR_INVALID_TOKEN = 10,
    UCR_NOT_ENUM_VALUE = 11,
    UCR_WRONG_CLASS = 12,       // or a resource tie the handler rejects
    UCR_NULL_FORBIDDEN = 13,
};

// The three type functions; any code above 52 is a programming error and asserts.
bool unit_attr_type_is_unit(unit_attr_type_t type);
bool unit_attr_type_is_array(unit_attr_type_t type);
unit_attr_type_t unit_attr_type_element_type(unit_attr_type_t type);

constexpr bool ua_is_array(uint32_t code) { return code != 0 && code % 2 == 0; }
constexpr uint32_t ua_element(uint32_t code) { return ua_is_array(code) ? code - 1 : code; }

// Domain records, one per scalar kind; an array code uses the record of its scalar.
// A null domain pointer accepts every value that fits the type.
template <uint32_t CODE>
struct unit_attr_t;

template <>
struct unit_attr_t<UA_TEXT> {
    uint32_t max_length;  // bytes
};
template <>
struct unit_attr_t<UA_REAL> {
    float min, max;
};
template <>
struct unit_attr_t<UA_VEC2> {
    vec_t<float, 2> min, max;
};
template <>
struct unit_attr_t<UA_VEC3> {
    vec_t<float, 3> min, max;
};
template <>
struct unit_attr_t<UA_VEC4> {
    vec_t<float, 4> min, max;
};
template <>
struct unit_attr_t<UA_INT> {
    int32_t min, max;
};
template <>
struct unit_attr_t<UA_INT2> : unit_attr_t<UA_INT> {};
template <>
struct unit_attr_t<UA_UINT> {
    uint32_t min, max;  // "nil" compares as 0xFFFFFFFF
};
template <>
struct unit_attr_t<UA_UINT2> : unit_attr_t<UA_UINT> {};
template <>
struct unit_attr_t<UA_INT64> {
    int64_t min, max;
};
template <>
struct unit_attr_t<UA_UINT64> {
    uint64_t min, max;
};

// One symbol of an enumeration.
struct unit_enum_symbol_t {
    int32_t value;
    string name;
};

template <>
struct unit_attr_t<UA_ENUM> {
    uint32_t reserved;  // not read by the unit system
    uint32_t count;
    const unit_enum_symbol_t* by_value;  // ascending values
    const unit_enum_symbol_t* by_name;   // the same pairs in ascending byte order of names
};

// Owned and referenced units, resource ties: the class a value must derive from (null:
// any) and whether null is refused.
struct unit_attr_class_t {
    const unit_descriptor_t* required;
    uint8_t forbid_null;
};
template <>
struct unit_attr_t<UA_OWNED> : unit_attr_class_t {};
template <>
struct unit_attr_t<UA_REF> : unit_attr_class_t {};
template <>
struct unit_attr_t<UA_RESOURCE> : unit_attr_class_t {};

// Declaration options of an attribute (unit_attribute_t::flags).
enum unit_attr_flag_t : uint32_t {
    // The attribute may hold reals that are no finite numbers (NaN, infinities); without it
    // the loader refuses any such real in the attribute's value.
    UAF_NON_FINITE = 1,
};

// One attribute of a unit class: the field at offset inside objects of the owner class.
struct unit_attribute_t {
    const unit_descriptor_t* owner;
    uint32_t offset;
    unit_attr_type_t type;
    const void* domain;
    const char* name;
    uint32_t flags = 0;  // unit_attr_flag_t bits

    template <uint32_t CODE>
    const unit_attr_t<CODE>* get_domain() const
    {
        return static_cast<const unit_attr_t<CODE>*>(domain);
    }
};

typedef unit_base_t* (*unit_create_fn_t)(unit_system_t* system);
typedef void (*unit_destroy_fn_t)(unit_base_t* unit, unit_system_t* system);

// The static description of one unit class.
struct unit_descriptor_t {
    const string* class_name;            // type name in files: class name without _t / _u
    unit_create_fn_t create;             // null for an abstract class
    unit_destroy_fn_t destroy;           // frees a unit through its deleting destructor
    const unit_descriptor_t* parent;     // null only for unit_base_t
    const unit_attribute_t* attributes;  // the class's own, ended by a UA_END record
    const uint32_t* fingerprint;         // compute_fingerprint of the full class name
};

// The class id: h = h * 31 + byte over the name, wrapping at 32 bits.
constexpr uint32_t unit_fingerprint(const char* name)
{
    uint32_t h = 0;
    for (; *name; ++name)
        h = h * 31u + static_cast<unsigned char>(*name);
    return h;
}

}  // namespace morva

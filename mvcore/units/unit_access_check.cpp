// attribute checks: would a value be accepted by an attribute and its domain
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "mvcore/units/unit_fields.h"
#include "mvcore/units/unit_system.h"

namespace morva {

using namespace unit_fields;

namespace {

// Results 2 to 5: the unit, the record, the class and the value kind.
unit_check_result_t check_prologue(const unit_base_t* unit, const unit_attribute_t* attr, uint64_t scalar_codes)
{
    // Reached through a null unit pointer; read through a volatile copy so the test is
    // not assumed away.
    const unit_base_t* volatile self = unit;
    // The tests build on each other: unit and attr are dereferenced only after their null tests,
    // so the order must stay.
    if (!self)
        return UCR_NULL_UNIT;
    if (!attr)
        return UCR_NULL_ATTRIBUTE;
    // The attribute has to belong to the unit's class or to one it inherits from. This comes
    // before the kind test, so a foreign attribute of the wrong kind is reported as foreign.
    if (!unit_system_t::inherits_from(unit->get_descriptor(), attr->owner))
        return UCR_FOREIGN_ATTRIBUTE;
    // ua_element reduces an array code to the code of its element, so for an array attribute the
    // value is judged as one element.
    if (!has_code(scalar_codes, ua_element(attr->type)))
        return UCR_WRONG_KIND;
    return UCR_OK;
}

// NaN compares false with every bound, so it is refused before them: it lies in no range.
template <class T>
unit_check_result_t check_range(T value, T min, T max)
{
    if constexpr (std::is_floating_point_v<T>)
        if (std::isnan(value))
            return UCR_TYPE_RANGE;
    // Both bounds are inclusive: with 0 to 10, the value 10 passes and 11 is above the maximum.
    if (value < min)
        return UCR_BELOW_MINIMUM;
    if (value > max)
        return UCR_ABOVE_MAXIMUM;
    return UCR_OK;
}

// Checks n components, each against its own bounds, and reports the first that fails: (5, -1) with
// bounds 0 to 1 gives UCR_ABOVE_MAXIMUM from the first. An attribute without a domain accepts
// every vector. The test in the loop takes a nonzero result as a failure, so UCR_OK has to stay
// zero.
template <class V, uint32_t CODE>
unit_check_result_t check_vector(const unit_attribute_t* attr, const V& value, unsigned n)
{
    const unit_attr_t<CODE>* domain = attr->get_domain<CODE>();
    if (!domain)
        return UCR_OK;
    for (unsigned i = 0; i < n; ++i)
        if (unit_check_result_t r = check_range(value[i], domain->min[i], domain->max[i]))
            return r;
    return UCR_OK;
}

bool enum_lists(const unit_attr_t<UA_ENUM>* domain, int64_t value)
{
    // A domain without a value table lists nothing, so every number is refused; an attribute
    // without a domain, by contrast, accepts every 32-bit number.
    if (!domain->by_value)
        return false;
    for (uint32_t i = 0; i < domain->count; ++i)
        if (domain->by_value[i].value == value)
            return true;
    return false;
}

// Integers arrive as 64 bits: signed values sign-extended, unsigned ones zero-extended.
unit_check_result_t check_integer(const unit_attribute_t* attr, uint64_t bits)
{
    const int64_t s = static_cast<int64_t>(bits);
    switch (ua_element(attr->type)) {
    case UA_INT:
    case UA_INT2: {
        // The test is made in 64 bits, before any narrowing: the unsigned value 3000000000 arrives
        // as a positive number and is refused rather than read as negative.
        if (s < INT32_MIN || s > INT32_MAX)
            return UCR_TYPE_RANGE;
        const unit_attr_t<UA_INT>* d = attr->get_domain<UA_INT>();
        return d ? check_range<int64_t>(s, d->min, d->max) : UCR_OK;
    }
    case UA_UINT:
    case UA_UINT2: {
        // All ones is let through as the one exception, so that the int -1, sign-extended to
        // UINT64_MAX, can stand for the largest value; -2 is out of range.
        if (bits != UINT64_MAX && bits > UINT32_MAX)
            return UCR_TYPE_RANGE;
        // The bounds see the 32-bit value 4294967295, so -1 against a maximum of 100 gives
        // UCR_ABOVE_MAXIMUM, not UCR_TYPE_RANGE.
        const uint64_t v = bits == UINT64_MAX ? UINT32_MAX : bits;
        const unit_attr_t<UA_UINT>* d = attr->get_domain<UA_UINT>();
        return d ? check_range<uint64_t>(v, d->min, d->max) : UCR_OK;
    }
    case UA_INT64: {
        const unit_attr_t<UA_INT64>* d = attr->get_domain<UA_INT64>();
        return d ? check_range(s, d->min, d->max) : UCR_OK;
    }
    // The full 64 bits are taken as unsigned, so an int of -1 is compared as 18446744073709551615.
    case UA_UINT64: {
        const unit_attr_t<UA_UINT64>* d = attr->get_domain<UA_UINT64>();
        return d ? check_range(bits, d->min, d->max) : UCR_OK;
    }
    case UA_UINT_PLAIN:
        // No exception for -1 here: its upper 32 bits are set, so it is refused. No domain is
        // consulted either.
        return (bits >> 32) != 0 ? UCR_TYPE_RANGE : UCR_OK;
    case UA_ENUM: {
        if (s < INT32_MIN || s > INT32_MAX)
            return UCR_TYPE_RANGE;
        const unit_attr_t<UA_ENUM>* d = attr->get_domain<UA_ENUM>();
        return d && !enum_lists(d, s) ? UCR_NOT_ENUM_VALUE : UCR_OK;
    }
    default:
        return UCR_OK;  // a token given as a number
    }
}

// The kinds all four integer overloads let through to check_integer. A kind added here without its
// own case there falls to the default and accepts every number.
constexpr uint64_t INTEGER_CODES =
    codes({UA_TOKEN, UA_INT, UA_UINT, UA_INT2, UA_UINT2, UA_INT64, UA_UINT64, UA_UINT_PLAIN, UA_ENUM});

template <class V>
unit_check_result_t check_plain(const unit_base_t* unit, const unit_attribute_t* attr, uint32_t code)
{
    return check_prologue(unit, attr, codes({code}));
}

}  // namespace

// Without a domain no range test runs, so even NaN is accepted; with one, NaN gives
// UCR_TYPE_RANGE.
unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const float& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, codes({UA_REAL})))
        return r;
    const unit_attr_t<UA_REAL>* d = attr->get_domain<UA_REAL>();
    return d ? check_range(value, d->min, d->max) : UCR_OK;
}

// The last argument of check_vector has to match the number of components of the vector type, here
// and in the next two overloads.
unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const vec2& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, codes({UA_VEC2})))
        return r;
    return check_vector<vec2, UA_VEC2>(attr, value, 2);
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const vec3& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, codes({UA_VEC3})))
        return r;
    return check_vector<vec3, UA_VEC3>(attr, value, 3);
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const vec4& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, codes({UA_VEC4})))
        return r;
    return check_vector<vec4, UA_VEC4>(attr, value, 4);
}

// Structured kinds and Booleans have no domain: the code decides.
#define MV_CHECK_ANY_VALUE(V, CODE)                                                          \
    unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const V&) const \
    {                                                                                        \
        return check_plain<V>(this, attr, CODE);                                             \
    }
// The value parameter has no name in these overloads: the result depends only on the unit and the
// attribute.
MV_CHECK_ANY_VALUE(mat4, UA_MATRIX)
MV_CHECK_ANY_VALUE(quat_t, UA_QUAT)
MV_CHECK_ANY_VALUE(placement_t, UA_PLACEMENT)
MV_CHECK_ANY_VALUE(placement_scale_t, UA_PLACEMENT_SCALE)
MV_CHECK_ANY_VALUE(placement_nonuniform_t, UA_PLACEMENT_NONUNIFORM)
MV_CHECK_ANY_VALUE(plane_t, UA_PLANE)
MV_CHECK_ANY_VALUE(sphere_t, UA_SPHERE)
MV_CHECK_ANY_VALUE(aabox_t, UA_BOX)
MV_CHECK_ANY_VALUE(bool, UA_BOOL)
#undef MV_CHECK_ANY_VALUE

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const int& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, INTEGER_CODES))
        return r;
    // Widening to int64_t first keeps the sign, so check_integer can turn the bits back into the
    // same negative number.
    return check_integer(attr, static_cast<uint64_t>(static_cast<int64_t>(value)));
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const unsigned& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, INTEGER_CODES))
        return r;
    // Zero-extended, so 4294967295 stays a large positive number: UA_INT refuses it, while UA_UINT
    // takes it if the bounds allow.
    return check_integer(attr, static_cast<uint64_t>(value));
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const int64_t& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, INTEGER_CODES))
        return r;
    return check_integer(attr, static_cast<uint64_t>(value));
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const uint64_t& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, INTEGER_CODES))
        return r;
    return check_integer(attr, value);
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, const string& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, codes({UA_TEXT, UA_TOKEN})))
        return r;
    // Tokens are judged by their spelling alone; the length limit below applies to texts, and a
    // text of exactly max_length passes.
    if (ua_element(attr->type) == UA_TOKEN)
        return is_valid_token(value) ? UCR_OK : UCR_INVALID_TOKEN;
    const unit_attr_t<UA_TEXT>* d = attr->get_domain<UA_TEXT>();
    return d && value.length() > d->max_length ? UCR_TEXT_TOO_LONG : UCR_OK;
}

unit_check_result_t unit_base_t::check_value(const unit_attribute_t* attr, unit_base_t* const& value) const
{
    if (unit_check_result_t r = check_prologue(this, attr, codes({UA_OWNED, UA_REF, UA_RESOURCE})))
        return r;
    // The unit kinds and resource ties share the record layout.
    const unit_attr_class_t* d = static_cast<const unit_attr_class_t*>(
        static_cast<const unit_attr_t<UA_OWNED>*>(attr->domain));
    // Null is settled first, since the tests below need a unit to ask. It is refused only if a
    // record forbids it; a required class alone does not rule it out.
    if (!value)
        return d && d->forbid_null ? UCR_NULL_FORBIDDEN : UCR_OK;
    if (ua_element(attr->type) == UA_RESOURCE && !tie_handler().check_resource(value))
        return UCR_WRONG_CLASS;
    // Resource ties come here too, so a resource has to satisfy both the tie handler and the
    // required class.
    if (d && d->required && !unit_system_t::inherits_from(value->get_descriptor(), d->required))
        return UCR_WRONG_CLASS;
    return UCR_OK;
}

}  // namespace morva

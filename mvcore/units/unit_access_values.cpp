// attribute accessors for values: reals, vectors, structured kinds, integers, Booleans
#include "mvcore/units/unit_fields.h"

namespace morva {

using namespace unit_fields;

namespace {

// ---- kinds stored as they are: the scalar code holds a V, its array an array_t<V>

template <class V>
bool plain_get(const unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, V* out)
{
    // The type code is what guards the field's type here: V must be the type stored under that
    // code, a pairing fixed by the MV_PLAIN_ACCESSORS list further down. A refusal returns before
    // out is touched, so the caller's old value survives.
    if (!accepts(unit, attr, codes({code})))
        return false;
    *out = field<V>(unit, attr);
    return true;
}

template <class V>
bool plain_set(unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, const V& value)
{
    // True only means that the value was stored. Nothing here compares it with the attribute's
    // domain, so a caller that cares has to ask check_value first.
    if (!accepts(unit, attr, codes({code})))
        return false;
    field<V>(unit, attr) = value;
    return true;
}

// The code passed in is the element's code, the same one that the scalar accessors use. Calling
// accepts_array instead of accepts is what tells an array attribute from a scalar one.
template <class V>
bool plain_get_element(const unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, unsigned index, V* out)
{
    if (!accepts_array(unit, attr, codes({code})))
        return false;
    const array_t<V>& a = array_field<V>(unit, attr);
    // The index is unsigned, so one test covers every bad value: with three elements 0 to 2 pass
    // and 3 fails, and an empty array refuses everything. UNIT_INDEX_END has no special meaning
    // here and fails as out of range.
    if (index >= a.count())
        return false;
    *out = a[index];
    return true;
}

// Replaces an element that already exists and never lengthens the array: writing at index count()
// fails. Growth goes through plain_insert.
template <class V>
bool plain_set_element(unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, unsigned index, const V& value)
{
    if (!accepts_array(unit, attr, codes({code})))
        return false;
    array_t<V>& a = array_field<V>(unit, attr);
    if (index >= a.count())
        return false;
    a[index] = value;
    return true;
}

// Shared body of append_value (after is true) and prepend_value (after is false). The two differ
// only in how the index is turned into a slot position.
template <class V>
bool plain_insert(unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, unsigned index, const V& value,
                  bool after)
{
    if (!accepts_array(unit, attr, codes({code})))
        return false;
    array_t<V>& a = array_field<V>(unit, attr);
    unsigned position;
    // position has no value until one of the helpers succeeds, so it must not be used after a
    // refusal. The array is still unchanged at that point. For an append, UNIT_INDEX_END means
    // behind the last element, so an array of three gets its new element at position 3.
    if (!(after ? append_position(a.count(), index, &position) : prepend_position(a.count(), index, &position)))
        return false;
    // The slot has to be opened before the write, because position may equal the old count, where
    // no element exists yet. If no room can be made, the value is not stored.
    if (!open_slot(a, position))
        return false;
    a[position] = value;
    return true;
}

// Copies the stored array into out, converting each element to V.
template <class S, class V>
bool copy_array(const array_t<S>& stored, array_t<V>* out)
{
    // Emptying first makes the result replace the old content of out instead of extending it. It
    // also means out must not be the stored array itself, which would be emptied before it is
    // read.
    out->resize(0);
    // Elements are appended one by one, so a failed append leaves out holding just the elements
    // copied so far. Callers should not use out after false.
    for (unsigned i = 0; i < stored.count(); ++i)
        if (!out->append(static_cast<V>(stored[i])))
            return false;
    return true;
}

template <class V>
bool plain_copy(const unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, array_t<V>* out)
{
    if (!accepts_array(unit, attr, codes({code})))
        return false;
    // Stored and requested type are the same here, so the cast inside copy_array changes nothing.
    // The caller gets its own array, independent of later writes to the unit.
    return copy_array(array_field<V>(unit, attr), out);
}

// Hands out the address of the array inside the unit without copying. Later writes and inserts
// show through the pointer, the unit keeps ownership, and the pointer must not outlive the unit.
// Use plain_copy for values that have to last.
template <class V>
bool plain_pointer(const unit_base_t* unit, const unit_attribute_t* attr, uint32_t code, const array_t<V>** out)
{
    if (!accepts_array(unit, attr, codes({code})))
        return false;
    *out = &array_field<V>(unit, attr);
    return true;
}

// ---- integers: the storage of each integer code, and which codes each value type
// reads and writes (only widening conversions)

template <class F>
bool with_integer_storage(uint32_t code, F&& f)
{
    return with_element_type(code, [&](auto tag) {
        using E = typename decltype(tag)::type;
        // The test is made at compile time, so f is never instantiated for storage such as vec3,
        // where the callers' casts to an integer would not compile. For those codes the answer is
        // simply false. Each f must return bool to match that branch.
        if constexpr (std::is_same_v<E, int32_t> || std::is_same_v<E, uint32_t> || std::is_same_v<E, int64_t> ||
                      std::is_same_v<E, uint64_t>)
            return f(tag);
        else
            return false;
    });
}

// Left undefined on purpose of the language rule that an incomplete type has no members: using an
// int_ function with a value type that has no specialization fails to compile. In each one, get
// governs single reads, set governs writes and inserts, copy governs whole-array copies, and
// pointer governs direct access.
template <class V>
struct integer_rules;

// Enumeration values are handled as plain 32-bit integers, so the int accessors read and write
// them without looking up a symbol.
constexpr uint64_t SIGNED32 = codes({UA_INT, UA_INT2, UA_ENUM});
constexpr uint64_t UNSIGNED32 = codes({UA_UINT, UA_UINT2, UA_UINT_PLAIN});

template <>
struct integer_rules<int> {
    // Writing reaches further than reading: an int always fits a 64-bit field, and -1 stays -1
    // there, but a stored 5000000000 does not fit an int. A value written to a UA_INT64 attribute
    // through int therefore has to be read back through int64_t.
    static constexpr uint64_t get = SIGNED32, set = SIGNED32 | codes({UA_INT64}), copy = SIGNED32, pointer = SIGNED32;
};
template <>
struct integer_rules<unsigned> {
    // The same asymmetry without a sign: 4294967295 written to a UA_UINT64 field keeps its value.
    // Signed codes are absent, so int and unsigned never stand in for each other.
    static constexpr uint64_t get = UNSIGNED32, set = UNSIGNED32 | codes({UA_TOKEN, UA_UINT64}), copy = UNSIGNED32,
                              pointer = UNSIGNED32;
};
template <>
struct integer_rules<int64_t> {
    // The mirror image of the int rules. Reads may widen from 32 bits, but writes need 64-bit
    // storage, since 5000000000 cut to 32 bits would become 705032704. The pointer mask is
    // narrower than copy because an array of 32-bit elements cannot be viewed as an array of
    // 64-bit ones.
    static constexpr uint64_t get = codes({UA_INT64}) | SIGNED32, set = codes({UA_INT64}),
                              copy = codes({UA_INT64}) | SIGNED32, pointer = codes({UA_INT64});
};
template <>
struct integer_rules<uint64_t> {
    static constexpr uint64_t get = codes({UA_TOKEN, UA_UINT64}) | UNSIGNED32, set = codes({UA_TOKEN, UA_UINT64}),
                              copy = codes({UA_TOKEN, UA_UINT64}) | UNSIGNED32, pointer = codes({UA_TOKEN, UA_UINT64});
};

template <class V>
bool int_get(const unit_base_t* unit, const unit_attribute_t* attr, V* out)
{
    // This mask has to be checked before the dispatch: the cast below compiles for every integer
    // storage type, including narrowing ones, and the mask alone keeps those from running.
    if (!accepts(unit, attr, integer_rules<V>::get))
        return false;
    return with_integer_storage(attr->type, [&](auto tag) {
        *out = static_cast<V>(field<typename decltype(tag)::type>(unit, attr));
        return true;
    });
}

template <class V>
bool int_set(unit_base_t* unit, const unit_attribute_t* attr, V value)
{
    if (!accepts(unit, attr, integer_rules<V>::set))
        return false;
    return with_integer_storage(attr->type, [&](auto tag) {
        using S = typename decltype(tag)::type;
        // The mask admits only storage at least as wide as V, so this cast keeps the value: an int
        // of -7 goes into a UA_INT64 field as -7.
        field<S>(unit, attr) = static_cast<S>(value);
        return true;
    });
}

template <class V>
bool int_get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index, V* out)
{
    if (!accepts_array(unit, attr, integer_rules<V>::get))
        return false;
    return with_integer_storage(attr->type, [&](auto tag) {
        const auto& a = array_field<typename decltype(tag)::type>(unit, attr);
        // The bound is tested inside the lambda because the array's type, and with it count(), is
        // known only once the storage type has been picked. The lambda's false becomes the result
        // of the whole call.
        if (index >= a.count())
            return false;
        *out = static_cast<V>(a[index]);
        return true;
    });
}

template <class V>
bool int_set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, V value)
{
    // Element writes follow the set mask, not get. An int may thus replace an element of a
    // UA_INT64 array that int_get_element would refuse to read as int.
    if (!accepts_array(unit, attr, integer_rules<V>::set))
        return false;
    return with_integer_storage(attr->type, [&](auto tag) {
        using S = typename decltype(tag)::type;
        auto& a = array_field<S>(unit, attr);
        if (index >= a.count())
            return false;
        a[index] = static_cast<S>(value);
        return true;
    });
}

template <class V>
bool int_insert(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, V value, bool after)
{
    // Inserting is a write, so it obeys the set mask too: int64_t values cannot be inserted into
    // an array of 32-bit elements.
    if (!accepts_array(unit, attr, integer_rules<V>::set))
        return false;
    return with_integer_storage(attr->type, [&](auto tag) {
        using S = typename decltype(tag)::type;
        auto& a = array_field<S>(unit, attr);
        unsigned position;
        if (!(after ? append_position(a.count(), index, &position) : prepend_position(a.count(), index, &position)))
            return false;
        // As in plain_insert, the slot comes before the write and a refusal leaves the value
        // unstored. Only the conversion to the element type is added.
        if (!open_slot(a, position))
            return false;
        a[position] = static_cast<S>(value);
        return true;
    });
}

template <class V>
bool int_copy(const unit_base_t* unit, const unit_attribute_t* attr, array_t<V>* out)
{
    // Other integer arrays are not converted: the output is emptied and the copy fails.
    if (!accepts_array(unit, attr, integer_rules<V>::copy)) {
        // The refusal does not say why it happened, so attr is checked for null before its type is
        // read. The lambda that just returns true serves as a probe for integer storage. Asking
        // for int from a UA_INT64 array thus empties out, while a scalar or a float array leaves
        // it as it was.
        if (attr && ua_is_array(attr->type) && with_integer_storage(attr->type, [](auto) { return true; }))
            out->resize(0);
        return false;
    }
    // Here the copy may widen: a UA_INT array holding 1, -2 fills an int64_t array with 1, -2.
    return with_integer_storage(attr->type,
                                [&](auto tag) { return copy_array(array_field<typename decltype(tag)::type>(unit, attr), out); });
}

template <class V>
bool int_pointer(const unit_base_t* unit, const unit_attribute_t* attr, const array_t<V>** out)
{
    // No conversion is possible through a pointer, so the mask admits only codes whose elements
    // are stored as V itself. That is why array_field<V> can be used directly, without the storage
    // dispatch.
    if (!accepts_array(unit, attr, integer_rules<V>::pointer))
        return false;
    *out = &array_field<V>(unit, attr);
    return true;
}

}  // namespace

// Defines, for one value type, every accessor that the class declares for it except check_value.
// Each is a thin forward, so behaviour is changed in the templates above, not here.
#define MV_PLAIN_ACCESSORS(V, CODE)                                                                            \
    bool unit_base_t::get_value(const unit_attribute_t* attr, V* out) const                                    \
    {                                                                                                          \
        return plain_get(this, attr, CODE, out);                                                               \
    }                                                                                                          \
    bool unit_base_t::set_value(const unit_attribute_t* attr, const V& value)                                  \
    {                                                                                                          \
        return plain_set(this, attr, CODE, value);                                                             \
    }                                                                                                          \
    bool unit_base_t::get_value(const unit_attribute_t* attr, unsigned index, V* out) const                    \
    {                                                                                                          \
        return plain_get_element(this, attr, CODE, index, out);                                                \
    }                                                                                                          \
    bool unit_base_t::set_value(const unit_attribute_t* attr, unsigned index, const V& value)                  \
    {                                                                                                          \
        return plain_set_element(this, attr, CODE, index, value);                                              \
    }                                                                                                          \
    bool unit_base_t::append_value(const unit_attribute_t* attr, unsigned index, const V& value)               \
    {                                                                                                          \
        return plain_insert(this, attr, CODE, index, value, true);                                             \
    }                                                                                                          \
    bool unit_base_t::prepend_value(const unit_attribute_t* attr, unsigned index, const V& value)              \
    {                                                                                                          \
        return plain_insert(this, attr, CODE, index, value, false);                                            \
    }                                                                                                          \
    bool unit_base_t::get_value(const unit_attribute_t* attr, array_t<V>* out) const                           \
    {                                                                                                          \
        return plain_copy(this, attr, CODE, out);                                                              \
    }                                                                                                          \
    bool unit_base_t::get_value(const unit_attribute_t* attr, const array_t<V>** out) const                    \
    {                                                                                                          \
        return plain_pointer(this, attr, CODE, out);                                                           \
    }

// Each line ties a value type to exactly one code, and the type must be the one stored under it.
// There is no conversion between lines: a float read of an integer attribute fails.
MV_PLAIN_ACCESSORS(float, UA_REAL)
MV_PLAIN_ACCESSORS(vec2, UA_VEC2)
MV_PLAIN_ACCESSORS(vec3, UA_VEC3)
MV_PLAIN_ACCESSORS(vec4, UA_VEC4)
MV_PLAIN_ACCESSORS(mat4, UA_MATRIX)
MV_PLAIN_ACCESSORS(quat_t, UA_QUAT)
MV_PLAIN_ACCESSORS(bool, UA_BOOL)
MV_PLAIN_ACCESSORS(placement_t, UA_PLACEMENT)
MV_PLAIN_ACCESSORS(placement_scale_t, UA_PLACEMENT_SCALE)
MV_PLAIN_ACCESSORS(placement_nonuniform_t, UA_PLACEMENT_NONUNIFORM)
MV_PLAIN_ACCESSORS(plane_t, UA_PLANE)
MV_PLAIN_ACCESSORS(sphere_t, UA_SPHERE)
MV_PLAIN_ACCESSORS(aabox_t, UA_BOX)
#undef MV_PLAIN_ACCESSORS

#define MV_INTEGER_ACCESSORS(V)                                                                                \
    bool unit_base_t::get_value(const unit_attribute_t* attr, V* out) const                                    \
    {                                                                                                          \
        return int_get(this, attr, out);                                                                       \
    }                                                                                                          \
    bool unit_base_t::set_value(const unit_attribute_t* attr, const V& value)                                  \
    {                                                                                                          \
        return int_set(this, attr, value);                                                                     \
    }                                                                                                          \
    bool unit_base_t::get_value(const unit_attribute_t* attr, unsigned index, V* out) const                    \
    {                                                                                                          \
        return int_get_element(this, attr, index, out);                                                        \
    }                                                                                                          \
    bool unit_base_t::set_value(const unit_attribute_t* attr, unsigned index, const V& value)                  \
    {                                                                                                          \
        return int_set_element(this, attr, index, value);                                                      \
    }                                                                                                          \
    bool unit_base_t::append_value(const unit_attribute_t* attr, unsigned index, const V& value)               \
    {                                                                                                          \
        return int_insert(this, attr, index, value, true);                                                     \
    }                                                                                                          \
    bool unit_base_t::prepend_value(const unit_attribute_t* attr, unsigned index, const V& value)              \
    {                                                                                                          \
        return int_insert(this, attr, index, value, false);                                                    \
    }                                                                                                          \
    bool unit_base_t::get_value(const unit_attribute_t* attr, array_t<V>* out) const                           \
    {                                                                                                          \
        return int_copy(this, attr, out);                                                                      \
    }                                                                                                          \
    bool unit_base_t::get_value(const unit_attribute_t* attr, const array_t<V>** out) const                    \
    {                                                                                                          \
        return int_pointer(this, attr, out);                                                                   \
    }

MV_INTEGER_ACCESSORS(int)
MV_INTEGER_ACCESSORS(unsigned)
MV_INTEGER_ACCESSORS(int64_t)
MV_INTEGER_ACCESSORS(uint64_t)
#undef MV_INTEGER_ACCESSORS

}  // namespace morva

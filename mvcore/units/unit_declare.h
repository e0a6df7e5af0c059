// declaring unit classes: the per-class members, descriptor and attribute table macros
#pragma once
#include <cstddef>
#include <new>
#include <type_traits>

#include "mvcore/units/unit_ptr.h"
#include "mvcore/units/unit_system.h"

// A unit class is declared in two short pieces:
//
//   class truck_u : public unit_t {
//       MV_UNIT_CLASS(truck_u, unit_t)
//   public:
//       string_dyn_t<> model;
//       float mass = 0;
//   };
//
//   MV_UNIT_DEFINE(truck_u,
//       MV_ATTR(model, UA_TEXT, &model_length),
//       MV_ATTR(mass, UA_REAL, &mass_domain))
//
// The class piece inherits the parent's constructors and declares the static members,
// create and destroy functions, clone, destroy and get_descriptor. The definition
// piece (in one source file) writes the type name ("truck"), the fingerprint of
// "truck_u", the descriptor and the attribute table. MV_ATTR checks the field's type
// against the type code and the domain record's type against its kind. The loader refuses a
// real that is no finite number in any attribute; one declared with MV_ATTR_NON_FINITE in
// place of MV_ATTR takes such reals as well.

namespace morva {

// The type name in files: the class name without a final "_t" or "_u".
template <size_t N>
struct unit_type_name_t {
    char text[N];
    constexpr unit_type_name_t(const char (&name)[N]) : text{}
    {
        size_t n = N - 1;
        if (n >= 2 && name[n - 2] == '_' && (name[n - 1] == 't' || name[n - 1] == 'u'))
            n -= 2;
        for (size_t i = 0; i < n; ++i)
            text[i] = name[i];
    }
};

namespace unit_decl {

template <class E>
E array_element(const array_t<E>*);
void array_element(...);

template <class F>
using element_of = decltype(array_element(static_cast<F*>(nullptr)));

// Whether a field of type F can hold a scalar of code C.
template <uint32_t C, class F>
constexpr bool scalar_fits()
{
    if constexpr (C == UA_TEXT)
        return std::is_base_of_v<mstring_t, F>;
    else if constexpr (C == UA_TOKEN || C == UA_UINT64)
        return std::is_same_v<F, uint64_t>;
    else if constexpr (C == UA_REAL)
        return std::is_same_v<F, float>;
    else if constexpr (C == UA_VEC2)
        return std::is_same_v<F, vec2>;
    else if constexpr (C == UA_VEC3)
        return std::is_same_v<F, vec3>;
    else if constexpr (C == UA_VEC4)
        return std::is_same_v<F, vec4>;
    else if constexpr (C == UA_MATRIX)
        return std::is_same_v<F, mat4>;
    else if constexpr (C == UA_QUAT)
        return std::is_same_v<F, quat_t>;
    else if constexpr (C == UA_PLACEMENT)
        return std::is_same_v<F, placement_t>;
    else if constexpr (C == UA_PLACEMENT_SCALE)
        return std::is_same_v<F, placement_scale_t>;
    else if constexpr (C == UA_PLACEMENT_NONUNIFORM)
        return std::is_same_v<F, placement_nonuniform_t>;
    else if constexpr (C == UA_PLANE)
        return std::is_same_v<F, plane_t>;
    else if constexpr (C == UA_SPHERE)
        return std::is_same_v<F, sphere_t>;
    else if constexpr (C == UA_BOX)
        return std::is_same_v<F, aabox_t>;
    else if constexpr (C == UA_INT || C == UA_INT2 || C == UA_ENUM)
        return std::is_same_v<F, int32_t>;
    else if constexpr (C == UA_UINT || C == UA_UINT2 || C == UA_UINT_PLAIN)
        return std::is_same_v<F, uint32_t>;
    else if constexpr (C == UA_INT64)
        return std::is_same_v<F, int64_t>;
    else if constexpr (C == UA_BOOL)
        return std::is_same_v<F, bool>;
    else if constexpr (C == UA_OWNED)
        return std::is_base_of_v<owner_ptr_base_t, F> && sizeof(F) == sizeof(owner_ptr_base_t);
    else if constexpr (C == UA_REF)
        return std::is_base_of_v<ref_ptr_base_t, F> && sizeof(F) == sizeof(ref_ptr_base_t);
    else
        return C == UA_RESOURCE;  // the resource-tie handler decides what it keeps there
}

template <uint32_t C, class F>
constexpr bool field_fits()
{
    if constexpr (C == UA_RESOURCE_ARRAY)
        return true;
    else if constexpr (C == UA_TEXT_ARRAY)
        return std::is_same_v<element_of<F>, string_dyn_t<>>;
    else if constexpr (C == UA_OWNED_ARRAY)
        return std::is_same_v<element_of<F>, owner_ptr_t<>>;  // owner_array_t<T>
    else if constexpr (C == UA_REF_ARRAY)
        return std::is_same_v<element_of<F>, ref_ptr_t<>>;  // ref_array_t<T>
    else if constexpr (ua_is_array(C))
        return !std::is_void_v<element_of<F>> && scalar_fits<C - 1, element_of<F>>();
    else
        return scalar_fits<C, F>();
}

// The domain record of a code: that of its scalar kind, for text, reals, vectors,
// integers, enumerations, units and resource ties; none for the other kinds.
template <uint32_t C>
struct domain_of {
    using type = void;
};
template <uint32_t C>
    requires(ua_element(C) == UA_TEXT || ua_element(C) == UA_REAL || (ua_element(C) >= UA_VEC2 && ua_element(C) <= UA_VEC4) ||
             (ua_element(C) >= UA_INT && ua_element(C) <= UA_UINT64) || ua_element(C) == UA_ENUM ||
             ua_element(C) >= UA_OWNED)
struct domain_of<C> {
    using type = unit_attr_t<ua_element(C) == UA_INT2 ? UA_INT : ua_element(C) == UA_UINT2 ? UA_UINT : ua_element(C)>;
};

// Whether values of code C are made of reals.
constexpr bool holds_reals(uint32_t code)
{
    const uint32_t c = ua_element(code);
    return c >= UA_REAL && c <= UA_BOX;
}

// The attribute record; with NON_FINITE it may hold reals that are no finite numbers.
template <uint32_t C, class F, bool NON_FINITE = false, class D>
constexpr unit_attribute_t attribute(const unit_descriptor_t* owner, size_t offset, D domain, const char* name)
{
    static_assert(!NON_FINITE || holds_reals(C), "only an attribute of reals can take reals that are not finite");
    static_assert(C >= 1 && C <= UA_CODE_MAX, "unknown attribute type code");
    static_assert(field_fits<C, F>(), "the field's type does not fit the attribute type code");
    static_assert(std::is_same_v<D, std::nullptr_t> ||
                      (!std::is_void_v<typename domain_of<C>::type> &&
                       std::is_convertible_v<D, const typename domain_of<C>::type*>),
                  "the domain record does not fit the attribute type code");
    return unit_attribute_t{owner, static_cast<uint32_t>(offset), static_cast<unit_attr_type_t>(C),
                            static_cast<const void*>(domain), name, NON_FINITE ? uint32_t(UAF_NON_FINITE) : 0u};
}

}  // namespace unit_decl
}  // namespace morva

// The names, descriptor and registration every unit class declares, concrete or abstract.
#define MV_UNIT_CLASS_NAMES(cls, parent_cls)                                                         \
public:                                                                                              \
    typedef cls unit_self_t;                                                                         \
    typedef parent_cls unit_parent_t;                                                                \
    using parent_cls::parent_cls;                                                                    \
    static const ::morva::string class_name;                                                         \
    static const ::morva::unit_descriptor_t unit_descriptor;                                         \
    static const uint32_t fingerprint;                                                               \
    static const ::morva::unit_attribute_t unit_attributes[];                                        \
    static bool register_class(::morva::unit_bank_t& bank) { return bank.register_class(unit_descriptor); }

// The descriptor of the object's class, and the copy of the class's attributes after the
// parent's into a clone.
#define MV_UNIT_CLASS_DESCRIPTOR(cls, parent_cls)                                                    \
    const ::morva::unit_descriptor_t* get_descriptor() const override { return &unit_descriptor; }  \
                                                                                                     \
protected:                                                                                           \
    bool _clone_to(cls* target) const                                                                \
    {                                                                                                \
        return parent_cls::_clone_to(target) && _clone_attributes_to(unit_descriptor, target);       \
    }                                                                                                \
                                                                                                     \
public:

// destroy releases the class's attributes, then the parent's.
#define MV_UNIT_DESTROY(parent_cls)                      \
    void destroy() override                              \
    {                                                    \
        _destroy_attributes(unit_descriptor);            \
        parent_cls::destroy();                           \
    }

// Members every concrete unit class declares, without destroy (for classes that
// release more than their attributes; theirs must end with the parent's destroy).
#define MV_UNIT_CLASS_CORE(cls, parent_cls)                                                          \
    MV_UNIT_CLASS_NAMES(cls, parent_cls)                                                             \
    static ::morva::unit_base_t* create_instance(::morva::unit_system_t* system)                     \
    {                                                                                                \
        return new (std::nothrow) cls(system);                                                       \
    }                                                                                                \
    static void destroy_instance(::morva::unit_base_t* unit, ::morva::unit_system_t*) { delete unit; } \
    ::morva::unit_base_t* clone() const override                                                     \
    {                                                                                                \
        cls* copy = static_cast<cls*>(create_instance(get_system()));                                \
        if (copy && !_clone_to(copy)) {                                                              \
            ::morva::unit_base_t::destroy_unowned(copy);                                             \
            return nullptr;                                                                          \
        }                                                                                            \
        return copy;                                                                                 \
    }                                                                                                \
    MV_UNIT_CLASS_DESCRIPTOR(cls, parent_cls)

// The usual class piece: destroy releases the class's attributes, then the parent's.
#define MV_UNIT_CLASS(cls, parent_cls) \
    MV_UNIT_CLASS_CORE(cls, parent_cls) \
    MV_UNIT_DESTROY(parent_cls)

// An abstract class: no create function, no clone of its own. The core form leaves
// destroy to the class, as MV_UNIT_CLASS_CORE does.
#define MV_UNIT_ABSTRACT_CLASS_CORE(cls, parent_cls)                                                 \
    MV_UNIT_CLASS_NAMES(cls, parent_cls)                                                             \
    static void destroy_instance(::morva::unit_base_t* unit, ::morva::unit_system_t*) { delete unit; } \
    MV_UNIT_CLASS_DESCRIPTOR(cls, parent_cls)

#define MV_UNIT_ABSTRACT_CLASS(cls, parent_cls) \
    MV_UNIT_ABSTRACT_CLASS_CORE(cls, parent_cls) \
    MV_UNIT_DESTROY(parent_cls)

// One attribute: the field (its name is the name in files), the type code, the domain
// record or nullptr. Used inside MV_UNIT_DEFINE.
#define MV_ATTR(field, code, domain)                                                                  \
    ::morva::unit_decl::attribute<(code), decltype(unit_self_t::field)>(&unit_descriptor,             \
                                                                       offsetof(unit_self_t, field), \
                                                                       (domain), #field)

// An attribute that may hold reals that are no finite numbers (NaN, infinities), which the
// loader refuses in every other attribute. Only for codes whose values are made of reals.
#define MV_ATTR_NON_FINITE(field, code, domain)                                                       \
    ::morva::unit_decl::attribute<(code), decltype(unit_self_t::field), true>(                        \
        &unit_descriptor, offsetof(unit_self_t, field), (domain), #field)

// Offsets come from offsetof: unit classes have a virtual table, which the compiler
// supports for offsetof (single inheritance, no virtual bases) but warns about.
#define MV_UNIT_DEFINE_WITH(cls, full_name, create_fn, ...)                                           \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")          \
    static constexpr ::morva::unit_type_name_t<sizeof(full_name)> cls##_type_name_text{full_name};   \
    const ::morva::string cls::class_name(cls##_type_name_text.text);                                 \
    const uint32_t cls::fingerprint = ::morva::unit_fingerprint(full_name);                           \
    const ::morva::unit_attribute_t cls::unit_attributes[] = {                                        \
        __VA_OPT__(__VA_ARGS__, )::morva::unit_attribute_t{&unit_descriptor, 0, ::morva::UA_END, nullptr, nullptr, 0}}; \
    const ::morva::unit_descriptor_t cls::unit_descriptor = {                                         \
        &cls::class_name, create_fn, &cls::destroy_instance, &cls::unit_parent_t::unit_descriptor,   \
        cls::unit_attributes, &cls::fingerprint};                                                      \
    _Pragma("GCC diagnostic pop")

// The definition piece of a concrete class, and of an abstract one. The type name is
// taken from the class name; MV_UNIT_DEFINE_NAMED gives the full name for classes in a
// nested namespace ("ui::view_u" gives the type name "ui::view").
#define MV_UNIT_DEFINE(cls, ...) MV_UNIT_DEFINE_WITH(cls, #cls, &cls::create_instance, __VA_ARGS__)
#define MV_UNIT_DEFINE_NAMED(cls, full_name, ...) \
    MV_UNIT_DEFINE_WITH(cls, full_name, &cls::create_instance, __VA_ARGS__)
#define MV_UNIT_DEFINE_ABSTRACT(cls, ...) MV_UNIT_DEFINE_WITH(cls, #cls, nullptr, __VA_ARGS__)

// units: the unit header, anonymous and named unit classes and their typed accessors
#pragma once
#include <cstddef>
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/math/mat_sq.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_types.h"

namespace morva {

class placement_t;
class placement_scale_t;
class placement_nonuniform_t;
class plane_t;
class sphere_t;
class aabox_t;

// Flag byte of the unit header.
enum unit_flag_t : uint8_t {
    UF_SYSTEM_MASK = 0x07,  // index of the owning unit system
    UF_GARBAGE = 0x08,      // queued on the garbage list
    UF_PROXY = 0x10,        // a loader placeholder (unit_proxy_u)
    UF_COLLECTED = 0x20,    // collected for saving
    UF_OWNED = 0x40,        // held by an owning pointer
    UF_ALIVE = 0x80,        // not destroyed yet
};

// Limit of the 16-bit reference count: a holder that would pass it is refused.
constexpr unsigned UNIT_REF_COUNT_MAX = 0xFFFF;

// Index that stands for "after the last element" in append_value and "the last
// element" in remove_value.
constexpr unsigned UNIT_INDEX_END = 0xFFFFFFFFu;

// The anonymous unit and root of every unit class. Units are created alive with count
// 0, raised by every holder; destroy() ends their life and releases what they hold,
// and the garbage list frees them once their count has fallen to 0.
class unit_base_t {
public:
    static const string class_name;
    static const unit_descriptor_t unit_descriptor;
    static const uint32_t fingerprint;
    static bool register_class(unit_bank_t& bank);
    static unit_base_t* create_instance(unit_system_t* system);
    // Frees the unit through its deleting destructor; null is ignored.
    static void destroy_instance(unit_base_t* unit, unit_system_t* system);

    explicit unit_base_t(unit_system_t* system);
    unit_base_t(const unit_base_t&) = delete;
    unit_base_t& operator=(const unit_base_t&) = delete;

    virtual ~unit_base_t();
    // Releases what the attributes hold, clears the owned and alive flags.
    virtual void destroy();
    // A new unit of the same class in the same system with copies of the attributes
    // (owned units cloned, references shared); never named. Null on failure.
    virtual unit_base_t* clone() const;
    virtual bool is_anonymous() const;
    virtual bool is_nameless() const;
    virtual bool get_name(mstring_t* out) const;
    virtual token_t get_name_suffix() const;
    virtual const unit_descriptor_t* get_descriptor() const;
    // Hooks: the writer calls the save pair around writing, the loader calls pre_load
    // after creating the unit and post_load after resolving every reference. A hook
    // returning false fails the operation.
    virtual bool _call_pre_save();
    virtual bool _call_post_save();
    virtual void _call_pre_load();
    virtual bool _call_post_load();

    // Header.
    unsigned get_ref_count() const { return m_ref_count; }
    uint8_t get_flags() const { return m_flags; }
    bool is_alive() const { return (m_flags & UF_ALIVE) != 0; }
    bool is_owned() const { return (m_flags & UF_OWNED) != 0; }
    bool is_proxy() const { return (m_flags & UF_PROXY) != 0; }
    unsigned get_system_index() const { return m_flags & UF_SYSTEM_MASK; }
    unit_system_t* get_system() const;
    // Only the proxy, collected and owned flags are meant to be changed from outside.
    void set_flags(uint8_t mask) { m_flags = static_cast<uint8_t>(m_flags | mask); }
    void clear_flags(uint8_t mask) { m_flags = static_cast<uint8_t>(m_flags & ~mask); }

    // Counting, for the holders. add_ref refuses (false) the holder that would pass
    // UNIT_REF_COUNT_MAX. release_ref puts the unit on the garbage list at 0.
    bool add_ref();
    void release_ref();
    // As an owner lets go: destroy() (a dead unit is not destroyed again), then
    // release_ref().
    void release_owned();
    // Lowers the count without collecting at 0: for a holder handing the unit on.
    void hand_over_ref();
    // Destroys a unit nobody owns (placeholders, failed loads); an owned unit is left
    // to its owner. Null is ignored.
    static void destroy_unowned(unit_base_t* unit);

    // Enumeration symbols: by name (exact bytes) and by value; false / null when the
    // domain, its table or its count is missing.
    static bool lookup_enum_value(const unit_attr_t<UA_ENUM>* domain, const string& symbol, int* value);
    static const string* lookup_enum_symbol(const unit_attr_t<UA_ENUM>* domain, int value);

    // Typed accessors. Each overload accepts a fixed set of type codes; the rest of the
    // operations answer false without a message. check_value is advisory: the writes
    // store out-of-domain values too. UNIT_INDEX_END appends at the end or removes the
    // last element.
#define MV_UNIT_VALUE_ACCESSORS(V)                                                           \
    unit_check_result_t check_value(const unit_attribute_t* attr, const V& value) const;   \
    bool get_value(const unit_attribute_t* attr, V* out) const;                            \
    bool set_value(const unit_attribute_t* attr, const V& value);                          \
    bool get_value(const unit_attribute_t* attr, unsigned index, V* out) const;            \
    bool set_value(const unit_attribute_t* attr, unsigned index, const V& value);          \
    bool append_value(const unit_attribute_t* attr, unsigned index, const V& value);       \
    bool prepend_value(const unit_attribute_t* attr, unsigned index, const V& value);      \
    bool get_value(const unit_attribute_t* attr, array_t<V>* out) const;

#define MV_UNIT_ARRAY_POINTER_ACCESSOR(V) \
    bool get_value(const unit_attribute_t* attr, const array_t<V>** out) const;

    MV_UNIT_VALUE_ACCESSORS(float)
    MV_UNIT_VALUE_ACCESSORS(vec2)
    MV_UNIT_VALUE_ACCESSORS(vec3)
    MV_UNIT_VALUE_ACCESSORS(vec4)
    MV_UNIT_VALUE_ACCESSORS(mat4)
    MV_UNIT_VALUE_ACCESSORS(quat_t)
    MV_UNIT_VALUE_ACCESSORS(placement_t)
    MV_UNIT_VALUE_ACCESSORS(placement_scale_t)
    MV_UNIT_VALUE_ACCESSORS(placement_nonuniform_t)
    MV_UNIT_VALUE_ACCESSORS(plane_t)
    MV_UNIT_VALUE_ACCESSORS(sphere_t)
    MV_UNIT_VALUE_ACCESSORS(aabox_t)
    MV_UNIT_VALUE_ACCESSORS(int)
    MV_UNIT_VALUE_ACCESSORS(unsigned)
    MV_UNIT_VALUE_ACCESSORS(int64_t)
    MV_UNIT_VALUE_ACCESSORS(uint64_t)
    MV_UNIT_VALUE_ACCESSORS(bool)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(float)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(vec2)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(vec3)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(vec4)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(mat4)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(quat_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(placement_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(placement_scale_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(placement_nonuniform_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(plane_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(sphere_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(aabox_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(int)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(unsigned)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(int64_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(uint64_t)
    MV_UNIT_ARRAY_POINTER_ACCESSOR(bool)
#undef MV_UNIT_VALUE_ACCESSORS
#undef MV_UNIT_ARRAY_POINTER_ACCESSOR

    // Text: codes 1 and 3 (a token as its text), arrays 2 and 4.
    unit_check_result_t check_value(const unit_attribute_t* attr, const string& value) const;
    bool get_value(const unit_attribute_t* attr, mstring_t* out) const;
    bool set_value(const unit_attribute_t* attr, const string& value);
    bool get_value(const unit_attribute_t* attr, unsigned index, mstring_t* out) const;
    bool set_value(const unit_attribute_t* attr, unsigned index, const string& value);
    bool append_value(const unit_attribute_t* attr, unsigned index, const string& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned index, const string& value);
    // The stored text itself (code 1); the element form exists and always fails.
    bool get_value(const unit_attribute_t* attr, const mstring_t** out) const;
    bool get_value(const unit_attribute_t* attr, unsigned index, const mstring_t** out) const;
    // Literal texts go to the text overloads, not to bool.
    unit_check_result_t check_value(const unit_attribute_t* attr, const char* value) const
    {
        return check_value(attr, string(value));
    }
    bool set_value(const unit_attribute_t* attr, const char* value) { return set_value(attr, string(value)); }
    bool set_value(const unit_attribute_t* attr, unsigned index, const char* value)
    {
        return set_value(attr, index, string(value));
    }
    bool append_value(const unit_attribute_t* attr, unsigned index, const char* value)
    {
        return append_value(attr, index, string(value));
    }
    bool prepend_value(const unit_attribute_t* attr, unsigned index, const char* value)
    {
        return prepend_value(attr, index, string(value));
    }

    // Units: owned (47, 48), referenced (49, 50), resource ties (51, 52, through the
    // resource-tie handler). Reads give the stored pointer, alive or not, uncounted.
    unit_check_result_t check_value(const unit_attribute_t* attr, unit_base_t* const& value) const;
    bool get_value(const unit_attribute_t* attr, unit_base_t** out) const;
    bool set_value(const unit_attribute_t* attr, unit_base_t* const& value);
    bool get_value(const unit_attribute_t* attr, unsigned index, unit_base_t** out) const;
    bool set_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value);
    bool append_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value);
    bool prepend_value(const unit_attribute_t* attr, unsigned index, unit_base_t* const& value);
    bool get_value(const unit_attribute_t* attr, array_t<unit_base_t*>* out) const;
    unit_check_result_t check_value(const unit_attribute_t* attr, std::nullptr_t) const
    {
        return check_value(attr, static_cast<unit_base_t*>(nullptr));
    }
    bool set_value(const unit_attribute_t* attr, std::nullptr_t) { return set_value(attr, static_cast<unit_base_t*>(nullptr)); }

    // Arrays of any kind.
    bool remove_value(const unit_attribute_t* attr, unsigned index);
    // True whatever the array managed to reserve.
    bool request_capacity(const unit_attribute_t* attr, unsigned n);
    bool get_size(const unit_attribute_t* attr, unsigned* out) const;

    // Whether attr (not null) is declared by this unit's class or one of its ancestors.
    bool owns_attribute(const unit_attribute_t* attr) const;
    // The field of an attribute inside this unit.
    void* attribute_field(const unit_attribute_t* attr) { return reinterpret_cast<char*>(this) + attr->offset; }
    const void* attribute_field(const unit_attribute_t* attr) const
    {
        return reinterpret_cast<const char*>(this) + attr->offset;
    }

protected:
    bool _clone_to(unit_base_t* target) const;
    // Copies the attributes of one class's own table into target, a unit of that class;
    // stops at the first failure with an error naming the attribute.
    bool _clone_attributes_to(const unit_descriptor_t& descriptor, unit_base_t* target) const;
    // Releases what the attributes of one class's own table hold.
    void _destroy_attributes(const unit_descriptor_t& descriptor);

private:
    uint16_t m_ref_count = 0;
    uint8_t m_flags = 0;
};

struct unit_name_node_t;
class unit_t;

// A dotted name split once into the tokens of its components (runs of dots separate,
// empty components do not exist), for a caller that looks it up and sets it in turn.
struct unit_name_path_t {
    // Most components a name may have.
    static constexpr unsigned COMPONENTS_MAX = 64;

    token_t tokens[COMPONENTS_MAX];
    // The components found; past COMPONENTS_MAX only the first ones are kept.
    unsigned count = 0;

    // Splits length bytes of text; false when a component is not a token (more than 12
    // characters, or one no token holds).
    bool split(const char* text, size_t length);
    // Whether the name can be set: one to COMPONENTS_MAX components.
    bool fits() const { return count > 0 && count <= COMPONENTS_MAX; }
};

// The name part of a named unit: its place in the one name tree of the process.
// Each dotted component is a token; the unit sits in the unit list of the node of its
// second-to-last component (the root for one-component names) under its last one.
class unit_name_t {
public:
    // Bit 63 of the token marks a destroyed unit: lookups stop finding it, printing
    // ignores the mark.
    static constexpr token_t DYING_MARK = token_t(1) << 63;

    unit_name_t() {}
    ~unit_name_t() { unlink(); }
    unit_name_t(const unit_name_t&) = delete;
    unit_name_t& operator=(const unit_name_t&) = delete;

    // Gives the unit a dotted name: empty components (runs of dots) are dropped, each
    // component must be a token, and with ban_nameless the first may not be
    // "_nameless". Fails, changing nothing, for an invalid name or one another unit
    // holds; the unit's own current name succeeds.
    bool set_name(const string& name, bool ban_nameless);
    // The same for a name split already (which must have split without failure).
    bool set_name(const unit_name_path_t& path, bool ban_nameless);
    // The unit of a dotted name (letter case ignored), or null.
    static unit_t* find_unit(const string& name);
    // The same for a name split already (which must have split without failure).
    static unit_t* find_unit(const unit_name_path_t& path);
    // The dotted name in small letters.
    bool compose_name(mstring_t* out) const;
    token_t compose_suffix() const { return m_token; }
    bool is_linked() const { return m_next != nullptr; }

    // "_nameless" and the unit's address as upper-case hex digits in groups of four,
    // each after a ".": the printable name of a unit without one.
    static bool compose_nameless(mstring_t* out, const unit_base_t* unit);
    // The token of the last group of the nameless name.
    static token_t compose_nameless_suffix(const unit_base_t* unit);

    // Removes the name from the tree and prunes the nodes left empty.
    void unlink();
    // Hands source's name and place over to this name part (its own name, if any, is
    // unlinked first); source must be named and is left nameless.
    void take_name_from(unit_name_t* source);
    // Marks the name dying: look-ups no longer find the unit, it still prints.
    void mark_dying();

    // The name tree exists from the first unit system to the last.
    static void tree_setup();
    static void tree_teardown();

private:
    friend struct unit_name_tree_t;
    unit_name_node_t* m_parent = nullptr;
    unit_name_t* m_next = nullptr;
    unit_name_t* m_prev = nullptr;
    token_t m_token = 0;
};

// The named unit.
class unit_t : public unit_base_t, public unit_name_t {
public:
    static const string class_name;
    static const unit_descriptor_t unit_descriptor;
    static const uint32_t fingerprint;
    static bool register_class(unit_bank_t& bank);
    static unit_base_t* create_instance(unit_system_t* system);
    static void destroy_instance(unit_base_t* unit, unit_system_t* system);

    explicit unit_t(unit_system_t* system) : unit_base_t(system) {}
    ~unit_t() override;
    void destroy() override;
    unit_base_t* clone() const override;
    bool is_anonymous() const override;
    bool is_nameless() const override;
    bool get_name(mstring_t* out) const override;
    token_t get_name_suffix() const override;
    const unit_descriptor_t* get_descriptor() const override;

    // set_name with "_nameless" names refused.
    bool set_name(const string& name) { return unit_name_t::set_name(name, true); }

    static unit_t* from_name(unit_name_t* name) { return static_cast<unit_t*>(name); }

protected:
    bool _clone_to(unit_t* target) const;
};

}  // namespace morva

// unit loader: reads a unit text file into a unit system, all or nothing
#pragma once
#include "mvcore/collections/arrays/array.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/text_cursor.h"
#include "mvcore/units/unit_ptr.h"
#include "mvcore/units/unit_system.h"

namespace morva {

class unit_scanner_t;
class unit_proxy_u;

// Reads one unit text file: creates every unit it declares by type name, names it, sets
// its attributes, connects the unit pointers (also those that name a unit before its
// definition), runs the load hooks and keeps the roots, the units no owning attribute of
// the file took over, in the order their names were first met. Any failure destroys
// every unit the load created.
class unit_load_t {
public:
    unit_load_t(file_t& file, unit_system_t& system);
    ~unit_load_t();
    unit_load_t(const unit_load_t&) = delete;
    unit_load_t& operator=(const unit_load_t&) = delete;

    // Reads the whole file; on success the roots are in get_roots().
    bool load();
    // Loads a file that must hold exactly one root and hands it out; null otherwise.
    owner_ptr_ret_t<unit_base_t> load_tree_generic();
    // Loads and hands out the last root whose dotted name equals name, ignoring case.
    owner_ptr_ret_t<unit_base_t> load_named_tree_generic(const string& name);
    // load_tree_generic, keeping the root only when its class is or derives from
    // expected; another class is reported and the root destroyed.
    owner_ptr_ret_t<unit_base_t> load_tree_as(const unit_descriptor_t& expected);
    // Releases the scanner and the placeholders and destroys the remaining roots.
    void reset();
    // Reports that a root of the file has another class than the caller expected.
    void report_bad_type(const unit_base_t* unit, const unit_descriptor_t* expected);

    // The roots after a successful load; callers move out those they want.
    array_t<owner_ptr_t<>>& get_roots() { return m_roots; }

private:
    bool read_units();
    bool read_unit(const text_view_t& type_name);
    bool read_attribute(const text_view_t& attribute_name);
    bool read_value(const unit_attribute_t* attr);
    bool read_unit_value(const unit_attribute_t* attr);
    bool read_resource_value(const unit_attribute_t* attr);
    bool read_enum_value(const unit_attribute_t* attr);
    // Name views come from the scanner and hold until its next scan.
    unit_base_t* bind_name(const text_view_t& name, unit_base_t* defined);
    // The text of a name as written, a leading "." standing for the nameless name: in
    // m_name, valid until the next call.
    const char* name_text(const text_view_t& name);
    // Keeps the text of a name for the placeholder made for it, the next one in order.
    bool keep_placeholder_name(const text_view_t& name);
    const char* placeholder_name_at(unsigned slot) const { return &m_placeholder_text[m_placeholder_name_at[slot]]; }
    bool resolve();
    bool resolve_references(unit_base_t* unit);
    bool take_owned(unit_base_t* unit);
    bool call_post_load();
    template <class V>
    bool store(const unit_attribute_t* attr, const V& value);
    template <class V>
    bool check_and_store(const unit_attribute_t* attr, const V& value, const char* shown);
    // The same, with the value put in words by show(mstring_t*) only when it is rejected.
    template <class V, class F>
    bool check_and_store_shown(const unit_attribute_t* attr, const V& value, F show);
    void report_rejected(const unit_attribute_t* attr, const char* shown);
    // A real of the value (shown, when not null) is no finite number.
    void report_non_finite(const unit_attribute_t* attr, const char* shown);
    bool accept_resolved(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* placeholder, unit_base_t* value);
    void report_dangling(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* placeholder);
    // The name a placeholder was made for ("" for none of this load's).
    const char* placeholder_name(const unit_base_t* placeholder) const;
    void destroy_created();
    // The placeholder this load made for a unit name, or null for any other unit.
    unit_proxy_u* own_placeholder(unit_base_t* unit) const;
    // The set of placeholders owned, through owning attributes, from the same top.
    uint32_t owner_set(uint32_t slot);

    file_t& m_file;
    unit_system_t& m_system;
    unit_scanner_t* m_scanner = nullptr;
    array_dyn_t<owner_ptr_t<>> m_roots;
    array_dyn_t<unit_base_t*> m_created;
    array_dyn_t<ref_ptr_t<>> m_placeholders;
    // The names the placeholders were made for, each terminated, one after another, and
    // where each placeholder's name starts.
    array_dyn_t<char> m_placeholder_text;
    array_dyn_t<uint32_t> m_placeholder_name_at;
    // Ownership among the placeholders as sets that share a top (union-find): an owning
    // attribute that names the top of the set its own unit is in closes a cycle.
    array_dyn_t<uint32_t> m_owner_parent;
    array_dyn_t<uint32_t> m_owner_size;
    unit_proxy_u* m_unit_placeholder = nullptr;
    // Elements the count lines of this load reserved: together never more than the bytes
    // of the file and its includes, since every element takes a line of its own.
    uint64_t m_reserved = 0;
    unit_base_t* m_unit = nullptr;
    string_dyn_t<> m_unit_name;
    // Scratch texts kept from one unit to the next, so reading does not allocate anew.
    string_dyn_t<> m_type_name;
    string_dyn_t<> m_name;
    string_dyn_t<> m_text;
    const unit_attribute_t* m_attr = nullptr;
    bool m_element = false;
    uint32_t m_index = 0;
    char* m_buffer = nullptr;
};

// Opens path in the union file system and loads its one unit tree into the default unit
// system; with expected, the root must be of that class or derive from it. Null, with a
// message naming the path, when the file cannot be opened or holds no such tree.
owner_ptr_ret_t<unit_base_t> load_unit_tree(const string& path, const unit_descriptor_t* expected = nullptr);

}  // namespace morva

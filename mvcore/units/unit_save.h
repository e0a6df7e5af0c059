// unit writer: collects units and writes them as a unit text file in its canonical form
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

// What add() collects besides the unit itself.
enum unit_traversal_mode_t : uint32_t {
    UTM_UNIT_ONLY = 0,
    UTM_OWNED_IN_SYSTEM = 1,  // owned units, recursively, of the starting unit's system
    UTM_ALL_IN_SYSTEM = 2,    // owned and referenced units, recursively, of that system
    UTM_OWNED = 3,            // owned units, recursively, of any system
    UTM_ALL = 4,              // owned and referenced units, recursively, of any system
};

enum unit_payload_format_t : uint32_t {
    UPF_TEXT = 0,  // the unit text format, the only one
};

// Writes units to an open file (not owned). Collected units carry the collected flag
// until reset() or destruction, so a unit is collected once and cycles end.
class unit_save_t {
public:
    unit_save_t(file_t& file, unit_traversal_mode_t mode);
    ~unit_save_t();
    unit_save_t(const unit_save_t&) = delete;
    unit_save_t& operator=(const unit_save_t&) = delete;

    // Collects the unit (null is ignored) with the saver's mode, or with mode for this
    // call only: depth first, in attribute order.
    void add(unit_base_t* unit);
    void add(unit_base_t* unit, unit_traversal_mode_t mode);
    // Checks that no nameless unit outside the collection is pointed at, runs the
    // pre-save hooks, writes every collected unit and runs the post-save hooks. False
    // after any failure; units written before a write failure stay in the file.
    bool save(unit_payload_format_t format = UPF_TEXT);
    // Clears the collected flags and drops the collection.
    void reset();

private:
    // A unit whose held units are being collected: the class and attribute reached, and
    // the element of an array attribute.
    struct visit_t {
        unit_base_t* unit;
        const unit_descriptor_t* d;
        const unit_attribute_t* attr;
        unsigned index;
    };
    bool collect(unit_base_t* unit, unit_traversal_mode_t mode);
    bool next_held(visit_t* v, unit_traversal_mode_t mode, unit_base_t** out);
    bool check_references();
    bool write_all();
    bool write_unit(unit_base_t* unit);
    bool write_attribute(unit_base_t* unit, const unit_attribute_t* attr);
    bool write_value(unit_base_t* unit, const unit_attribute_t* attr, bool element, unsigned index);
    bool flush();
    bool put(const char* text, unsigned n);
    bool put(const char* text);
    bool put_real(float value);
    bool put_text(const string& text, bool always_quoted);
    // The name written for a unit: its dotted name, or for a nameless unit of the
    // collection the name made from its place in it.
    bool put_unit_name(unit_base_t* unit);
    void number_nameless();

    // A nameless collected unit and the 1-based place that names it in the file.
    struct nameless_t {
        const unit_base_t* unit;
        uint32_t number;
    };

    file_t& m_file;
    unit_traversal_mode_t m_mode;
    array_dyn_t<ref_ptr_t<>> m_collected;
    array_dyn_t<nameless_t> m_nameless;  // ordered by address while writing
    unsigned m_traversal_system = 0;
    unsigned m_traversal_depth = 0;
    char* m_out = nullptr;  // text waiting to be written
    unsigned m_used = 0;
    bool m_write_failed = false;
    string_dyn_t<> m_name;  // one unit name or text value
    unit_payload_format_t m_format = UPF_TEXT;
};

}  // namespace morva

// unit banks and unit systems: class registries, worlds of units and the garbage list
#pragma once
#include <cstdint>

#include "mvcore/collections/hash/vhash.h"
#include "mvcore/units/unit_base.h"

namespace morva {

// At most this many unit systems exist at once: the flag byte holds a 3-bit index.
constexpr unsigned UF_UNIT_SYTEMS_COUNT = 8;

// The registry of unit classes by type name. Holds unit_base and unit from the start.
class unit_bank_t {
public:
    unit_bank_t();
    ~unit_bank_t();
    unit_bank_t(const unit_bank_t&) = delete;
    unit_bank_t& operator=(const unit_bank_t&) = delete;

    // Forgets every class but unit_base and unit.
    void reset();
    // The same descriptor twice is a verbose note and true; another descriptor under a
    // taken type name is an error, false, and the first stays.
    bool register_class(const unit_descriptor_t& descriptor);
    // Removes the class registered under the descriptor's type name.
    bool unregister_class(const unit_descriptor_t& descriptor);
    // Exact, case-sensitive type name; null when not registered.
    const unit_descriptor_t* get_descriptor(const string& name) const;
    unsigned get_class_count() const;
    // Type name of the i-th class in registration order; i below the count.
    const string& get_class_name(unsigned i) const;

private:
    void register_root_classes();

    vptrhash_t m_classes;  // type name bytes to descriptor
};

// A world of units bound to one bank. Units carry the index of their system; the one
// garbage list of the process frees the units of every system.
class unit_system_t {
public:
    // Takes the lowest free index; a ninth system is a fatal assertion. The first
    // system sets up the name tree and the garbage list.
    explicit unit_system_t(unit_bank_t& bank);
    // The last system frees the garbage list (queued units are not freed) and the
    // name tree.
    virtual ~unit_system_t();
    unit_system_t(const unit_system_t&) = delete;
    unit_system_t& operator=(const unit_system_t&) = delete;

    unsigned get_index() const { return m_index; }
    unit_bank_t& get_bank() const { return *m_bank; }

    static unit_system_t* get_system(unsigned index);
    // Warns when another system was the default.
    void set_default();
    static unit_system_t* get_default();

    // Creates a unit through the descriptor's create function (null when memory ran
    // out). Called on no system, or for an abstract class, it is a fatal assertion.
    unit_base_t* create_unit(const unit_descriptor_t& descriptor);
    // By type name in this system's bank; null without a message when unknown.
    unit_base_t* create_unit(const string& type_name);
    const unit_descriptor_t* find_unit_type(const string& type_name) const;
    static unit_t* find_unit(const string& name);

    static uint32_t compute_fingerprint(const string& text);
    // Whether d is base or derives from it; a loader placeholder stands for every class.
    static bool inherits_from(const unit_descriptor_t* d, const unit_descriptor_t* base);
    static bool inherits_from(const unit_descriptor_t* d, uint32_t fingerprint);
    // The attribute of that exact name of d's class or, failing that, the nearest ancestor's.
    static const unit_attribute_t* get_attribute_descriptor(const unit_descriptor_t* d, const string& name);

    // Queues a unit to be freed; a unit already queued stays queued once. Without a
    // garbage list, or when it cannot grow, nothing is queued.
    static void add_to_garbage(unit_base_t* unit);
    // Frees the queued units, also those queued while this runs. A unit that has been
    // taken by a new holder since it was queued is not freed but dropped from the list.
    static void clean_garbage();
    // Units waiting on the garbage list.
    static unsigned get_garbage_count();

private:
    unit_bank_t* m_bank;
    uint32_t m_index;
};

}  // namespace morva

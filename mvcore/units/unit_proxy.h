// unit proxies: the loader's placeholders that hold a name before its unit is read
#pragma once
#include "mvcore/units/unit_ptr.h"

namespace morva {

// Carries a name in the name tree and holds the unit it stands for twice: owned until
// an owning attribute takes the unit over, and referenced as the binding. Counts as an
// instance of every class in class checks.
class unit_proxy_u : public unit_t {
public:
    static const string class_name;
    static const unit_descriptor_t unit_descriptor;
    static const uint32_t fingerprint;
    static bool register_class(unit_bank_t& bank);
    static unit_base_t* create_instance(unit_system_t* system);
    static void destroy_instance(unit_base_t* unit, unit_system_t* system);

    explicit unit_proxy_u(unit_system_t* system);
    ~unit_proxy_u() override;
    void destroy() override;
    // A new, empty placeholder.
    unit_base_t* clone() const override;
    const unit_descriptor_t* get_descriptor() const override;

    owner_ptr_t<> owned;
    ref_ptr_t<> bound;
    // The loader's number for the placeholder (its place among the load's placeholders).
    uint32_t load_slot = 0;
};

}  // namespace morva

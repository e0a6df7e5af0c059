// entity test classes: small entity classes with value tables, pins and level records for the entity tests
#pragma once
#include <string>
#include <vector>

#include "mvshared/entity/entity.h"
#include "mvshared/entity/entity_pins.h"

// A base class with one single value, one fixed table of three and one value copying skips.
class probe_base_t : public morva::entity_t {
public:
    morva::evalue_def_t* get_evalue_root() override;
    morva::pin_def_t* get_pin_root() override;

    int32_t value = 0;
    int32_t items[3] = {};
    uint32_t item_count = 0;
    int32_t secret = 0;
    uint8_t mark = 0;
    // Pins: an accumulating int, a plain int, an output int with its wires, a text.
    int32_t sum = 0;
    int32_t plain = 0;
    int32_t out = 0;
    uint8_t out_mark = 0;
    morva::wire_t* out_wires = nullptr;
    char text[8] = {};
    uint8_t text_mark = 0;
};

// Defines "value" again on a field of its own: its record comes first in the chain.
class probe_derived_t : public probe_base_t {
public:
    morva::evalue_def_t* get_evalue_root() override;
    int32_t own_value = 0;
};

// Records every init and destroy call in a shared log; fails init at fail_level.
class level_probe_t : public morva::entity_t {
public:
    int init(int level) override;
    int destroy(int level) override;
    const morva::level_list_t* get_init_list() override;
    void handler() override;

    static std::vector<std::string> log;
    static int fail_level;
    static bool fail_enabled;
    static const morva::level_list_t own_init_list;
    int handled = 0;
};

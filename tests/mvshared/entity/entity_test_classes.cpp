// entity test classes: small entity classes with value tables, pins and level records for the entity tests
#include "tests/mvshared/entity/entity_test_classes.h"

#include <cstdio>

using namespace morva;

namespace {

// Describes the probe classes to the entity library as static chains of linked records, each
// naming a field by its offset, and hands the chains out through the root getters. A value lookup
// starts at the most derived record and follows the links down to entity_t::evd_rid, while the pin
// chain ends in null. The level class appends each of its init and destroy calls to one static
// log.
#define INT_EDITORS MV_EVD_EDITORS(int)

MV_ENTITY_RECORDS_BEGIN
evalue_def_t base_records[3] = {
    evd_single(&base_records[1], "value", ME_TYPE_INT, 0, 4, MV_ENTITY_OFFSET(probe_base_t, value),
               MV_ENTITY_OFFSET(probe_base_t, mark), nullptr, INT_EDITORS),
    [] {
        evalue_def_t d = evd_single(&base_records[2], "items", ME_TYPE_INT, 0, 4,
                                    MV_ENTITY_OFFSET(probe_base_t, items), -1, nullptr, INT_EDITORS);
        // The capacity has to match the length of items in probe_base_t, or appends could run past
        // the array. The count is given as the offset of item_count, not as a number.
        d.capacity = 3;
        d.count = MV_ENTITY_OFFSET(probe_base_t, item_count);
        return d;
    }(),
    evd_single(&entity_t::evd_rid, "secret", 0, 0, 4, MV_ENTITY_OFFSET(probe_base_t, secret), -1, nullptr,
               INT_EDITORS),
};

// Links on to base_records[0], so "value" stands in the chain twice and a search from this root
// meets own_value first.
evalue_def_t derived_records[1] = {
    evd_single(&base_records[0], "value", ME_TYPE_INT, 0, 4, MV_ENTITY_OFFSET(probe_derived_t, own_value), -1, nullptr,
               INT_EDITORS),
};

pin_def_t pins[4] = {
    {&pins[1], "sum", nullptr, PIN_INT, PIN_ACCUMULATE, 4, MV_ENTITY_OFFSET(probe_base_t, sum), -1, -1, -1, -1,
     mp_gen_set_int},
    {&pins[2], "plain", nullptr, PIN_INT, PIN_COMPARE, 4, MV_ENTITY_OFFSET(probe_base_t, plain), -1, -1, -1, -1,
     mp_gen_set_int},
    {&pins[3], "out", nullptr, PIN_INT, PIN_OUTPUT, 4, MV_ENTITY_OFFSET(probe_base_t, out),
     MV_ENTITY_OFFSET(probe_base_t, out_mark), -1, -1, MV_ENTITY_OFFSET(probe_base_t, out_wires), mp_gen_set_int},
    {nullptr, "text", nullptr, PIN_TEXT, 0, 8, MV_ENTITY_OFFSET(probe_base_t, text),
     MV_ENTITY_OFFSET(probe_base_t, text_mark), -1, -1, -1, mp_gen_set_string},
};
MV_ENTITY_RECORDS_END

}  // namespace

evalue_def_t* probe_base_t::get_evalue_root()
{
    return &base_records[0];
}

pin_def_t* probe_base_t::get_pin_root()
{
    return &pins[0];
}

evalue_def_t* probe_derived_t::get_evalue_root()
{
    return &derived_records[0];
}

// The log and the two fail settings are shared by every instance and are not reset here, so they
// carry over from one use to the next.
std::vector<std::string> level_probe_t::log;
int level_probe_t::fail_level = 0;
bool level_probe_t::fail_enabled = false;
// Level 0 again: the set stays -10, 0, 10.
const level_list_t level_probe_t::own_init_list = {&entity_t::init_list, 1, {0}};

int level_probe_t::init(int level)
{
    char line[128];
    snprintf(line, sizeof line, "init %s %d", name, level);
    log.push_back(line);
    // The call is logged before this decision, so a failing init shows up in the log too. Failure
    // needs all three: the switch on, the matching level and the name "bad".
    return fail_enabled && level == fail_level && std::string(name) == "bad" ? -1 : 0;
}

int level_probe_t::destroy(int level)
{
    char line[128];
    snprintf(line, sizeof line, "destroy %s %d", name, level);
    log.push_back(line);
    return 0;
}

const level_list_t* level_probe_t::get_init_list()
{
    return &own_init_list;
}

void level_probe_t::handler()
{
    ++handled;
}

// bindery: unit classes registered and unregistered by phase, in a given bank or the default system's
#include <gtest/gtest.h>

#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"

using namespace morva;

namespace {

// A throwaway class that exists to be registered. The suffix of its C++ name is not part of the
// lookup name: the tests find it as "bound_probe".
class bound_probe_u : public unit_t {
    MV_UNIT_CLASS(bound_probe_u, unit_t)
};

}  // namespace

MV_UNIT_DEFINE(bound_probe_u)

namespace {

const unit_descriptor_t* find(unit_bank_t& bank)
{
    // Gives the registered descriptor itself, or null when the bank has no such class, so the
    // tests can compare addresses.
    return bank.get_descriptor(string("bound_probe"));
}

TEST(bindery_units, phases_register_unregister_or_leave_the_class_alone)
{
    unit_bank_t bank;
    // The value 2 is neither of the two named phases. Trying it on an empty bank and again on a
    // filled one shows that it neither adds nor removes, yet still reports success.
    EXPECT_TRUE(bindery_t(bindery_phase_t(2)).update_unit(bound_probe_u::unit_descriptor, &bank));
    EXPECT_EQ(find(bank), nullptr);
    EXPECT_TRUE(bindery_t(BINDERY_REGISTER).update_unit(bound_probe_u::unit_descriptor, &bank));
    EXPECT_EQ(find(bank), &bound_probe_u::unit_descriptor);
    EXPECT_TRUE(bindery_t(bindery_phase_t(2)).update_unit(bound_probe_u::unit_descriptor, &bank));
    EXPECT_EQ(find(bank), &bound_probe_u::unit_descriptor);
    EXPECT_TRUE(bindery_t(BINDERY_UNREGISTER).update_unit(bound_probe_u::unit_descriptor, &bank));
    EXPECT_EQ(find(bank), nullptr);
}

TEST(bindery_units, without_a_bank_the_default_system_bank_is_used)
{
    unit_bank_t bank;
    unit_system_t usystem(bank);
    unit_system_t* before = unit_system_t::get_default();
    // From here a null bank argument leads to the local bank, where find can see the result.
    usystem.set_default();
    EXPECT_TRUE(bindery_t(BINDERY_REGISTER).update_unit(bound_probe_u::unit_descriptor, nullptr));
    EXPECT_EQ(find(bank), &bound_probe_u::unit_descriptor);
    EXPECT_TRUE(bindery_t(BINDERY_UNREGISTER).update_unit(bound_probe_u::unit_descriptor, nullptr));
    EXPECT_EQ(find(bank), nullptr);
    // Both usystem and bank end with this scope, so a default that stood before the test is put
    // back.
    if (before)
        before->set_default();
}

}  // namespace

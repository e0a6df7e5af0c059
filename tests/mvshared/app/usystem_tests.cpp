// application unit system tests: the default unit system made, counted and dropped with its classes registered
#include <gtest/gtest.h>

#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/window.h"

using namespace morva;

namespace {

// Checks how common_create_usystem() and common_destroy_usystem() share one default unit system.
// Creates and destroys are counted, so the system made by the first create goes with the last
// matching destroy. A default set by other code is left alone: it is not replaced, filled with
// classes or dropped. Both tests first require that no default exists, so one left over from an
// earlier test fails them.
TEST(common_usystem_test_t, registers_the_packet_and_interface_classes_and_counts_its_uses)
{
    ASSERT_EQ(unit_system_t::get_default(), nullptr);
    ASSERT_TRUE(common_create_usystem());
    unit_system_t* made = unit_system_t::get_default();
    ASSERT_NE(made, nullptr);
    // The order matters: entry i must be class 2 + i, so pp_camera_u, entry 1, is class 3. With
    // nine entries the bank must hold 11 classes.
    const unit_descriptor_t* const expected[] = {
        &parameter_packet_holder_u::unit_descriptor, &pp_camera_u::unit_descriptor,
        &pp_model_u::unit_descriptor,                &pp_fog_u::unit_descriptor,
        &ui::view_u::unit_descriptor,                &ui::group_u::unit_descriptor,
        &ui::window_u::unit_descriptor,              &ui::handler_u::unit_descriptor,
        &ui::template_manager_u::unit_descriptor};
    unit_bank_t& bank = made->get_bank();
    // The two root classes, then these in registration order.
    ASSERT_EQ(bank.get_class_count(), 2u + std::size(expected));
    for (unsigned i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(bank.get_descriptor(bank.get_class_name(2 + i)), expected[i]) << i;

    // The uses go from 1 to 2 here, then to 1 and 0 below, so the system survives the first
    // destroy and goes with the second.
    ASSERT_TRUE(common_create_usystem());
    EXPECT_EQ(unit_system_t::get_default(), made);
    common_destroy_usystem();
    EXPECT_EQ(unit_system_t::get_default(), made);
    common_destroy_usystem();
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
    // A use too many changes nothing.
    common_destroy_usystem();
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
}

TEST(common_usystem_test_t, a_default_system_made_elsewhere_is_neither_replaced_nor_dropped)
{
    ASSERT_EQ(unit_system_t::get_default(), nullptr);
    unit_bank_t bank;
    // Declared after the bank it is built over, so it is destroyed before it.
    unit_system_t system(bank);
    system.set_default();
    EXPECT_TRUE(common_create_usystem());
    EXPECT_EQ(unit_system_t::get_default(), &system);
    common_destroy_usystem();
    EXPECT_EQ(unit_system_t::get_default(), &system);
    // One class of the shared list is looked up to show that the create call did not register it
    // in a bank made elsewhere.
    EXPECT_EQ(bank.get_descriptor(pp_camera_u::class_name), nullptr);
}

}  // namespace

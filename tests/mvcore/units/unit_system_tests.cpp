// unit banks and systems: registration, creation, class identity, the garbage list
#include "tests/mvcore/units/unit_test_classes.h"

using namespace test_units;

namespace {

// A second class that claims the type name "item".
const unit_attribute_t impostor_attributes[] = {{nullptr, 0, UA_END, nullptr, nullptr, 0}};
// Uses the same type name as item_u, so only the descriptor's address tells the two classes apart.
const string impostor_name("item");
const uint32_t impostor_fingerprint = 1;
// The descriptor stores the addresses of the name and the fingerprint, so both are namespace
// constants that outlive any bank the descriptor is given to.
const unit_descriptor_t impostor = {&impostor_name, nullptr, nullptr, &unit_t::unit_descriptor, impostor_attributes,
                                    &impostor_fingerprint};

using unit_bank = unit_fixture;
using unit_system = unit_fixture;
using unit_garbage = unit_fixture;
using unit_header = unit_fixture;

}  // namespace

TEST_F(unit_bank, registering_twice_is_noted_and_a_taken_name_refused)
{
    message_capture_t log;
    // SetUp has already registered item_u, so this is the second registration. The same descriptor
    // again is harmless: it returns true and leaves a verbose note.
    EXPECT_TRUE(bank->register_class(item_u::unit_descriptor));
    EXPECT_TRUE(log.has("[unit] Unit type 'item' registered twice.", message_t::VERBOSE));
    // Same name but another descriptor address, so the bank refuses it, and the first holder keeps
    // the name.
    EXPECT_FALSE(bank->register_class(impostor));
    EXPECT_TRUE(log.has("[unit] Attempt to register unit type 'item', but the type name is already taken."));
    EXPECT_EQ(bank->get_descriptor("item"), &item_u::unit_descriptor);
}

TEST_F(unit_bank, unregistering_and_registration_order)
{
    message_capture_t log;
    // Eight is the six classes registered by SetUp plus two that the bank brings itself, unit_base
    // and unit. Those two come first, so item, the first in SetUp's list, has index 2 and
    // unit_proxy, the last, has index 7. Reordering SetUp's list breaks these checks.
    ASSERT_EQ(bank->get_class_count(), 8u);
    EXPECT_STREQ(bank->get_class_name(0).c_str(), "unit_base");
    EXPECT_STREQ(bank->get_class_name(1).c_str(), "unit");
    EXPECT_STREQ(bank->get_class_name(2).c_str(), "item");
    EXPECT_STREQ(bank->get_class_name(7).c_str(), "unit_proxy");

    // The call reports the mismatch and returns false, yet the entry under that name is gone
    // afterwards. That is why unregistering item_u itself then finds nothing to remove.
    EXPECT_FALSE(bank->unregister_class(impostor));
    EXPECT_TRUE(log.has("[unit] Unregister unit type 'item', but there was some other class registered under this name."));
    EXPECT_EQ(bank->get_descriptor("item"), nullptr);
    EXPECT_FALSE(bank->unregister_class(item_u::unit_descriptor));
    EXPECT_TRUE(log.has("[unit] Attempt to unregister unit type 'item' - but it was not registered at all.",
                        message_t::VERBOSE));
    EXPECT_TRUE(bank->unregister_class(probe_u::unit_descriptor));
    EXPECT_EQ(bank->get_descriptor("Probe"), nullptr);

    // Drops the classes added by the fixture but keeps the bank's own two, so the count falls back
    // to 2.
    bank->reset();
    EXPECT_EQ(bank->get_class_count(), 2u);
    EXPECT_NE(bank->get_descriptor("unit"), nullptr);
}

TEST_F(unit_system, creation_by_type_name)
{
    message_capture_t log;
    EXPECT_EQ(system->create_unit("no_such_type"), nullptr);
    // Type names are matched with case. An unknown name gives null without a message, unlike an
    // abstract class, which stops the program.
    EXPECT_EQ(system->create_unit("Item"), nullptr);
    EXPECT_TRUE(log.entries.empty());
    unit_base_t* unit = system->create_unit("item");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->get_descriptor(), &item_u::unit_descriptor);
    EXPECT_EQ(unit->get_system(), system);
    // The flags word carries the index of the creating system together with the alive bit, so a
    // comparison with UF_ALIVE alone would fail for a system with a nonzero index.
    EXPECT_EQ(unit->get_flags(), UF_ALIVE | system->get_index());
    EXPECT_EQ(unit->get_ref_count(), 0u);
    // The unit starts with a reference count of 0 and no holder, so no release would dispose of
    // it; the test has to do so itself.
    unit_base_t::destroy_unowned(unit);
    EXPECT_EQ(system->find_unit_type("special_item"), &special_item_u::unit_descriptor);
}

TEST_F(unit_system, type_names_and_fingerprints)
{
    EXPECT_EQ(unit_system_t::compute_fingerprint(""), 0u);
    // The value fits a hash that multiplies by 31 and adds the next character: 'a' is 97 and 'b'
    // is 98, so 97 * 31 + 98 = 3105. Starting from 0, the empty string stays 0.
    EXPECT_EQ(unit_system_t::compute_fingerprint("ab"), 3105u);
    EXPECT_STREQ(special_item_u::class_name.c_str(), "special_item");
    EXPECT_STREQ(unit_proxy_u::class_name.c_str(), "unit_proxy");
    // The fingerprint is taken from the full C++ class name, suffix included, while class_name
    // drops the suffix. Hashing class_name would therefore give a different number.
    EXPECT_EQ(special_item_u::fingerprint, unit_system_t::compute_fingerprint("special_item_u"));
    EXPECT_EQ(unit_t::fingerprint, unit_system_t::compute_fingerprint("unit_t"));
    // An abstract class has no create function in its descriptor.
    EXPECT_EQ(shape_u::unit_descriptor.create, nullptr);
}

TEST_F(unit_system, inheritance_and_attribute_lookup)
{
    const unit_descriptor_t* special = &special_item_u::unit_descriptor;
    // A class counts as inheriting from itself.
    EXPECT_TRUE(unit_system_t::inherits_from(special, special));
    EXPECT_TRUE(unit_system_t::inherits_from(special, &item_u::unit_descriptor));
    EXPECT_TRUE(unit_system_t::inherits_from(special, &unit_base_t::unit_descriptor));
    EXPECT_FALSE(unit_system_t::inherits_from(&item_u::unit_descriptor, special));
    EXPECT_FALSE(unit_system_t::inherits_from(nullptr, special));
    // The proxy is not derived from special_item_u, yet it passes as a descendant, so that a
    // placeholder can stand where such a unit is expected. The fingerprint overload must agree
    // with the descriptor overload on this.
    EXPECT_TRUE(unit_system_t::inherits_from(&unit_proxy_u::unit_descriptor, special));
    EXPECT_TRUE(unit_system_t::inherits_from(special, item_u::fingerprint));
    EXPECT_FALSE(unit_system_t::inherits_from(&item_u::unit_descriptor, special_item_u::fingerprint));
    EXPECT_TRUE(unit_system_t::inherits_from(&unit_proxy_u::unit_descriptor, special_item_u::fingerprint));
    EXPECT_FALSE(unit_system_t::inherits_from(nullptr, unit_t::fingerprint));

    // The lookup climbs from special_item_u to its base, and the owner field tells which class
    // declared the attribute. It does not go down: unit_t does not find "value".
    const unit_attribute_t* value = unit_system_t::get_attribute_descriptor(special, "value");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->owner, &item_u::unit_descriptor);
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(special, "Value"), nullptr);
    EXPECT_EQ(unit_system_t::get_attribute_descriptor(&unit_t::unit_descriptor, "value"), nullptr);
}

TEST_F(unit_system, default_system_and_system_table)
{
    message_capture_t log;
    EXPECT_EQ(unit_system_t::get_default(), system);
    {
        // Shares the fixture's bank and takes the next slot in the system table, index 1.
        unit_system_t second(*bank);
        EXPECT_EQ(second.get_index(), 1u);
        EXPECT_EQ(unit_system_t::get_system(1), &second);
        second.set_default();
        EXPECT_TRUE(log.has("[unit] Stealing the default unit system.", message_t::WARNING));
    }
    // The destructor of the second system cleared both its table slot and the default. The default
    // does not fall back to the fixture's system, which has to be set again.
    EXPECT_EQ(unit_system_t::get_default(), nullptr);
    EXPECT_EQ(unit_system_t::get_system(1), nullptr);
    log.entries.clear();
    // No default is left to replace, so this time there is no warning.
    system->set_default();
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(unit_system, ninth_system_stops_the_program)
{
    // In this style googletest runs the test again in a child process, so the fixture is set up
    // there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The fixture's system already takes one place, so the eighth pass of the loop asks for the
    // ninth system. The console object is made inside the statement so that it exists in the
    // child, whose error output is matched against the pattern.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            std::vector<unit_system_t*> more;
            for (int i = 0; i < 8; ++i)
                more.push_back(new unit_system_t(*bank));
        },
        "\\[unit\\] Can not create more unit systems - already UF_UNIT_SYTEMS_COUNT systems exist\\.");
}

TEST_F(unit_system, abstract_classes_cannot_be_created)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            system->create_unit("shape");
        },
        "Attempt to instantiate abstract unit type\\.");
}

TEST_F(unit_garbage, units_queued_while_emptying_are_freed_in_the_same_call)
{
    // A placeholder let go of without being destroyed still holds its unit; freeing it
    // releases that unit, which is queued behind it.
    unit_proxy_u* proxy = static_cast<unit_proxy_u*>(system->create_unit(unit_proxy_u::unit_descriptor));
    item_u* item = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    // The proxy now holds the item, so the item is not queued until the proxy itself is freed.
    proxy->bound.set(item);
    {
        // Raises the proxy's count from 0 to 1 and back to 0 at the end of the block, and that
        // drop queues it.
        ref_ptr_t<> holder(proxy);
    }
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    // The list holds one entry at the start, but two units have to go. A pass over a length fixed
    // beforehand would leave the item queued and freed at 0.
    unit_system_t::clean_garbage();
    EXPECT_EQ(item_u::freed, 1);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
}

TEST_F(unit_garbage, owned_units_are_destroyed_with_their_owner)
{
    item_u* parent = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    item_u* child = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    parent->child.set(child);
    owner_ptr_t<> holder;
    holder.set(parent);
    // Clearing the owner destroys the parent; item_u::destroy then destroys its attributes, which
    // reaches the owned child, so the counter ends at 2.
    holder.clear();
    EXPECT_EQ(item_u::destroyed, 2);
    // Reading the child is still valid here: destroyed units keep their memory until clean_garbage
    // frees them.
    EXPECT_FALSE(child->is_alive());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 2u);
    unit_system_t::clean_garbage();
    EXPECT_EQ(item_u::freed, 2);
}

TEST_F(unit_garbage, a_unit_is_queued_once_and_not_freed_while_held_again)
{
    item_u* unit = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    {
        ref_ptr_t<item_u> a(unit);
    }
    {
        ref_ptr_t<item_u> b(unit);
    }
    // Both blocks dropped the count to 0, but the second found the unit already queued. A second
    // entry would risk freeing it twice.
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);

    // Takes a reference while the unit is still queued, so clean_garbage has to look at the count
    // before it frees.
    ref_ptr_t<item_u> again(unit);
    unit_system_t::clean_garbage();
    EXPECT_EQ(item_u::freed, 0);
    EXPECT_EQ(again.get(), unit);
    again.clear();
    unit_system_t::clean_garbage();
    EXPECT_EQ(item_u::freed, 1);
}

TEST_F(unit_header, anonymous_units_and_type_functions)
{
    unit_base_t* unit = make<unit_base_t>();
    EXPECT_TRUE(unit->is_anonymous());
    EXPECT_TRUE(unit->is_nameless());
    string_dyn_t<> name;
    ASSERT_TRUE(unit->get_name(&name));
    // rfind with position 0 tests for a prefix; the rest of the generated name is left open.
    EXPECT_EQ(std::string(name.c_str()).rfind("_nameless.", 0), 0u);
    // The copy is not put into the fixture's keep list, unlike units from make, so it needs its
    // own destroy_unowned.
    unit_base_t* copy = unit->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->get_descriptor(), &unit_base_t::unit_descriptor);
    EXPECT_EQ(copy->get_system(), system);
    unit_base_t::destroy_unowned(copy);

    for (uint32_t code = 0; code <= UA_CODE_MAX; ++code) {
        const unit_attr_type_t type = static_cast<unit_attr_type_t>(code);
        // Scalar codes are odd and the array of a type is the next even code: 12 is an array whose
        // element type is 11, while 11 gives itself. Code 0 is even but no array, hence the extra
        // test.
        EXPECT_EQ(unit_attr_type_is_array(type), code != 0 && code % 2 == 0) << code;
        EXPECT_EQ(unit_attr_type_element_type(type), code % 2 == 0 && code ? code - 1 : code) << code;
        EXPECT_EQ(unit_attr_type_is_unit(type), code >= 47 && code <= 50) << code;
    }
}

TEST_F(unit_header, enumeration_lookups)
{
    const unit_attr_t<UA_ENUM>* menu = attr("mode")->get_domain<UA_ENUM>();
    int value = -1;
    EXPECT_TRUE(unit_base_t::lookup_enum_value(menu, "radio", &value));
    EXPECT_EQ(value, 2);
    EXPECT_FALSE(unit_base_t::lookup_enum_value(menu, "zoom", &value));
    // "aaa" sorts before all the symbol names and "zoom" after them, so the search is tried past
    // both ends of the name table.
    EXPECT_FALSE(unit_base_t::lookup_enum_value(menu, "aaa", &value));
    EXPECT_FALSE(unit_base_t::lookup_enum_value(menu, "Radio", &value));
    EXPECT_FALSE(unit_base_t::lookup_enum_value(nullptr, "radio", &value));
    // The values are 0, 1, 2 and 5, so 5 sits at index 3. Using the value as an index would miss
    // it, and would wrongly find a symbol for 3.
    ASSERT_NE(unit_base_t::lookup_enum_symbol(menu, 5), nullptr);
    EXPECT_STREQ(unit_base_t::lookup_enum_symbol(menu, 5)->c_str(), "menu");
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(menu, 3), nullptr);
    EXPECT_EQ(unit_base_t::lookup_enum_symbol(nullptr, 0), nullptr);
}

// unit names: the global name tree, lookups, renaming and nameless names
#include <cstdio>

#include "tests/mvcore/units/unit_test_classes.h"

using namespace test_units;

namespace {

using unit_names = unit_fixture;

std::string name_of(const unit_base_t* unit)
{
    string_dyn_t<> name;
    EXPECT_TRUE(unit->get_name(&name));
    return name.c_str();
}

}  // namespace

TEST_F(unit_names, dots_separate_and_empty_components_are_dropped)
{
    item_u* unit = make_named<item_u>("..a..b.");
    EXPECT_EQ(name_of(unit), "a.b");
    EXPECT_EQ(unit_system_t::find_unit("a.b"), unit);
    EXPECT_EQ(unit_system_t::find_unit(".a.b"), unit);
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit(""), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("..."), nullptr);
    EXPECT_FALSE(unit->is_nameless());
    token_t b = 0;
    string_to_token(&b, "b");
    EXPECT_EQ(unit->get_name_suffix(), b);
}

TEST_F(unit_names, lookups_ignore_letter_case_and_names_print_small)
{
    item_u* unit = make_named<item_u>("UI.Template.Manager");
    EXPECT_EQ(name_of(unit), "ui.template.manager");
    EXPECT_EQ(unit_system_t::find_unit("ui.template.manager"), unit);
    EXPECT_EQ(unit_system_t::find_unit("UI.TEMPLATE.MANAGER"), unit);
}

TEST_F(unit_names, a_name_and_a_node_may_share_a_component)
{
    item_u* ab = make_named<item_u>("a.b");
    item_u* abc = make_named<item_u>("a.b.c");
    item_u* top = make_named<item_u>("a");
    EXPECT_EQ(unit_system_t::find_unit("a.b"), ab);
    EXPECT_EQ(unit_system_t::find_unit("a.b.c"), abc);
    EXPECT_EQ(unit_system_t::find_unit("a"), top);
}

TEST_F(unit_names, invalid_and_taken_names_are_refused)
{
    item_u* first = make_named<item_u>("city.prague");
    item_u* second = make<item_u>();
    EXPECT_FALSE(second->set_name("city.prague"));
    EXPECT_TRUE(second->is_nameless());
    EXPECT_EQ(unit_system_t::find_unit("city.prague"), first);
    EXPECT_TRUE(first->set_name("CITY.Prague"));
    EXPECT_EQ(name_of(first), "city.prague");

    for (const char* bad : {"", "..", "a.abcdefghijklm", "a.b-c", "a b", "_nameless.12", "_NAMELESS"})
        EXPECT_FALSE(second->set_name(bad)) << bad;
    EXPECT_TRUE(second->is_nameless());
    EXPECT_TRUE(second->unit_name_t::set_name("_nameless.12ab", false));
    EXPECT_EQ(unit_system_t::find_unit("_nameless.12AB"), second);
}

TEST_F(unit_names, renaming_prunes_nodes_left_empty)
{
    item_u* unit = make_named<item_u>("a.b");
    ASSERT_TRUE(unit->set_name("c"));
    EXPECT_EQ(unit_system_t::find_unit("a.b"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("c"), unit);
    // Node a is gone: a unit can take the one-component name a, and a.b finds nothing.
    item_u* other = make_named<item_u>("a");
    EXPECT_EQ(unit_system_t::find_unit("a"), other);
    EXPECT_EQ(unit_system_t::find_unit("a.b"), nullptr);

    // A node that still has units under it stays.
    make_named<item_u>("x.y");
    item_u* z = make_named<item_u>("x.z");
    ASSERT_TRUE(z->set_name("q"));
    EXPECT_NE(unit_system_t::find_unit("x.y"), nullptr);
}

TEST_F(unit_names, destroyed_units_keep_a_printable_name_but_are_not_found)
{
    item_u* unit = make_named<item_u>("truck.cab");
    keep.back().release().take();  // hand it out of the fixture's owner
    unit_base_t::destroy_unowned(unit);
    EXPECT_FALSE(unit->is_alive());
    EXPECT_EQ(unit_system_t::find_unit("truck.cab"), nullptr);
    EXPECT_EQ(name_of(unit), "truck.cab");
    // The name is free for a new unit while the old one waits for the garbage list.
    item_u* next = make_named<item_u>("truck.cab");
    EXPECT_EQ(unit_system_t::find_unit("truck.cab"), next);
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::find_unit("truck.cab"), next);
}

TEST_F(unit_names, nameless_names_print_the_whole_address_in_groups_of_four)
{
    item_u* unit = make<item_u>();
    EXPECT_TRUE(unit->is_nameless());
    char digits[32];
    snprintf(digits, sizeof(digits), "%016llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(unit)));
    std::string d(digits);
    EXPECT_EQ(name_of(unit), "_nameless." + d.substr(0, 4) + "." + d.substr(4, 4) + "." + d.substr(8, 4) + "." +
                                 d.substr(12, 4));
    token_t suffix = 0;
    ASSERT_TRUE(string_to_token(&suffix, d.substr(12, 4).c_str()));
    EXPECT_EQ(unit->get_name_suffix(), suffix);
}

TEST_F(unit_names, a_name_moves_to_another_unit)
{
    unit_proxy_u* proxy = make<unit_proxy_u>();
    ASSERT_TRUE(proxy->unit_name_t::set_name("depot.one", false));
    item_u* sibling = make_named<item_u>("depot.two");
    item_u* unit = make_named<item_u>("old");
    unit->take_name_from(proxy);
    EXPECT_EQ(unit_system_t::find_unit("depot.one"), unit);
    EXPECT_EQ(unit_system_t::find_unit("depot.two"), sibling);
    EXPECT_EQ(unit_system_t::find_unit("old"), nullptr);
    EXPECT_TRUE(proxy->is_nameless());
    EXPECT_TRUE(proxy->is_proxy());
}

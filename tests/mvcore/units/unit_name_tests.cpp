// unit names: the global name tree, lookups, renaming and nameless names
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mvcore/alloc_hooks.h"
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

// ---- the name index

namespace {

// Vector allocations of at least this many bytes fail while a test asks for it.
size_t g_fail_from = 0;

void* failing_new_vector(size_t size)
{
    return g_fail_from && size >= g_fail_from ? nullptr : malloc(size);
}

// Refuses large vector allocations (the index's tables) while alive.
struct large_allocations_fail_t {
    mvcore_alloc_fn_t saved = mvcore_system_new_vector;
    explicit large_allocations_fail_t(size_t from)
    {
        g_fail_from = from;
        mvcore_system_new_vector = failing_new_vector;
    }
    ~large_allocations_fail_t()
    {
        mvcore_system_new_vector = saved;
        g_fail_from = 0;
    }
};

std::string numbered(const char* prefix, int i)
{
    return std::string(prefix) + std::to_string(i);
}

}  // namespace

TEST_F(unit_names, many_siblings_are_found_through_renames_moves_and_deaths)
{
    // Thousands of units in one list and nodes in one list, as a large file makes them.
    std::vector<item_u*> units;
    for (int i = 0; i < 3000; ++i)
        units.push_back(make_named<item_u>(numbered("bench.p", i).c_str()));
    for (int i = 0; i < 500; ++i)
        make_named<item_u>((numbered("city", i) + ".depot").c_str());
    for (int i = 0; i < 3000; i += 7)
        EXPECT_EQ(unit_system_t::find_unit(numbered("BENCH.P", i).c_str()), units[size_t(i)]) << i;
    EXPECT_NE(unit_system_t::find_unit("city499.depot"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("bench.p3000"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("city500.depot"), nullptr);

    // A renamed unit is found under its new name only; its old node list keeps the rest.
    ASSERT_TRUE(units[5]->set_name("moved.p5"));
    EXPECT_EQ(unit_system_t::find_unit("bench.p5"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("moved.p5"), units[5]);
    EXPECT_FALSE(units[6]->set_name("moved.p5"));

    // A name handed to another unit (as the loader does) is found on the new holder.
    unit_proxy_u* proxy = make<unit_proxy_u>();
    ASSERT_TRUE(proxy->unit_name_t::set_name("bench.q1", false));
    item_u* target = make<item_u>();
    target->take_name_from(proxy);
    EXPECT_EQ(unit_system_t::find_unit("bench.q1"), target);

    // Pruned nodes leave the index: the renamed node's only unit goes, the node goes.
    ASSERT_TRUE(units[5]->set_name("back.p5"));
    EXPECT_EQ(unit_system_t::find_unit("moved.p5"), nullptr);
    item_u* top = make_named<item_u>("moved");
    EXPECT_EQ(unit_system_t::find_unit("moved"), top);
}

TEST_F(unit_names, names_freed_and_given_again_stay_found)
{
    // Units die and new ones take their places in the index, in the order a loaded
    // file and its release go through them.
    std::vector<item_u*> units;
    for (int i = 0; i < 3000; ++i)
        units.push_back(make_named<item_u>(numbered("bench.p", i).c_str()));
    for (int i = 0; i < 3000; i += 3)
        units[size_t(i)]->unlink();
    std::vector<item_u*> later;
    for (int i = 0; i < 1500; ++i)
        later.push_back(make_named<item_u>(numbered("bench.q", i).c_str()));
    for (int i = 0; i < 3000; ++i)
        EXPECT_EQ(unit_system_t::find_unit(numbered("bench.p", i).c_str()), i % 3 ? units[size_t(i)] : nullptr) << i;
    for (int i = 0; i < 1500; ++i)
        EXPECT_EQ(unit_system_t::find_unit(numbered("bench.q", i).c_str()), later[size_t(i)]) << i;
    // A freed name is free for another unit.
    ASSERT_TRUE(later[0]->set_name("bench.p0"));
    EXPECT_EQ(unit_system_t::find_unit("bench.p0"), later[0]);
    EXPECT_EQ(unit_system_t::find_unit("bench.q0"), nullptr);
}

TEST_F(unit_names, dying_units_may_share_a_name_with_each_other_and_a_new_unit)
{
    std::vector<item_u*> dying;
    for (int round = 0; round < 3; ++round) {
        item_u* unit = make_named<item_u>("depot.truck");
        EXPECT_EQ(unit_system_t::find_unit("depot.truck"), unit);
        keep.back().release().take();
        unit_base_t::destroy_unowned(unit);
        EXPECT_EQ(unit_system_t::find_unit("depot.truck"), nullptr);
        dying.push_back(unit);
    }
    item_u* live = make_named<item_u>("depot.truck");
    EXPECT_EQ(unit_system_t::find_unit("depot.truck"), live);
    for (item_u* unit : dying)
        EXPECT_EQ(name_of(unit), "depot.truck");
    // Freeing the dying ones unlinks them without touching the live holder's entry.
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::find_unit("depot.truck"), live);
    ASSERT_TRUE(live->set_name("depot.van"));
    EXPECT_EQ(unit_system_t::find_unit("depot.truck"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("depot.van"), live);
}

TEST_F(unit_names, an_index_that_cannot_grow_is_reported_and_the_lists_still_answer)
{
    message_capture_t log;
    std::vector<item_u*> units;
    {
        // The index starts small; from 16 KiB on its tables cannot be had.
        large_allocations_fail_t fail(16 * 1024);
        for (int i = 0; i < 2000; ++i)
            units.push_back(make_named<item_u>(numbered("n.u", i).c_str()));
        EXPECT_EQ(log.count_of("[unit] The name index could not grow"), 1u) << log.all();
        for (int i = 0; i < 2000; i += 3)
            EXPECT_EQ(unit_system_t::find_unit(numbered("n.u", i).c_str()), units[size_t(i)]) << i;
        EXPECT_EQ(unit_system_t::find_unit("n.u2000"), nullptr);
        ASSERT_TRUE(units[10]->set_name("n.renamed"));
        EXPECT_EQ(unit_system_t::find_unit("n.u10"), nullptr);
        EXPECT_FALSE(units[11]->set_name("n.u12"));
    }
    // Memory again: the next name refills the index and every name is found.
    item_u* later = make_named<item_u>("n.later");
    EXPECT_EQ(unit_system_t::find_unit("n.later"), later);
    for (int i = 0; i < 2000; i += 3)
        EXPECT_EQ(unit_system_t::find_unit(numbered("n.u", i).c_str()), i == 10 ? nullptr : units[size_t(i)]) << i;
    EXPECT_EQ(unit_system_t::find_unit("n.renamed"), units[10]);
    EXPECT_EQ(log.count_of("[unit] The name index"), 1u) << log.all();
}

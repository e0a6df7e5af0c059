// unit loading: every unit file of a folder and one unit file, their units kept by class family, and the game's world units
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game_proc.h"
#include "game/management/unit_loading.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/app/common_usystem.h"
#include "tests/game/module/game_host_test.h"

using namespace morva;

namespace {

// A small family: a base, a class derived from it, and a class of its own.
class loading_base_u : public unit_t {
    MV_UNIT_CLASS(loading_base_u, unit_t)
};
// Filtering by loading_base keeps units of this class too, since the filter accepts derived
// classes as well as the named one.
class loading_derived_u : public loading_base_u {
    MV_UNIT_CLASS(loading_derived_u, loading_base_u)
};
// Shares only unit_t with the other two, so a filter by loading_base drops its units and a null
// filter keeps them.
class loading_other_u : public unit_t {
    MV_UNIT_CLASS(loading_other_u, unit_t)
};

MV_UNIT_DEFINE(loading_base_u)
MV_UNIT_DEFINE(loading_derived_u)
MV_UNIT_DEFINE(loading_other_u)

// A unit file of (type name, unit name) pairs.
std::string unit_file(const std::vector<std::pair<std::string, std::string>>& units)
{
    // The pair ("loading_base", "a.base") becomes "loading_base : a.base {", a line with "}" and
    // nothing between them, so such a unit carries no attributes. The files name the classes
    // without their _u ending.
    std::string text = "VktNunit\n{\n";
    for (const auto& [type, name] : units)
        text += type + " : " + name + " {\n}\n";
    return text + "}\n";
}

// Registers the three classes in the unit bank for the length of one test and owns the units
// loaded into the array. Each SetUp step is undone in TearDown in the opposite order, around the
// game host of the base class.
class unit_loading_test_t : public game_host_test_t {
protected:
    void SetUp() override
    {
        game_host_test_t::SetUp();
        common_create_usystem();
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        loading_base_u::register_class(bank);
        loading_derived_u::register_class(bank);
        loading_other_u::register_class(bank);
    }

    void TearDown() override
    {
        // The units go first, then the garbage, and only then the classes, so that no unit
        // outlives its descriptor or the unit system that made it.
        units.clear();
        unit_system_t::clean_garbage();
        unit_bank_t& bank = unit_system_t::get_default()->get_bank();
        bank.unregister_class(loading_base_u::unit_descriptor);
        bank.unregister_class(loading_derived_u::unit_descriptor);
        bank.unregister_class(loading_other_u::unit_descriptor);
        common_destroy_usystem();
        game_host_test_t::TearDown();
    }

    // An empty slot gives an empty name instead of being skipped, so a unit that failed to arrive
    // still shows up as a difference in the comparison.
    static std::vector<std::string> names_of(const unit_owner_array_t& array)
    {
        std::vector<std::string> names;
        for (const owner_ptr_t<>& unit : array) {
            string_dyn_t<> name;
            if (unit.get())
                unit.get()->get_name(&name);
            names.push_back(name.c_str());
        }
        return names;
    }
    // Used for folder loads, where the tests don't rely on the order in which the files of a
    // folder are read.
    static std::vector<std::string> sorted(std::vector<std::string> names)
    {
        std::sort(names.begin(), names.end());
        return names;
    }

    unit_owner_array_t units;
};

TEST_F(unit_loading_test_t, a_folder_gives_the_units_of_the_family_from_its_own_vkt_files)
{
    // Six files, two of which count. a.vkt gives its base unit but not the other one, and d.vkt
    // passes through its derived class. The upper-case suffix, the .txt ending and the subfolder
    // keep b, c and e out, and the unknown attribute in f.vkt costs that file its unit.
    put_file("unit/dir/a.vkt", unit_file({{"loading_base", "a.base"}, {"loading_other", "a.other"}}));
    put_file("unit/dir/b.VKT", unit_file({{"loading_base", "b.base"}}));
    put_file("unit/dir/c.vkt.txt", unit_file({{"loading_base", "c.base"}}));
    put_file("unit/dir/d.vkt", unit_file({{"loading_derived", "d.derived"}}));
    put_file("unit/dir/sub/e.vkt", unit_file({{"loading_base", "e.base"}}));
    put_file("unit/dir/f.vkt", "VktNunit\n{\nloading_base : f.base {\n nonsense: 1\n}\n}\n");

    // One unreadable file does not fail the folder: the load still answers true with f.vkt in it.
    EXPECT_TRUE(load_unit_directory(units, &loading_base_u::unit_descriptor, string("/unit/dir")));
    EXPECT_EQ(sorted(names_of(units)), (std::vector<std::string>{"a.base", "d.derived"}));
    EXPECT_FALSE(m_messages.has("Unable to load unit defined in")) << m_messages.all();

    // Without a class every unit is kept, appended behind what the array held.
    put_file("unit/all/g.vkt", unit_file({{"loading_other", "g.other"}, {"loading_base", "g.base"}}));
    EXPECT_TRUE(load_unit_directory(units, nullptr, string("/unit/all")));
    // Two units from the first folder and two from this one. Nothing is cleared between the loads.
    EXPECT_EQ(units.count(), 4u);
    EXPECT_EQ(sorted(names_of(units)), (std::vector<std::string>{"a.base", "d.derived", "g.base", "g.other"}));
}

TEST_F(unit_loading_test_t, a_missing_folder_is_reported_and_changes_nothing)
{
    EXPECT_FALSE(load_unit_directory(units, nullptr, string("/unit/none")));
    EXPECT_TRUE(m_messages.has("can't init unit directory (/unit/none)", message_t::ERROR)) << m_messages.all();
    EXPECT_EQ(units.count(), 0u);
}

TEST_F(unit_loading_test_t, one_file_gives_its_units_of_the_family_and_a_bad_file_leaves_the_array_alone)
{
    put_file("def/list.vkt", unit_file({{"loading_other", "l.other"}, {"loading_derived", "l.derived"},
                                         {"loading_base", "l.base"}}));
    // The text ends inside the unit, with neither closing brace, so the file opens but can't be
    // parsed. That separates this failure from the missing file, and each has its own message.
    put_file("def/broken.vkt", "VktNunit\n{\nloading_base : x {\n");
    EXPECT_TRUE(load_filtered_unit_array(units, string("/def/list.vkt"), &loading_base_u::unit_descriptor));
    EXPECT_EQ(names_of(units), (std::vector<std::string>{"l.derived", "l.base"})) << "in file order";

    // No class is given for the two failing loads, so an unchanged array can't be put down to the
    // filter.
    EXPECT_FALSE(load_filtered_unit_array(units, string("/def/none.vkt"), nullptr));
    EXPECT_TRUE(m_messages.has("load_filtered_unit_array() - Failed to open file (/def/none.vkt)", message_t::ERROR));
    EXPECT_FALSE(load_filtered_unit_array(units, string("/def/broken.vkt"), nullptr));
    EXPECT_TRUE(m_messages.has("load_filtered_unit_array() - Failed to load units from file (/def/broken.vkt)",
                               message_t::ERROR))
        << m_messages.all();
    EXPECT_EQ(names_of(units), (std::vector<std::string>{"l.derived", "l.base"}));

    // m.other stays this time, because a null class keeps all units, and both land behind the two
    // already held.
    put_file("def/more.vkt", unit_file({{"loading_other", "m.other"}, {"loading_base", "m.base"}}));
    EXPECT_TRUE(load_filtered_unit_array(units, string("/def/more.vkt"), nullptr));
    EXPECT_EQ(names_of(units), (std::vector<std::string>{"l.derived", "l.base", "m.other", "m.base"}));
}

TEST_F(unit_loading_test_t, the_game_reads_its_hookup_and_tree_units_once)
{
    put_file("unit/hookup/h.vkt", unit_file({{"loading_base", "h.one"}, {"loading_other", "h.two"}}));
    put_file("unit/tree/t.vkt", unit_file({{"loading_derived", "t.one"}}));
    game_proc_t proc;
    proc.load_world_units();
    // Compared unsorted: the hookup units come before the tree units, each file in its own order.
    EXPECT_EQ(names_of(proc.world_units), (std::vector<std::string>{"h.one", "h.two", "t.one"}));
    // A second reading would find this new file and raise the count, so a count still at 3 shows
    // that the folders were not read again.
    put_file("unit/tree/u.vkt", unit_file({{"loading_base", "u.one"}}));
    proc.load_world_units();
    EXPECT_EQ(proc.world_units.count(), 3u) << "read only while there are none";
    // These units belong to proc and not to the fixture's array, which TearDown clears, so they
    // are let go here while their classes are still registered.
    proc.world_units.clear();
    unit_system_t::clean_garbage();
}

}  // namespace

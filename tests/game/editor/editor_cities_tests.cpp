// editor cities tests: the city flags of nodes, roads and prefabs and the city tokens of companies, headquarters and parkings from the map's cities, on built maps and on the sample map of the base archive
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_resource.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/editor/editor_map_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// Uses EXPECT because a fatal assertion cannot stand in a function that returns a value. A failed
// conversion is reported with the name and the test goes on.
token_t token_of(const char* name)
{
    token_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(name))) << name;
    return token;
}

// Holds what the map refers to, the city definitions and in one test the mounted archive, and
// takes it down in the reverse order of use.
class editor_cities_test_t : public editor_map_fixture_t {
protected:
    void SetUp() override
    {
        editor_map_fixture_t::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before the unit system is used.
        if (HasFatalFailure())
            return;
        // The sample cities' definitions, by the names the map sources and the sample map use.
        for (const char* name : {"testville", "riverton", "hillcrest"}) {
            // The vector owns the definitions for the length of the test; a map source finds one
            // by the part of its name after the prefix, as in city=testville.
            cities.emplace_back();
            cities.back().set(static_cast<city_data_u*>(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor)));
            ASSERT_TRUE(cities.back()) << name;
            ASSERT_TRUE(cities.back()->set_name(string((std::string("city.") + name).c_str())));
        }
    }
    void TearDown() override
    {
        // The map and its definitions go before the cities and the archive they came from.
        if (held)
            if (auto* world = static_cast<base_ctrl_u*>(held.get())) {
                // The map's items go first, then the server with the definitions they use. The
                // garbage pass that follows finishes off released units while the cities and the
                // archive are still there.
                world->clear_map();
                world->resource_server.clear();
            }
        unit_system_t::clean_garbage();
        cities.clear();
        // Only the sample map test mounts an archive; in the others the pointer stays null.
        if (archive)
            ufs_unmount(archive);
        archive = nullptr;
        editor_map_fixture_t::TearDown();
    }

    std::vector<owner_ptr_t<city_data_u>> cities;
    fs_device_t* archive = nullptr;
};

// A node is inside when minimum <= value < maximum on both axes, so two cities sharing an edge
// would not both hold a node on it. Height plays no part: left is 7 m up and still counts.
TEST_F(editor_cities_test_t, a_city_rectangle_holds_its_lower_bounds_and_not_its_upper_ones)
{
    // Testville's rectangle: x from -50 to 50, z from -30 to 30 around its node.
    edit_ctrl_u* editor = build_map(R"(node centre 0 0 0
node left -50 7 0
node right 50 0 0
node near_top 0 0 -30
node bottom 0 0 30
node inner 49.99 0 29.99
node outside -50.01 0 0
item city_item town nodes=centre city=testville width=100 height=60
)");
    ASSERT_NE(editor, nullptr);
    // The node starts with a city flag it should not have, so the assignment must clear as well as
    // set, and must touch that one bit only.
    node("right")->flags = NF_IN_CITY | NF_SHOW_ROAD_NAME;
    editor->assign_cities();
    const struct {
        const char* node;
        bool inside;
    } cases[] = {{"centre", true},  {"left", true},  {"right", false},  {"near_top", true},
                 {"bottom", false}, {"inner", true}, {"outside", false}};
    for (const auto& c : cases)
        EXPECT_EQ((node(c.node)->flags & NF_IN_CITY) != 0, c.inside) << c.node;
    EXPECT_EQ(node("right")->flags, uint32_t(NF_SHOW_ROAD_NAME)) << "other flags stay";
}

// Distance alone decides; a place need not lie in a city's rectangle. The sources name other
// cities than those expected, so a token left as it was would fail.
TEST_F(editor_cities_test_t, places_take_the_token_of_the_nearest_city_within_1e9_metres)
{
    edit_ctrl_u* editor = build_map(R"(node tv 0 0 0
node rv 2500 0 0
node acme 2000 0 0
node acme_unload 2010 0 0
node garage 10 0 0
node lot 2400 0 30
node lot_place 2410 0 30
node far 0 0 1500000000
node far_unload 10 0 1500000000
item city_item testville_area nodes=tv city=testville width=300 height=200
item city_item riverton_area nodes=rv city=riverton width=300 height=200
item company_item acme_place nodes=acme,acme_unload company=acme city=testville
item hq_item hq nodes=garage city=riverton
item parking_item parking nodes=lot,lot_place name=hillcrest
item company_item remote nodes=far,far_unload company=acme city=testville
)");
    ASSERT_NE(editor, nullptr);
    editor->assign_cities();
    EXPECT_EQ(as_company_item(item("acme_place"))->city_token, token_of("riverton"))
        << "2 km from testville, 500 m from riverton";
    // The garage is 10 m from testville and 2490 m from riverton.
    EXPECT_EQ(as_hq_item(item("hq"))->city_token, token_of("testville"));
    // The lot is about 104 m from riverton. The hillcrest it was given has no city item on this
    // map and is replaced.
    EXPECT_EQ(as_parking_item(item("parking"))->token, token_of("riverton"));
    // At 1.5e9 m no city is near enough, and the token is set to 0 instead of keeping the
    // testville from the source.
    EXPECT_EQ(as_company_item(item("remote"))->city_token, 0u) << "every city lies beyond 1e9 m";

    // Without a city every place's token becomes 0.
    edit_ctrl_u* bare = build_map(R"(node acme 2000 0 0
node acme_unload 2010 0 0
node garage 10 0 0
item company_item acme_place nodes=acme,acme_unload company=acme city=testville
item hq_item hq nodes=garage city=riverton
)");
    ASSERT_NE(bare, nullptr);
    // The token must be set before the call, or the 0 afterwards would prove nothing.
    ASSERT_NE(as_hq_item(item("hq"))->city_token, 0u);
    bare->assign_cities();
    EXPECT_EQ(as_company_item(item("acme_place"))->city_token, 0u);
    EXPECT_EQ(as_hq_item(item("hq"))->city_token, 0u);
}

// The city reaches 50 m from its centre. Of the road nodes only the one at 20 lies inside, which
// marks the first road but not the second.
TEST_F(editor_cities_test_t, roads_with_a_node_in_a_city_are_marked_and_prefabs_without_one_are_not)
{
    edit_ctrl_u* editor = build_map(R"(node centre 0 0 0
node in 20 0 0
node out 300 0 0
node away 500 0 0
node p 900 0 0
item city_item town nodes=centre city=testville width=100 height=100
item road_item leaving nodes=in,out
item road_item country nodes=out,away flags=0x800000
item prefab_item junction nodes=p definition=0 flags=0x180000
)");
    ASSERT_NE(editor, nullptr);
    editor->assign_cities();
    EXPECT_TRUE(item("leaving")->flags & ROAD_IN_CITY) << "one node inside is enough";
    EXPECT_FALSE(item("country")->flags & ROAD_IN_CITY);
    EXPECT_FALSE(item("junction")->flags & PREFAB_IN_CITY);
    EXPECT_TRUE(item("junction")->flags & PREFAB_TRAFFIC_LIGHTS) << "other flags stay";
    // The prefab moved into the city is marked.
    prefab_item_u* junction = static_cast<prefab_item_u*>(item("junction"));
    // The whole prefab moves, not just its first node: p goes from 900 to 20, well inside the 50
    // m. The flags follow only once assign_cities runs again.
    for (uint32_t k = 0; k < junction->get_node_count(); ++k)
        junction->get_node(k)->position.x -= 880.0f;
    editor->assign_cities();
    EXPECT_TRUE(item("junction")->flags & PREFAB_IN_CITY);
}

// The map was saved with its cities assigned, so a second assignment and a check must change
// nothing. The state is recorded before and after and compared as a whole.
TEST_F(editor_cities_test_t, on_the_sample_map_no_token_and_no_city_flag_changes_and_the_check_removes_nothing)
{
    archive = ufs_mount(FS_DEVICE_ZIP, string(test_path("MORVA_BASE_ARCHIVE")), string::EMPTY, true, 50);
    ASSERT_NE(archive, nullptr);
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // The prefab definitions must be in place before load_map, because the map's prefab items
    // refer to them by index. The order of the two names therefore matters.
    editor->resource_server.set(unit_system_t::get_default()->create_unit(resource_server_u::unit_descriptor));
    ASSERT_TRUE(editor->resource_server);
    resource_server_u& server = *editor->resource_server.get();
    ASSERT_TRUE(server.prefabs.resize(2));
    const char* const prefabs[] = {"/prefab/t_junction", "/prefab/depot"};
    for (unsigned i = 0; i < 2; ++i) {
        server.prefabs[i].model = obtain_model_desc(string((std::string(prefabs[i]) + ".zmd").c_str()));
        server.prefabs[i].prefab = obtain_prefab_desc(string((std::string(prefabs[i]) + ".zdd").c_str()));
        ASSERT_TRUE(server.prefabs[i].prefab) << m_messages.all();
    }
    {
        auto_ptr_t<file_t> file = fs_open(string("/map/sample.mbd"), FS_REALM_UFS);
        ASSERT_TRUE(file);
        ASSERT_TRUE(editor->load_map(*file)) << m_messages.all();
    }
    std::vector<uint32_t> node_flags, item_flags;
    std::vector<token_t> tokens;
    // Flags are listed in index order, so a removed or moved node or item shows up as well as a
    // changed bit. Items that are neither company, headquarters nor parking add no token.
    auto record = [&](std::vector<uint32_t>& nf, std::vector<uint32_t>& itf, std::vector<token_t>& tk) {
        nf.clear();
        itf.clear();
        tk.clear();
        for (unsigned i = 0; i < editor->nodes.count(); ++i)
            nf.push_back(editor->nodes.get(i)->flags);
        for (unsigned i = 0; i < editor->items.count(); ++i) {
            kdop_item_u* item = editor->items.get(i);
            itf.push_back(item->flags);
            if (company_item_u* company = as_company_item(item))
                tk.push_back(company->city_token);
            else if (hq_item_u* hq = as_hq_item(item))
                tk.push_back(hq->city_token);
            else if (parking_item_u* parking = as_parking_item(item))
                tk.push_back(parking->token);
        }
    };
    record(node_flags, item_flags, tokens);
    ASSERT_EQ(tokens.size(), 8u) << "four companies, three headquarters and the parking";
    // Tokens that were 0 before and after would compare equal without any city having been
    // assigned.
    for (token_t token : tokens)
        EXPECT_NE(token, 0u);
    unsigned in_city = 0;
    for (uint32_t flags : node_flags)
        in_city += (flags & NF_IN_CITY) ? 1 : 0;
    EXPECT_GT(in_city, 0u) << "the map writer assigned the cities";

    // Drops what loading reported, so that the counts below speak for the assignment and the check
    // only.
    m_messages.entries.clear();
    editor->assign_cities();
    editor->check_and_repair();
    std::vector<uint32_t> node_after, item_after;
    std::vector<token_t> tokens_after;
    record(node_after, item_after, tokens_after);
    EXPECT_EQ(tokens_after, tokens);
    EXPECT_EQ(node_after, node_flags);
    EXPECT_EQ(item_after, item_flags);
    EXPECT_EQ(m_messages.count_of("removed"), 0u) << m_messages.all();
    EXPECT_EQ(m_messages.count_of("inconsistent"), 0u) << m_messages.all();
    EXPECT_EQ(m_messages.count_of("too small"), 0u) << m_messages.all();
    // The map is emptied here while the archive is still mounted; TearDown unmounts it later.
    editor->clear_map();
}

}  // namespace

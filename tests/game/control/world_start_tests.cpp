// world start tests: a career restored from a save folder, its start placement and headquarters pound, its loading steps, and the starts that stop or are refused
#include <gtest/gtest.h>

#include "game/economy/economy.h"
#include "game/actors/game_actor.h"
#include "game/economy/player.h"
#include "game/economy/vehicle_pound.h"
#include "game/commands/game_bindings.h"
#include "game/control/save_container.h"
#include "host_api/host_api_exports.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/control/control_fixture.h"

using namespace morva;

namespace {

using world_start_test_t = control_fixture_t;

// Runs one save twice, once with no city given and once with testville. The map holds a single
// garage, so both ways must end at the same spot with the same pound opened, and one set of
// expectations serves both passes.
TEST_F(world_start_test_t, a_restore_starts_at_the_headquarters_of_the_city_or_without_one_at_the_map_garage)
{
    write_map("/map/test.mbd");
    write_save("1", "/map/test.mbd", "/save/1/game.vkt");
    for (const char* city : {"", "testville"}) {
        SCOPED_TRACE(city);
        game_ctrl_u* game = make<game_ctrl_u>();
        ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string(city), string("Ann")))
            << m_messages.all();
        EXPECT_TRUE(m_messages.has("Trying to restore game state from (/save/1)...", message_t::MESSAGE));
        // The count is exact: a loading step added to or taken from the start of a world changes
        // it, and this number has to follow.
        EXPECT_EQ(game->loading_advances, 9u);
        EXPECT_EQ(game->items.count(), 1u);
        EXPECT_TRUE(game->actor);
        ASSERT_TRUE(game->economy);
        // The economy holds its world as economy_world_t, so the controller is cast to that base
        // before the two pointers are compared.
        EXPECT_EQ(game->economy->get_world(), static_cast<economy_world_t*>(game));
        EXPECT_TRUE(game->starting);
        EXPECT_STREQ(proc->get_map_file_name().c_str(), "/map/test.mbd");
        vehicle_pound_u* garage = game->economy->vehicle_pounds.get(0);
        ASSERT_NE(garage, nullptr);
        EXPECT_EQ(game->start_placement.position, test_hq_t::spot);
        // The expected orientation is computed from the heading by set_cartes rather than typed in
        // as numbers, which lets the comparison be exact with no tolerance for rounding.
        quat_t facing;
        facing.set_cartes(test_hq_t::heading);
        EXPECT_EQ(game->start_placement.orientation, facing);
        EXPECT_TRUE(garage->open);
        EXPECT_EQ(game->economy->base_hq_pound.get(), garage);
        // The units of this pass are let go first and collected second, so that the next pass
        // builds its controller and economy without those of the previous one.
        held.clear();
        unit_system_t::clean_garbage();
    }
}

// Without a city a career starts at the garage it names as its headquarters, else at the
// map's first garage; a map without any garage starts it at the map's start position.
TEST_F(world_start_test_t, a_restore_without_a_city_starts_at_the_career_garage_else_the_first_else_the_map_start)
{
    const vec3 riverton(900.0f, 5.0f, 300.0f), north(0.0f, 0.0f, -1.0f), map_start(7.0f, 1.0f, -3.0f);
    // The callback adds a second garage to the one write_map puts into the map, so the career has
    // a real choice between testville and riverton.
    write_map("/map/two.mbd", [&](base_ctrl_u* world) { add_hq(world, "riverton", riverton, north); });
    // Emptying the items takes the garage out of the map as well, which leaves the start position
    // as the only place to start from.
    write_map("/map/none.mbd", [&](base_ctrl_u* world) {
        world->items.clear();
        world->start_position = map_start;
    });
    // The order of this list gives the indexes that the field opened refers to: pound 0 is unit
    // 0002 with the city testville, pound 1 is unit 0003 with riverton.
    const std::string garages = " vehicle_pounds: 2\n vehicle_pounds[0]: _nameless.0000.0002\n"
                                " vehicle_pounds[1]: _nameless.0000.0003\n";
    const std::string pounds = "vehicle_garage : _nameless.0000.0002 {\n city_name: testville\n}\n"
                               "vehicle_garage : _nameless.0000.0003 {\n city_name: riverton\n}\n";
    const struct {
        const char* name;
        const char* map;
        const char* base;  // the economy's headquarters pound, or empty
        vec3 spot;
        vec3 heading;
        int opened;  // the pound opened and made the base, -1 for none
    } cases[] = {
        {"the garage the career names", "/map/two.mbd", "_nameless.0000.0003", riverton, north, 1},
        {"the map's first garage", "/map/two.mbd", "", test_hq_t::spot, test_hq_t::heading, 0},
        {"the map's start position", "/map/none.mbd", "", map_start, vec3(0.0f, 0.0f, -1.0f), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.entries.clear();
        // The last argument false leaves the economy file unwritten, and the test puts its own
        // text at that path in the next step.
        write_save("1", c.map, "/save/1/game.vkt", false);
        // An empty base leaves the base_hq_pound line out altogether instead of writing an empty
        // value. In the first case the line names unit 0003, the riverton pound, so the start must
        // be at (900, 5, 300) although testville comes first in the list.
        put_file("save/1/game.vkt", "VktNunit\n{\neconomy : _nameless.0000.0001 {\n" + garages +
                                        (*c.base ? std::string(" base_hq_pound: ") + c.base + "\n" : "") +
                                        " new_game: true\n}\n" + pounds + "}\n");
        game_ctrl_u* game = make<game_ctrl_u>();
        ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string::EMPTY))
            << m_messages.all();
        ASSERT_TRUE(game->economy);
        EXPECT_EQ(game->start_placement.position, c.spot);
        // The heading is read back out of a quaternion, so it is compared within 1e-5. The map's
        // start position carries no heading of its own; the third case expects (0, 0, -1), the
        // forward axis of something not turned at all.
        EXPECT_NEAR(game->start_placement.orientation.get_cartes().x, c.heading.x, 1e-5f);
        EXPECT_NEAR(game->start_placement.orientation.get_cartes().z, c.heading.z, 1e-5f);
        for (int i = 0; i < 2; ++i) {
            const vehicle_pound_u* pound = game->economy->vehicle_pounds.get(unsigned(i));
            ASSERT_NE(pound, nullptr);
            // Exactly the chosen pound may be open. With opened at -1 neither index matches, so
            // both pounds of the career must stay shut when the map has no garage.
            EXPECT_EQ(pound->open, i == c.opened) << i;
        }
        // The guard keeps -1 from being converted to unsigned, where it would become a huge index
        // into the pounds.
        if (c.opened >= 0) {
            EXPECT_EQ(game->economy->base_hq_pound.get(), game->economy->vehicle_pounds.get(unsigned(c.opened)));
        }
        // The warning is compared with the condition itself, so the test also fails when it is
        // given in a case where a garage was found.
        EXPECT_EQ(m_messages.has("The map has no garage: the career starts at the map's start position.",
                                 message_t::WARNING),
                  c.opened < 0)
            << m_messages.all();
        held.clear();
        unit_system_t::clean_garbage();
    }
}

// A saved truck placement that turns by no rotation or lies off the map is refused with the
// save's name and what is wrong, and the truck starts at its garage; one on the map stays.
// One that is no number refuses the save. The map holds its garage 15 m around (40, 2, -70);
// 100 m beyond still count as on it.
TEST_F(world_start_test_t, a_saved_placement_off_the_map_or_without_numbers_is_refused_and_the_truck_starts_at_its_garage)
{
    write_map("/map/test.mbd");
    // The bounds are 15 m and 100 m added up, 115 m each way from (40, 2, -70): x from -75 to 155,
    // y from -113 to 117, z from -185 to 45. So z 46 is refused by one metre, while (154, -112,
    // -184) lies one metre inside on every axis and stays. 1e30 is a finite number and passes the
    // file's reader, so it is the map check that must refuse it. Rows that leave out the last
    // field expect the save to load.
    const struct {
        const char* truck;
        const char* trailer;  // the trailer's saved placement, or empty for none
        const char* truck_refused;  // what the report says is wrong, or null
        bool trailer_refused;
        bool loads = true;
    } cases[] = {
        {"(&7FC00000, 2, -70) (1; 0, 0, 0)", "", nullptr, false, false},
        {"(1e30, 2, -70) (1; 0, 0, 0)", "", "(1e+30, 2, -70), which is off the map;", false},
        {"(40, &7F800000, -70) (1; 0, 0, 0)", "", nullptr, false, false},
        {"(40, 2, -70) (0; 0, 0, 0)", "", "(40, 2, -70) turned by (0; 0, 0, 0), which is no rotation;", false},
        {"(40, 2, -70) (2.5; 0, 0, 0)", "", "(40, 2, -70) turned by (2.5; 0, 0, 0), which is no rotation;", false},
        {"(40, 2, 46) (1; 0, 0, 0)", "", "(40, 2, 46), which is off the map;", false},
        {"(40, 2, 1e20) (3; 0, 0, 0)", "",
         "(40, 2, 1e+20), which is off the map, turned by (3; 0, 0, 0), which is no rotation;", false},
        {"(154, -112, -184) (0.70710677; 0, -0.70710677, 0)", "", nullptr, false},
        {"(50, 2, -70) (1; 0, 0, 0)", "(50, 2, &FFC00000) (1; 0, 0, 0)", nullptr, false, false},
        {"(50, 2, -70) (1; 0, 0, 0)", "(50, 2, -78) (0; 0, 0, 0)", nullptr, true},
        {"(50, 2, -70) (1; 0, 0, 0)", "(50, 2, -78) (1; 0, 0, 0)", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.truck) + " " + c.trailer);
        // Later checks ask that a refusal is absent, so the reports of the previous row must be
        // gone before this one starts.
        m_messages.entries.clear();
        write_save("1", "/map/test.mbd", "/save/1/game.vkt", false);
        // The player names the trailer both in its list and as the assigned one. Without a trailer
        // all these lines are left out, so the truck's rows run with a player that has none.
        const std::string trailer =
            *c.trailer ? std::string(" trailers: 1\n trailers[0]: _nameless.0000.0004\n assigned_trailer: _nameless.0000.0004\n"
                                    " trailer_placement: ") + c.trailer + "\n"
                       : std::string();
        // The unit the player's lines refer to is written only together with them; the reference
        // and its definition have to appear or vanish as a pair.
        const std::string trailer_unit = *c.trailer ? "vehicle : _nameless.0000.0004 {\n}\n" : "";
        put_file("save/1/game.vkt", "VktNunit\n{\neconomy : _nameless.0000.0001 {\n player: _nameless.0000.0003\n"
                                    " vehicle_pounds: 1\n vehicle_pounds[0]: _nameless.0000.0002\n"
                                    " base_hq_pound: _nameless.0000.0002\n}\n"
                                    "vehicle_garage : _nameless.0000.0002 {\n city_name: testville\n}\n"
                                    "player : _nameless.0000.0003 {\n truck_placement: " +
                                        std::string(c.truck) + "\n" + trailer + "}\n" + trailer_unit + "}\n");
        game_ctrl_u* game = make<game_ctrl_u>();
        // A number that is not finite fails the whole save while its file is read, so there is no
        // player to look at. This branch does its own release of the units, because continue skips
        // the one at the end of the loop.
        if (!c.loads) {
            EXPECT_FALSE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string::EMPTY));
            // The text stops before the line number, so the check does not depend on how the
            // save's lines are laid out.
            EXPECT_TRUE(m_messages.has("The save /save/1 is refused: File '/save/1/game.vkt', line ")) << m_messages.all();
            // The attribute follows from the row: a refused row with a trailer has a good truck
            // placement, so the fault must be reported for the trailer, and in the rows without
            // one for the truck.
            EXPECT_TRUE(m_messages.has(*c.trailer ? "of the attribute 'trailer_placement' of unit '_nameless.0000.0003' "
                                                    "(of type 'player') is not a finite number."
                                                  : "of the attribute 'truck_placement' of unit '_nameless.0000.0003' "
                                                    "(of type 'player') is not a finite number."))
                << m_messages.all();
            held.clear();
            unit_system_t::clean_garbage();
            continue;
        }
        ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string::EMPTY))
            << m_messages.all();
        ASSERT_TRUE(game->economy && game->economy->player);
        const player_u* player = game->economy->player.get();
        // Only the beginning of the report is sought here, so that a truck kept at its place is
        // shown to cause no such report, whatever its reason would have been.
        EXPECT_EQ(m_messages.has("The save /save/1 places the truck at ("), c.truck_refused != nullptr)
            << m_messages.all();
        if (c.truck_refused) {
            // The row's text is the middle of the sentence. For z 46 the whole reads: The save
            // /save/1 places the truck at (40, 2, 46), which is off the map; the truck starts at
            // its garage.
            EXPECT_TRUE(m_messages.has(std::string("The save /save/1 places the truck at ") + c.truck_refused +
                                       " the truck starts at its garage."))
                << m_messages.all();
            // The refusal replaces the placement in the player itself, position and orientation
            // together, so nothing that reads the player afterwards meets the refused values.
            EXPECT_EQ(player->truck_placement.position, test_hq_t::spot);
            EXPECT_EQ(player->truck_placement.orientation, game->start_placement.orientation);
        } else {
            // The rows that keep their placement put the truck away from the garage, at x 50 or
            // 154, so a truck moved to the garage by mistake would show here.
            EXPECT_NE(player->truck_placement.position, test_hq_t::spot);
        }
        EXPECT_EQ(m_messages.has("The save /save/1 places the trailer at ("), c.trailer_refused) << m_messages.all();
        // A refused trailer is marked as connected to the truck instead of standing at a place of
        // its own, and its saved position goes back to zero. A trailer that is kept, or none at
        // all, leaves the mark false.
        EXPECT_EQ(player->assigned_trailer_connected, c.trailer_refused);
        if (c.trailer_refused) {
            EXPECT_EQ(player->trailer_placement.position, vec3(0.0f, 0.0f, 0.0f));
        }
        held.clear();
        unit_system_t::clean_garbage();
    }
}

// Orientations of a length from 0.5 to 2 (typed by hand to a few digits) are rotations,
// kept as unit ones; a second trailer saved turned by none is refused with the save's name
// and stands behind the first.
TEST_F(world_start_test_t, saved_orientations_become_unit_rotations_and_a_second_trailer_turned_by_none_is_refused)
{
    write_map("/map/test.mbd");
    write_save("1", "/map/test.mbd", "/save/1/game.vkt", false);
    // Each placement tries another side of the rule: the truck's length of 2 is the upper limit
    // and still accepted, the first trailer's is slightly below 1, and the second's 1e30 is
    // finite, so it loads, but is far too long. All three positions lie on the map, so only the
    // rotations can cause a report.
    put_file("save/1/game.vkt", "VktNunit\n{\neconomy : _nameless.0000.0001 {\n player: _nameless.0000.0003\n"
                                " vehicle_pounds: 1\n vehicle_pounds[0]: _nameless.0000.0002\n"
                                " base_hq_pound: _nameless.0000.0002\n}\n"
                                "vehicle_garage : _nameless.0000.0002 {\n city_name: testville\n}\n"
                                "player : _nameless.0000.0003 {\n truck_placement: (50, 2, -70) (2; 0, 0, 0)\n"
                                " trailers: 2\n trailers[0]: _nameless.0000.0004\n trailers[1]: _nameless.0000.0005\n"
                                " assigned_trailer: _nameless.0000.0004\n assigned_double_trailer: _nameless.0000.0005\n"
                                " trailer_placement: (50, 2, -78) (0.7071; 0, 0.7071, 0)\n"
                                " trailer_double_placement: (50, 2, -90) (1e30; 0, 0, 0)\n}\n"
                                "vehicle : _nameless.0000.0004 {\n}\nvehicle : _nameless.0000.0005 {\n}\n}\n");
    game_ctrl_u* game = make<game_ctrl_u>();
    ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string::EMPTY))
        << m_messages.all();
    ASSERT_TRUE(game->economy && game->economy->player);
    const player_u* player = game->economy->player.get();
    EXPECT_FALSE(m_messages.has("places the truck")) << m_messages.all();
    EXPECT_EQ(player->truck_placement.orientation, quat_t(1.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(m_messages.has("places the trailer")) << m_messages.all();
    const quat_t& q = player->trailer_placement.orientation;
    // As typed, 0.7071 squared twice gives about 0.99998, some 0.00002 short of 1 and outside this
    // tolerance. The check therefore passes only if the orientation was brought to unit length;
    // the equal w and y show that its direction was kept.
    EXPECT_NEAR(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-6f);
    EXPECT_NEAR(q.w, q.y, 1e-6f);
    // The report quotes the rotation as it was saved, and unlike the truck's it names hitching as
    // the way out, since a second trailer has the first to stand behind.
    EXPECT_TRUE(m_messages.has("The save /save/1 places the second trailer at (50, 2, -90) turned by (1e+30; 0, 0, 0), "
                               "which is no rotation; it is hitched behind the first."))
        << m_messages.all();
    EXPECT_EQ(player->trailer_double_placement.position, vec3(0.0f, 0.0f, 0.0f));
}

// The save names its player Bo in both passes and the command says Ann; the economy's new_game
// alone decides which of them stays.
TEST_F(world_start_test_t, a_new_career_takes_the_name_from_the_command_and_a_saved_one_keeps_its_own)
{
    struct case_t {
        const char* new_game;
        const char* expected;
    } cases[] = {{"true", "Ann"}, {"false", "Bo"}};
    write_map("/map/test.mbd");
    // The container is the same for both passes and is written once; only the economy file behind
    // it is replaced in the loop.
    write_save("1", "/map/test.mbd", "/save/1/game.vkt", false);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.new_game);
        put_file("save/1/game.vkt", std::string("VktNunit\n{\neconomy : _nameless.0000.0001 {\n player: _nameless.0000.0002\n"
                                                " new_game: ") +
                                        c.new_game + "\n}\nplayer : _nameless.0000.0002 {\n name: \"Bo\"\n}\n}\n");
        game_ctrl_u* game = make<game_ctrl_u>();
        ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string("Ann")))
            << m_messages.all();
        ASSERT_TRUE(game->economy && game->economy->player);
        EXPECT_STREQ(game->economy->player->name.c_str(), c.expected);
        // The player owns no truck: the actor says so and stays without one.
        EXPECT_TRUE(m_messages.has("[Actor] No vehicle data provided")) << m_messages.all();
        // The start succeeds without a truck, so code that uses the actor has to expect null from
        // live_truck.
        EXPECT_EQ(game->actor->live_truck(), nullptr);
        held.clear();
        unit_system_t::clean_garbage();
    }
}

// Every row must make restore_game answer false and say why. The rows go from a missing container
// over a missing or wrong economy to paths outside the allowed places; a city the map does not
// have comes last, with a save that is otherwise complete.
TEST_F(world_start_test_t, abandoned_starts_answer_false_with_their_message)
{
    write_map("/map/test.mbd");
    write_save("nogame", "/map/test.mbd", "/save/nogame/game.vkt", false);
    // The economy file exists here, but its unit is a bank, so the loader must refuse it by type
    // with the same message as for a missing file.
    write_save("other", "/map/test.mbd", "/save/other/game.vkt", true, "bank");
    write_save("outside", "/def/secret.mbd", "/save/outside/game.vkt");
    // The economy path is well formed but belongs to the folder of save 1, while the container
    // lies in foreign: a save may name only an economy of its own.
    write_save("foreign", "/map/test.mbd", "/save/1/game.vkt");
    // The path begins with /map/ and yet leads to /def/x.mbd, so looking at its beginning alone
    // would not be enough to refuse it.
    write_save("climb", "/map/../def/x.mbd", "/save/climb/game.vkt");
    const struct {
        const char* folder;
        const char* city;
        const char* said;
    } cases[] = {
        {"/save/none", "", "Unable to load the container unit /save/none/info.vkt"},
        {"/save/nogame", "", "Unable to create economy unit!"},
        {"/save/other", "", "Unable to create economy unit!"},
        {"/save/outside", "", "names a map or an economy outside its places"},
        {"/save/foreign", "", "names a map or an economy outside its places"},
        {"/save/climb", "", "names a map or an economy outside its places"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        m_messages.entries.clear();
        game_ctrl_u* game = make<game_ctrl_u>();
        EXPECT_FALSE(game->restore_game(string::EMPTY, string(c.folder), string(c.city), string::EMPTY));
        EXPECT_TRUE(m_messages.has(c.said)) << m_messages.all();
        held.clear();
        unit_system_t::clean_garbage();
    }
    // Save 2 would start with an empty city. Only the lookup of the named headquarters fails, and
    // both the missing link and the failed start must be reported.
    write_save("2", "/map/test.mbd", "/save/2/game.vkt");
    game_ctrl_u* game = make<game_ctrl_u>();
    EXPECT_FALSE(game->restore_game(string::EMPTY, string("/save/2"), string("nowhere"), string::EMPTY));
    EXPECT_TRUE(m_messages.has("Unable to find the link to hq nowhere")) << m_messages.all();
    EXPECT_TRUE(m_messages.has("Unable to start in hq"));
}

// A missing map differs from the abandoned starts: restore_game answers true, but there is no
// actor, no economy and no item. A caller cannot take true as proof of a world and has to look at
// these members.
TEST_F(world_start_test_t, a_missing_map_leaves_the_controller_without_a_world_before_any_career_unit)
{
    write_save("1", "/map/gone.mbd", "/save/1/game.vkt");
    game_ctrl_u* game = make<game_ctrl_u>();
    EXPECT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string::EMPTY));
    EXPECT_TRUE(m_messages.has("Map /map/gone.mbd doesn't exist !")) << m_messages.all();
    EXPECT_FALSE(game->actor);
    EXPECT_FALSE(game->economy);
    EXPECT_TRUE(game->items.is_empty());

    // The override of a preview takes the place of the container's map.
    write_map("/map/test.mbd");
    // After this release the pointer game must not be used until make has given it a new
    // controller.
    held.clear();
    unit_system_t::clean_garbage();
    game = make<game_ctrl_u>();
    // The container still names /map/gone.mbd, so a world with one item can only have come from
    // the map given as the first argument.
    EXPECT_TRUE(game->restore_game(string("/map/test.mbd"), string("/save/1"), string::EMPTY, string::EMPTY))
        << m_messages.all();
    EXPECT_EQ(game->items.count(), 1u);
    EXPECT_TRUE(game->economy);
}

TEST_F(world_start_test_t, the_save_container_reads_and_writes_its_five_attributes)
{
    // No economy file is written, and the container loads all the same: economy_path is read as
    // plain text and not followed here.
    write_save("1", "/map/test.mbd", "/save/1/game.vkt", false);
    // The load is given the descriptor of save_container_u, and the plain static_cast below relies
    // on the root being of that type.
    owner_ptr_ret_t<unit_base_t> root = load_unit_tree(string("/save/1/info.vkt"), &save_container_u::unit_descriptor);
    ASSERT_TRUE(root) << m_messages.all();
    const save_container_u* record = static_cast<const save_container_u*>(root.get());
    EXPECT_STREQ(record->name.c_str(), "1");
    EXPECT_STREQ(record->map_path.c_str(), "/map/test.mbd");
    EXPECT_STREQ(record->economy_path.c_str(), "/save/1/game.vkt");
    // Both times are the values the fixture's write_save puts into the container, so a change
    // there has to be repeated here.
    EXPECT_EQ(record->time, 600u);
    EXPECT_EQ(record->file_time, 1700000000);
    game_ctrl_u* game = make<game_ctrl_u>();
    owner_ptr_t<save_container_u> fresh;
    // The new record is handed to an owning pointer at once, so it is released when the test ends.
    // It starts with an empty name and zero times for the code that saves to fill in.
    fresh.set(game->create_save_container());
    ASSERT_TRUE(fresh);
    EXPECT_TRUE(fresh->name.is_empty());
    EXPECT_EQ(fresh->time, 0u);
    EXPECT_EQ(fresh->file_time, 0);
}

}  // namespace

namespace {

// Drives the failed start through the map command instead of calling restore_game, and expects the
// menu as the current controller in the end.
TEST_F(world_start_test_t, map_with_a_missing_save_goes_back_to_the_menu)
{
    ASSERT_TRUE(cmd_register_queue(&proc->command_queue, GAME_CMD_QUEUE));
    // This member is static, so the value set here stays in force for tests that run later in the
    // same process.
    menu_ctrl_u::first_run = false;
    _cmd_execute(string("map /save/none"), CMD_IMMEDIATE);
    // The command's work goes on over several passes of the queue, with units collected between
    // them as between frames. Six passes are given here against four in the next test, which has
    // no return to the menu to run.
    for (int frame = 0; frame < 6; ++frame) {
        cmd_process_queue(GAME_CMD_QUEUE);
        unit_system_t::clean_garbage();
    }
    EXPECT_TRUE(m_messages.has("Unable to load the container unit /save/none/info.vkt")) << m_messages.all();
    EXPECT_TRUE(m_messages.has("The world could not be started: back to the menu.")) << m_messages.all();
    ASSERT_NE(proc->controller.get(), nullptr);
    EXPECT_TRUE(unit_is_a(proc->controller.get(), "menu_ctrl"));
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_MENU));
    // The controller is released while the queue is still registered. The queue is a member of
    // proc registered by its address, so it must be taken off again before proc goes.
    proc->controller.clear();
    unit_system_t::clean_garbage();
    cmd_unregister_queue(&proc->command_queue);
}

// Because restore_game answers true for a missing map, the command does not go back to the menu:
// the mode becomes that of the game, and the empty controller stays current.
TEST_F(world_start_test_t, map_with_a_missing_map_completes_with_its_controller_current_without_a_world)
{
    write_save("1", "/map/gone.mbd", "/save/1/game.vkt");
    ASSERT_TRUE(cmd_register_queue(&proc->command_queue, GAME_CMD_QUEUE));
    _cmd_execute(string("map /save/1"), CMD_IMMEDIATE);
    for (int frame = 0; frame < 4; ++frame) {
        cmd_process_queue(GAME_CMD_QUEUE);
        unit_system_t::clean_garbage();
    }
    EXPECT_TRUE(m_messages.has("Map /map/gone.mbd doesn't exist !")) << m_messages.all();
    // An empty queue shows that the command ran to its end within the four passes and left nothing
    // waiting for a world that never came.
    EXPECT_TRUE(proc->command_queue.is_empty());
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_GAME));
    ASSERT_NE(proc->controller.get(), nullptr);
    EXPECT_EQ(current_controller, proc->controller.get());
    EXPECT_TRUE(static_cast<game_ctrl_u*>(proc->controller.get())->items.is_empty());
    proc->controller.clear();
    unit_system_t::clean_garbage();
    cmd_unregister_queue(&proc->command_queue);
}

}  // namespace

// saved placement tests: the easy career begun at Testville's garage and saved, its placements then damaged in the save, restored on the sample map with the game's physics and run
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "tests/game/vehicle/vehicle_sim_fixture.h"
#include "tests/sample_files.h"

using namespace morva;

namespace {

// The game process fixture on the sample archive with the world's definitions, the sample
// map and the careers' initial saves.
class saved_placement_test_t : public game_process_fixture_t {
protected:
    // The README's start: the easy career begun at Testville's garage (its truck and
    // trailer hitched), saved at once into slot 9. The economy file's text; empty when the
    // start or the save failed.
    std::string saved_start()
    {
        game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
        if (!game || !game->restore_game(string::EMPTY, string("/def/economy/initial_saves/easy"),
                                         string("testville"), string("Driver")) ||
            !game->actor || !game->actor->live_truck())
            return std::string();
        if (!game->save_game(string("start"), 9))
            return std::string();
        game.clear();
        unit_system_t::clean_garbage();
        // Lines as the tests write them, without the carriage returns of the save.
        std::string text = native_file(m_dir + "/home/save/9/game.vkt");
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    }
    // The save restored on a new controller and run for a second of frames.
    bool restore_and_run(const std::string& economy)
    {
        write_file("home/save/9/game.vkt", economy);
        game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
        if (!game || !game->restore_game(string::EMPTY, string("/home/save/9"), string::EMPTY, string::EMPTY))
            return false;
        for (unsigned i = 0; i < 60; ++i) {
            game->pre_update();
            game->update();
        }
        return true;
    }

};

// The economy file with the placement attribute's orientation (the part after its
// position) replaced; empty when it has no such attribute.
std::string with_orientation(std::string economy, const std::string& attribute, const std::string& orientation)
{
    const size_t line = economy.find(" " + attribute + ": (");
    if (line == std::string::npos)
        return std::string();
    const size_t turn = economy.find(") (", line);
    const size_t end = economy.find('\n', line);
    if (turn == std::string::npos || end == std::string::npos || turn > end)
        return std::string();
    return economy.replace(turn + 2, end - (turn + 2), orientation);
}

// The economy file with the attribute's value (the rest of its line) replaced; empty when it
// lacks the attribute.
std::string with_value(std::string economy, const std::string& attribute, const std::string& value)
{
    const size_t line = economy.find(" " + attribute + ": ");
    const size_t end = line == std::string::npos ? line : economy.find('\n', line);
    if (end == std::string::npos)
        return std::string();
    const size_t from = line + attribute.size() + 3;
    return economy.replace(from, end - from, value);
}

// The economy file with a unit added at its end.
std::string with_unit(std::string economy, const std::string& unit)
{
    const size_t close = economy.rfind('}');
    return close == std::string::npos ? std::string() : economy.insert(close, unit);
}

// The position of the truck's saved placement, as it is written.
std::string truck_position(const std::string& economy)
{
    const size_t line = economy.find(" truck_placement: (");
    const size_t end = line == std::string::npos ? line : economy.find(')', line);
    return end == std::string::npos ? std::string() : economy.substr(line + 18, end + 1 - (line + 18));
}

}  // namespace

// Placements of the README's start whose orientations are numbers but of a length no float
// can square, or that no map holds: the save is named, the truck starts at its garage, the
// trailer is hitched behind it, a chase is called off, the job's unload point is taken from
// the map; the world runs on.
TEST_F(saved_placement_test_t, placements_turned_by_no_rotation_in_a_save_are_refused_naming_the_save)
{
    const std::string saved = saved_start();
    ASSERT_FALSE(saved.empty()) << messages.all();
    const std::string at = truck_position(saved);
    ASSERT_FALSE(at.empty()) << saved;
    const std::string job_unit = "player_job : _nameless.0000.0999 {\n cargo: \"Machinery\"\n target_city: \"Riverton\"\n"
                                 " target_company: company.volatile.riverworks\n target_placement: " +
                                 at + " (1e30; 0, 0, 0)\n reward: 1000\n}\n";
    const struct {
        const char* name;  // what the save places
        std::string economy;
        const char* says;
    } cases[] = {
        {"truck", with_orientation(saved, "truck_placement", "(1e30; 0, 0, 0)"), "the truck starts at its garage."},
        {"truck", with_orientation(saved, "truck_placement", "(0.7071068e20; 0, -0.7071068e20, 0)"),
         "the truck starts at its garage."},
        {"trailer", with_orientation(saved, "trailer_placement", "(1e30; 0, 0, 0)"),
         "the trailer is hitched behind the truck."},
        {"chasing police car",
         with_value(with_value(saved, "police_chase", "true"), "police_vehicle_placement", at + " (1e30; 0, 0, 0)"),
         "the chase is called off."},
        {"job's unload point", with_unit(with_value(saved, "current_job", "_nameless.0000.0999"), job_unit),
         "the unload point is taken from the map."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.economy);
        messages.entries.clear();
        ASSERT_FALSE(c.economy.empty()) << saved;
        ASSERT_TRUE(restore_and_run(c.economy)) << messages.all();
        EXPECT_TRUE(messages.has(std::string("The save /home/save/9 places the ") + c.name)) << messages.all();
        EXPECT_TRUE(messages.has(c.says)) << messages.all();
        EXPECT_FALSE(messages.has("[phys] Refusing")) << messages.all();
        ASSERT_TRUE(game->actor && game->actor->live_truck());
        ASSERT_TRUE(game->actor->trailer);
        EXPECT_TRUE(game->actor->trailer->is_attached());
        ASSERT_TRUE(game->economy && game->economy->player);
        EXPECT_FALSE(game->economy->police_chase);
        if (const player_job_u* job = game->economy->player->current_job.get()) {
            // Riverworks' unload point in Riverton, facing along its node.
            const auto* link =
                static_cast<const kdop_link_u*>(unit_system_t::find_unit(string("kdop_link.riverworks.riverton")));
            vec3 position, direction;
            ASSERT_TRUE(link && link->item.get() && link->item->get_placement(1, &position, &direction));
            EXPECT_EQ(job->target_placement.position, position);
            EXPECT_NEAR(dot(job->target_placement.orientation.get_cartes(), direction), 1.0f, 1e-5f);
        }
        game.clear();
        unit_system_t::clean_garbage();
    }
}

// saved placement tests: the easy career begun at Testville's garage and saved, its placements then damaged in the save, restored on the sample map with the game's physics and run
#include <gtest/gtest.h>

#include <string>

#include "game/actors/game_actor.h"
#include "game/control/game_ctrl.h"
#include "game/economy/company.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/kdop_link.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "game/vehicle/trailer.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/control/saved_start_fixture.h"

using namespace morva;

namespace {

using saved_placement_test_t = saved_start_fixture_t;

}  // namespace

// Placements of the README's start whose orientations are numbers but of a length no float
// can square, or that no map holds: the save is named, the truck starts at its garage with
// its hitched trailer, a trailer's own refused placement hitches it behind the truck, a
// chase is called off, the job's unload point is taken from the map; the world runs on. A
// box names the save and says what was changed.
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
        {"truck", with_orientation(saved, "truck_placement", "(1e30; 0, 0, 0)"),
         "the truck starts at its garage, its trailer hitched behind it."},
        {"truck", with_orientation(saved, "truck_placement", "(0.7071068e20; 0, -0.7071068e20, 0)"),
         "the truck starts at its garage, its trailer hitched behind it."},
        // Saved on the road: the hitched trailer goes to the garage with the truck rather
        // than stay a kilometre away and be torn off the hitch.
        {"truck",
         with_value(with_value(saved, "truck_placement", "(1e30, 2, 0) (1; 0, 0, 0)"), "trailer_placement",
                    "(1000, 2, 0) (1; 0, 0, 0)"),
         "the truck starts at its garage, its trailer hitched behind it."},
        {"trailer", with_orientation(saved, "trailer_placement", "(1e30; 0, 0, 0)"),
         "the trailer is hitched behind the truck."},
        {"chasing police car",
         with_value(with_value(saved, "police_chase", "true"), "police_vehicle_placement", at + " (1e30; 0, 0, 0)"),
         "the chase is called off."},
        {"job's unload point", with_unit(with_value(saved, "current_job", "_nameless.0000.0999"), job_unit),
         "the unload point is taken from the map."},
    };
    open_message_box();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.economy);
        messages.entries.clear();
        ASSERT_FALSE(c.economy.empty()) << saved;
        ASSERT_TRUE(restore_and_run(c.economy)) << messages.all();
        EXPECT_TRUE(messages.has(std::string("The save /home/save/9 places the ") + c.name)) << messages.all();
        EXPECT_TRUE(messages.has(c.says)) << messages.all();
        EXPECT_EQ(box_title(), "Warning");
        EXPECT_EQ(box_text(), "The game \"" + shown("start") + "\" was changed so that it could be loaded:<br>" +
                                  shown(logged("The save /home/save/9 places the ")));
        // The box over the world shows the game's pointer, which the world hides, so that
        // the player sees where to click; closed, the pointer is hidden again.
        EXPECT_EQ(ui::pindex(), 2);
        ui::whide(process->message_box_window.get());
        EXPECT_EQ(ui::pindex(), -1);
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

// A saved job whose unload point is no place and whose target company has none on the map
// in the job's city (no company, or one of another city) cannot be delivered: it is called
// off, said in the log and in the box, rather than kept with its unload point at the
// origin. The player's own trailer stays hitched; a company's lent for the job goes back.
// The save written then holds no job.
TEST_F(saved_placement_test_t, a_job_that_no_unload_point_on_the_map_takes_is_called_off_in_a_box)
{
    const std::string saved = saved_start();
    ASSERT_FALSE(saved.empty()) << messages.all();
    const std::string at = truck_position(saved);
    ASSERT_FALSE(at.empty()) << saved;
    // The same save with its trailer lent by Acme for the job: the company owns it.
    std::string lent = saved;
    const std::string trailer = lent.substr(lent.find(" assigned_trailer: ") + 19,
                                            lent.find('\n', lent.find(" assigned_trailer: ")) - lent.find(" assigned_trailer: ") - 19);
    ASSERT_FALSE(trailer.empty()) << saved;
    lent = with_value(lent, "trailers", "0");
    lent.erase(lent.find(" trailers[0]: " + trailer + "\n"), trailer.size() + 15);
    lent = with_unit_value(lent, "company", "trailer", trailer);
    const size_t unit_at = lent.find("\nvehicle : " + trailer + " {");
    ASSERT_NE(unit_at, std::string::npos) << lent;
    lent.replace(lent.find(" company_owned: false", unit_at), 21, " company_owned: true");
    const struct {
        const char* city;
        const char* company;  // the target company's line, or none
        const std::string* economy;
    } jobs[] = {
        {"Riverton", "", &saved},
        {"Hillcrest", " target_company: company.volatile.riverworks\n", &saved},
        {"Riverton", "", &lent},
    };
    open_message_box();
    for (const auto& job : jobs) {
        SCOPED_TRACE(std::string(job.city) + " " + job.company + (job.economy == &lent ? "lent" : ""));
        messages.entries.clear();
        const std::string unit = std::string("player_job : _nameless.0000.0999 {\n cargo: \"Machinery\"\n target_city: \"") +
                                 job.city + "\"\n" + job.company + " target_placement: " + at +
                                 " (1e30; 0, 0, 0)\n reward: 1000\n}\n";
        ASSERT_TRUE(restore_and_run(with_unit(with_value(*job.economy, "current_job", "_nameless.0000.0999"), unit)))
            << messages.all();
        const std::string said = std::string("The save /home/save/9 has a job for Machinery in ") + job.city +
                                 ", whose target company has no unload point on the map; the job is called off.";
        EXPECT_TRUE(messages.has(said)) << messages.all();
        ASSERT_TRUE(game->economy && game->economy->player);
        EXPECT_EQ(game->economy->player->current_job.get(), nullptr);
        ASSERT_TRUE(game->actor);
        if (job.economy == &lent) {
            EXPECT_EQ(game->economy->player->assigned_trailer.get(), nullptr);
            EXPECT_EQ(game->actor->trailer.get(), nullptr);
            for (unsigned i = 0; i < game->economy->companies.count(); ++i)
                EXPECT_EQ(game->economy->companies.get(i)->trailer.get(), nullptr) << i;
        } else {
            ASSERT_TRUE(game->actor->trailer);
            EXPECT_TRUE(game->actor->trailer->is_attached());
        }
        EXPECT_EQ(box_title(), "Warning");
        EXPECT_EQ(box_text(), "The game \"" + shown("start") + "\" was changed so that it could be loaded:<br>" +
                                  shown(logged("The save /home/save/9 places the job's unload point")) + "<br>" +
                                  shown(said));
        ui::whide(process->message_box_window.get());
        ASSERT_TRUE(game->save_game(string("start"), 9)) << messages.all();
        EXPECT_EQ(slot_text().find("player_job :"), std::string::npos) << slot_text();
        game.clear();
        unit_system_t::clean_garbage();
    }
}

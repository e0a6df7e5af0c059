// map view tests on the player's actor and career: the unload point follows its layer switch, lies at an unhitched trailer (on the display's map as soon as the attach key lets it go), at the job's target when hitched, and shows only in a game
#include <gtest/gtest.h>

#include "game/actors/game_actor.h"
#include "game/game_proc.h"
#include "game/economy/company.h"
#include "game/economy/player.h"
#include "game/ui/views/ui_map.h"
#include "game/vehicle/trailer.h"
#include "tests/game/actors/hud_fixture.h"

using namespace morva;
using ui::ui_map_u;

namespace {

class map_view_unload_test_t : public hud_fixture_t {
protected:
    void SetUp() override
    {
        hud_fixture_t::SetUp();
        registered = usystem->get_bank().register_class(ui_map_u::unit_descriptor);
        map.set(usystem->create_unit(ui_map_u::unit_descriptor));
        ASSERT_TRUE(map);
        job().set(usystem->create_unit(player_job_u::unit_descriptor));
        ASSERT_TRUE(job());
        job()->target_placement.position = vec3(300.0f, 0.0f, -200.0f);
        process->controller_mode = CONTROLLER_MODE_GAME;
    }
    void TearDown() override
    {
        map.clear();
        job().clear();
        if (actor->trailer.get())
            actor->remove_trailer();
        unit_system_t::clean_garbage();
        if (registered)
            usystem->get_bank().unregister_class(ui_map_u::unit_descriptor);
        hud_fixture_t::TearDown();
    }
    owner_ptr_t<player_job_u>& job() const { return economy()->player->current_job; }
    // The unload markers of a collection around the origin, as "x,z" each.
    std::vector<std::string> unload_markers()
    {
        map->centre = vec3(0, 0, 0);
        map->collect_items(1000.0f);
        std::vector<std::string> found;
        for (const ui::ui_map_marker_t& marker : map->get_markers())
            if (marker.type == ui::MAP_MARKER_UNLOAD)
                found.push_back(std::to_string(int(marker.x)) + "," + std::to_string(int(marker.z)));
        return found;
    }
    // A trailer standing behind the truck, hitched or not.
    trailer_actor_u* trailer_behind(bool hitched)
    {
        vec3 hook;
        EXPECT_TRUE(actor->get_hook_position(&hook));
        const quat_t straight(1.0f, 0.0f, 0.0f, 0.0f);
        actor->create_trailer(samples.make_owned(trailer_definition, {}), nullptr,
                              placement_t(hook - trailer_definition->hook, straight));
        if (hitched)
            actor->attach_trailer(false);
        actor->update_trailer(1.0f / 60.0f);
        return actor->trailer.get();
    }

    bool registered = false;
    owner_ptr_t<ui_map_u> map;
};

TEST_F(map_view_unload_test_t, the_unload_point_lies_at_the_jobs_target_and_follows_its_layer_switch)
{
    EXPECT_EQ(unload_markers(), std::vector<std::string>{"300,-200"});
    map->show_mask &= ~uint32_t(ui::MAP_SHOW_UNLOAD);
    EXPECT_TRUE(unload_markers().empty()) << "the layer switched off";
    map->show_mask = ui::MAP_SHOW_UNLOAD;
    EXPECT_EQ(unload_markers().size(), 1u) << "the unload layer on its own";
}

TEST_F(map_view_unload_test_t, an_unhitched_trailer_is_the_unload_point_and_a_hitched_one_is_not)
{
    trailer_actor_u* trailer = trailer_behind(false);
    ASSERT_NE(trailer, nullptr) << messages.all();
    ASSERT_FALSE(actor->is_trailer_attached());
    const vec3 at = trailer->get_placement().position;
    EXPECT_EQ(unload_markers(), std::vector<std::string>{std::to_string(int(at.x)) + "," + std::to_string(int(at.z))});

    actor->attach_trailer(false);
    ASSERT_TRUE(actor->is_trailer_attached());
    EXPECT_EQ(unload_markers(), std::vector<std::string>{"300,-200"}) << "hitched: the job's target";
}

// The attach key redraws the display's map whether it hitches or lets go: right after the
// trailer is dropped the map shows the unload point at it.
TEST_F(map_view_unload_test_t, the_display_map_shows_the_unload_point_at_a_trailer_just_let_go)
{
    trailer_actor_u* trailer = trailer_behind(true);
    ASSERT_NE(trailer, nullptr) << messages.all();
    ASSERT_TRUE(actor->is_trailer_attached());
    ui_map_u* shown = hud()->navigation_map();
    ASSERT_NE(shown, nullptr);
    hud()->set_map_visible(1);
    const auto markers = [&] {
        std::vector<std::string> found;
        for (const ui::ui_map_marker_t& marker : shown->get_markers())
            if (marker.type == ui::MAP_MARKER_UNLOAD)
                found.push_back(std::to_string(int(marker.x)) + "," + std::to_string(int(marker.z)));
        return found;
    };
    hud_frames(1, 1.0f / 60.0f);
    EXPECT_EQ(markers(), std::vector<std::string>{"300,-200"}) << "hitched: the job's target";

    truck()->speed = 0.0f;
    press(IMPULSE_ATTACH);
    frames(1, 1.0f / 60.0f);
    ASSERT_FALSE(actor->is_trailer_attached());
    hud_frames(1, 1.0f / 60.0f);
    const vec3 at = trailer->get_placement().position;
    EXPECT_EQ(markers(), std::vector<std::string>{std::to_string(int(at.x)) + "," + std::to_string(int(at.z))});
}

TEST_F(map_view_unload_test_t, no_unload_point_without_a_job_or_outside_a_game)
{
    job().clear();
    EXPECT_TRUE(unload_markers().empty()) << "no job";
    job().set(usystem->create_unit(player_job_u::unit_descriptor));
    process->controller_mode = CONTROLLER_MODE_MENU;
    EXPECT_TRUE(unload_markers().empty()) << "the menus' world";
}

}  // namespace

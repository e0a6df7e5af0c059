// driving display's mirrors on a display: the player's actor on the sample truck under a game controller, an AI truck painted red behind it on the left, each mirror drawing its own camera's picture through the OpenGL driver, read back
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "drivers/sndcommon/snd_common.h"
#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/management/world_object_units.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/traffic/traffic.h"
#include "game/ui/menus/menu_registration.h"
#include "game/vehicle/vehicle_data.h"
#include "morvane/snd_host.h"
#include "mvshared/bindery/bindery.h"
#include "platform/dl/dl.h"
#include "tests/game/traffic/traffic_samples.h"
#include "tests/game/ui/widgets/widget_display_fixture.h"
#include "tests/game/vehicle/vehicle_samples.h"

using namespace morva;
using display_test::rgb_t;

namespace {

// The mirrors' pictures in "/ui/ghud.vkt" (reference units, y up).
struct mirror_rect_t {
    int left, right, top, bottom;
};
constexpr mirror_rect_t LEFT_MIRROR{12, 204, 686, 594};
constexpr mirror_rect_t RIGHT_MIRROR{820, 1012, 686, 594};

// The player's truck's paint; the AI truck wears red.
constexpr uint32_t GREY = 0xFF909090u;

// The AI truck's paint as drawn under the sun: far more red than green or blue.
bool painted_red(const rgb_t& c)
{
    return c.r > 90 && c.r > 2 * c.g + 30 && c.r > 2 * c.b + 30;
}

class mirror_game_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(mirror_game_ctrl_u, game_ctrl_u)
};
MV_UNIT_DEFINE(mirror_game_ctrl_u)

// The widget display host with the model loaders, the scene, the sample vehicles, a game
// controller (the running one) with its physics world and the player's actor on the
// sample truck at the origin facing -z, whose display shows "/ui/ghud.vkt", and the
// controller's traffic with one AI truck of the sample truck, painted red, standing across
// the way 16 m behind the player's truck and 7 m to its left.
class hud_mirrors_display_test_t : public display_test::display_fixture_t {
protected:
    void SetUp() override
    {
        display_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_world_object_units(bindery);
            register_game_cvars(bindery);
            register_menu_units(bindery);
            register_vehicle_data_units(bindery);
        }
        unit_system_t* system = unit_system_t::get_default();
        unit_bank_t& bank = system->get_bank();
        ASSERT_TRUE(bank.register_class(traffic_u::unit_descriptor));
        ASSERT_TRUE(bank.register_class(test_active_road_u::unit_descriptor));
        ASSERT_TRUE(shaderlib_register_units());
        ASSERT_TRUE(register_model_units());
        ASSERT_TRUE(model_register_loaders());
        ASSERT_TRUE(scene_setup()) << m_messages.all();
        // The sun behind the mirrors: it lights what they look at.
        scene_sun_light()->set_direction(vec3(0.3f, -0.6f, 1.0f));
        snd_common_init(plat::dl_program());
        snd_setup();
        morva_test::vehicle_samples_t::register_classes(true);
        std::string why;
        ASSERT_TRUE(samples.load(&why)) << why << m_messages.all();

        proc = std::make_unique<game_proc_t>();
        proc->last_delta = 0.05;
        game.set(system->create_unit(mirror_game_ctrl_u::unit_descriptor));
        ASSERT_TRUE(game);
        game->setup_physics_world();
        ASSERT_NE(game->physics_scene, nullptr);
        game->actor.set(game->create_actor());
        game_actor_u* actor = game->actor.get();
        ASSERT_NE(actor, nullptr);
        actor->setup(samples.make_owned(samples.truck(), morva_test::SAMPLE_TRUCK_PARTS, GREY), nullptr, nullptr,
                     placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        ASSERT_NE(actor->live_truck(), nullptr) << m_messages.all();
        hud = actor->get_hud();
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(hud->window(), nullptr) << m_messages.all();

        definition.set(morva_test::make_sample_ai_truck(system, samples.truck()));
        ASSERT_TRUE(definition);
        game->traffic.set(system->create_unit(traffic_u::unit_descriptor));
        traffic_u* traffic = game->traffic.get();
        ASSERT_NE(traffic, nullptr);
        morva_test::free_traffic_slots(traffic, definition.get());
        ASSERT_TRUE(morva_test::paint_traffic_slots(traffic, {vec4(1.0f, 0.0f, 0.0f, 1.0f)}));
        road.set(system->create_unit(test_active_road_u::unit_descriptor));
        ASSERT_TRUE(road);
        traffic_vehicle_t* r = traffic->vehicle(traffic->spawn_vehicle(true));
        ASSERT_NE(r, nullptr) << m_messages.all();
        r->current_item = road.get();
        place_red_truck(-7.0f);
        r->detail_level = 3;
        traffic->update_vehicle_models(0.6f);
        traffic->update_vehicle_models(0.0f);
        ASSERT_TRUE(r->body_model) << m_messages.all();
        frames_until_drawn(700, 740);
    }
    void TearDown() override
    {
        hud = nullptr;
        if (game) {
            game->traffic.clear();
            game->actor.clear();
        }
        road.clear();
        definition.clear();
        game.clear();
        proc.reset();
        samples.clear();
        unit_system_t::clean_garbage();
        morva_test::vehicle_samples_t::register_classes(false);
        snd_teardown();
        scene_teardown();
        unit_system_t::clean_garbage();
        model_free_unreferenced();
        model_unregister_loaders();
        shaderlib_unregister_units();
        if (unit_system_t* system = unit_system_t::get_default()) {
            system->get_bank().unregister_class(test_active_road_u::unit_descriptor);
            system->get_bank().unregister_class(traffic_u::unit_descriptor);
            bindery_t bindery(BINDERY_UNREGISTER);
            register_vehicle_data_units(bindery);
            register_menu_units(bindery);
            register_game_cvars(bindery);
            register_world_object_units(bindery);
        }
        display_fixture_t::TearDown();
    }
    // The AI truck 16 m behind the player's truck, x metres to its right, standing across
    // the way with its painted side to the mirrors.
    void place_red_truck(float x)
    {
        traffic_vehicle_t* r = game->traffic->vehicle(game->traffic->active_ids[0]);
        ASSERT_NE(r, nullptr);
        quat_t across;
        across.set(ypr_t(90.0f, 0.0f, 0.0f));
        r->placement = r->render_placement = placement_t(vec3(x, 0.0f, 16.0f), across);
    }
    int count_in(const mirror_rect_t& m, bool (*wanted)(const rgb_t&)) const
    {
        int n = 0;
        for (int y = m.bottom; y < m.top; ++y)
            for (int x = m.left; x < m.right; ++x)
                n += wanted(at(x, y)) ? 1 : 0;
        return n;
    }

    morva_test::vehicle_samples_t samples;
    std::unique_ptr<game_proc_t> proc;
    owner_ptr_t<mirror_game_ctrl_u> game;
    owner_ptr_t<traffic_vehicle_data_u> definition;
    owner_ptr_t<road_item_u> road;
    game_hud_t* hud = nullptr;
};

TEST_F(hud_mirrors_display_test_t, the_red_truck_behind_on_the_left_shows_in_the_left_mirror_only)
{
    hud->set_mirrors_visible(false);
    frame();
    frame();
    EXPECT_EQ(count_in(LEFT_MIRROR, painted_red), 0) << "nothing red lies under the hidden mirror";

    hud->set_mirrors_visible(true);
    frame();
    frame();
    EXPECT_GT(count_in(LEFT_MIRROR, painted_red), 200) << m_messages.all();
    // The right camera looks back along the truck's right side: the red truck is out of its
    // picture.
    EXPECT_EQ(count_in(RIGHT_MIRROR, painted_red), 0);

    // Moved to the right side, the red truck leaves the left mirror for the right one: each
    // mirror draws its own camera's picture.
    place_red_truck(7.0f);
    frame();
    frame();
    EXPECT_EQ(count_in(LEFT_MIRROR, painted_red), 0);
    EXPECT_GT(count_in(RIGHT_MIRROR, painted_red), 200);
}

}  // namespace

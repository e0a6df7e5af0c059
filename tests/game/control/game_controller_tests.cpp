// game controller tests: the start countdown, the world part without an environment, the sun glow, the reflection cubes and their lights, the camera check and the economy's running world
#include <gtest/gtest.h>

#include "game/actors/game_actor.h"
#include "game/commands/game_cvars.h"
#include "game/economy/economy.h"
#include "game/management/item/item_draw_limits.h"
#include "game/render/game_render_resources.h"
#include "game/scene/camera.h"
#include "game/scene/environment.h"
#include "game/scene/scene_lights.h"
#include "game/traffic/traffic.h"
#include "game/ui/menus/bug_report.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_registration.h"
#include "mvshared/bindery/bindery.h"
#include "host_api/host_api_exports.h"
#include "mvshared/ui/ui_manager_proc.h"
#include "mvshared/ui/ui_template.h"
#include "tests/game/control/control_fixture.h"
#include "tests/game/scene/recording_context.h"
#include "tests/gfxcommon/recording_driver.h"
#include "tests/mvshared/render/recording_context.h"
#include "tests/sample_files.h"

using namespace morva;

namespace {

using game_controller_test_t = control_fixture_t;

// A frame of 0.125 s is an exact binary fraction, so the frame times add up without rounding: 23
// frames make 2.875 s and the 24th brings the countdown to 3 s.
TEST_F(game_controller_test_t, the_countdown_steps_the_loading_screen_fifteen_times_and_leaves_the_clock_alone)
{
    game_ctrl_u* game = make<game_ctrl_u>();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->segment_pool.get_capacity(), GAME_SEGMENT_POOL);
    // The economy is there but the environment is left out on purpose, so a clock that stands
    // still later can be put down to the missing environment.
    game->economy.set(unit_system_t::get_default()->create_unit(economy_u::unit_descriptor));
    ASSERT_TRUE(game->economy);
    // A start value other than zero shows both a clock that advances and one that is reset.
    game->economy->game_time = 600;
    game->start();
    ASSERT_TRUE(game->starting);
    frames(game, 23, 0.125);
    EXPECT_TRUE(game->starting);
    // All fifteen steps are already made at 2.875 s; the count is checked again after the 24th
    // frame to show that ending the countdown adds no sixteenth.
    EXPECT_EQ(game->loading_advances, 15u);
    frames(game, 1, 0.125);
    EXPECT_FALSE(game->starting) << "the loading screen goes on the 24th frame";
    EXPECT_EQ(game->start_countdown, 0.0f);
    EXPECT_EQ(game->loading_advances, 15u);
    EXPECT_EQ(game->economy->game_time, 600u);

    // Without a live environment the world part stays skipped after the countdown too.
    frames(game, 30, 0.125);
    EXPECT_EQ(game->economy->game_time, 600u);
    // The ticks count the part of a game minute that has passed, so zero here shows that not even
    // a fraction of one went by in the 3.75 s.
    EXPECT_EQ(game->economy->game_time_ticks, 0u);
}

// Three things must be in place before the clock can move: a live environment, an economy joined
// to the controller by set_world, and a countdown that has run out.
TEST_F(game_controller_test_t, with_an_environment_the_world_part_runs_and_the_economy_reaches_its_clock_and_weather)
{
    game_ctrl_u* game = make<game_ctrl_u>();
    game->environment.set(game->create_environment());
    ASSERT_TRUE(game->environment) << m_messages.all();
    game->economy.set(unit_system_t::get_default()->create_unit(economy_u::unit_descriptor));
    ASSERT_TRUE(game->economy);
    game->economy->set_world(game);
    game->start();
    frames(game, 24, 0.125);
    ASSERT_FALSE(game->starting);
    // Minutes and ticks are folded into one number at 30 ticks to the minute. Comparing the ticks
    // alone could fail when they wrap to 0 as a minute is completed.
    const uint32_t ticks = game->economy->game_time * 30 + game->economy->game_time_ticks;
    frames(game, 8, 0.125);
    EXPECT_GT(game->economy->game_time * 30 + game->economy->game_time_ticks, ticks) << "the economy advances";

    // The time of day is given in minutes, so 13 * 60 = 780 stands for one in the afternoon.
    game->set_time_of_day(13 * 60, 0.5f);
    EXPECT_EQ(game->environment->get_time_of_day(), 13u * 60u);
    // The 0.75 occurs once among the values, so reading it back as the strength also shows that
    // the fields were not mixed up on the way through the environment.
    economy_weather_t weather{1, 1, 0.25f, 0.0f, 0.75f};
    game->set_weather(weather);
    economy_weather_t back;
    ASSERT_TRUE(game->get_weather(&back));
    EXPECT_EQ(back.change_status, 1u);
    EXPECT_EQ(back.current, 1u);
    EXPECT_EQ(back.strength, 0.75f);
    // The economy holds a link to the controller from set_world; it is cut while both still exist.
    game->economy->set_world(nullptr);
}

// A frame of 0.125 s is half of the quarter second, so each step moves the glow by 0.5: from 0 to
// 0.5 to 1 when seen, and from 1 to 0.5 to 0 when hidden. The last two cases start at the end they
// are heading for and must stay there, not run past 0 or 1.
TEST_F(game_controller_test_t, the_sun_glow_fades_fully_in_or_out_in_a_quarter_second)
{
    const struct {
        float from;
        bool hidden;
        float after_one, after_two;
    } cases[] = {{0.0f, false, 0.5f, 1.0f}, {1.0f, true, 0.5f, 0.0f}, {1.0f, false, 1.0f, 1.0f}, {0.0f, true, 0.0f, 0.0f}};
    for (const auto& c : cases) {
        const float one = game_sun_glow_step(c.from, 0.125f, c.hidden);
        EXPECT_EQ(one, c.after_one);
        // The second step starts from the result of the first, as the glow is carried from frame
        // to frame.
        EXPECT_EQ(game_sun_glow_step(one, 0.125f, c.hidden), c.after_two);
    }
}

TEST_F(game_controller_test_t, reflection_cubes_take_turns_and_draw_nothing_while_off)
{
    game_ctrl_u* game = make<game_ctrl_u>();
    // Path 3 is one that draws the cubes; the test switches to path 19 at its end to see them
    // stop.
    proc->render_path = 3;
    proc->last_delta = 0.125;
    game->pre_render();
    EXPECT_EQ(game->water_cube_renders + game->generic_cube_renders, 0u);
    // A face of -1 marks a slot with nothing drawn in this frame.
    EXPECT_EQ(game->vehicle_faces[0], -1);

    game->reflections_on = true;
    std::vector<std::vector<int32_t>> faces;
    unsigned water_frames = 0, generic_frames = 0;
    // Forty frames of 0.125 s make 5 s. The water cube is due each 16 frames, at frames 1, 17 and
    // 33, which gives the three renders counted below.
    for (int frame = 1; frame <= 40; ++frame) {
        const uint32_t water = game->water_cube_renders, generic = game->generic_cube_renders;
        game->pre_render();
        const bool w = game->water_cube_renders != water, g = game->generic_cube_renders != generic;
        // The two cubes may not fall in the same frame, which spreads their cost; when both are
        // due at the start, the water goes first and the generic cube waits.
        EXPECT_FALSE(w && g) << "frame " << frame;
        if (w) {
            EXPECT_EQ((frame - 1) % 16, 0) << frame;
        }
        water_frames += w;
        generic_frames += g;
        // Two frames are enough to see the whole cycle, as three faces a frame cover the six sides
        // of the cube.
        if (frame <= 2)
            faces.push_back({game->vehicle_faces[0], game->vehicle_faces[1], game->vehicle_faces[2]});
    }
    EXPECT_EQ(water_frames, 3u) << "every 2 s";
    EXPECT_EQ(generic_frames, 1u) << "at once after the water, then every 5 s";
    EXPECT_EQ(faces, (std::vector<std::vector<int32_t>>{{3, 0, 1}, {2, 5, 4}}));

    // The render paths without cubes draw none.
    const uint32_t water = game->water_cube_renders;
    proc->render_path = 19;
    // Twenty frames make 2.5 s, longer than the water cube's 2 s interval, so a render would have
    // come due in this loop if the path allowed it.
    for (int i = 0; i < 20; ++i)
        game->pre_render();
    EXPECT_EQ(game->water_cube_renders, water);
}

// A cube target that logs the faces drawn into it and, as each face is taken, what the
// pass has set: the draw limits of signs, traffic lights and camera-facing items, and the
// environment's bright-sky switch.
class face_log_target_t : public r_drawable_t {
public:
    // The target has no real surface behind it; it keeps a plain pointer to the controller, which
    // must outlive the drawing.
    face_log_target_t(r_context_base_t* context, game_ctrl_u* game) : r_drawable_t(context, nullptr), m_game(game) {}
    void get_size(int32_t* width, int32_t* height) override { *width = *height = int32_t(VEHICLE_CUBE_SIDE); }
    void begin_update(uint32_t target) override { begun.push_back(target); }
    void end_update(uint32_t target) override
    {
        // The settings are sampled at the end of a face, while the pass still has them in force;
        // after pre_render returns they are back to their normal values and could not be seen.
        taken.push_back(target);
        limits.push_back({sign_draw_limit_sq, tr_light_draw_limit_sq, m_game->facing_distance_limit});
        // Without an environment the entry is false, so the three lists filled here keep the same
        // length and one index means the same face in each.
        bright.push_back(m_game->environment && m_game->environment->lightning_flash);
    }

    std::vector<uint32_t> begun, taken;
    std::vector<std::vector<float>> limits;
    std::vector<bool> bright;

private:
    game_ctrl_u* m_game;
};

// Two frames draw the full cube into the logging target. The settings are checked twice, from the
// log for the time of the pass and directly afterwards for their return.
TEST_F(game_controller_test_t, the_vehicle_cube_takes_three_faces_a_frame_with_its_limits_and_bright_sky_then_puts_them_back)
{
    game_ctrl_u* game = make<game_ctrl_u>();
    game->environment.set(game->create_environment());
    ASSERT_TRUE(game->environment) << m_messages.all();
    morva_test::call_log_t log;
    morva_test::recording_device_t device("recording", &log);
    proc->context = &device.context;
    proc->render_path = 3;
    proc->last_delta = 0.125;
    // AI traffic draws its models into each face, as in a reflection pass.
    game->traffic.set(unit_system_t::get_default()->create_unit(traffic_u::unit_descriptor));
    ASSERT_TRUE(game->traffic) << m_messages.all();
    face_log_target_t target(&device.context, game);
    // The target and the device live on this test's stack, so both pointers are cleared again
    // below before the objects go.
    proc->render_resources.vehicle_cube.drawable = &target;
    game->reflections_on = true;
    game->pre_render();
    game->pre_render();
    // Six passes of kind 1 are one for each face drawn; kind 0 stays at zero because no main view
    // is rendered here.
    EXPECT_EQ(game->traffic->model_passes[1], 6u);
    EXPECT_EQ(game->traffic->model_passes[0], 0u);
    proc->render_resources.vehicle_cube.drawable = nullptr;
    proc->context = nullptr;

    // Faces 3, 0, 1, then 2, 5, 4, each begun and taken as its update target (face + 2).
    const std::vector<uint32_t> faces = {5, 2, 3, 4, 7, 6};
    EXPECT_EQ(target.begun, faces);
    EXPECT_EQ(target.taken, faces);
    // The face lists compared above prove that there are six entries, so this loop cannot pass by
    // being empty.
    for (size_t i = 0; i < target.limits.size(); ++i) {
        EXPECT_EQ(target.limits[i], (std::vector<float>{5120.0f, 5120.0f, 6400.0f})) << i;
        EXPECT_TRUE(target.bright[i]) << i;
    }
    EXPECT_EQ(sign_draw_limit_sq, 62500.0f);
    EXPECT_EQ(tr_light_draw_limit_sq, 62500.0f);
    EXPECT_EQ(game->facing_distance_limit, 360000.0f);
    EXPECT_FALSE(game->environment->lightning_flash);
}

// Both classes have to be in the bank before a light can be created, and the lights have to be
// gone before the classes are taken out again.
TEST_F(game_controller_test_t, a_vehicle_cube_pass_puts_the_scene_lights_back)
{
    unit_system_t* system = unit_system_t::get_default();
    unit_bank_t& bank = system->get_bank();
    ASSERT_TRUE(bank.register_class(pp_scene_light_u::unit_descriptor));
    ASSERT_TRUE(bank.register_class(pp_truck_light_u::unit_descriptor));
    {
        // The inner block ends the owners' lives before the garbage is cleaned and the classes are
        // unregistered.
        owner_ptr_t<pp_scene_light_u> sun;
        sun.set(system->create_unit(pp_scene_light_u::unit_descriptor));
        ASSERT_TRUE(sun);
        sun->ambient = vec4(0.1f, 0.2f, 0.3f, 1.0f);
        sun->diffuse = vec4(0.5f, 0.5f, 0.5f, 1.0f);
        sun->specular = vec4(0.9f, 0.8f, 0.7f, 1.0f);
        // One light is fewer than the two that a pass dims and three is more, so the counts try
        // both sides of that limit.
        for (unsigned count : {1u, 3u}) {
            SCOPED_TRACE(count);
            std::vector<owner_ptr_t<pp_truck_light_u>> points(count);
            std::vector<pp_truck_light_u*> raw;
            for (unsigned i = 0; i < count; ++i) {
                points[i].set(system->create_unit(pp_truck_light_u::unit_descriptor));
                ASSERT_TRUE(points[i]);
                // Ambient and specular are given different colours so that a restore which mixed
                // them up would show.
                points[i]->ambient = vec4(0.2f, 0.2f, 0.2f, 1.0f);
                points[i]->specular = vec4(0.6f, 0.5f, 0.4f, 1.0f);
                // The lights are handed over as an array of plain pointers; ownership stays with
                // the points vector.
                raw.push_back(points[i].get());
            }
            cube_pass_lights_t lights;
            lights.dim(sun.get(), raw.data(), count);
            EXPECT_EQ(sun->ambient, vec4(0.0f, 0.0f, 0.0f, 0.0f));
            // The diffuse colour is scaled by 0.8 in all four components, alpha included: 0.5
            // becomes 0.4 and 1.0 becomes 0.8.
            EXPECT_EQ(sun->diffuse, vec4(0.4f, 0.4f, 0.4f, 0.8f));
            EXPECT_EQ(points[0]->specular, vec4(0.0f, 0.0f, 0.0f, 0.0f));
            if (count == 3) {
                EXPECT_EQ(points[2]->specular, vec4(0.6f, 0.5f, 0.4f, 1.0f)) << "only the first two";
            }
            // The saved colours are held in the object between dim and restore, so both calls must
            // be made on the same one.
            lights.restore();
            EXPECT_EQ(sun->ambient, vec4(0.1f, 0.2f, 0.3f, 1.0f));
            EXPECT_EQ(sun->diffuse, vec4(0.5f, 0.5f, 0.5f, 1.0f));
            EXPECT_EQ(sun->specular, vec4(0.9f, 0.8f, 0.7f, 1.0f));
            for (unsigned i = 0; i < count; ++i)
                EXPECT_EQ(points[i]->specular, vec4(0.6f, 0.5f, 0.4f, 1.0f)) << "not taken from the ambient colour";
        }
    }
    // The released lights are cleaned up while their classes are still registered.
    unit_system_t::clean_garbage();
    bank.unregister_class(pp_truck_light_u::unit_descriptor);
    bank.unregister_class(pp_scene_light_u::unit_descriptor);
}

// Rendering twice shows that the report is repeated for each frame and not given just once.
TEST_F(game_controller_test_t, without_an_active_camera_each_frame_is_reported_and_nothing_is_drawn)
{
    morva_test::game_recording_context_t context;
    proc->context = &context;
    game_ctrl_u* game = make<game_ctrl_u>();
    game->render();
    game->render();
    EXPECT_EQ(m_messages.count_of("No active camera present"), 2u);
    EXPECT_TRUE(context.calls.empty());
    proc->context = nullptr;
}

TEST_F(game_controller_test_t, with_an_active_camera_the_main_view_clears_and_draws_without_a_report)
{
    recording_context_t context;
    proc->context = &context;
    game_ctrl_u* game = make<game_ctrl_u>();
    owner_ptr_t<base_camera> camera;
    camera.set(unit_system_t::get_default()->create_unit(debug_camera_u::unit_descriptor));
    ASSERT_TRUE(camera) << m_messages.all();
    // The controller gets a plain pointer here; the test's own camera variable keeps the unit
    // alive.
    game->active_camera = camera.get();
    game->render();
    EXPECT_EQ(m_messages.count_of("No active camera present"), 0u);
    ASSERT_FALSE(context.calls.empty());
    // The length is asserted first because the next two lines index the list.
    ASSERT_GE(context.calls.size(), 2u);
    // The order matters: the clear colour must be set before the clear that uses it.
    EXPECT_EQ(context.calls[0], "clear_color:0");
    EXPECT_EQ(context.calls[1], "clear:111");
    // No actor: no mirror camera, no mirror view.
    const size_t calls = context.calls.size();
    game->render_mirror_view(&context, true);
    EXPECT_EQ(context.calls.size(), calls);
    proc->context = nullptr;
}

TEST_F(game_controller_test_t, the_economy_captures_and_applies_the_actor_switches_through_the_controller)
{
    game_ctrl_u* game = make<game_ctrl_u>();
    game->economy.set(unit_system_t::get_default()->create_unit(economy_u::unit_descriptor));
    economy_u* economy = game->economy.get();
    ASSERT_NE(economy, nullptr);
    economy->set_world(game);
    // The value 7 lies outside the views 0 to 5, so it can only be the mark set here and not
    // something captured from an actor.
    economy->stored_camera_mode = 7;
    economy->stored_mirror_state = true;

    // Without an actor nothing is captured.
    economy->capture_world_state();
    EXPECT_EQ(economy->stored_camera_mode, 7u);

    game->actor.set(game->create_actor());
    ASSERT_TRUE(game->actor);
    game->actor->camera_mode = 4;
    game->actor->wipers_on = true;
    game->actor->low_beam = false;
    game->actor->lights_on = true;
    economy->capture_world_state();
    EXPECT_EQ(economy->stored_camera_mode, 4u);
    EXPECT_TRUE(economy->stored_wiper_state);
    EXPECT_FALSE(economy->stored_light_lbeam);
    EXPECT_TRUE(economy->stored_light_state);
    EXPECT_TRUE(economy->stored_mirror_state) << "no heads-up window: its state stays";

    // The wipers and lights are stored as the opposite of what the actor has now, so a switch that
    // is not applied would show.
    economy->stored_camera_mode = 2;
    economy->stored_wiper_state = false;
    economy->stored_light_state = false;
    economy->apply_world_state();
    EXPECT_EQ(game->actor->camera_mode, 2);
    EXPECT_FALSE(game->actor->wipers_on);
    EXPECT_FALSE(game->actor->lights_on);
    // A saved mode that is no view is reported and the view kept.
    economy->stored_camera_mode = 9;
    // Mode 9 is refused with a message and the actor keeps view 2 from the apply before it.
    economy->apply_world_state();
    EXPECT_EQ(game->actor->camera_mode, 2);
    EXPECT_TRUE(m_messages.has("[Actor] View mode 9 does not exist (0 to 5)."));

    // Ending the career goes through the link made by set_world, which is why the controller's
    // flags are looked at before that link is cut.
    economy->end_career();
    EXPECT_TRUE(game->is_career_ended());
    EXPECT_TRUE(game->notebook_forced);
    economy->set_world(nullptr);
}

}  // namespace

// The sample bug report window loads at the start of a game, hidden; the bug report key
// with "g_developer" 1 shows it holding the camera's position.
TEST_F(game_controller_test_t, the_sample_bug_report_window_opens_on_its_key_with_the_cameras_position)
{
    // The window's script and the templates it draws on are put in place before anything loads
    // them.
    put_file("ui/bugreport.vkt", sample_file("MORVA_DATA_DIR", "ui/bugreport.vkt"));
    for (const char* kind : {"text", "button", "frame", "slider", "inputline"}) {
        const std::string path = std::string("ui/template/") + kind + ".vkt";
        put_file(path, sample_file("MORVA_DATA_DIR", path));
    }
    unit_system_t* system = unit_system_t::get_default();
    system->get_bank().register_class(ui::common_template_u::unit_descriptor);
    {
        // The registering bindery lives in its own block, so it is finished before the templates
        // are loaded.
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_ui_widget_units(bindery));
        ASSERT_TRUE(register_menu_units(bindery));
    }
    owner_ptr_t<ui::template_manager_u> templates;
    templates.set(system->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    templates->load_ui_templates();
    // The manager is held by a pointer, not as a local object, so that it can be destroyed at a
    // chosen point of the clean-up below.
    auto interface = std::make_unique<ui::manager_t>();
    game_ctrl_u* game = make<game_ctrl_u>();
    game->environment.set(game->create_environment());
    ASSERT_TRUE(game->environment) << m_messages.all();
    owner_ptr_t<base_camera> camera;
    camera.set(unit_system_t::get_default()->create_unit(debug_camera_u::unit_descriptor));
    ASSERT_TRUE(camera);
    // The position mixes a fraction, a zero and a negative number to test how the window writes
    // each: "1.5 0 -20", without trailing zeros.
    camera->placement_position = vec3(1.5f, 0.0f, -20.0f);
    game->active_camera = camera.get();
    game->start();
    ui::window_u* window = game->bugreport_window.get();
    ASSERT_NE(window, nullptr) << m_messages.all();
    EXPECT_EQ(m_messages.count_of("Failed to load ui script '/ui/bugreport.vkt'"), 0u) << m_messages.all();
    EXPECT_FALSE(window->is_visible());
    // These 24 frames use up the 3 s start countdown, so the key is tried in the running game.
    frames(game, 24, 0.125);
    ASSERT_FALSE(game->starting);

    // The key press is made by marking its impulse as activated; it is marked again before the
    // second try, once the developer variable is set.
    _inp_get_impulse_code(90)->activated = 1;
    frames(game, 1, 0.125);
    EXPECT_FALSE(window->is_visible()) << "not without g_developer 1";
    ASSERT_TRUE(game_vars::g_developer.set("1"));
    _inp_get_impulse_code(90)->activated = 1;
    frames(game, 1, 0.125);
    EXPECT_TRUE(window->is_visible());
    // The handler's numbers and the text on show are checked separately, since the position could
    // reach the one and not the other.
    auto* handler = dynamic_cast<ui::bug_report_hdl_u*>(window->get_handler());
    ASSERT_NE(handler, nullptr);
    EXPECT_FLOAT_EQ(handler->position.x, 1.5f);
    EXPECT_FLOAT_EQ(handler->position.z, -20.0f);
    auto* shown = dynamic_cast<ui::text_u*>(window->get(ui::BUG_REPORT_POSITION, true));
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->text.c_str(), "Position : < 1.5 0 -20 >");
    ui::whide(window);
    // The variable and the impulse are global and would carry over into later tests, so they are
    // put back.
    game_vars::g_developer.set("0");
    _inp_get_impulse_code(90)->activated = 0;
    held.clear();
    game->bugreport_window.clear();
    unit_system_t::clean_garbage();
    interface.reset();
    templates.clear();
    unit_system_t::clean_garbage();
    // The classes are taken out in the reverse of the order they were registered in: menus, then
    // widgets, then the common template.
    bindery_t bindery(BINDERY_UNREGISTER);
    register_menu_units(bindery);
    register_ui_widget_units(bindery);
    system->get_bank().unregister_class(ui::common_template_u::unit_descriptor);
}

// heads-up display tests: odometer drums, bars, toggles, speed units, messages, tiredness, key names, map state, cargo and trailer prompts, gear label, the notebook key and the needles
#include <cmath>

#include "game/actors/game_actor_vo.h"
#include "game/management/voice_overs.h"
#include "game/actors/game_hud.h"
#include "game/commands/game_cvars.h"
#include "game/ui/views/ui_map.h"
#include "game/economy/bank.h"
#include "game/economy/company.h"
#include "game/economy/player.h"
#include "game/ui/views/ui_gauge.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "host_api/host_api_exports.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/ui/ui_manager.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle_storage.h"
#include "tests/game/actors/hud_fixture.h"

using namespace morva;

namespace {

using hud_test_t = hud_fixture_t;

// Splits the reading as the vehicle holds it: whole units in an integer and the part of the next
// unit in a separate float, so that a large reading does not cost the fraction its precision. No
// view changes here; the drums are read after the next display frame.
void set_odometer(vehicle_u* vehicle, uint32_t whole, float part)
{
    vehicle->odometer = whole;
    vehicle->odometer_float_part = part;
}

}  // namespace

// Each drum view's text is a number, its position on the digit strip. One digit takes 0.0390625,
// and digit d stands at (d + 1) times that, so 0 is 0.0390625 and 9 is 0.390625. A drum takes on
// the rolling fraction when the drums below it all stand at 9. With 1999 and 0.95 the three nines
// sit at 10.95 steps, 0.427734, and carry the 1 along to 2.95 steps, 0.115234. With 1998 the units
// drum alone rolls, to 9.95 steps, 0.388672.
TEST_F(hud_test_t, the_odometer_drums_roll_toward_their_next_digit)
{
    vehicle_u* vehicle = truck()->vehicle.get();
    ASSERT_NE(vehicle, nullptr);
    const struct {
        uint32_t whole;
        float part;
        double drums[6];
    } cases[] = {
        {1999, 0.95f, {0.427734, 0.427734, 0.427734, 0.115234, 0.0390625, 0.0390625}},
        {1998, 0.95f, {0.388672, 0.390625, 0.390625, 0.078125, 0.0390625, 0.0390625}},
        // Kept in the unit shown: with "g_mph" 1 an odometer of 1000 reads 1000.
        {1000, 0.0f, {0.0390625, 0.0390625, 0.0390625, 0.078125, 0.0390625, 0.0390625}},
    };
    ASSERT_TRUE(cvar_get("g_mph")->set("1"));
    for (const auto& c : cases) {
        set_odometer(vehicle, c.whole, c.part);
        hud_frames(1, 0.02f);
        // Drum 0 is the units digit and the views run upwards from id 1000, so the expected arrays
        // read from the lowest digit to the highest.
        for (unsigned k = 0; k < 6; ++k)
            EXPECT_NEAR(std::stod(text_of(1000 + k)), c.drums[k], 1e-5) << c.whole << " drum " << k;
    }
}

TEST_F(hud_test_t, a_bar_changes_only_its_width_within_zero_and_the_full_width)
{
    ui::view_u* bar = hud()->table_view(HUD_ENTRY_TRUCK_WEAR);
    ASSERT_NE(bar, nullptr);
    // Taken before the first set_bar call, so that the left, top and bottom edges are compared
    // with the loaded layout and not with an earlier case's result.
    const ui_rect_t before = bar->get_coords();
    // The fraction is clamped to 0 .. 1 before it scales the width: 1.7 gives the full 53, -0.2
    // gives 0 and 0.5 gives 26.5. The right edge moves while the left stays.
    for (const auto& [fraction, width] : {std::pair{1.7f, 53.0f}, std::pair{-0.2f, 0.0f}, std::pair{0.5f, 26.5f}}) {
        hud()->set_bar(HUD_ENTRY_TRUCK_WEAR, 53.0f, fraction);
        const ui_rect_t r = bar->get_coords();
        EXPECT_FLOAT_EQ(r.left, before.left) << fraction;
        EXPECT_FLOAT_EQ(r.right - r.left, width) << fraction;
        EXPECT_FLOAT_EQ(r.top, before.top) << fraction;
        EXPECT_FLOAT_EQ(r.bottom, before.bottom) << fraction;
    }
    // The police bar is 58 units at the full fraction.
    hud()->set_police_bar(1.0f);
    const ui_rect_t police = hud()->table_view(HUD_ENTRY_POLICE)->get_coords();
    EXPECT_FLOAT_EQ(police.right - police.left, 58.0f);
}

TEST_F(hud_test_t, only_the_first_toggle_of_a_frame_acts_and_the_map_cycles_over_the_right_mirror)
{
    // Under a game controller the actor's display starts enabled with the mirrors hidden.
    EXPECT_TRUE(hud()->is_enabled());
    EXPECT_FALSE(hud()->are_mirrors_visible());
    // Both keys are queued before a single frame runs. That frame takes the mirrors and leaves the
    // map mode at 0; the map press is kept, not dropped, and acts one frame later.
    press(HUD_IMPULSE_SHOW_MIRRORS);
    press(HUD_IMPULSE_NAV_MAP);
    hud_frames(1, 0.02f);
    EXPECT_TRUE(hud()->are_mirrors_visible());
    EXPECT_EQ(hud()->get_map_mode(), 0u);
    EXPECT_TRUE(shown(HUD_RIGHT_MIRROR));
    // The map key waits for the next frame.
    hud_frames(1, 0.02f);
    EXPECT_EQ(hud()->get_map_mode(), 1u);

    // Each mode gives the navigation map its scale; the frames build it around the view.
    ui::ui_map_u* map = hud()->navigation_map();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->scale, 900.0f);
    // The mode is 1 on entry, so the three presses walk 1 to 2, 2 to 0 and 0 to 1, which covers
    // the wrap at the end. The rows list the mode after the press, while the two checks at the
    // head of the loop look at the mode before it.
    const struct {
        uint32_t mode;
        float scale;
    } modes[] = {{2, 4000.0f}, {0, 0.0f}, {1, 900.0f}};
    for (const auto& m : modes) {
        // The right mirror and the map frame share a place on the display, so exactly one of them
        // is up: the mirror in mode 0, the map frame in modes 1 and 2. This holds here because the
        // mirrors were switched on above.
        EXPECT_EQ(shown(HUD_RIGHT_MIRROR), hud()->get_map_mode() == 0);
        EXPECT_EQ(shown(HUD_MAP_FRAME), hud()->get_map_mode() != 0);
        press(HUD_IMPULSE_NAV_MAP);
        hud_frames(1, 0.02f);
        EXPECT_EQ(hud()->get_map_mode(), m.mode);
        EXPECT_EQ(map->scale, m.scale);
        if (m.mode != 0) {
            EXPECT_NE(map->collection_centre.x, 666666.625f) << "a frame with the map up collected";
        }
    }
    // With the map up the right mirror stays hidden when the mirrors are shown.
    hud()->set_mirrors_visible(true);
    EXPECT_FALSE(shown(HUD_RIGHT_MIRROR));

    // The key turns the whole display off, window included, whatever the mirrors and the map were
    // showing.
    press(HUD_IMPULSE_SHOW_HUD);
    hud_frames(1, 0.02f);
    EXPECT_FALSE(hud()->is_enabled());
    EXPECT_FALSE(hud()->window()->is_shown());
}

// No display frame is run between setting the cvar and reading the label, so the change has to
// reach the label from the cvar itself and not from the per-frame update.
TEST_F(hud_test_t, the_speed_unit_follows_g_mph_in_a_game)
{
    ASSERT_TRUE(cvar_get("g_mph")->set("0"));
    EXPECT_EQ(text_of(HUD_SPEED_UNIT), "km/h");
    ASSERT_TRUE(cvar_get("g_mph")->set("1"));
    EXPECT_EQ(text_of(HUD_SPEED_UNIT), "mph");
}

TEST_F(hud_test_t, a_message_goes_after_the_frame_its_time_runs_out)
{
    hud()->show_message("hello", 5.0f);
    EXPECT_TRUE(shown(HUD_MESSAGE_PANEL));
    EXPECT_EQ(text_of(HUD_MESSAGE_TEXT), "hello");
    // 19 frames of 0.25 s make 4.75 s, just short of the 5 s asked for, and the twentieth reaches
    // it. A quarter second is exact in binary, so the remaining time lands on 0 without a rounding
    // error that could shift the last frame.
    hud_frames(19, 0.25f);
    EXPECT_TRUE(shown(HUD_MESSAGE_PANEL));
    hud_frames(1, 0.25f);
    EXPECT_FALSE(shown(HUD_MESSAGE_PANEL));
    EXPECT_EQ(hud()->message_time(), 0.0f);

    // The actor's frame says so when the truck runs dry.
    run_engine();
    // The engine has to be running first; otherwise finding it stopped after the frame would prove
    // nothing about the empty tank.
    truck()->vehicle->fuel = 0.0f;
    frames(1, 0.1f);
    EXPECT_FALSE(actor->engine_running);
    EXPECT_TRUE(shown(HUD_MESSAGE_PANEL));
    EXPECT_EQ(text_of(HUD_MESSAGE_TEXT), "@@ui_out_of_fuel@@");
}

// Reaching the duty limit brings the yawn and its message in the very next frame, while the
// microsleep waits for its own timer. The microsleep time is set at both difficulties tried, but
// its window appears at difficulty 2 and not at 1.
TEST_F(hud_test_t, a_tired_driver_yawns_at_once_and_sleeps_after_15_seconds_on_harder_careers)
{
    for (uint32_t difficulty : {1u, 2u}) {
        SCOPED_TRACE(difficulty);
        // A new actor brings a new display, so the second difficulty starts with fresh timers and
        // not with those the first pass ran down.
        ASSERT_NE(restart_actor(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr);
        economy()->difficulty_level = difficulty;
        economy()->player->on_duty_ticks = DUTY_LIMIT_TICKS;
        // The count of played sounds carries over from one pass to the next, so the test compares
        // with the count before the frame instead of with 1.
        const unsigned yawns = sounds_named("/sound/ui/yawn.ogg");
        hud_frames(1, 0.25f);
        EXPECT_EQ(sounds_named("/sound/ui/yawn.ogg"), yawns + 1);
        EXPECT_EQ(text_of(HUD_MESSAGE_TEXT), "@@ui_you_are_tired@@");
        EXPECT_GE(hud()->yawn_timer(), 15.0f);
        // With the first frame these make 59 frames of 0.25 s, or 14.75 s, and the driver is still
        // awake. The next frame completes 15 s and the microsleep begins.
        hud_frames(58, 0.25f);
        EXPECT_EQ(hud()->microsleep_time(), 0.0f);
        hud_frames(1, 0.25f);
        EXPECT_GT(hud()->microsleep_time(), 0.0f);
        EXPECT_EQ(hud()->microsleep_window()->is_shown(), difficulty == 2);
    }
    // A rested driver's timers stand still.
    economy()->player->on_duty_ticks = 0;
    // Compared for exact equality after 2.5 s of frames: with no time on duty the timer must
    // neither run on nor be reset.
    const float timer = hud()->microsleep_timer();
    hud_frames(10, 0.25f);
    EXPECT_EQ(hud()->microsleep_timer(), timer);
}

TEST_F(hud_test_t, key_names_list_none_one_or_two_bound_keys)
{
    string_dyn_t<> keys;
    // The result goes into the caller's string and replaces what it held, so one string serves all
    // the calls here. An impulse without a key yields the "not bound" text rather than an empty
    // string.
    game_hud_t::get_impulse_keys(HUD_IMPULSE_RADIO, &keys);
    EXPECT_STREQ(keys.c_str(), "@@ui_na@@");
    game_hud_t::get_impulse_keys(HUD_IMPULSE_ACTIVATE, &keys);
    EXPECT_STREQ(keys.c_str(), "enter");
    bind("a", HUD_IMPULSE_RADIO);
    bind("b", HUD_IMPULSE_RADIO);
    game_hud_t::get_impulse_keys(HUD_IMPULSE_RADIO, &keys);
    EXPECT_STREQ(keys.c_str(), "a @@ui_or_word@@ b");
}

// The stored values travel from the economy through apply_world_state to the display, and
// get_hud_state reads them back from the display's side for the next save. Changing the stored
// fields alone is not expected to show.
TEST_F(hud_test_t, the_saved_mirrors_and_map_come_back_and_a_damaged_map_state_is_off)
{
    economy()->stored_mirror_state = true;
    economy()->stored_map_state = 2;
    economy()->apply_world_state();
    EXPECT_TRUE(hud()->are_mirrors_visible());
    EXPECT_EQ(hud()->get_map_mode(), 2u);
    economy_hud_state_t state;
    ASSERT_TRUE(ctrl()->get_hud_state(&state));
    EXPECT_TRUE(state.mirrors);
    EXPECT_EQ(state.map_state, 2u);

    // The valid modes are 0 to 2. The display stands at mode 2 from the step above, so ending at 0
    // shows that the bad value switches the map off and does not merely leave the old mode
    // standing.
    economy()->stored_map_state = 7;
    economy()->apply_world_state();
    EXPECT_EQ(hud()->get_map_mode(), 0u);
    EXPECT_TRUE(messages.has("Map mode 7", message_t::WARNING)) << messages.all();
}

TEST_F(hud_test_t, the_cargo_panel_fills_in_names_as_plain_text)
{
    // The "%s" inside the cargo name must come out unchanged. If a filled-in name were ever used
    // as a format string, it would be taken for a placeholder.
    hud()->show_cargo_info(true, "50%s", "Acme", "testville", "$1,000", false);
    EXPECT_EQ(text_of(HUD_CARGO_TEXT), "50%s for Acme in testville: $1,000");
    EXPECT_TRUE(shown(HUD_CARGO_PANEL));
    EXPECT_FALSE(shown(HUD_INFO_BACKGROUND));
    // The last argument appends the pictogram to the text; a job marked over weight arrives here
    // with it set.
    hud()->show_cargo_info(true, "logs", "Acme", "testville", "$5", true);
    EXPECT_EQ(text_of(HUD_CARGO_TEXT),
              "logs for Acme in testville: $5  <img src=/material/ui/pictograms.mat width=16 left=0.5>");
    // The cargo panel and the info background take turns: hiding the one brings the other back.
    hud()->show_cargo_info(false, "", "", "", "", false);
    EXPECT_FALSE(shown(HUD_CARGO_PANEL));
    EXPECT_TRUE(shown(HUD_INFO_BACKGROUND));
}

// The second argument shows or hides the prompt. The first picks between the attach and the unload
// wording, but it counts just when the panel goes from hidden to shown. So (false, true) keeps the
// attach text while the panel is up, and gives the unload text once (false, false) has hidden it.
TEST_F(hud_test_t, the_trailer_prompt_names_the_attach_key_and_stays_while_shown)
{
    EXPECT_FALSE(shown(HUD_TRAILER_PANEL));
    hud()->show_trailer_hint(true, true);
    EXPECT_TRUE(shown(HUD_TRAILER_PANEL));
    EXPECT_EQ(text_of(HUD_TRAILER_TEXT), "<align hstyle=center>@@ui_attach_load@@<br offset=30>t</align>");
    hud()->show_trailer_hint(false, true);
    EXPECT_EQ(text_of(HUD_TRAILER_TEXT), "<align hstyle=center>@@ui_attach_load@@<br offset=30>t</align>");
    hud()->show_trailer_hint(false, false);
    EXPECT_FALSE(shown(HUD_TRAILER_PANEL));
    hud()->show_trailer_hint(false, true);
    EXPECT_EQ(text_of(HUD_TRAILER_TEXT), "<align hstyle=center>@@ui_unload_load@@<br offset=30>t</align>");
}

TEST_F(hud_test_t, the_gear_label_is_written_from_the_labels_only_when_the_gear_changes)
{
    owner_ptr_t<transmission_visual_data_u> labels;
    labels.set(usystem->create_unit(transmission_visual_data_u::unit_descriptor));
    ASSERT_TRUE(labels);
    // The list starts with reverse, so a gear finds its label at index gear + 1: -1 reads "R" at
    // 0, 0 reads "N" at 1 and 1 reads "1" at 2. Gear 7 would need index 8 of a list of four and
    // gets an empty label.
    for (const char* text : {"R", "N", "1", "2"}) {
        labels->ratios.resize(labels->ratios.count() + 1);
        labels->ratios.last().copy(string(text));
    }
    ASSERT_NE(truck()->transmission.get(), nullptr);
    truck()->transmission->transmission_visual_data.set(labels.get());
    // -2 matches none of the gears used below, so the first frame sees a change even for reverse,
    // -1, and writes its label.
    EXPECT_EQ(hud()->shown_gear(), -2);
    const struct {
        int32_t gear;
        const char* label;
    } cases[] = {{-1, "R"}, {0, "N"}, {1, "1"}, {7, ""}};
    for (const auto& c : cases) {
        truck()->gear = c.gear;
        hud_frames(1, 0.02f);
        EXPECT_EQ(text_of(HUD_GEAR_LABEL), c.label) << c.gear;
        EXPECT_EQ(text_of(HUD_GEAR_BOX_LABEL), c.label) << c.gear;
    }
    // The same gear again leaves the label as written.
    truck()->gear = 1;
    hud_frames(1, 0.02f);
    // A marker text stands in the label while the gear stays at 1. A display that rewrote the
    // label in each frame would overwrite it.
    hud()->set_gear_text("x");
    hud_frames(1, 0.02f);
    EXPECT_EQ(text_of(HUD_GEAR_LABEL), "x");
    // The labels belong to this test's local owner and go when it ends, so the transmission has to
    // let go of them first.
    truck()->transmission->transmission_visual_data.clear();
}

TEST_F(hud_test_t, a_window_file_without_a_view_is_reported_once_with_file_and_id)
{
    // The archive's file has every view the display looks up outside its table.
    EXPECT_EQ(messages.count_of("has no view"), 0u) << messages.all();

    // A window file of the tests in its place, with the message panel and no services panel.
    write_file("ui/ghud.vkt", R"(VktNunit
{
ui::window : hud_w {
 window_handler: null
 my_children: 1
 my_children[0]: hud_msg
 coords_l: 0
 coords_r: 1024
 coords_t: 768
 coords_b: 0
}
ui::group : hud_msg {
 my_children: 0
 id: 700
 coords_l: 0
 coords_r: 100
 coords_t: 100
 coords_b: 0
 my_parent: hud_w
}
}
)");
    // The display reads its window file when the actor is set up, so the file must be written
    // before this restart.
    ASSERT_NE(restart_actor(placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f))), nullptr);
    ASSERT_NE(hud()->window(), nullptr) << messages.all();
    // These calls and the frames after them need the absent views several times over, yet each
    // missing id may be reported once. The semicolon in the searched text ends the id, so 720
    // cannot match a longer number.
    hud()->show_service_hint(SERVICE_COMPANY);
    hud()->hide_service_hint();
    hud()->show_gas_station_prompt(2.0f);
    hud_frames(3, 0.1f);
    EXPECT_EQ(messages.count_of("/ui/ghud.vkt has no view 720;"), 1u) << messages.all();
    EXPECT_EQ(messages.count_of("/ui/ghud.vkt has no view 721;"), 1u) << messages.all();
    // Nothing of the table is reported: those views may be missing.
    EXPECT_EQ(messages.count_of("has no view 1000;"), 0u);
    EXPECT_EQ(hud()->get_service_kind(), 0u);
}

TEST_F(hud_test_t, the_notebook_key_asks_the_game_controllers_notebook_only)
{
    ASSERT_FALSE(notebook_shown());
    press(HUD_IMPULSE_NOTEBOOK);
    hud_frames(2, 0.02f);
    // The notebook shows on its start page: no page opened.
    EXPECT_TRUE(notebook_shown());
    EXPECT_TRUE(notebook_pages().empty());
    // Closed again so that the later checks for a hidden notebook are not satisfied or spoiled by
    // this first one.
    close_notebook();

    // Without the notebook the display says so once.
    ctrl()->answer = false;
    // Two presses in separate frames, so both are handled; the second failure must add no further
    // message.
    press(HUD_IMPULSE_NOTEBOOK);
    hud_frames(1, 0.02f);
    press(HUD_IMPULSE_NOTEBOOK);
    hud_frames(1, 0.02f);
    EXPECT_EQ(messages.count_of("The notebook window file did not load: the notebook"), 1u) << messages.all();
    EXPECT_FALSE(notebook_shown());

    // A display of no owner under a plain world container reaches no notebook.
    ctrl()->answer = true;
    {
        owner_ptr_t<base_ctrl_u> plain;
        // Creating the plain container makes it the current one, which the assertion confirms. The
        // fixture's controller would answer again by now, so a notebook that opened would show
        // that the display had reached past the current container.
        plain.set(usystem->create_unit(base_ctrl_u::unit_descriptor));
        ASSERT_EQ(base_ctrl_current(), plain.get());
        // Declared after the container, so it is destroyed first and never outlives the world it
        // was set up under.
        game_hud_t editor;
        editor.init(nullptr);
        press(HUD_IMPULSE_NOTEBOOK);
        editor.update(0.02f);
        EXPECT_EQ(editor.get_map_mode(), 0u);
    }
    EXPECT_FALSE(notebook_shown());
}

TEST_F(hud_test_t, the_career_shows_its_money_police_bar_and_job_on_the_display)
{
    economy()->bank->money_account = 1000;
    // The deposit itself brings the new balance to the display, with no frame in between: 1000 +
    // 234 is written as "1,234".
    ASSERT_TRUE(economy()->bank->deposit(234));
    EXPECT_EQ(text_of(HUD_MONEY), "1,234");

    ctrl()->show_police_bar(0.5f);
    const ui_rect_t police = hud()->table_view(HUD_ENTRY_POLICE)->get_coords();
    EXPECT_FLOAT_EQ(police.right - police.left, 29.0f);

    // A job in progress comes back on the cargo panel with the world's state; a single
    // delivery hides the money.
    owner_ptr_t<player_job_u>& job = economy()->player->current_job;
    job.set(usystem->create_unit(player_job_u::unit_descriptor));
    ASSERT_TRUE(job);
    job->cargo.copy(string("logs"));
    job->target_company.set(economy()->companies.get(0));
    job->target_city.copy(string("riverton"));
    job->reward = 1500;
    job->over_weight = true;
    economy()->difficulty_level = 0;
    economy()->apply_world_state();
    EXPECT_TRUE(shown(HUD_CARGO_PANEL));
    EXPECT_EQ(text_of(HUD_CARGO_TEXT),
              "logs for Acme in riverton: $1,500  <img src=/material/ui/pictograms.mat width=16 left=0.5>");
    EXPECT_FALSE(shown(HUD_MONEY));

    // After a delivery the trailer prompt goes.
    hud()->show_trailer_hint(true, true);
    ctrl()->clear_trailer_hint();
    EXPECT_FALSE(shown(HUD_TRAILER_PANEL));
}

TEST_F(hud_test_t, the_interior_view_hides_the_cluster_for_the_gear_box)
{
    // Mode 2 is the interior view and mode 1 an outside one. The cluster and the gear box swap
    // with the mode, without a frame being run.
    actor->set_camera_mode(2);
    EXPECT_FALSE(shown(HUD_CLUSTER));
    EXPECT_TRUE(shown(HUD_GEAR_BOX));
    actor->set_camera_mode(1);
    EXPECT_TRUE(shown(HUD_CLUSTER));
    EXPECT_FALSE(shown(HUD_GEAR_BOX));
    // The lamps follow the actor's switches.
    actor->lights_on = true;
    actor->low_beam = false;
    // A lamp has two views, the unlit one at its id and the lit one at id + 1. With the lights on
    // and the low beam off, the high beam's lit view shows, its unlit view hides, and the low
    // beam's lit view stays hidden.
    actor->apply_light_state();
    EXPECT_TRUE(shown(HUD_LAMP_HIGH_BEAM + 1));
    EXPECT_FALSE(shown(HUD_LAMP_HIGH_BEAM));
    EXPECT_FALSE(shown(HUD_LAMP_LOW_BEAM + 1));
    // The actor hands its display to the map items.
    EXPECT_EQ(actor->get_service_display(), static_cast<service_display_t*>(hud()));
}

TEST_F(hud_test_t, the_voice_overs_use_the_display_window_and_run_only_while_a_game_is_driven)
{
    game_actor_vo_u* voice = hud()->voice_overs();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->hud_window.get(), hud()->window());
    EXPECT_NE(voice->voice_definition.get(), nullptr) << messages.all();
    // The time counts down. It stands still over the first 2 s of frames because the controller is
    // not yet in game mode, then falls by 4 x 0.5 = 2 s once it is.
    const float first = voice->event_time;
    hud_frames(4, 0.5f);
    EXPECT_EQ(voice->event_time, first);
    process->controller_mode = CONTROLLER_MODE_GAME;
    hud_frames(4, 0.5f);
    EXPECT_FLOAT_EQ(voice->event_time, first - 2.0f);

    // A language change reloads the definition; a bad one leaves none.
    ASSERT_FALSE(cvar_get("g_lang")->set("../en"));
    // The definition is present before this call, so finding none afterwards means a failed load
    // drops the old language instead of keeping it.
    hud()->reload_voice_overs("xx");
    EXPECT_EQ(voice->voice_definition.get(), nullptr);
    hud()->reload_voice_overs("");
    EXPECT_NE(voice->voice_definition.get(), nullptr);
}

// The prompt is decided in update_trailer, so each change of the trailer's state is followed by
// one step of 1/60 s before the panel is read.
TEST_F(hud_test_t, the_trailer_prompts_follow_the_trailer_and_a_lost_one_is_said)
{
    trailer_vehicle_data_u* definition = trailer_definition;
    // Subtracting the trailer's own hook offset from the truck's hook position puts the two hooks
    // on the same point. That is right for an unturned trailer; with another orientation the
    // offset would have to be rotated first.
    vec3 hook;
    ASSERT_TRUE(actor->get_hook_position(&hook));
    const quat_t straight(1.0f, 0.0f, 0.0f, 0.0f);
    // Unhitched with the hooks near: the attach prompt.
    actor->create_trailer(samples.make_owned(definition, {}), nullptr, placement_t(hook - definition->hook, straight));
    trailer_actor_u* trailer = actor->trailer.get();
    ASSERT_NE(trailer, nullptr) << messages.all();
    actor->update_trailer(1.0f / 60.0f);
    EXPECT_TRUE(shown(HUD_TRAILER_PANEL));
    EXPECT_EQ(text_of(HUD_TRAILER_TEXT), "<align hstyle=center>@@ui_attach_load@@<br offset=30>t</align>");
    // Hitched away from any unload point: no prompt.
    actor->attach_trailer(false);
    ASSERT_TRUE(trailer->is_attached());
    actor->update_trailer(1.0f / 60.0f);
    EXPECT_FALSE(shown(HUD_TRAILER_PANEL));
    // Jackknifed: unhitched, and the display says so for 5 seconds.
    trailer->set_world_placement(placement_t(trailer->get_placement().position,
                                             quat_t(0.0f, 0.0f, 1.0f, 0.0f)));
    // The trailer was just turned by half a turn about the vertical axis where it stood, as the
    // quaternion's parts run w, x, y, z. That is far beyond the angle a hitch allows, and this
    // step finds it.
    actor->update_trailer(1.0f / 60.0f);
    EXPECT_FALSE(trailer->is_attached());
    EXPECT_EQ(text_of(HUD_MESSAGE_TEXT), "@@ui_trailer_lost@@");
    EXPECT_FLOAT_EQ(hud()->message_time(), 5.0f);
    actor->remove_trailer();
}

TEST_F(hud_test_t, the_gauge_step_moves_the_needles_and_snapping_makes_them_jump)
{
    // The cast yields null both for a missing view and for one that is not a gauge, so the
    // assertions below cover the two cases.
    auto* speedometer = dynamic_cast<ui_gauge_u*>(hud()->window()->get(210, true));
    auto* fuel = dynamic_cast<ui_gauge_u*>(hud()->window()->get(240, true));
    ASSERT_NE(speedometer, nullptr) << "the sample display has a speedometer needle";
    ASSERT_NE(fuel, nullptr);
    // This local hides the fixture's truck() for the rest of the test: the speed and fuel set
    // below are those of the live vehicle.
    physics_vehicle_4wheel_u* truck = actor->live_truck();
    ASSERT_NE(truck, nullptr);
    // The actor snapped them when it was set up; no draw has taken that jump yet.
    speedometer->jump = fuel->jump = false;
    // 60 in the unit shown stands straight up on the sample speedometer (-130 .. 130 over 120).
    for (const char* mph : {"0", "1"}) {
        SCOPED_TRACE(mph);
        ASSERT_TRUE(cvar_get("g_mph")->set(mph));
        // The vehicle's speed is in metres per second: 60 km/h is 60 / 3.6 = 16.67, and 60 mph,
        // divided by about 0.621 miles to the kilometre, is about 26.8. The needle must read 60 in
        // both cases.
        truck->speed = 60.0f / 3.6f / (mph[0] == '1' ? MILES_PER_KILOMETRE : 1.0f);
        hud_frames(1, 0.02f);
        EXPECT_NEAR(speedometer->value, 60.0f, 0.01f);
        EXPECT_NEAR(speedometer->target_angle(), 0.0f, 0.05f);
        EXPECT_FALSE(speedometer->jump) << "the frame's needles move smoothly";
    }
    // A start without a configuration file: the game's cvars registered afresh hold their
    // defaults, and the needle counts in the unit the display names ("mph").
    ASSERT_TRUE(cvar_get("g_mph")->set("0"));
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_game_cvars(bindery);
    }
    {
        // A second scope, so that the unregistering pass has ended before the registering one
        // begins. The 0 set above is lost with the old cvar, which is what makes the default
        // visible.
        bindery_t bindery(BINDERY_REGISTER);
        register_game_cvars(bindery);
    }
    hud()->update_speed_units();
    EXPECT_EQ(text_of(HUD_SPEED_UNIT), "mph");
    truck->speed = 60.0f / 3.6f / MILES_PER_KILOMETRE;
    hud_frames(1, 0.02f);
    EXPECT_NEAR(speedometer->value, 60.0f, 0.01f);
    truck->fuel = 0.5f;
    // Snapping takes the current values at once, without a frame, and marks the needles to jump at
    // the next draw instead of swinging there.
    hud()->snap_gauges();
    EXPECT_TRUE(speedometer->jump);
    EXPECT_TRUE(fuel->jump);
    EXPECT_FLOAT_EQ(fuel->value, 0.5f);
}

TEST_F(hud_test_t, the_radio_key_shows_the_radio_window_but_not_during_a_microsleep)
{
    ui::window_u* radio = hud()->radio_window();
    ASSERT_NE(radio, nullptr) << messages.all();
    ASSERT_NE(hud()->microsleep_window(), nullptr);
    // The window is shown directly, which stands for a microsleep without running the tiredness
    // timers. A radio press handled while it is up has no effect, so the key is pressed again
    // after it is hidden.
    ui::wshow(hud()->microsleep_window(), 0);
    press(HUD_IMPULSE_RADIO);
    hud_frames(1, 0.02f);
    EXPECT_FALSE(radio->is_visible());
    ui::whide(hud()->microsleep_window());
    press(HUD_IMPULSE_RADIO);
    hud_frames(1, 0.02f);
    EXPECT_TRUE(radio->is_visible());
    ui::whide(radio);
}

// option pages: audio values and setters, the stored configuration, rebinding keys in two slots, choosing joystick axes, the mode lists and test, and the languages
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/screens/key_bindings.h"
#include "game/ui/menus/control_pages.h"
#include "game/ui/menus/display_page.h"
#include "game/ui/menus/option_pages.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/slider.h"
#include "morvane/inp_host.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/ui/menus/pause_menu_fixture.h"

using namespace morva;

namespace {

using namespace pause_test;

// Reads in binary, so line ends stay as the file has them. A file that does not open gives an
// empty string, and a search in it then finds nothing.
std::string read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The variables the pages read, with the game's and the host's defaults: the fixture's host
// registers only some of them, and the rest stand in for the test.
const std::pair<const char*, const char*> PAGE_VARIABLES[] = {
    {"r_driver", "ogldrv"}, {"r_device", "ogldrv"}, {"r_mode", "1024x768x32x0"}, {"r_fullscreen", "1"},
    {"r_gamma", "1.0"}, {"r_texture_detail", "0"}, {"r_anisotropy_factor", "0.25"}, {"g_lang", "en"},
    {"g_atrans", "1"}, {"g_mph", "1"}, {"g_reflection", "1"}, {"g_quality", "2"}, {"g_clock_24", "0"},
    {"g_subtitles", "0"}, {"g_joy_axis_steer", "7"}, {"g_joy_axis_steer_dz", "0.0"},
    {"g_joy_axis_steer_sens", "0.6"}, {"g_joy_axis_combine", "0"}, {"g_joy_axis_ff", "0"},
    {"g_joy_axis_throttle", "7"}, {"g_joy_axis_throttle_dz", "0.0"}, {"g_joy_ff_gain", "1.0"},
    {"g_joy_axis_brake", "7"}, {"g_joy_axis_brake_dz", "0.0"}, {"g_steering_func_param", "0.0"},
    {"s_reverse_stereo", "0"}, {"s_music_volume", "1.0"}, {"s_sfx_volume", "1.0"}, {"s_music_enabled", "1"},
    {"s_sfx_enabled", "1"}, {"i_joystick1", "-1"}};

// Opens the options menu from the pause menu, with every variable the pages read registered and
// the game's key bindings in place. The derived fixtures open one page each on top of this; the
// tests then drive a page through actions and keys and check the variables, the stored files or
// the recorded commands.
class option_pages_test_t : public pause_menu_test_t {
protected:
    void SetUp() override
    {
        pause_menu_test_t::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so each derived
        // SetUp has to ask before it goes on with menus that may not exist.
        if (HasFatalFailure())
            return;
        for (const auto& [name, value] : PAGE_VARIABLES) {
            if (cvar_get(name))
                continue;
            auto record = std::make_unique<cvar_t>();
            record->reset();
            cvar_copy_text(record->name, name, sizeof record->name);
            cvar_copy_text(record->default_text, value, sizeof record->default_text);
            cvar_copy_text(record->value, value, sizeof record->value);
            // The registry is given the record's plain address. Each record is a separate
            // allocation held by m_variables, so that address stays the same while the vector
            // grows.
            _cvar_register_variable(record.get(), false);
            m_variables.push_back(std::move(record));
        }
        // The game's impulses by name, as the game's start names them: the built-in sets
        // bind through them.
        inp_init_input(game_impulse_table());
        bindings_create();
        bindings_apply_game();
        // Cancel brings up the pause menu, and its button 140 opens the options menu, which the
        // check below confirms.
        press_cancel();
        click(pause(), 140);
        ASSERT_TRUE(options()->is_visible());
    }
    void TearDown() override
    {
        bindings_release();
        pause_menu_test_t::TearDown();
        // The records leave the registry before clear() frees them; in the other order the
        // registry would point at freed memory.
        for (auto& record : m_variables)
            cvar_unregister_variable(record.get());
        m_variables.clear();
    }
    std::vector<std::unique_ptr<cvar_t>> m_variables;
    // Shows the page of the tab and answers its window.
    ui::window_u* open_tab(unsigned tab)
    {
        click(options(), tab);
        ui::options_menu_hdl_u* menu = options_handler();
        // The order of this array must follow the tab ids, which run from 100 to 140 in tens: tab
        // 130 gives (130 - 100) / 10 = 3, the audio page. Any other id would index wrongly or out
        // of the array.
        ui::window_u* pages[] = {menu->display_window.get(), menu->keyboard_window.get(), menu->joystick_window.get(),
                                 menu->audio_window.get(), menu->gameplay_window.get()};
        return pages[(tab - 100) / 10];
    }
    template <class T>
    T* view(ui::window_u* w, unsigned id) const
    {
        // The cast is not checked at run time, so T must be the type the view really has.
        return static_cast<T*>(w->get(id, false));
    }
    static std::string text(const char* name) { return ui::option_text(name); }
    static void set(const char* name, const char* value) { ASSERT_TRUE(cvar_get(name)->set(value)) << name; }
    // Action 2 carries a new value: a position for a slider here, and 0 or 1 when the tests send
    // it to a check button.
    bool slide(ui::window_u* w, unsigned id, int value) { return act(w, id, ui::action_type_t(2), value); }
    // Hands the window an item-selected action as if the list had sent it, without opening the
    // list. The data and text need not match a listed row, so a test can choose a joystick that is
    // not attached. A missing view gives false.
    bool choose(ui::window_u* w, unsigned id, unsigned data, const char* item_text = "")
    {
        ui::list_item_param_t param;
        param.value = int(data);
        param.text = item_text;
        ui::view_u* v = w->get(id, false);
        return v && w->action(v, ui::act_item_selected, &param);
    }
    std::filesystem::path home_file(const char* name) const { return std::filesystem::path(m_dir) / "home" / name; }
    // Each row has two texts: item_text is the plain value, such as "640x480", and item_zml is
    // what the player sees, such as "640 x 480". The flag picks the second.
    std::vector<std::string> drop_items(ui::window_u* w, unsigned id, bool zml = false) const
    {
        std::vector<std::string> out;
        ui::list_u* l = view<ui::droplist_u>(w, id)->inner_list.get();
        for (unsigned i = 0; i < l->count(); ++i)
            out.push_back(zml ? l->item_zml[i].c_str() : l->item_text[i].c_str());
        return out;
    }
    // Answers -1 when nothing is chosen. A chosen row whose data is -1 gives the same answer, so
    // has_choice must be read where the two need telling apart.
    int drop_selected_data(ui::window_u* w, unsigned id) const
    {
        ui::droplist_u* d = view<ui::droplist_u>(w, id);
        return d->has_choice ? int(d->chosen.data) : -1;
    }
    static std::string default_of(const char* name) { return cvar_get(name)->effective()->default_text; }
};

TEST_F(option_pages_test_t, the_audio_page_shows_volumes_in_hundredths_and_writes_them_back)
{
    set("s_sfx_volume", "0.5");
    set("s_sfx_enabled", "01");
    ui::window_u* audio = open_tab(130);
    // The slider counts whole hundredths: 0.5 shows as 50, and position 37 below is stored as
    // "0.37".
    EXPECT_EQ(view<ui::slider_u>(audio, 100)->get_value(), 50);
    EXPECT_TRUE(view<ui::button_u>(audio, 130)->state);
    ASSERT_TRUE(slide(audio, 100, 37));
    EXPECT_EQ(text("s_sfx_volume"), "0.37");
    // The boolean already holds 1: it is not written again.
    ASSERT_TRUE(act(audio, 130, ui::action_type_t(2), 1));
    // "01" and "1" are the same boolean but different texts, so a needless write would show here
    // as "1".
    EXPECT_EQ(text("s_sfx_enabled"), "01");
    ASSERT_TRUE(act(audio, 130, ui::action_type_t(2), 0));
    EXPECT_EQ(text("s_sfx_enabled"), "0");
}

TEST_F(option_pages_test_t, hiding_a_page_stores_the_configuration_changed_or_not)
{
    ui::window_u* audio = open_tab(130);
    // With the old file gone, the one found after the hide can only have been written by it.
    std::filesystem::remove(home_file("config.cfg"));
    ui::whide(audio);
    ASSERT_TRUE(std::filesystem::exists(home_file("config.cfg"))) << messages.all();
    EXPECT_NE(read_file(home_file("config.cfg")).find("s_sfx_volume"), std::string::npos);
    // Removed again for the second round, where the page is shown and hidden with no setting
    // touched in between.
    std::filesystem::remove(home_file("config.cfg"));
    ui::wshow(audio, 0);
    ui::whide(audio);
    EXPECT_TRUE(std::filesystem::exists(home_file("config.cfg")));
}

TEST_F(option_pages_test_t, escape_on_a_page_opened_in_play_goes_back_to_the_pause_menu_lowering_the_render_count)
{
    // Read with the options open and the page not yet shown, so opening the page and leaving by
    // Escape must together lower the count by exactly one.
    const uint32_t render = proc->render_suspend;
    ui::window_u* audio = open_tab(130);
    ASSERT_TRUE(key_on(audio, KEY_ESCAPE));
    EXPECT_FALSE(audio->is_visible());
    EXPECT_FALSE(options()->is_visible());
    EXPECT_TRUE(pause()->is_visible());
    EXPECT_EQ(proc->render_suspend, render - 1);
}

TEST_F(option_pages_test_t, the_options_back_button_goes_back_to_the_pause_menu_lowering_only_the_render_count)
{
    ui::window_u* audio = open_tab(130);
    const counters_t before = counters();
    click(options(), 200);
    EXPECT_FALSE(audio->is_visible());
    EXPECT_FALSE(options()->is_visible());
    EXPECT_TRUE(pause()->is_visible());
    // All four counts are compared together, so a change to the update, physics or visibility
    // count fails the test as well.
    EXPECT_EQ(counters(), (counters_t{before.update, before.physics, before.visibility, before.render - 1}));
}

TEST_F(option_pages_test_t, the_audio_defaults_restore_every_sound_setting_and_its_view)
{
    set("s_sfx_volume", "0.25");
    set("s_music_volume", "0.5");
    set("s_music_enabled", "0");
    set("s_reverse_stereo", "1");
    ui::window_u* audio = open_tab(130);
    ASSERT_EQ(view<ui::slider_u>(audio, 100)->get_value(), 25);
    click(audio, 1100);
    // s_sfx_enabled is in the list although the test never changed it: a setting already at its
    // default must stay there.
    for (const char* name : {"s_sfx_volume", "s_music_volume", "s_music_enabled", "s_reverse_stereo", "s_sfx_enabled"})
        EXPECT_EQ(text(name), default_of(name)) << name;
    // Rounded and not cut off, because a decimal fraction is seldom exact in a float and the
    // product may fall just under the whole number. A default of "1.0" gives 100.
    EXPECT_EQ(view<ui::slider_u>(audio, 100)->get_value(), int(std::lround(100 * std::stof(default_of("s_sfx_volume")))));
}

// A key gives the low 16 bits of its value, so 0x1E with 0x10 in the high word is still 0x1E. Pads
// and mice go by the set bit: bit 2 of the pad gives 282, bit 1 of the mouse 263. A pad direction
// gives 293 plus the index of its byte, so byte 3 is 296. A mouse movement, or a pad action with
// no bit set, gives -1.
TEST(capture_trigger_codes, events_become_the_trigger_codes_of_keys_pads_and_mice)
{
    struct case_t {
        ui::action_type_t code;
        int value;
        int direction_byte;
        int32_t trigger;
    } cases[] = {{ui::act_key_down, 0x1E, -1, 0x1E},        {ui::act_key_down, 0x1E | (0x10 << 16), -1, 0x1E},
                 {ui::act_pad_down, 0b100, -1, 282},         {ui::act_pad_direction, 0, 3, 296},
                 {ui::act_pad_direction, 0, 0, 293},         {ui::act_mouse_down, 0b10, -1, 263},
                 {ui::act_mouse_move, 1, -1, -1},            {ui::act_pad_down, 0, -1, -1}};
    for (const case_t& c : cases) {
        ui::act_param_t param;
        param.value = c.value;
        // A direction_byte of -1 marks the cases that are not pad directions and leaves the bytes
        // alone.
        if (c.direction_byte >= 0) {
            param.bytes[0] = 1;  // an earlier set byte loses to the last one
            param.bytes[c.direction_byte] = 1;
        }
        EXPECT_EQ(ui::capture_trigger_code(c.code, param), c.trigger) << int(c.code) << " " << c.value;
    }
}

// Opens the keyboard page with no joystick chosen. The variable is set before the page opens
// because with a joystick the steering rows show dashes in place of their keys.
class keyboard_page_test_t : public option_pages_test_t {
protected:
    void SetUp() override
    {
        option_pages_test_t::SetUp();
        if (HasFatalFailure())
            return;
        set("i_joystick1", "-1");
        page = open_tab(110);
        handler = static_cast<ui::controls_kbd_hdl_u*>(page->get_handler());
    }
    // A row's text is the action's name, a bar and its keys; this returns what follows the first
    // bar. Without a bar, find gives npos, npos + 1 wraps to 0 and the whole text comes back.
    std::string keys_of(unsigned row) const
    {
        const std::string zml = view<ui::list_u>(page, 100)->item_zml[row].c_str();
        return zml.substr(zml.find('|') + 1);
    }
    // Selecting a row starts the capture and the next key sent to the page ends it. If the
    // assertion fails, only this helper returns: the key is not sent and the test goes on.
    void capture(unsigned row, int key)
    {
        view<ui::list_u>(page, 100)->select(row, true);
        ASSERT_TRUE(handler->capturing);
        key_on(page, key);
    }
    ui::window_u* page = nullptr;
    ui::controls_kbd_hdl_u* handler = nullptr;
};

TEST_F(keyboard_page_test_t, a_rebind_is_listed_and_written_to_the_controls_file_on_hide)
{
    ASSERT_EQ(view<ui::list_u>(page, 100)->count(), ui::CONTROL_ACTION_COUNT);
    capture(11, 0x2C);  // z
    EXPECT_FALSE(handler->capturing);
    EXPECT_EQ(keys_of(11).substr(0, 1), "z") << keys_of(11);
    // The controls file is written when the page hides, so it has to be hidden before the file is
    // read.
    ui::whide(page);
    // The user's set binds the z key to the activate impulse in its first slot; Enter, which
    // had it, moves to the second.
    std::string file = read_file(home_file("controls.def"));
    // The file was read in binary and may hold carriage returns, while the texts searched for
    // below have bare line feeds.
    file.erase(std::remove(file.begin(), file.end(), '\r'), file.end());
    EXPECT_NE(file.find("\tdef z {\n\t\tid:\"1\"\n\t\timpulse:\"activate\"\n\t}"), std::string::npos) << file;
    EXPECT_NE(file.find("\tdef enter {\n\t\tid:\"2\"\n\t\timpulse:\"activate\"\n\t}"), std::string::npos) << file;
}

// A new key takes slot 1 and pushes the key that was there into slot 2, whose old key is dropped.
// Pressing the key already in slot 1 must not shift anything, or the row would read x twice and
// lose z.
TEST_F(keyboard_page_test_t, the_two_slots_keep_a_repeated_key_and_shift_on_a_third)
{
    capture(22, 0x2C);  // z, slot 1
    capture(22, 0x2D);  // x: z moves to slot 2
    EXPECT_EQ(keys_of(22), "x @@ui_or@@ z");
    capture(22, 0x2D);  // x again: z stays in slot 2
    EXPECT_EQ(keys_of(22), "x @@ui_or@@ z");
    capture(22, 0x2E);  // c: x to slot 2, z unbound
    EXPECT_EQ(keys_of(22), "c @@ui_or@@ x");
}

// Escape depends on whether a capture is under way: the first one only ends the capture and leaves
// the row and the page as they were, the second leaves the page for the pause menu.
TEST_F(keyboard_page_test_t, escape_while_capturing_binds_nothing_and_a_second_escape_leaves)
{
    const std::string before = keys_of(5);
    capture(5, KEY_ESCAPE);
    EXPECT_FALSE(handler->capturing);
    EXPECT_EQ(keys_of(5), before);
    EXPECT_TRUE(page->is_visible());
    key_on(page, KEY_ESCAPE);
    EXPECT_FALSE(page->is_visible());
    EXPECT_TRUE(pause()->is_visible());
}

TEST_F(keyboard_page_test_t, with_a_joystick_the_steering_rows_show_dashes)
{
    set("i_joystick1", "0");
    // The variable changed while the page was open, so the rows are filled again by hand. Rows 2
    // and 3 steer; row 0 does not and keeps its keys.
    handler->fill_actions();
    EXPECT_EQ(keys_of(2), "---");
    EXPECT_EQ(keys_of(3), "---");
    EXPECT_NE(keys_of(0), "---");
}

TEST_F(keyboard_page_test_t, the_defaults_button_brings_back_the_game_set_of_keys)
{
    // The rows are noted before any rebinding, as the set that the defaults button must bring
    // back.
    std::vector<std::string> game_set;
    for (unsigned row = 0; row < ui::CONTROL_ACTION_COUNT; ++row)
        game_set.push_back(keys_of(row));
    ASSERT_NE(game_set[0], "@@ui_na@@") << "the built-in set binds the first action";
    capture(11, 0x2C);  // z
    capture(0, 0x2D);   // x
    // Makes sure the rebinding took effect; otherwise the comparison after the click would pass
    // with nothing restored.
    ASSERT_NE(keys_of(0), game_set[0]);
    click(page, 1100);
    for (unsigned row = 0; row < ui::CONTROL_ACTION_COUNT; ++row)
        EXPECT_EQ(keys_of(row), game_set[row]) << row;
    EXPECT_FALSE(handler->capturing);
}

TEST_F(keyboard_page_test_t, the_joystick_list_offers_the_keyboard_alone_and_chooses_by_its_data)
{
    // The fixture's host has no input driver: no joystick is attached.
    EXPECT_EQ(drop_items(page, 200, true), std::vector<std::string>{"@@ui_keyboard_only@@"});
    EXPECT_EQ(drop_selected_data(page, 200), -1);
    ASSERT_TRUE(choose(page, 200, 0, "stick"));
    EXPECT_EQ(text("i_joystick1"), "0");
    // The rows are read after the page has been hidden and opened again with the new joystick
    // value.
    ui::whide(page);
    page = open_tab(110);
    EXPECT_EQ(keys_of(2), "---") << "the steering rows go to the joystick";
    // The largest unsigned value turns into -1 in choose(), the value that stands for no joystick.
    ASSERT_TRUE(choose(page, 200, uint32_t(-1)));
    EXPECT_EQ(text("i_joystick1"), "-1");
}

// Opens the joystick page with joystick 0 chosen. No device is needed: the tests write axis
// positions straight into the trigger record that the page's handler reads.
class joystick_page_test_t : public option_pages_test_t {
protected:
    void SetUp() override
    {
        option_pages_test_t::SetUp();
        if (HasFatalFailure())
            return;
        set("i_joystick1", "0");
        page = open_tab(120);
        handler = static_cast<ui::controls_joy_hdl_u*>(page->get_handler());
        stick = _inp_get_trigger_code(323);
        ASSERT_NE(stick, nullptr);
        // Every axis starts at rest, so that a later movement is measured from 0.
        for (float& a : stick->joystick.axes)
            a = 0.0f;
    }
    // Sets the axis and runs the handler once by hand, since the page notices a movement only when
    // its handler looks at the axes.
    void move(int axis, float to)
    {
        stick->joystick.axes[axis] = to;
        handler->handler();
    }
    ui::window_u* page = nullptr;
    ui::controls_joy_hdl_u* handler = nullptr;
    inp_trigger_t* stick = nullptr;
};

TEST_F(joystick_page_test_t, an_axis_moved_past_half_is_chosen_and_a_shared_one_combines_pedals)
{
    EXPECT_EQ(handler->axis_button, 0u) << "a page never used waits for no axis";
    // Run once with no choice under way, before a button is pressed.
    handler->handler();
    click(page, 170);
    EXPECT_EQ(handler->axis_button, 170u);
    EXPECT_TRUE(page->get(210, false)->is_shown());
    move(3, 0.4f);
    EXPECT_EQ(handler->axis_button, 170u) << "0.4 chooses nothing";
    // The axis goes from 0.4 to 0.6, a step of only 0.2, and is chosen all the same: what counts
    // is the distance from where it stood when the choice began, not from the last look.
    move(3, 0.6f);
    EXPECT_EQ(handler->axis_button, 0u);
    EXPECT_EQ(text("g_joy_axis_throttle"), "3");
    EXPECT_FALSE(page->get(210, false)->is_shown());
    click(page, 190);
    // Axis 3 still stands at 0.6 from the throttle's choice, so going back to 0 is a movement of
    // 0.6 and chooses it for the brake. Both pedals now share axis 3, which turns
    // g_joy_axis_combine on.
    move(3, 0.0f);
    EXPECT_EQ(text("g_joy_axis_brake"), "3");
    EXPECT_EQ(text("g_joy_axis_combine"), "1");
}

TEST_F(joystick_page_test_t, escape_during_a_choice_stores_no_axis_and_hides_the_prompt)
{
    // An axis chosen before: Escape leaves the button with no axis (7).
    set("g_joy_axis_steer", "2");
    click(page, 150);
    ASSERT_EQ(handler->axis_button, 150u);
    key_on(page, KEY_ESCAPE);
    EXPECT_EQ(text("g_joy_axis_steer"), "7");
    EXPECT_EQ(handler->axis_button, 0u);
    EXPECT_FALSE(page->get(210, false)->is_shown());
    // This Escape is used up by ending the choice, so the page stays open.
    EXPECT_TRUE(page->is_visible());
}

TEST_F(joystick_page_test_t, the_defaults_restore_axes_dead_zones_and_force_feedback)
{
    set("g_joy_axis_throttle", "3");
    set("g_joy_axis_steer_dz", "0.3");
    set("g_joy_axis_ff", "1");
    // A choice is left waiting on purpose, to see that the defaults button ends it and hides its
    // prompt too.
    click(page, 170);
    ASSERT_EQ(handler->axis_button, 170u);
    click(page, 1100);
    for (const char* name : {"g_joy_axis_throttle", "g_joy_axis_steer_dz", "g_joy_axis_ff", "g_joy_axis_steer",
                             "g_joy_axis_brake", "g_joy_ff_gain", "g_joy_axis_steer_sens"})
        EXPECT_EQ(text(name), default_of(name)) << name;
    EXPECT_EQ(handler->axis_button, 0u) << "the choice under way ends";
    EXPECT_FALSE(page->get(210, false)->is_shown());
}

// Starts from a 640x480 window at 32 bits and 60 Hz, the state that the lists, the apply button
// and the test dialog are compared with.
class display_page_test_t : public option_pages_test_t {
protected:
    void SetUp() override
    {
        option_pages_test_t::SetUp();
        if (HasFatalFailure())
            return;
        set("r_mode", "640x480x32x60");
        set("r_fullscreen", "0");
        // The display page showed with the options: it reads the mode again.
        ui::whide(open_tab(100));
        page = open_tab(100);
        handler = static_cast<ui::display_hdl_u*>(page->get_handler());
        // Forgets the commands recorded so far, so that the tests can count their own from zero.
        g_commands.clear();
        g_command_words.clear();
    }
    ui::window_u* test_dialog() const { return handler->test_window.get(); }
    ui::window_u* page = nullptr;
    ui::display_hdl_u* handler = nullptr;
};

TEST_F(display_page_test_t, the_lists_offer_each_resolution_of_480_lines_and_32_bits_once_with_its_rates)
{
    // Of these five modes, 320x240 has too few lines and the 16-bit one too little depth. The two
    // 32-bit modes of 640x480 make one resolution with two rates, which leaves two rows.
    const r_display_mode_t modes[] = {{320, 240, 32, 60, 0}, {640, 480, 16, 60, 0}, {640, 480, 32, 60, 0},
                                      {640, 480, 32, 75, 0}, {800, 600, 32, 60, 0}};
    handler->fill_mode_lists(modes, 5);
    EXPECT_EQ(drop_items(page, 100), (std::vector<std::string>{"640x480", "800x600"}));
    EXPECT_EQ(drop_items(page, 100, true), (std::vector<std::string>{"640 x 480", "800 x 600"}));
    // The rates are those of the chosen resolution, 640x480, after the row for the default rate;
    // 60 is selected because the mode in use ends in x60.
    EXPECT_EQ(drop_items(page, 110, true),
              (std::vector<std::string>{"@@ui_default_refresh@@", "60 @@ui_hz@@", "75 @@ui_hz@@"}));
    EXPECT_EQ(drop_selected_data(page, 110), 60);
}

TEST_F(display_page_test_t, in_a_window_the_usual_sizes_that_fit_the_desktop_are_offered_with_the_one_in_use)
{
    // A display that offers its own size alone, as a virtual one does.
    const r_display_mode_t modes[] = {{1280, 1024, 32, 60, 0}};
    const r_display_mode_t desktop = {1280, 1024, 32, 60, 0};
    // The rows run by width and then by height, so 1280x720 comes before 1280x960. 1000x700 is not
    // a usual size and is listed only while it is in use, between 800x600 and 1024x768.
    const struct {
        const char* mode;
        std::vector<std::string> offered;
    } cases[] = {
        {"640x480x32x0", {"640x480", "800x600", "1024x768", "1152x864", "1280x720", "1280x960", "1280x1024"}},
        {"1000x700x32x0",
         {"640x480", "800x600", "1000x700", "1024x768", "1152x864", "1280x720", "1280x960", "1280x1024"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        // fill_mode_lists selects from the handler's chosen_mode, so each case writes it there
        // directly.
        snprintf(handler->chosen_mode, sizeof handler->chosen_mode, "%s", c.mode);
        handler->fill_mode_lists(modes, 1, &desktop);
        EXPECT_EQ(drop_items(page, 100), c.offered);
        // The box shows the size in use.
        const ui::droplist_u* box = view<ui::droplist_u>(page, 100);
        // Copies the text up to "x32", so "640x480x32x0" becomes "640x480". Every case must
        // contain "x32", or strstr gives null and the range is invalid.
        const std::string in_use(c.mode, std::strstr(c.mode, "x32"));
        EXPECT_TRUE(box->has_choice);
        EXPECT_EQ(std::string(box->chosen.text.c_str()), in_use);
    }
    // In full screen (no desktop given) the display's own modes, with the size in use and
    // the chosen one, which the display lacks.
    handler->fill_mode_lists(modes, 1);
    // chosen_mode still holds 1000x700 from the last case above, which is why that size is listed
    // and shown in the box.
    EXPECT_EQ(drop_items(page, 100), (std::vector<std::string>{"640x480", "1000x700", "1280x1024"}));
    EXPECT_EQ(std::string(view<ui::droplist_u>(page, 100)->chosen.text.c_str()), "1000x700");
}

TEST(mode_texts, missing_fields_read_as_zero)
{
    // Left uninitialised on purpose: parse_mode_text must write all four numbers (width, height,
    // depth and rate), also when the text stops after the second.
    int32_t f[4];
    ui::parse_mode_text("800x600", f);
    EXPECT_EQ((std::vector<int32_t>{f[0], f[1], f[2], f[3]}), (std::vector<int32_t>{800, 600, 0, 0}));
    ui::parse_mode_text("1024x768x32x75", f);
    EXPECT_EQ((std::vector<int32_t>{f[0], f[1], f[2], f[3]}), (std::vector<int32_t>{1024, 768, 32, 75}));
}

TEST_F(display_page_test_t, apply_runs_g_mode_with_four_quoted_words_and_the_countdown_reverts)
{
    click(page, 1000);
    EXPECT_TRUE(g_commands.empty()) << "nothing changed";
    EXPECT_FALSE(test_dialog()->is_visible());

    set("r_device", "Mesa (llvmpipe) \"x\" $y");
    choose(page, 100, 1, "800x600");
    // Only the resolution was picked; the depth of 32 and the rate of 60 carry over from the mode
    // in use.
    EXPECT_STREQ(handler->chosen_mode, "800x600x32x60");
    click(page, 1000);
    ASSERT_EQ(g_commands.size(), 1u);
    // Four words, whatever the device's name holds: its quotes, blanks and "$" stay in it.
    EXPECT_EQ(g_command_words[0], (std::vector<std::string>{"g_mode", text("r_driver"), "Mesa (llvmpipe) \"x\" $y",
                                                           "800x600x32x60", "0"}));
    EXPECT_TRUE(test_dialog()->is_visible());
    // 205 frames of 0.1 seconds make 20.5 seconds, enough for the countdown to run out. The
    // dialog's handler is called by hand after each frame.
    for (int i = 0; i < 205; ++i) {
        frame(0.1f);
        test_dialog()->get_handler()->handler();
    }
    EXPECT_FALSE(test_dialog()->is_visible());
    ASSERT_EQ(g_commands.size(), 2u);
    // The second command puts the old mode back, with 0 as its last word because the game was in a
    // window.
    EXPECT_NE(g_commands[1].find("640x480x32x60 0"), std::string::npos) << g_commands[1];
    EXPECT_EQ(text("r_mode"), "640x480x32x60");
}

// The dialog opens with the focus on the button that reverts, so Enter alone gives the old mode
// back. Left moves to keep and Right moves away again; Escape reverts even with the focus on keep.
TEST_F(display_page_test_t, the_test_dialog_keeps_on_enter_over_keep_and_reverts_otherwise)
{
    constexpr int LEFT = 203, RIGHT = 205, PAD_ENTER = 156;
    const struct {
        std::vector<int> keys;
        bool kept;
    } cases[] = {{{KEY_ENTER}, false},       {{LEFT, KEY_ENTER}, true}, {{LEFT, RIGHT, KEY_ENTER}, false},
                 {{LEFT, PAD_ENTER}, true},  {{LEFT, KEY_ESCAPE}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        set("r_mode", "640x480x32x60");
        // A case that kept the mode leaves 800x600 behind. With the variable set back, the page is
        // hidden and shown so that it reads 640x480 again; otherwise the next choice of 800x600
        // would change nothing.
        ui::whide(page);
        page = open_tab(100);
        choose(page, 100, 1, "800x600");
        click(page, 1000);
        ASSERT_TRUE(test_dialog()->is_visible());
        for (int key : c.keys)
            key_on(test_dialog(), key);
        EXPECT_FALSE(test_dialog()->is_visible());
        EXPECT_EQ(text("r_mode"), c.kept ? "800x600x32x60" : "640x480x32x60");
    }
}

TEST_F(display_page_test_t, keep_sets_the_mode_and_gamma_waits_for_full_screen)
{
    // Gamma is inactive because the game starts in a window.
    EXPECT_FALSE(page->get(140, false)->is_active());
    choose(page, 100, 1, "800x600");
    act(page, 120, ui::action_type_t(2), 1);
    click(page, 1000);
    // Button 20 of the dialog is keep, which stores both the new mode and the full-screen flag.
    click(test_dialog(), 20);
    EXPECT_EQ(text("r_mode"), "800x600x32x60");
    EXPECT_EQ(text("r_fullscreen"), "1");
    EXPECT_TRUE(page->get(140, false)->is_active());
}

TEST_F(display_page_test_t, high_reflections_and_a_texture_change_make_a_custom_quality)
{
    set("g_quality", "2");
    choose(page, 150, 1);
    EXPECT_EQ(text("g_reflection"), "1");
    // -1 stands for a custom quality: the settings no longer match one of the presets.
    EXPECT_EQ(text("g_quality"), "-1");
    set("g_quality", "2");
    set("r_texture_detail", "1");
    // Detail 1 is already in use, so g_quality keeps its 2; only the choice of 0 below is a
    // change.
    choose(page, 160, 1);
    EXPECT_EQ(text("g_quality"), "2") << "the same detail changes nothing";
    choose(page, 160, 0);
    EXPECT_EQ(text("r_texture_detail"), "0");
    EXPECT_EQ(text("g_quality"), "-1");
    slide(page, 170, 8);
    EXPECT_EQ(text("r_anisotropy_factor"), "0.5");
}

// Prepares the language files: xx has no ui_language_name and must be listed by its folder, en has
// one, and the folder "a b" holds a blank and must be left out.
class gameplay_page_test_t : public option_pages_test_t {
protected:
    gameplay_page_test_t() : m_def_loader(".def", &def_u::unit_descriptor) {}
    void SetUp() override
    {
        option_pages_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // The localisation files are definition resources.
        m_def_registered = !unit_system_t::get_default()->find_unit_type(string("def")) &&
                           unit_system_t::get_default()->get_bank().register_class(def_u::unit_descriptor);
        add_loader(&m_def_loader);
        write_file("script/xx/local.def", "def translate {\n  ui_yes:\"Ja\"\n}\n");
        write_file("script/en/local.def", "def translate {\n  ui_language_name:\"English\"\n}\n");
        write_file("script/a b/local.def", "def translate {\n}\n");
        g_commands.clear();
    }
    void TearDown() override
    {
        if (m_def_registered) {
            // The units left over are collected before their class is unregistered, so that none
            // outlives it.
            unit_system_t::clean_garbage();
            unit_system_t::get_default()->get_bank().unregister_class(def_u::unit_descriptor);
        }
        option_pages_test_t::TearDown();
    }
    resource_loader_t m_def_loader;
    // True only when this fixture registered the definition class itself; a class that was already
    // known is left in place by TearDown.
    bool m_def_registered = false;
};

TEST_F(gameplay_page_test_t, languages_are_listed_by_their_names_or_folders_and_chosen_by_a_quoted_command)
{
    // The name g_lang belongs to a command as well as to a variable. The host's command is taken
    // out and a recording one put in, so that choosing a language is noted and not carried out.
    cmd_t lang{"g_lang", record_command};
    cmd_t* host = cmd_get(string("g_lang"));
    if (host)
        cmd_unregister_command(host);
    _cmd_register_command(&lang, CMD_IMMEDIATE);
    set("g_lang", "xx");
    ui::window_u* page = open_tab(140);
    std::vector<std::string> folders = drop_items(page, 100), names = drop_items(page, 100, true);
    EXPECT_EQ(std::count(folders.begin(), folders.end(), "a b"), 0);
    ASSERT_EQ(std::count(folders.begin(), folders.end(), "xx"), 1);
    const size_t xx = size_t(std::find(folders.begin(), folders.end(), "xx") - folders.begin());
    EXPECT_EQ(names[xx], "xx");
    const size_t en = size_t(std::find(folders.begin(), folders.end(), "en") - folders.begin());
    // If "en" were missing, find would give the end and the index would equal the size, so this
    // check must come before names[en].
    ASSERT_LT(en, names.size());
    EXPECT_EQ(names[en], "English") << messages.all();
    EXPECT_EQ(messages.count_of("'/script/a b' is left out"), 1u) << messages.all();
    EXPECT_TRUE(view<ui::droplist_u>(page, 100)->has_choice);
    choose(page, 100, 0, "xx");
    EXPECT_EQ(g_commands, std::vector<std::string>{"g_lang xx"});

    set("g_lang", "nowhere");
    ui::whide(page);
    page = open_tab(140);
    // A language that has no folder leaves the box with no choice.
    EXPECT_FALSE(view<ui::droplist_u>(page, 100)->has_choice);
    // The command record is a local variable, so it must leave the registry before the test
    // returns; the host's own command then goes back in.
    cmd_unregister_command(&lang);
    if (host)
        _cmd_register_command(host, CMD_IMMEDIATE);
}

TEST_F(gameplay_page_test_t, miles_reach_the_display_at_once_and_defaults_keep_subtitles_and_language)
{
    set("g_mph", "0");
    ui::window_u* page = open_tab(140);
    choose(page, 130, 1);
    EXPECT_EQ(text("g_mph"), "1");
    set("g_subtitles", "0");
    set("g_mph", "1");
    // Noted before the click, because the defaults button must leave the language as it was while
    // g_mph goes to its registered default.
    const std::string language = text("g_lang");
    click(page, 1100);
    EXPECT_EQ(text("g_subtitles"), "0");
    EXPECT_EQ(text("g_lang"), language);
    EXPECT_EQ(text("g_mph"), cvar_get("g_mph")->effective()->default_text);
}

}  // namespace

// world command tests: the game started on a display with its own controllers, its queue run host frame by host frame
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "game/commands/game_bindings.h"
#include "game/commands/game_cvars.h"
#include "game/editor/edit_ctrl.h"
#include "game/game_proc.h"
#include "game/module/game_localisation.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/module/game_display_test.h"
#include "tests/sample_files.h"

using namespace morva;

namespace {

class world_command_test_t : public game_display_test_t {
protected:
    void SetUp() override
    {
        game_display_test_t::SetUp();
        proc = start_game();
        ASSERT_NE(proc, nullptr) << m_messages.all();
        // The start queued its first command, "exit", for the first frame.
        ASSERT_EQ(head(), "exit");
    }

    // One host frame: the game's frame step with its queue, then the garbage emptied.
    void frame() { host_frame(); }
    void queue(const char* line) { _cmd_execute(string(line), CMD_IMMEDIATE); }
    // A handler called directly with the words and a state.
    int32_t call(game_cmd_handler_t handler, std::initializer_list<const char*> words, int32_t state = CMD_FIRST_CALL)
    {
        cmd_fn_param_t param;
        param.cmd = nullptr;
        param.state = state;
        param.args.resize(unsigned(words.size()));
        unsigned i = 0;
        for (const char* word : words)
            param.args[i++] = string(word);
        return (proc->*handler)(param);
    }
    // The menu as the first world: the start's "exit", with no world yet, makes it at once.
    controller_u* start_menu()
    {
        frame();
        return proc->controller.get();
    }
    std::string head() const { return proc->command_queue.peek().c_str(); }
    // A save folder of the test data (a union path without the leading '/') whose record
    // names the map and the economy of its own folder; it has no economy file, and a map
    // that is not there gives a world without a map.
    void put_save(const std::string& folder, const std::string& map_path)
    {
        put_file(folder + "/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"test\"\n"
                                       " map_path: \"" + map_path + "\"\n economy_path: \"/" + folder +
                                           "/game.vkt\"\n time: 600\n}\n}\n");
    }

    game_proc_t* proc = nullptr;
};

TEST_F(world_command_test_t, map_needs_a_save_name)
{
    EXPECT_EQ(call(&game_proc_t::cmd_map, {"map"}), CMD_FAILED);
    EXPECT_TRUE(m_messages.has("Unexpected parameter count. Usage map save_game_name hq_name player_name"));
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_NONE));
}

TEST_F(world_command_test_t, map_waits_while_the_old_world_lives_and_holds_the_lines_behind_it)
{
    controller_u* menu = start_menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_MENU));
    // A holder of the menu's own keeps it from being freed after it is dropped.
    ref_ptr_t<controller_u> holder(menu);
    put_save("save/a", "/map/a.mbd");
    queue("map /save/a");
    queue("warp 2");
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_EQ(head(), "map /save/a");
        EXPECT_EQ(proc->command_queue.resume, 2);
        EXPECT_EQ(current_controller, menu);
        EXPECT_EQ(proc->time_scale, 1.0f) << "the line behind waits";
    }
    EXPECT_EQ(proc->controller.get(), nullptr);
    holder.clear();
    frame();  // the menu is freed after this frame
    frame();
    EXPECT_TRUE(proc->command_queue.is_empty());
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_GAME));
    ASSERT_NE(proc->controller.get(), nullptr);
    EXPECT_TRUE(unit_is_a(proc->controller.get(), "game_ctrl"));
    EXPECT_FALSE(unit_is_a(proc->controller.get(), "menu_ctrl"));
    EXPECT_EQ(current_controller, proc->controller.get());
    EXPECT_EQ(proc->time_scale, 2.0f);
    EXPECT_EQ(call(&game_proc_t::cmd_map, {"map", "a"}, 5), CMD_FAILED);

    // A save that is not there: the game controller's start fails and the menu comes back.
    queue("map /save/none");
    for (int i = 0; i < 4 && !unit_is_a(proc->controller.get(), "menu_ctrl"); ++i)
        frame();
    EXPECT_TRUE(m_messages.has("The world could not be started: back to the menu.")) << m_messages.all();
    EXPECT_TRUE(unit_is_a(proc->controller.get(), "menu_ctrl"));
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_MENU));
}

TEST_F(world_command_test_t, edit_with_two_names_opens_an_empty_map)
{
    start_menu();
    queue("edit a b");
    frame();
    frame();
    ASSERT_NE(proc->controller.get(), nullptr);
    EXPECT_TRUE(unit_is_a(proc->controller.get(), "edit_ctrl"));
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_EDITOR));
    EXPECT_STREQ(proc->get_map_file_name().c_str(), "");
    // Started: its cameras are made and the top one is current.
    auto* editor = static_cast<edit_ctrl_u*>(proc->controller.get());
    EXPECT_EQ(edit_ctrl_current(), editor);
    EXPECT_TRUE(editor->is_top_camera_current());

    queue("edit town");
    frame();
    frame();
    EXPECT_STREQ(proc->get_map_file_name().c_str(), "/map/town.mbd");
}

TEST_F(world_command_test_t, exit_makes_the_menu_at_once_without_a_world_and_returns_from_a_preview_to_the_editor)
{
    controller_u* menu = start_menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(unit_is_a(menu, "menu_ctrl"));
    EXPECT_TRUE(proc->command_queue.is_empty());

    // The preview restores the easy start save on the map it shows.
    put_save("def/economy/initial_saves/easy", "/map/other.mbd");
    queue("preview old.town");
    frame();
    frame();
    ASSERT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_PREVIEW));
    EXPECT_STREQ(proc->get_map_file_name().c_str(), "/map/old.town.mbd");
    queue("exit");
    frame();
    EXPECT_TRUE(m_messages.has("edit \"old.town\"", message_t::MESSAGE)) << m_messages.all();
    frame();
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_EDITOR));
    EXPECT_STREQ(proc->get_map_file_name().c_str(), "/map/old.town.mbd");
    EXPECT_TRUE(unit_is_a(proc->controller.get(), "edit_ctrl"));

    EXPECT_EQ(call(&game_proc_t::cmd_exit, {"exit"}, 7), CMD_FAILED);
}

TEST_F(world_command_test_t, a_controller_class_that_is_not_registered_keeps_the_world)
{
    controller_u* menu = start_menu();
    ASSERT_NE(menu, nullptr);
    unit_system_t::get_default()->get_bank().unregister_class(edit_ctrl_u::unit_descriptor);
    EXPECT_EQ(call(&game_proc_t::cmd_edit, {"edit", "town"}), CMD_FAILED);
    EXPECT_TRUE(m_messages.has("There is no controller class 'edit_ctrl'")) << m_messages.all();
    frame();
    EXPECT_EQ(proc->controller.get(), menu);
    EXPECT_EQ(current_controller, menu);
    EXPECT_EQ(proc->controller_mode, uint32_t(CONTROLLER_MODE_MENU));

    // So does a map name that is not one plain file name.
    EXPECT_EQ(call(&game_proc_t::cmd_preview, {"preview", "../secret"}), CMD_FAILED);
    EXPECT_TRUE(m_messages.has("The map name '../secret' is not a plain file name."));
    EXPECT_EQ(proc->controller.get(), menu);
}

TEST_F(world_command_test_t, map_file_names_and_colour_words)
{
    const struct {
        const char* name;
        bool made;
        const char* file;
    } names[] = {{"/a/b", true, "/a/b.mbd"}, {"/map/y.mbd", true, "/map/y.mbd"}, {"/m.x/y", true, "/m.x/y.mbd"},
                 {"x", true, "/map/x.mbd"}, {"", true, ""},
                 {"../x", false, ""},       {"a b", false, ""},          {"a/b", false, ""}};
    for (const auto& row : names) {
        string_dyn_t<> out;
        EXPECT_EQ(game_proc_t::map_file_name_of(&out, string(row.name)), row.made) << row.name;
        EXPECT_STREQ(out.c_str(), row.file) << row.name;
    }
    // The process's own map file name given back to it (a world start does so).
    string_dyn_t<> same;
    same.copy(string("/map/old.town.mbd"));
    EXPECT_TRUE(game_proc_t::map_file_name_of(&same, same));
    EXPECT_STREQ(same.c_str(), "/map/old.town.mbd");
    EXPECT_EQ(game_proc_t::map_colour_word("0x00FF00"), 0xFF00FF00u);
    EXPECT_EQ(game_proc_t::map_colour_word("0x80FF0000"), 0xFFFF0000u);
    EXPECT_EQ(game_proc_t::map_colour_word("0xFFFFFFFF"), 0xFFFFFFFFu);
}

TEST_F(world_command_test_t, warp_is_kept_between_its_limits_and_shown_alone)
{
    EXPECT_EQ(call(&game_proc_t::cmd_warp, {"warp"}), CMD_DONE);
    EXPECT_TRUE(m_messages.has("Warp is:  1.00", message_t::MESSAGE)) << m_messages.all();
    EXPECT_EQ(call(&game_proc_t::cmd_warp, {"warp", "0"}), CMD_DONE);
    EXPECT_EQ(proc->time_scale, 0.0001f);
    EXPECT_EQ(call(&game_proc_t::cmd_warp, {"warp", "100"}), CMD_DONE);
    EXPECT_EQ(proc->time_scale, 60.0f);
    EXPECT_EQ(call(&game_proc_t::cmd_warp, {"warp", "nan"}), CMD_DONE);
    EXPECT_EQ(proc->time_scale, 0.0001f);
    EXPECT_EQ(call(&game_proc_t::cmd_warp, {"warp", "2.5"}), CMD_DONE);
    EXPECT_EQ(proc->time_scale, 2.5f);
}

TEST_F(world_command_test_t, pause_twice_gives_the_suspend_counts_back)
{
    proc->render_suspend = 1;
    EXPECT_EQ(call(&game_proc_t::cmd_pause, {"pause"}), CMD_DONE);
    EXPECT_EQ(proc->paused, 1);
    EXPECT_EQ(proc->update_suspend, 1u);
    EXPECT_EQ(proc->physics_suspend, 1u);
    EXPECT_EQ(proc->visibility_suspend, 1u);
    EXPECT_EQ(call(&game_proc_t::cmd_pause, {"pause"}), CMD_DONE);
    EXPECT_EQ(proc->paused, 0);
    EXPECT_EQ(proc->update_suspend, 0u);
    EXPECT_EQ(proc->physics_suspend, 0u);
    EXPECT_EQ(proc->visibility_suspend, 0u);
    EXPECT_EQ(proc->render_suspend, 1u);
}

TEST_F(world_command_test_t, settings_commands_refuse_wrong_word_counts)
{
    EXPECT_EQ(call(&game_proc_t::cmd_g_mode, {"g_mode", "ogldrv", "ogldrv", "640x480x32"}), CMD_FAILED);
    EXPECT_EQ(call(&game_proc_t::cmd_g_mode, {"g_mode", "ogldrv", "ogldrv", "640x480x32", "0", "x"}), CMD_FAILED);
    EXPECT_EQ(m_messages.count_of("Unable to change mode - not enough params."), 2u);
    EXPECT_EQ(call(&game_proc_t::cmd_g_path, {"g_path"}), CMD_FAILED);
    EXPECT_TRUE(m_messages.has("Unable to change path - not enough parameters - usage: g_path path"));
    EXPECT_EQ(call(&game_proc_t::cmd_profiler, {"profiler"}), CMD_FAILED);
}

TEST_F(world_command_test_t, cheats_without_developer_mode_and_saves_outside_a_game_are_silent)
{
    start_menu();
    ASSERT_TRUE(game_vars::g_developer.set("0"));
    const size_t before = m_messages.entries.size();
    EXPECT_EQ(call(&game_proc_t::cmd_cheat, {"cheat", "money"}), CMD_DONE);
    EXPECT_EQ(call(&game_proc_t::cmd_save, {"save"}), CMD_FAILED);
    EXPECT_EQ(m_messages.entries.size(), before) << m_messages.all();

    // In developer mode a cheat needs a game controller with a player actor: this one has
    // none, so every cheat is refused without touching anything.
    put_save("save/a", "/map/a.mbd");
    queue("map /save/a");
    frame();
    frame();
    ASSERT_TRUE(unit_is_a(proc->controller.get(), "game_ctrl"));
    ASSERT_TRUE(game_vars::g_developer.set("1"));
    EXPECT_EQ(call(&game_proc_t::cmd_cheat, {"cheat", "money"}), CMD_FAILED);
    EXPECT_EQ(call(&game_proc_t::cmd_cheat, {"cheat", "nothing"}), CMD_FAILED);
    EXPECT_EQ(call(&game_proc_t::cmd_cheat, {"cheat"}), CMD_FAILED);
    EXPECT_EQ(call(&game_proc_t::cmd_save, {"save", "3"}), CMD_FAILED);
    EXPECT_TRUE(m_messages.has("There is no economy to save in")) << m_messages.all();
    game_vars::g_developer.set("0");
}

// The message box's window with a title and a text, as the game's own shows them.
const char* const MESSAGE_BOX_WINDOW = R"(VktNunit
{
ui::window : box {
 window_handler: box.handler
 my_children: 2
 my_children[0]: box.title
 my_children[1]: box.text
 name: box
 coords_l: 0
 coords_r: 400
 coords_t: 200
 coords_b: 0
}
msgbox_hdl : box.handler {
 window_link: box
}
ui::text_common : box.title {
 name: title
 id: 100
 coords_l: 0
 coords_r: 400
 coords_t: 200
 coords_b: 180
 my_parent: box
}
ui::text_common : box.text {
 name: text
 id: 110
 coords_l: 0
 coords_r: 400
 coords_t: 170
 coords_b: 60
 my_parent: box
}
}
)";

TEST_F(world_command_test_t, a_damaged_save_started_from_the_menu_is_named_in_a_box_of_the_games_own_texts)
{
    put_file("script/en/local.def", sample_file("MORVA_DATA_DIR", "script/en/local.def"));
    ASSERT_TRUE(load_localisation("en"));
    put_file("ui/box.vkt", MESSAGE_BOX_WINDOW);
    proc->message_box_window.set(ui::winsert(string("dialog"), string("msgbox"), 9, string("/ui/box.vkt")));
    ASSERT_NE(proc->message_box_handler(), nullptr) << m_messages.all();
    start_menu();
    // A save whose record names the economy of another folder is refused.
    put_file("save/7/info.vkt", "VktNunit\n{\nsave_container : _nameless.0000.0001 {\n name: \"Ann's <b>run\"\n"
                                " map_path: \"/map/a.mbd\"\n economy_path: \"/save/8/game.vkt\"\n time: 600\n}\n}\n");
    queue("map /save/7");
    for (int i = 0; i < 8 && !m_messages.has("The world could not be started: back to the menu."); ++i)
        frame();
    ASSERT_TRUE(m_messages.has("The world could not be started: back to the menu.")) << m_messages.all();
    for (int i = 0; i < 4 && !unit_is_a(proc->controller.get(), "menu_ctrl"); ++i)
        frame();
    ASSERT_TRUE(unit_is_a(proc->controller.get(), "menu_ctrl"));

    // The box shows the translated title and the text naming the save, its markup as written.
    ui::window_u* box = proc->message_box_window.get();
    const std::string title = lcl_translate(static_cast<ui::text_common_u*>(box->get(100, false))->value.c_str());
    const std::string text = lcl_translate(static_cast<ui::text_common_u*>(box->get(110, false))->value.c_str());
    EXPECT_EQ(title.find("ui_"), std::string::npos) << title;
    EXPECT_EQ(text.find("ui_"), std::string::npos) << text;
    string_dyn_t<> name;
    ASSERT_TRUE(zml_escape(&name, string("Ann's <b>run")));
    EXPECT_NE(text.find(std::string("\"") + name.c_str() + "\""), std::string::npos) << text;
}

}  // namespace

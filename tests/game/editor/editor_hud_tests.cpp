// editor display tests: the sample heads-up and help windows, their lists, status lines, buttons, capture area and keys
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "game/control/game_ctrl.h"
#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_hud.h"
#include "game/editor/editor_names.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "platform/dialog/dialog_script.h"
#include "tests/game/ui/menus/menu_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// Drives the editor's heads-up and help windows through their handlers and reads back what the
// views show and what the controller holds. SetUp registers the controller classes, writes and
// loads the templates, then makes the editor, its cameras and its windows, in that order. A test
// either sends an action with act() or calls the controller, so both directions are covered: view
// to controller and controller to view. Shown text is held as escaped markup, so expected text
// goes through escaped() before it is compared.
std::string escaped(const std::string& text)
{
    string_dyn_t<> out;
    zml_escape(&out, string(text.c_str()));
    return out.c_str();
}

// Binary mode keeps the bytes as they are, line ends included. A file that cannot be opened gives
// an empty string, not a failure.
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The menu fixture with the controller classes, the sample templates and editor windows,
// and an editor (not started) whose cameras and windows are made.
class editor_hud_test_t : public menu_test::menu_test_t {
protected:
    void SetUp() override
    {
        menu_test_t::SetUp();
        // A fatal failure in the base's SetUp returns only from that method, so it has to be
        // looked for here.
        if (HasFatalFailure())
            return;
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_controller_units(bindery);
        }
        const std::filesystem::path data = test_path("MORVA_DATA_DIR");
        for (const char* kind : {"text", "button", "frame", "slider", "inputline"})
            write_file(std::string("ui/template/") + kind + ".vkt",
                       read_text(data / "ui/template" / (std::string(kind) + ".vkt")));
        // Whatever manager was held is let go and collected before a new unit takes the manager's
        // name.
        templates.clear();
        unit_system_t::clean_garbage();
        unit_system_t* system = unit_system_t::get_default();
        templates.set(system->create_unit(ui::template_manager_u::unit_descriptor));
        ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
        templates->load_ui_templates();
        for (const char* file : {"ui/editor/editorhud.vkt", "ui/editor/editorhelp.vkt"})
            write_file(file, read_text(data / file));

        editor.set(system->create_unit(edit_ctrl_u::unit_descriptor));
        ASSERT_TRUE(editor);
        edit_ctrl_u* e = ctrl();
        e->top_camera.set(owner_ptr_ret_t<top_camera_u>(
            static_cast<top_camera_u*>(system->create_unit(top_camera_u::unit_descriptor))));
        e->free_camera.set(owner_ptr_ret_t<free_camera_u>(
            static_cast<free_camera_u*>(system->create_unit(free_camera_u::unit_descriptor))));
        e->top_camera->reset_view();
        e->create_windows();
        // The top camera is made current because the buttons do nothing under the free one.
        e->switch_camera(SWITCH_TOP);
        ASSERT_NE(hud(), nullptr) << messages.all();
        ASSERT_TRUE(e->help_window);
    }
    void TearDown() override
    {
        // The editor is let go and collected while its class is still registered; only then are
        // the classes unregistered and the base torn down.
        editor.clear();
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_controller_units(bindery);
        }
        menu_test_t::TearDown();
    }
    edit_ctrl_u* ctrl() const { return static_cast<edit_ctrl_u*>(editor.get()); }
    ui::editor_hud_hdl_u* hud() const { return ctrl()->hud_handler(); }
    ui::window_u* hud_window() const { return ctrl()->hud_window.get(); }
    ui::view_u* view(unsigned id) const { return hud_window()->get(id, false); }
    // The cast is unchecked, so the id must be that of a list.
    ui::list_u* list(unsigned id) const { return static_cast<ui::list_u*>(view(id)); }
    // The view is used without a null check, so the id must name an existing text view.
    std::string shown(unsigned id) const { return static_cast<ui::text_common_u*>(view(id))->value.c_str(); }
    // Calls the window's handler directly with only the value set in the parameters. The result
    // tells whether the handler consumed the action.
    bool act(ui::window_u* w, ui::view_u* v, ui::action_type_t code, int value = 0)
    {
        ui::act_param_t p;
        p.value = value;
        return w->get_handler()->handle(v, code, &p);
    }

    owner_ptr_t<unit_base_t> editor;
};

TEST_F(editor_hud_test_t, the_lists_hold_the_tools_types_and_grid_steps_in_order_with_their_data)
{
    // The counts are written out here, so an entry added to or dropped from a list fails the test.
    const struct {
        unsigned id;
        const editor_name_t* names;
        size_t count;
    } lists[] = {{HUD_LIST_TOOLS, EDITOR_TOOLS, 14},
                 {HUD_LIST_TYPES, EDITOR_ITEM_TYPES, 13},
                 {HUD_LIST_GRID, EDITOR_GRID_STEPS, 10}};
    for (const auto& l : lists) {
        ui::list_u* shown_list = list(l.id);
        ASSERT_NE(shown_list, nullptr) << l.id;
        ASSERT_EQ(shown_list->count(), l.count) << l.id;
        for (unsigned i = 0; i < l.count; ++i) {
            EXPECT_EQ(std::string(shown_list->item_zml[i].c_str()), escaped(l.names[i].name)) << l.id << " entry " << i;
            EXPECT_EQ(shown_list->item_data[i], l.names[i].datum) << l.id << " entry " << i;
        }
    }
    // A datum is not its entry's position: entry 6 holds tool 9 and entry 10 holds tool 12. Code
    // that takes a position for a tool number picks the wrong tool.
    const uint32_t tools[] = {0, 1, 2, 3, 4, 5, 9, 6, 10, 11, 12, 7, 8, 13};
    for (unsigned i = 0; i < 14; ++i)
        EXPECT_EQ(list(HUD_LIST_TOOLS)->item_data[i], tools[i]);
    const uint32_t types[] = {2, 3, 1, 4, 6, 7, 8, 11, 10, 14, 5, 13, 15};
    for (unsigned i = 0; i < 13; ++i)
        EXPECT_EQ(list(HUD_LIST_TYPES)->item_data[i], types[i]);
    // Grid data are in centimetres: 10 is the 0.1 m step and 50000 is 500 m.
    EXPECT_EQ(list(HUD_LIST_GRID)->item_data[0], 10u);
    EXPECT_EQ(list(HUD_LIST_GRID)->item_data[9], 50000u);
}

TEST_F(editor_hud_test_t, choosing_in_the_lists_sets_tool_type_and_grid_step_and_the_editor_shows_its_choices)
{
    ui::list_u* grid = list(HUD_LIST_GRID);
    ASSERT_TRUE(grid->select(6, true));  // "50 m"
    EXPECT_FLOAT_EQ(ctrl()->top()->grid_step, 50.0f);
    // Entry 6 carries datum 9, so the tool becomes 9 and not 6.
    ASSERT_TRUE(list(HUD_LIST_TOOLS)->select(6, true));  // "Height"
    EXPECT_EQ(ctrl()->tool, 9u);
    ASSERT_TRUE(list(HUD_LIST_TYPES)->select(3, true));  // "Model"
    EXPECT_EQ(ctrl()->new_item_type, 4u);

    // From here the controller leads and the list follows: 0.1 m is datum 10, which is entry 0.
    ctrl()->set_grid_step(0.1f);
    EXPECT_EQ(grid->selected, 0);
    // A step without an entry must leave the selection where it was.
    EXPECT_EQ(hud()->select_grid_step(0.305f), -1) << "0.305 m is 31 cm, no entry";
    EXPECT_EQ(grid->selected, 0);
    // The result 1 reports a match and is not the entry's index, which is 2.
    EXPECT_EQ(hud()->select_grid_step(2.0f), 1);
    EXPECT_EQ(grid->selected, 2);
    // Tool 12 sits at entry 10, the reverse of the lookup made when choosing.
    ctrl()->set_tool(12);
    EXPECT_EQ(list(HUD_LIST_TOOLS)->selected, 10);
    // 0.305 m is 30.5 cm and gives 31, 0.005 m is 0.5 cm and gives 1; rounding halves to even
    // would give 30 and 0.
    EXPECT_EQ(grid_step_datum(0.305f), 31u);
    EXPECT_EQ(grid_step_datum(0.005f), 1u) << "halves away from zero";
}

TEST_F(editor_hud_test_t, the_status_and_cursor_lines_show_their_texts)
{
    const struct {
        // Quote characters are dropped, also those given as single bytes above 0x7f; in the third
        // case the last one goes and the space before it stays. Text is cut at 255 characters.
        // Tags are not removed but escaped, so they show as plain text.
        std::string given, shown;
    } cases[] = {
        {"don't", "dont"},
        {"say \"hi\" `now`", "say hi now"},
        {"\x91quoted\x92 \x93twice\x94 \xb4", "quoted twice "},
        {std::string(300, 'a'), std::string(255, 'a')},
        {"<b>road</b>", "<b>road</b>"},
    };
    for (const auto& c : cases) {
        ctrl()->set_info_text(c.given.c_str());
        EXPECT_EQ(shown(HUD_TEXT_INFO), escaped(c.shown)) << c.given;
    }
    // With true the line shows the height, y; with false it shows x and z.
    hud()->show_cursor_position(vec3(1.0f, 1.5f, 2.0f), true);
    EXPECT_EQ(shown(HUD_TEXT_CURSOR), escaped("Height : [ 1.50 ] "));
    hud()->show_cursor_position(vec3(1.0f, 1.5f, 2.0f), false);
    EXPECT_EQ(shown(HUD_TEXT_CURSOR), escaped("[ 1.00, 2.00 ] "));
}

TEST_F(editor_hud_test_t, the_save_button_names_the_saved_map_on_the_status_line)
{
    // Two nodes joined by a cut plane: a map the save's checks keep as it is.
    edit_ctrl_u* e = ctrl();
    ASSERT_TRUE(e->nodes.resize(2));
    for (unsigned i = 0; i < 2; ++i) {
        e->nodes[i].set(create_node_item());
        ASSERT_NE(e->nodes.get(i), nullptr);
        e->nodes.get(i)->position = vec3(float(i) * 40.0f, 0.0f, 0.0f);
    }
    ASSERT_TRUE(e->items.resize(1));
    e->items[0].set(create_item_by_type(7));
    kdop_item_u* plane = e->items.get(0);
    ASSERT_NE(plane, nullptr);
    plane->set_node(0, e->nodes.get(0));
    plane->set_node(1, e->nodes.get(1));
    // The links go both ways: the plane knows its nodes, and each node knows the plane, as forward
    // item at the start and as backward item at the end.
    e->nodes.get(0)->forward_item.set(plane);
    e->nodes.get(0)->flags |= NF_ITEM_START;
    e->nodes.get(1)->backward_item.set(plane);
    // With a path already set the save needs no dialog, which the empty call list confirms. The
    // status line shows only the path's last part.
    e->map_path.copy(string("/map/status_line.mbd"));
    plat::dialog_script_t script;
    plat::dialog_set_script(&script);
    EXPECT_FALSE(act(hud_window(), view(HUD_BUTTON_SAVE), ui::action_type_t(2), 1));
    // The script is a local object, so it is taken off before it goes out of scope.
    plat::dialog_set_script(nullptr);
    EXPECT_TRUE(script.calls.empty()) << testing::PrintToString(script.calls);
    EXPECT_EQ(shown(HUD_TEXT_INFO), escaped("Saved status_line.mbd.")) << messages.all();
    EXPECT_EQ(e->modified, 0);
}

TEST_F(editor_hud_test_t, buttons_act_only_under_the_top_camera_and_are_not_consumed)
{
    edit_ctrl_u* e = ctrl();
    owner_ptr_t<node_item_u> node;
    node.set(create_node_item());
    ASSERT_TRUE(e->nodes.resize(1));
    e->nodes[0].set(node.release());
    e->switch_camera(SWITCH_FREE);
    // The same click is sent under both cameras, so the camera alone decides whether the node
    // stays.
    EXPECT_FALSE(act(hud_window(), view(HUD_BUTTON_NEW), ui::action_type_t(2), 1));
    EXPECT_EQ(e->nodes.count(), 1u) << "the free camera's clicks do nothing";
    e->switch_camera(SWITCH_TOP);
    EXPECT_FALSE(act(hud_window(), view(HUD_BUTTON_NEW), ui::action_type_t(2), 1));
    EXPECT_EQ(e->nodes.count(), 0u) << "New map empties the map";
}

TEST_F(editor_hud_test_t, the_template_button_opens_the_whole_template_of_the_new_item_type)
{
    edit_ctrl_u* e = ctrl();
    e->template_node.set(create_node_item());
    // All four templates share the one template node as their node 0.
    for (unsigned i = 0; i < 4; ++i) {
        e->templates[i].set(create_item_by_type(EDITOR_TEMPLATE_TYPES[i]));
        ASSERT_NE(e->templates[i].get(), nullptr);
        e->templates[i]->set_node(0, e->template_node.get());
    }
    e->new_item_type = KIT_road;
    kdop_item_u* held = e->template_item(KIT_road);
    // The bit is set by hand first, so that the last check shows the button clearing it.
    held->state = KIS_COPY_MASK_ACTIVE | 2u;
    plat::dialog_script_t script;
    plat::dialog_set_script(&script);
    EXPECT_FALSE(act(hud_window(), view(HUD_BUTTON_TEMPLATE), ui::action_type_t(2), 1));
    plat::dialog_set_script(nullptr);
    // This must stop the test when the list is empty, since front() may not be called then.
    ASSERT_FALSE(script.calls.empty());
    EXPECT_EQ(script.calls.front(), "modal 100");
    EXPECT_EQ(held->state & KIS_COPY_MASK_ACTIVE, 0u) << "never the partial form";
}

TEST_F(editor_hud_test_t, a_press_in_the_capture_area_captures_and_the_release_anywhere_ends_it)
{
    ui::view_u* area = view(HUD_CAPTURE_AREA);
    ASSERT_NE(area, nullptr);
    // The press takes effect although the handler reports it as not consumed. The handler's flag
    // and the window's capture view must change together, here and on release.
    EXPECT_FALSE(act(hud_window(), area, ui::act_mouse_down, 1));
    EXPECT_TRUE(hud()->captured);
    EXPECT_EQ(hud_window()->capture_view(), area);
    EXPECT_FALSE(act(hud_window(), area, ui::act_mouse_up, 1));
    EXPECT_FALSE(hud()->captured);
    EXPECT_EQ(hud_window()->capture_view(), nullptr);

    // A move at the middle of the reference screen is the point under the camera.
    ctrl()->top()->set_position(vec3(30.0f, 0.0f, -40.0f));
    // With an identity projection and the pointer at the middle, half of 1024 by 768, there is no
    // offset from the camera. The cursor is then exactly the camera's x and z, 30 and -40.
    ctrl()->top()->view_projection = mat4(1.0f);
    ui::act_param_t p;
    p.x = 512.0f;
    p.y = 384.0f;
    // The handler is called directly because act() can pass only a value, not x and y.
    hud()->handle(area, ui::act_mouse_move, &p);
    EXPECT_EQ(ctrl()->cursor.x, 30.0f);
    EXPECT_EQ(ctrl()->cursor.z, -40.0f);
    EXPECT_EQ(shown(HUD_TEXT_CURSOR), escaped("[ 30.00, -40.00 ] "));
}

TEST_F(editor_hud_test_t, escape_and_the_close_button_hide_the_help_and_other_keys_go_to_the_base)
{
    ui::window_u* help = ctrl()->help_window.get();
    EXPECT_FALSE(help->is_visible());
    ctrl()->show_help();
    EXPECT_TRUE(help->is_visible());
    // Key value 2 is left unconsumed and the window stays; value 1 closes it and is consumed.
    EXPECT_FALSE(act(help, nullptr, ui::act_key_down, 2));
    EXPECT_TRUE(help->is_visible());
    EXPECT_TRUE(act(help, nullptr, ui::act_key_down, 1));
    EXPECT_FALSE(help->is_visible());
    ctrl()->show_help();
    // Unlike the buttons of the heads-up window, the close button reports its click as consumed.
    EXPECT_TRUE(act(help, help->get(100, false), ui::action_type_t(2), 1));
    EXPECT_FALSE(help->is_visible());
}

}  // namespace

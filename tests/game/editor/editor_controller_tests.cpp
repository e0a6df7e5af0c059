// editor controller tests: the class registration, a start without a map, the settings file, index modes, the view of the top camera, the console commands and the bug report steps
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "game/management/item/items.h"
#include "game/scene/environment.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/road_item.h"
#include "game/management/resource_server.h"
#include "game/commands/game_bindings.h"
#include "host_api/host_api_binder.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"
#include "tests/game/editor/editor_fixture.h"
#include "tests/game/segments/prefab_source.h"

using namespace morva;

namespace {

// The classes the controller registration holds, in its order.
const char* const CONTROLLER_CLASSES[] = {
    "menu_ctrl",    "game_ctrl",          "edit_ctrl",       "top_camera",
    "free_camera",  "editor_hud_hdl",     "editor_help_hdl", "segment_cache",
    "buildings_item", "kdop_item",        "kdop_link",       "model_item",
    "animated_model_item", "node_item",   "prefab_item",     "road_item",
    "no_weather_item", "city_item",       "mover_item",      "cut_plane_item",
    "services_item", "registrable_item",  "animated_model_data", "city_data",
    "road_data",
};

// Adds what the controller tests share: a way to bring up a started editor, to plant raw bytes as
// its settings file, and to search the collected messages. The tests end an editor by emptying
// held and then collecting garbage, which matters because an editor can write its settings when it
// ends.
class editor_controller_test_t : public editor_fixture_t {
protected:
    edit_ctrl_u* start_editor()
    {
        // A failed make is passed on as null without calling start(), so each caller has to assert
        // the result before using it.
        edit_ctrl_u* editor = make<edit_ctrl_u>();
        if (editor)
            editor->start();
        return editor;
    }
    // The settings file as bytes.
    void put_settings(const std::string& bytes) { put_file("home/edit.ini", bytes); }
    // Gives the four bytes as they lie in memory, not the number as text, so the result depends on
    // the byte order of the host. On a little-endian machine u32(0x40) is 40 00 00 00.
    static std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
    bool logged(const std::string& text) const
    {
        // Looks through every message collected so far, so a line logged by an earlier step also
        // matches. A test that means one command alone clears the entries first.
        for (const auto& e : m_messages.entries)
            if (e.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    unsigned count_logged(const std::string& text) const
    {
        unsigned n = 0;
        // The comparison adds 0 or 1 per message, so a message holding the text twice still counts
        // once.
        for (const auto& e : m_messages.entries)
            n += e.text.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(editor_controller_test_t, the_registration_holds_the_editor_and_map_classes_and_the_unregistration_none)
{
    unit_system_t* system = unit_system_t::get_default();
    for (const char* name : CONTROLLER_CLASSES)
        EXPECT_NE(system->find_unit_type(string(name)), nullptr) << name;
    {
        // The inner scope ends the unregistering bindery before the lookups below and before the
        // registering one is made.
        bindery_t bindery(BINDERY_UNREGISTER);
        register_controller_units(bindery);
    }
    for (const char* name : CONTROLLER_CLASSES)
        EXPECT_EQ(system->find_unit_type(string(name)), nullptr) << name;
    // The unit system is reached through get_default() and outlives this test, so the classes are
    // put back before it ends.
    bindery_t bindery(BINDERY_REGISTER);
    EXPECT_TRUE(register_controller_units(bindery));
}

TEST_F(editor_controller_test_t, a_start_without_a_map_gives_an_empty_map_under_the_top_camera)
{
    edit_ctrl_u* editor = start_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(edit_ctrl_current(), editor);
    EXPECT_EQ(editor->items.count(), 0u);
    EXPECT_EQ(editor->nodes.count(), 0u);
    EXPECT_EQ(editor->camera(), editor->top_camera.get());
    EXPECT_EQ(editor->active_camera.get(), editor->top_camera.get());
    EXPECT_EQ(editor->tool, 0u);
    EXPECT_EQ(editor->new_item_type, 2u);
    ASSERT_NE(editor->top(), nullptr);
    // The two fields must stay reciprocal: 1 / 0.1 = 10. The comparison allows for rounding, as
    // 0.1 has no exact binary form.
    EXPECT_FLOAT_EQ(editor->top()->grid_step, 0.1f);
    EXPECT_FLOAT_EQ(editor->top()->inverse_grid_step, 10.0f);
    EXPECT_GE(editor->segment_pool.get_capacity(), EDITOR_SEGMENT_POOL);
    EXPECT_TRUE(editor->environment);
    // template_item() takes an item type, not a position: 1 to 4 find a template, while 0 and 5,
    // just outside, give null. The four templates share the editor's one template node as their
    // node 0.
    for (uint32_t type : {1u, 2u, 3u, 4u}) {
        kdop_item_u* templ = editor->template_item(type);
        ASSERT_NE(templ, nullptr) << type;
        EXPECT_EQ(templ->get_type(), type);
        EXPECT_EQ(templ->get_node(0), editor->template_node.get()) << type;
    }
    EXPECT_EQ(editor->template_item(5), nullptr);
    EXPECT_EQ(editor->template_item(0), nullptr);
}

TEST_F(editor_controller_test_t, the_settings_file_is_replaced_whole_and_read_up_to_a_record_the_world_cannot_read)
{
    // The whole round trip is the next test's; this world has no
    // prefab definitions, so the prefab template's record cannot be read back and the
    // reading stops there: the templates before it come back, the fields after it keep
    // their values.
    edit_ctrl_u* editor = start_editor();
    ASSERT_NE(editor, nullptr);
    editor->tool = 9;
    editor->hour = 14;
    // The cast relies on type 4 being the model item. The 3 is the mark that shows, in the second
    // editor, that this record was really read from the file.
    static_cast<model_item_u*>(editor->template_item(4))->model_index = 3;
    // No save is called here: letting go of the editor and collecting it is what makes it write
    // its settings. Both steps must come before the file is looked for.
    held.clear();
    unit_system_t::clean_garbage();
    ASSERT_TRUE(fs_file_exists(string(EDITOR_SETTINGS_FILE), FS_REALM_UFS));
    EXPECT_FALSE(fs_file_exists(string("/home/edit.ini.tmp"), FS_REALM_UFS));

    editor = start_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(static_cast<model_item_u*>(editor->template_item(4))->model_index, 3u);
    // The file holds 9 and 14, yet the second editor shows 0 and 8, the values of a fresh start,
    // because both fields lie behind the unreadable record.
    EXPECT_EQ(editor->tool, 0u);
    EXPECT_EQ(editor->hour, 8u);
    EXPECT_TRUE(logged("'/home/edit.ini' is damaged at byte"));
    EXPECT_EQ(editor->template_item(4)->get_node(0), editor->template_node.get());
}

// A prefab of two nodes, the only prefab definition of the settings round trip.
const char* const TWO_NODE_PREFAB = "node\nposition -5 0 0\ndirection -1 0 0\nnode\nposition 5 0 0\ndirection 1 0 0\n";

TEST_F(editor_controller_test_t, the_settings_file_gives_back_every_field_and_the_four_templates)
{
    // Editors made as the start makes them, on a world with one prefab definition, so
    // that every template record can be read back.
    put_file("prefab/two.zdd", morva_test::compile_prefab_source(TWO_NODE_PREFAB));
    unit_system_t* system = unit_system_t::get_default();
    system->get_bank().register_class(resource_server_u::unit_descriptor);
    // Builds an editor without calling start(), with one prefab definition and four templates. The
    // previous editor is ended first, so its last write to the settings file is over before the
    // new one exists. Null tells the caller that a step failed.
    const auto editor_with_templates = [&]() -> edit_ctrl_u* {
        held.clear();
        unit_system_t::clean_garbage();
        edit_ctrl_u* editor = make_editor();
        if (!editor)
            return nullptr;
        editor->resource_server.set(system->create_unit(resource_server_u::unit_descriptor));
        resource_server_u* server = editor->resource_server.get();
        if (!server || !server->prefabs.resize(1))
            return nullptr;
        server->prefabs[0].prefab = obtain_prefab_desc(string("/prefab/two.zdd"));
        editor->template_node.set(create_node_item());
        // The array runs by position, 0 to 3, and EDITOR_TEMPLATE_TYPES turns a position into the
        // item type that template_item() later looks up.
        for (unsigned i = 0; i < 4; ++i)
            editor->templates[i].set(create_item_by_type(EDITOR_TEMPLATE_TYPES[i]));
        return editor;
    };
    // A file that cannot be opened gives an empty string rather than a crash, and the size check
    // after the first save then fails.
    const auto settings_bytes = [&] {
        auto_ptr_t<file_t> file(fs_open(string(EDITOR_SETTINGS_FILE), FS_REALM_UFS));
        std::string bytes(file ? size_t(file->size()) : 0, '\0');
        if (file)
            file->read(bytes.data(), uint32_t(bytes.size()));
        return bytes;
    };

    edit_ctrl_u* editor = editor_with_templates();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->resource_server->prefabs[0].prefab) << m_messages.all();
    // The values differ from the ones a start gives, such as 9 against 0 for the tool and 14
    // against 8 for the hour, so a field that was skipped shows up. The two stamp choices differ
    // from each other, so a swap shows up too.
    editor->tool = 9;
    editor->new_item_type = 5;
    editor->stamp_choice[0] = 3;
    editor->stamp_choice[1] = 4;
    // 1.5 and 2.5 are exact in binary, which lets the check after loading ask for equality instead
    // of closeness.
    editor->new_node_height = 1.5f;
    editor->reserved_height = 2.5f;
    editor->hour = 14;
    editor->weather = 2;
    editor->background_shown = 1;
    editor->background_colour = 0xFF112233u;
    editor->show_map_setting = 1;
    static_cast<model_item_u*>(editor->template_item(4))->model_index = 3;
    editor->save_settings();
    const std::string written = settings_bytes();
    // Four bytes of version and eleven fields at four bytes each make 48. The file has to be
    // longer than that, because the template records are in it as well.
    ASSERT_GT(written.size(), 4u + 11u * 4u);

    // This call also ends the first editor, which writes the file once more. The comparison below
    // shows that this second write changed nothing.
    editor = editor_with_templates();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(settings_bytes(), written) << "the first editor wrote the same settings at its end";
    editor->load_settings();
    EXPECT_FALSE(logged("is damaged")) << m_messages.all();
    EXPECT_EQ(editor->tool, 9u);
    EXPECT_EQ(editor->new_item_type, 5u);
    EXPECT_EQ(editor->stamp_choice[0], 3u);
    EXPECT_EQ(editor->stamp_choice[1], 4u);
    EXPECT_EQ(editor->new_node_height, 1.5f);
    EXPECT_EQ(editor->reserved_height, 2.5f);
    EXPECT_EQ(editor->hour, 14u);
    EXPECT_EQ(editor->weather, 2u);
    EXPECT_EQ(editor->background_shown, 1);
    EXPECT_EQ(editor->background_colour, 0xFF112233u);
    EXPECT_EQ(editor->show_map_setting, 1);
    for (uint32_t type : {1u, 2u, 3u, 4u})
        EXPECT_EQ(editor->template_item(type)->get_type(), type);
    EXPECT_EQ(static_cast<model_item_u*>(editor->template_item(4))->model_index, 3u);
    // Written again, the file is the same to the byte: the templates came back whole.
    editor->save_settings();
    // Comparing the bytes also covers template contents that have no check of their own above.
    EXPECT_EQ(settings_bytes(), written);
    held.clear();
    unit_system_t::clean_garbage();
}

TEST_F(editor_controller_test_t, a_settings_file_of_another_version_or_damaged_keeps_the_defaults)
{
    // The file opens with a version word, and 0x40 is the one accepted. The 0x41 case has 200 more
    // bytes, so it is not refused for being short. The cut record names type 1 and stops after
    // five bytes, 13 in total. The wrong id puts type 2 where type 1 is expected, with plenty of
    // bytes behind it.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"version 0x41", u32(0x41) + std::string(200, '\0')},
        {"a cut template record", u32(0x40) + u32(1) + std::string(5, '\0')},
        {"a wrong type id", u32(0x40) + u32(2) + std::string(300, '\0')},
        {"an empty file", ""},
    };
    for (const auto& c : cases) {
        // The bytes must be in place before start_editor(), since the start is what reads them.
        put_settings(c.bytes);
        edit_ctrl_u* editor = start_editor();
        ASSERT_NE(editor, nullptr) << c.what;
        EXPECT_EQ(editor->tool, 0u) << c.what;
        EXPECT_EQ(editor->new_item_type, 2u) << c.what;
        EXPECT_EQ(editor->hour, 8u) << c.what;
        EXPECT_EQ(editor->stamp_choice[0], 0u) << c.what;
        // A record that failed halfway must still leave a usable template: right type, and tied to
        // this editor's template node.
        EXPECT_EQ(editor->template_item(1)->get_type(), 1u) << c.what;
        EXPECT_EQ(editor->template_item(1)->get_node(0), editor->template_node.get()) << c.what;
        // The editor ends without writing over the file it could not read.
        editor->template_node.clear();
        // The old editor has to be gone before the next round plants its bytes, as both use the
        // same path.
        held.clear();
        unit_system_t::clean_garbage();
    }
}

TEST_F(editor_controller_test_t, index_modes_number_objects_of_the_world_and_give_minus_one_for_others)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* first = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    node_item_u* second = add_node(editor, vec3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(first && second);
    // The second node sits at position 1 but carries the number 41, so searching and reading the
    // stored number cannot be mistaken for each other.
    second->set_node_index(41);
    // This node is created but not added to the editor's list, so a search cannot find it. The
    // owner pointer holds it until it is released below.
    owner_ptr_t<node_item_u> outside;
    outside.set(create_node_item());
    owner_ptr_t<kdop_item_u> loose;
    loose.set(create_item_by_type(4));
    ASSERT_TRUE(outside && loose);
    // Stored mode reads the number in the node without asking whether the world holds it, hence 0
    // and not -1 for the outside node. Export mode gives -1 for both because the export list is
    // still empty, and the unknown mode 7 acts like no mode.
    const struct {
        uint32_t mode;
        int32_t second_index, outside_index;
    } cases[] = {{INDEX_SEARCH, 1, -1}, {INDEX_STORED, 41, 0}, {INDEX_EXPORT, -1, -1}, {INDEX_NONE, -1, -1}, {7, -1, -1}};
    for (const auto& c : cases) {
        editor->index_mode = c.mode;
        EXPECT_EQ(editor->get_node_index(second), c.second_index) << "mode " << c.mode;
        EXPECT_EQ(editor->get_node_index(outside.get()), c.outside_index) << "mode " << c.mode;
        EXPECT_EQ(editor->get_node_index(nullptr), -1) << "mode " << c.mode;
        EXPECT_EQ(editor->get_item_index(nullptr), -1) << "mode " << c.mode;
    }
    editor->index_mode = INDEX_SEARCH;
    EXPECT_EQ(editor->get_item_index(loose.get()), -1);
    ASSERT_TRUE(editor->export_nodes.resize(1));
    // The plain pointer is taken first, because release() leaves the owner pointer empty and the
    // lookup below still needs the address.
    node_item_u* exported = outside.get();
    editor->export_nodes[0].set(outside.release());
    editor->index_mode = INDEX_EXPORT;
    EXPECT_EQ(editor->get_node_index(exported), 0);
    // The mode goes back to searching before the list is emptied, so the editor is not left
    // numbering from an export list with nothing in it.
    editor->index_mode = INDEX_SEARCH;
    editor->export_nodes.clear();
}

TEST_F(editor_controller_test_t, a_removed_node_leaves_the_selection_and_a_new_tool_drops_an_unused_pending_node)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    node_item_u* kept = add_node(editor, vec3(0.0f, 0.0f, 0.0f));
    node_item_u* gone = add_node(editor, vec3(5.0f, 0.0f, 0.0f));
    node_item_u* pending = add_node(editor, vec3(9.0f, 0.0f, 0.0f));
    ASSERT_TRUE(kept && gone && pending);
    ASSERT_TRUE(editor->selection.resize(2));
    editor->selection[0].node.set(kept);
    editor->selection[1].node.set(gone);
    // Removal must also drop the selection entry that refers to the node. The selection shrinks
    // from 2 to 1 and the node list from 3 to 2.
    editor->remove_node(gone);
    ASSERT_EQ(editor->selection.count(), 1u);
    EXPECT_EQ(editor->selection[0].node.get(), kept);
    EXPECT_EQ(editor->nodes.count(), 2u);

    // A pending node with the button state at 1 imitates an edge whose placing was interrupted. No
    // item uses the node, so the tool change removes it, leaving one of the two nodes, and resets
    // the button state.
    editor->pending_node.set(pending);
    editor->button_state = 1;
    editor->set_tool(2);
    EXPECT_EQ(editor->tool, 2u);
    EXPECT_EQ(editor->nodes.count(), 1u) << "the half-placed node of a new edge goes";
    EXPECT_EQ(editor->pending_node.get(), nullptr);
    EXPECT_EQ(editor->button_state, 0u);
    editor->clear_selection();
    EXPECT_EQ(editor->selection.count(), 0u);
}

TEST_F(editor_controller_test_t, the_top_camera_never_cuts_by_cut_planes)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    owner_ptr_t<kdop_item_u> plane;
    plane.set(create_item_by_type(7));
    owner_ptr_t<kdop_item_u> model;
    model.set(create_item_by_type(14));
    ASSERT_TRUE(plane && model);
    ASSERT_TRUE(editor->visible_cut_planes.resize(1));
    // The list of planes in view is filled by hand, as the test draws no frame.
    editor->visible_cut_planes[0].set(plane.get());
    // An item without nodes is cut away by any cut plane in view, except from above.
    const bool from_free = [&] {
        // The answer depends on the active camera, so the lambda runs at once and keeps the free
        // camera's result before the switch to the top camera.
        editor->switch_camera(SWITCH_FREE);
        return editor->is_cut_by_cut_plane(model.get());
    }();
    editor->switch_camera(SWITCH_TOP);
    // Checks the premise: the free camera's result means something here only if the model really
    // has no nodes.
    EXPECT_EQ(model->get_node_count(), 0u);
    EXPECT_TRUE(from_free);
    EXPECT_FALSE(editor->is_cut_by_cut_plane(model.get()));
}

TEST_F(editor_controller_test_t, the_top_camera_sees_the_box_down_to_its_far_rectangle_and_tests_five_slabs)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    top_camera_u* top = editor->top();
    top->placement_position = vec3(0.0f, 100.0f, 0.0f);
    viewport_t view;
    view.rect = rect_t{0.0f, 800.0f, 600.0f, 0.0f};
    view.fov = 57.0f;
    // The view must be in force while the camera is loaded and the frustum computed, so the pop
    // comes after the update.
    gfx_view_push(&view);
    const placement_t at(top->placement_position, top->placement_orientation);
    mat4 matrix, inverse;
    // The inverse of the placement takes world points into the camera's space and is passed first;
    // the placement matrix itself is passed as its inverse.
    at.compute_inverse_matrix(&matrix);
    at.compute_matrix(&inverse);
    gfx_camera_load(matrix, inverse);
    editor->update_view_frustum();
    gfx_view_pop();

    // The camera stands at 100 and the far rectangle lies at -500, a depth of 600. Half of the 57
    // degree view angle gives a = 600 * tan(28.5), about 325.8, and the 800 by 600 view widens it
    // to b, about 434.4.
    const float a = 600.0f * std::tan(28.5f * 3.14159265f / 180.0f);
    const float b = a * 4.0f / 3.0f;
    // The slabs are x, y, z and two diagonals across x and z. A corner of the rectangle reaches (a
    // + b) / 2, about 380.1, on a diagonal, and the symmetry makes both diagonals equal. The top
    // of y is the camera's own height.
    const float low[5] = {-a, -500.0f, -b, (-a - b) / 2.0f, (-a - b) / 2.0f};
    const float high[5] = {a, 100.0f, b, (a + b) / 2.0f, (a + b) / 2.0f};
    for (unsigned k = 0; k < VIEW_CLASS_COUNT; ++k)
        for (unsigned axis = 0; axis < 5; ++axis) {
            EXPECT_NEAR(editor->view_bounds[k].minimum[axis], low[axis], 0.05f) << "class " << k << " axis " << axis;
            EXPECT_NEAR(editor->view_bounds[k].maximum[axis], high[axis], 0.05f) << "class " << k << " axis " << axis;
        }
    EXPECT_EQ(editor->camera_position, top->placement_position);

    // A box touching the edge is inside; one just past it on any axis is outside.
    kdop_node_t box = editor->view_bounds[0];
    // Tested against its own bounds the box touches on every side, so bounds that meet must count
    // as inside.
    EXPECT_FALSE(editor->kdop_outside_class_bounds(box, 5));
    for (unsigned axis = 0; axis < 5; ++axis) {
        kdop_node_t past = box;
        // The box is moved off one axis and still overlaps on the other four, so each slab must be
        // able to reject it alone. On y it runs from 100.01 to 101.01.
        past.minimum[axis] = box.maximum[axis] + 0.01f;
        past.maximum[axis] = past.minimum[axis] + 1.0f;
        EXPECT_TRUE(editor->kdop_outside_class_bounds(past, 0)) << "axis " << axis;
        kdop_node_t touching = past;
        touching.minimum[axis] = box.maximum[axis];
        EXPECT_FALSE(editor->kdop_outside_class_bounds(touching, 0)) << "axis " << axis;
    }
}

TEST_F(editor_controller_test_t, g_info_and_g_item_count_report_the_map)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(add_node(editor, vec3(0.0f, 0.0f, 0.0f)), nullptr);
    ASSERT_TRUE(editor->items.resize(2));
    editor->items[0].set(create_item_by_type(14));
    editor->items[1].set(create_item_by_type(4));
    // The queue must be registered before run() processes it, and it is taken out again at the end
    // of the test.
    ASSERT_TRUE(cmd_register_queue(&proc->command_queue, GAME_CMD_QUEUE));
    // Processing the queue right after the command line means that a queued command has also done
    // its logging when run() returns.
    const auto run = [](const char* line) {
        _cmd_execute(string(line), CMD_IMMEDIATE);
        cmd_process_queue(GAME_CMD_QUEUE);
    };
    run("g_info");
    EXPECT_TRUE(logged("Item count : 2"));
    EXPECT_TRUE(logged("Node count : 1"));
    // The map holds one item of type 14, one of type 4 and no road. A name with no items, a second
    // argument and a missing argument each print no count line.
    const struct {
        const char* line;
        unsigned lines;
    } cases[] = {{"g_item_count anim", 1}, {"g_item_count road", 0}, {"g_item_count anim model", 0},
                 {"g_item_count", 0}};
    for (const auto& c : cases) {
        // Without this, the count line of the first case would be counted again in the ones after
        // it.
        m_messages.entries.clear();
        run(c.line);
        EXPECT_EQ(count_logged(" of "), c.lines) << c.line;
    }
    m_messages.entries.clear();
    run("g_item_count anim");
    EXPECT_TRUE(logged("1 of anims (0)"));
    cmd_unregister_queue(&proc->command_queue);
}

TEST_F(editor_controller_test_t, the_bug_report_steps_visit_lines_of_five_or_more_fields_and_wrap)
{
    edit_ctrl_u* editor = make_editor();
    ASSERT_NE(editor, nullptr);
    // The three lines have five, four and six fields. The position is the last three fields, which
    // is why the extra text field in the third line does not shift 30;0;40.
    put_file("home/bugs.txt", "pothole;deep one;10;0;20\nshort;1;2;3\nsix;fields;here;30;0;40\n");
    editor->top()->zoom = 0.0f;
    // The second step meets the line of four fields: the camera stays at 10, 20 but the position
    // still moves on to 2. The third step uses the last line and wraps to 0, so the fourth shows
    // the first line again.
    const struct {
        vec3 at;
        uint32_t next;
    } steps[] = {{vec3(10.0f, 0.0f, 20.0f), 1}, {vec3(10.0f, 0.0f, 20.0f), 2}, {vec3(30.0f, 0.0f, 40.0f), 0},
                 {vec3(10.0f, 0.0f, 20.0f), 1}};
    for (const auto& s : steps) {
        editor->next_bug_location();
        EXPECT_EQ(editor->top()->get_position().x, s.at.x);
        EXPECT_EQ(editor->top()->get_position().z, s.at.z);
        EXPECT_EQ(editor->bug_position, s.next);
    }
    // A missing file does nothing.
    editor->bug_file.copy(string("/home/none.txt"));
    editor->next_bug_location();
    // The 1 is what the fourth step left behind, so the failed read neither advanced the position
    // nor reset it.
    EXPECT_EQ(editor->bug_position, 1u);
}

}  // namespace

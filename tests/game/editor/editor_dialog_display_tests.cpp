// editor dialog display tests: the road and signs dialogs drawn by FLTK on the X display, read back as a user would see them
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/dialogs/replacement_dialog.h"
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/dialogs/template_layout.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "platform/dialog/dialog.h"
#include "platform/dialog/dialog_script.h"
#include "platform/shell/shell_folders.h"
#include "tests/game/editor/editor_dialog_fixture.h"

using namespace morva;

namespace {

// What the hook saw of the dialog on screen, then the close box.
struct seen_t {
    plat::dialog_image_t image;
    bool shot = false;
    std::vector<std::string> items;  // of the combo or list asked for
    int id = 0;
    int count = 0;
    std::string label;  // the text of label_id(1, 4)
    std::string row;    // the text of the first material row
};

void look_and_close(void* user)
{
    seen_t* seen = static_cast<seen_t*>(user);
    seen->shot = plat::dialog_widget_snapshot(&seen->image);
    for (int i = 0; i < seen->count; ++i)
        seen->items.push_back(plat::dialog_widget_item(seen->id, i));
    seen->label = plat::dialog_widget_text(layout::label_id(1, 4));
    seen->row = plat::dialog_widget_text(900);
    plat::dialog_widget_close_box();
}

// The darkest luminance inside a control's rectangle, past its first `skip` pixels from
// the left (a check box's square), 255 for an empty area.
int darkest(const plat::dialog_image_t& image, const plat::dialog_template_t& dialog, int id, int skip)
{
    const plat::dialog_control_t* control = plat::dialog_template_control(dialog, id);
    if (!control)
        return -1;
    const int x0 = plat::dialog_units_x(control->rect.x) + skip, y0 = plat::dialog_units_y(control->rect.y);
    const int x1 = std::min(image.width, plat::dialog_units_x(control->rect.x + control->rect.width));
    const int y1 = std::min(image.height, plat::dialog_units_y(control->rect.y + control->rect.height));
    int dark = 255;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &image.rgb[(size_t(y) * image.width + x) * 3];
            dark = std::min(dark, (p[0] * 30 + p[1] * 59 + p[2] * 11) / 100);
        }
    return dark;
}

class dialog_display_test_t : public editor_dialog_fixture_t {
protected:
    void SetUp() override
    {
        editor_dialog_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // The dialogs go to the display, not to a script.
        plat::dialog_set_script(nullptr);
        if (!plat::dialog_display_available())
            GTEST_SKIP() << "no display";
        road = add_road();
        ASSERT_NE(road, nullptr);
    }
    void TearDown() override
    {
        plat::dialog_set_shown_hook(nullptr, nullptr);
        editor_dialog_fixture_t::TearDown();
    }
    road_item_u* road = nullptr;
};

TEST_F(dialog_display_test_t, the_road_dialog_greys_the_groups_its_kind_disables_and_shows_names_as_written)
{
    store->road_looks[1].name = "2/2 lanes";
    add_material(store->road_materials, "/material/road/tar&chip.mat");
    road->look = 1;
    road->material = 2;
    road->flags = ROAD_TERRAIN;
    seen_t seen;
    seen.id = 1020;
    seen.count = 2;
    plat::dialog_set_shown_hook(look_and_close, &seen);
    road_edge_dialog_t dialog(road);
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
    ASSERT_TRUE(seen.shot);
    EXPECT_EQ(seen.image.width, plat::dialog_units_x(road_edge_template.width));
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Plain", "2/2 lanes"})) << "one item each, no sub-menu";
    EXPECT_EQ(seen.label, "Railing offset") << "each label shows its own text";

    // The same label on both sides: "Invert railing" is in a disabled group on the left
    // only, so its text is drawn grey there and black on the right.
    const int square = plat::dialog_units_y(11);
    const int left = darkest(seen.image, road_edge_template, 1130, square);
    const int right = darkest(seen.image, road_edge_template, 1131, square);
    EXPECT_LT(right, 80) << "enabled text is dark";
    EXPECT_GT(left, right + 40) << "disabled text is greyer";

    // The road shader combo shows the material's name with its "&" as a character.
    seen = {};
    seen.id = 1021;
    seen.count = 3;
    plat::dialog_set_shown_hook(look_and_close, &seen);
    road->flags = 0;
    road_edge_dialog_t shader(road);
    shader.do_modal();
    ASSERT_EQ(seen.items.size(), 3u);
    // FLTK reads a lone "&" in a menu label as the mark of a shortcut letter ("tarchip.mat"
    // with the c underlined); the label holds "&&", which it draws as one "&".
    EXPECT_EQ(seen.items[2], "tar&&chip.mat");
    EXPECT_LT(darkest(seen.image, road_edge_template, 1021, 0), 80) << "the chosen name is drawn";
}

TEST_F(dialog_display_test_t, the_signs_dialog_lists_the_road_s_signs)
{
    ASSERT_TRUE(road->signs.resize(2));
    for (unsigned i = 0; i < 2; ++i)
        road->signs[i] = sign_item_u::create_instance(road->get_system());
    seen_t seen;
    seen.id = 1070;
    seen.count = 2;
    plat::dialog_set_shown_hook(look_and_close, &seen);
    signs_dialog_t dialog(road);
    dialog.user_value = reinterpret_cast<intptr_t>(road->signs.get(1));
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
    ASSERT_TRUE(seen.shot);
    EXPECT_EQ(seen.image.width, plat::dialog_units_x(signs_template.width));
    EXPECT_EQ(seen.items, (std::vector<std::string>{"Sign #00", "Sign #01"}));
    EXPECT_LT(darkest(seen.image, signs_template, 1070, 0), 100) << "the list is drawn with its text";
}

TEST_F(dialog_display_test_t, the_replacement_dialog_names_the_selection_s_materials_as_written)
{
    add_material(store->terrain_materials, "/material/terrain/mud&rock.mat");
    road->right.terrain_material = 3;
    road->left.terrain_material = 3;
    road->centre_material = 3;
    road->get_node(0)->forward_item.set(road);
    editor->select_node(road->get_node(0));
    seen_t seen;
    seen.id = 1020;
    seen.count = 4;
    plat::dialog_set_shown_hook(look_and_close, &seen);
    replacement_dialog_t dialog;
    EXPECT_EQ(dialog.do_modal(), EDITOR_RESULT_CANCEL);
    ASSERT_TRUE(seen.shot);
    EXPECT_EQ(seen.image.width, plat::dialog_units_x(replacement_template.width));
    EXPECT_EQ(seen.row, "mud&rock.mat") << "the name as written, its \"&\" no shortcut mark";
    EXPECT_LT(darkest(seen.image, replacement_template, 900, 0), 80) << "the name is drawn";
    ASSERT_EQ(seen.items.size(), 4u);
    EXPECT_TRUE(seen.items[3] == "mud&&rock.mat" || seen.items[3] == "mud&rock.mat") << seen.items[3];
    // The third row has no material: its choice is greyed out.
    EXPECT_GT(darkest(seen.image, replacement_template, 1022, 0), darkest(seen.image, replacement_template, 1020, 0));
    road->get_node(0)->forward_item.clear();
}

// What the file box showed while a name was typed into it, and whether Enter took it.
struct typed_name_t {
    const char* name;
    std::string shown;
    bool typed = false, taken = false;
};

void type_name_and_enter(void* user)
{
    typed_name_t* typed = static_cast<typed_name_t*>(user);
    typed->typed = plat::dialog_chooser_type(typed->name);
    typed->shown = plat::dialog_chooser_name();
    // Enter on a name that is not the one typed would ask about it in a box of its own:
    // the chooser is cancelled instead, as it is when Enter left it open. Nobody waits.
    if (typed->shown == typed->name)
        typed->taken = plat::dialog_chooser_key_enter();
    if (!typed->taken)
        plat::dialog_chooser_answer(nullptr);
}

TEST(editor_file_dialog_display, a_name_typed_into_the_file_box_arrives_as_typed)
{
    plat::dialog_set_script(nullptr);
    if (!plat::dialog_display_available())
        GTEST_SKIP() << "no display";
    char folder[4096];
    ASSERT_TRUE(plat::shell_make_private_temp_dir(folder, sizeof folder));
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "Open" : "Save As");
        typed_name_t typed{"playtest.mbd", "", false, false};
        plat::dialog_set_shown_hook(type_name_and_enter, &typed);
        char chosen[256] = "kept";
        const bool answered = editor_file_dialog(chosen, sizeof chosen, open, folder, "mbd", "");
        plat::dialog_set_shown_hook(nullptr, nullptr);
        EXPECT_TRUE(typed.typed);
        EXPECT_EQ(typed.shown, "playtest.mbd") << "the box shows the name as it is typed";
        EXPECT_TRUE(typed.taken);
        EXPECT_TRUE(answered);
        EXPECT_STREQ(chosen, "playtest.mbd");
    }
    plat::shell_remove_tree(folder);
}

}  // namespace

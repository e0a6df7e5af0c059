// drop list widgets and saving: the drop button and its child list, opening with the capture, choosing, and window files without private children
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/droplist.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_save.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;
using ui::button_u;
using ui::droplist_u;
using ui::list_u;

namespace {

// Drives drop lists in a real window with pointer, key and frame events, then checks the drop
// button, the child list, the capture and the reported actions. drop_window describes the units,
// open_drop opens them and fills the list, and each test reads its widgets back by the ids DROP
// and INNER. State carries from step to step within a test: a click opens the list and takes the
// capture, so later events go to an open drop list until a second click, a choice, select or
// Escape ends it. The last test saves a window and reads the written text back.
constexpr unsigned DROP = 20, INNER = 21;

// A drop list 200 x 30 at (400, 470) whose list of 128 hangs under it.
std::vector<unit_line_t> drop_window(bool with_list, const char* type = "ui::droplist", const std::string& attrs = "")
{
    // Coordinates go left, right, top, bottom with y upward, so 500 over 470 is the height of 30.
    // The %s in n_zml is where the chosen item's text lands: "<>" with no choice, "<choice 1>"
    // after choosing that item.
    std::vector<unit_line_t> units = {
        {"d", type, "", " list_management: true\n n_zml: \"<%s>\"\n" + attrs + at(DROP, 400, 600, 500, 470)}};
    // The list names "d" as its parent, which makes it the drop list's inner list. Its own place,
    // 150 wide at the left edge, differs from where it must hang, so a test can see that the drop
    // list moved it.
    if (with_list)
        units.push_back({"dl", "ui::list", "d", at(INNER, 0, 150, 300, 172)});
    return units;
}

class droplist_test_t : public widget_test_t {
protected:
    // Returns null when the window does not open, so callers assert on it first and print the
    // messages.
    droplist_u* open_drop(bool with_list, unsigned items = 5)
    {
        if (!open(drop_window(with_list)))
            return nullptr;
        droplist_u* d = get<droplist_u>(DROP);
        // Without a child list the pointer is null and no item is added.
        if (list_u* l = d->inner_list.get())
            for (unsigned i = 0; i < items; ++i) {
                ui::list_item_t it;
                it.zml.copy(string(("choice " + std::to_string(i)).c_str()));
                // The data equals the index, so a reported choice of "choice 1" carries 1 both as
                // index and as data.
                it.data = i;
                // Position ~0u puts each item after the others, which keeps index i on "choice i".
                l->add_item(it, ~0u);
            }
        frame();
        return d;
    }
    // Keeps only the drop list's own actions with this code; the tests use 22, the report of a
    // choice.
    std::vector<act_t> drop_actions(int code) const
    {
        std::vector<act_t> out;
        for (const act_t& a : actions_of(DROP))
            if (a.code == code)
                out.push_back(a);
        return out;
    }
};

TEST_F(droplist_test_t, the_drop_button_is_made_at_the_drop_list_and_the_list_hangs_closed_under_it)
{
    droplist_u* d = open_drop(true);
    ASSERT_NE(d, nullptr) << messages.all();
    button_u* b = d->drop_button.get();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->name, string("_drop button"));
    EXPECT_EQ(b->button_type, button_u::CHECK);
    EXPECT_EQ(b->parent(), d);
    // The button belongs to the drop list privately; the saving test below checks that it stays
    // out of a window file.
    EXPECT_FALSE(d->public_component(b));
    EXPECT_FLOAT_EQ(b->coords_l, 400);
    EXPECT_FLOAT_EQ(b->coords_t, 500);
    EXPECT_EQ(b->n_zml, string("<>"));
    list_u* l = d->inner_list.get();
    ASSERT_EQ(l, get<list_u>(INNER));
    EXPECT_TRUE(d->is_active());
    EXPECT_FALSE(l->is_visible());
    // The list takes the drop list's left and right edges instead of its own width of 150, and its
    // top meets the drop list's bottom at 470. Only its height survives: 300 - 172 = 128, so the
    // bottom is 470 - 128 = 342.
    const ui_rect_t under = l->get_coords();
    EXPECT_FLOAT_EQ(under.left, 400);
    EXPECT_FLOAT_EQ(under.right, 600);
    EXPECT_FLOAT_EQ(under.top, 470);
    EXPECT_FLOAT_EQ(under.bottom, 342);
}

TEST_F(droplist_test_t, a_drop_list_without_a_child_list_is_inactive_and_opens_nothing)
{
    droplist_u* d = open_drop(false);
    ASSERT_NE(d, nullptr) << messages.all();
    EXPECT_FALSE(d->is_active());
    ASSERT_NE(d->drop_button.get(), nullptr);
    // The middle of the drop list, where the same click opens one that has a child list.
    click_at(500, 485);
    EXPECT_FALSE(d->open);
    EXPECT_EQ(window->capture_view(), nullptr);
}

TEST_F(droplist_test_t, two_clicks_open_and_close_the_list_and_end_the_capture_and_a_choice_closes_it)
{
    droplist_u* d = open_drop(true);
    ASSERT_NE(d, nullptr) << messages.all();
    list_u* l = d->inner_list.get();
    click_at(500, 485);
    EXPECT_TRUE(d->open);
    EXPECT_TRUE(d->drop_button->state);
    EXPECT_TRUE(l->is_visible());
    // The drop list itself holds the capture, not its button or its list, so pointer events reach
    // it first while the list is open.
    EXPECT_EQ(window->capture_view(), d);
    click_at(500, 485);
    EXPECT_FALSE(d->open);
    EXPECT_FALSE(d->drop_button->state);
    EXPECT_FALSE(l->is_visible());
    EXPECT_EQ(window->capture_view(), nullptr);

    // Open again and choose the second item with the pointer.
    click_at(500, 485);
    frame();
    // The list's second cell, 438 down to 406: the first move only takes the pointer from
    // the drop button.
    send(mouse(500, 420));
    click_at(500, 420);
    EXPECT_FALSE(d->open);
    EXPECT_EQ(window->capture_view(), nullptr);
    EXPECT_TRUE(d->has_choice);
    EXPECT_EQ(d->chosen.zml, string("choice 1"));
    EXPECT_EQ(d->drop_button->n_zml, string("<choice 1>"));
    std::vector<act_t> chosen = drop_actions(22);
    // Exactly one report: opening and closing by the button earlier in this test must not have
    // counted as choices.
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].extra, 1);
    EXPECT_EQ(chosen[0].zml, "choice 1");
    EXPECT_EQ(chosen[0].value, 1);

    // Escape closes an open list.
    click_at(500, 485);
    ASSERT_TRUE(d->open);
    send(key(1, true));
    send(key(1, false));
    EXPECT_FALSE(d->open);
    EXPECT_EQ(window->capture_view(), nullptr);
}

TEST_F(droplist_test_t, select_shows_the_item_and_closes_the_list_without_reporting_a_choice)
{
    droplist_u* d = open_drop(true);
    ASSERT_NE(d, nullptr) << messages.all();
    click_at(500, 485);
    ASSERT_TRUE(d->open);
    // Drops what the opening click reported, so the check for code 22 below sees only what select
    // does.
    g_actions.clear();
    EXPECT_TRUE(d->select(2));
    EXPECT_FALSE(d->open);
    EXPECT_EQ(window->capture_view(), nullptr);
    EXPECT_EQ(d->drop_button->n_zml, string("<choice 2>"));
    EXPECT_EQ(d->inner_list->selected, 2);
    EXPECT_TRUE(drop_actions(22).empty());
    // The five items have indexes 0 to 4, so 5 is the first one out of range; it is refused with a
    // message.
    EXPECT_FALSE(d->select(5));
    EXPECT_TRUE(messages.has("select_item: invalid index")) << messages.all();

    // Clearing the choice also empties the child list, so items must be added again before
    // anything can be selected.
    d->clear_choice();
    EXPECT_EQ(d->drop_button->n_zml, string("<>"));
    EXPECT_EQ(d->inner_list->count(), 0u);
    EXPECT_FALSE(d->has_choice);
}

TEST_F(droplist_test_t, a_templated_drop_list_takes_its_size_from_the_button_template)
{
    ASSERT_TRUE(open(drop_window(true, "ui::droplist_common", " look_template: btn.sized\n"))) << messages.all();
    auto* d = get<droplist_u>(DROP);
    // The template's width of 120 replaces the 200 given in the window.
    EXPECT_FLOAT_EQ(d->coords_r - d->coords_l, 120);
    EXPECT_FLOAT_EQ(d->coords_t - d->coords_b, 30);
    // The cast is unchecked and relies on ui::droplist_common making a ui::button_common_u as its
    // drop button.
    auto* b = static_cast<ui::button_common_u*>(d->drop_button.get());
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(d->select(0));  // no items yet
    EXPECT_EQ(b->value, string(""));
    // An empty item takes index 0, so select(1) has to pick by index to reach "x".
    d->inner_list->add_item(ui::list_item_t(), ~0u);
    ui::list_item_t it;
    it.zml.copy(string("x"));
    d->inner_list->add_item(it, ~0u);
    ASSERT_TRUE(d->select(1));
    EXPECT_EQ(b->value, string("x"));
    // The button's template turns the value into its text, here with an "N" before it.
    EXPECT_EQ(b->n_zml, string("Nx"));
}

TEST_F(droplist_test_t, a_saved_window_file_holds_neither_item_buttons_nor_the_drop_button)
{
    std::vector<unit_line_t> units = drop_window(true);
    units.push_back({"l", "ui::list", "", at(10, 100, 300, 500, 372)});
    units.push_back({"s", "ui::slider", "l", " n_zml: \"#\"\n" + at(11, 300, 320, 500, 372)});
    ASSERT_TRUE(open(units)) << messages.all();
    // Both a free-standing list and the drop list's own get an item, since either could leak item
    // buttons into the file.
    for (unsigned id : {10u, INNER}) {
        ui::list_item_t it;
        it.zml.copy(string("kept out"));
        get<list_u>(id)->add_item(it, ~0u);
    }
    frame();
    // Item buttons must exist before saving, or finding none afterwards would prove nothing.
    ASSERT_GT(get<list_u>(10)->item_views.count(), 0u);

    // Has to come before the saver: it removes the private children from the live window, which
    // the saver then walks.
    window->prepare_for_save();
    EXPECT_EQ(get<list_u>(10)->item_views.count(), 0u);
    EXPECT_EQ(get<droplist_u>(DROP)->drop_button.get(), nullptr);
    {
        // The inner block ends the file object's life before the text is read back, so the reader
        // sees a closed file.
        auto_ptr_t<file_t> file(fs_create(string("/saved.vkt"), FS_REALM_UFS));
        ASSERT_TRUE(file);
        unit_save_t saver(*file, UTM_OWNED_IN_SYSTEM);
        saver.add(window.get());
        ASSERT_TRUE(saver.save()) << messages.all();
    }
    std::ifstream in(m_dir + "/saved.vkt");
    std::stringstream saved;
    saved << in.rdbuf();
    const std::string text = saved.str();
    EXPECT_NE(text.find("ui::slider"), std::string::npos) << text;
    EXPECT_NE(text.find("ui::droplist"), std::string::npos) << text;
    EXPECT_EQ(text.find("_list item"), std::string::npos) << text;
    EXPECT_EQ(text.find("_drop button"), std::string::npos) << text;
    EXPECT_EQ(text.find("kept out"), std::string::npos) << text;
    // The window declares no button of its own, so any "ui::button" in the text would be a private
    // child.
    EXPECT_EQ(text.find("ui::button"), std::string::npos) << text;

    // The next frame makes the drop button again; the list's buttons come with its next layout.
    frame();
    EXPECT_NE(get<droplist_u>(DROP)->drop_button.get(), nullptr);
    get<list_u>(10)->layout(true);
    EXPECT_GT(get<list_u>(10)->item_views.count(), 0u);
}

}  // namespace

// list widgets: layout and slider, item operations, selection and its actions, sorting, the templated list
#include <gtest/gtest.h>

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/widget_common.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;
using ui::button_u;
using ui::list_item_t;
using ui::list_u;

namespace {

// Each window opened here has a list with the id LIST and a slider child with the id SLIDER. The
// tests reach both widgets through these ids, and actions_of(LIST) picks the list's reports out of
// the recorded actions.
constexpr unsigned LIST = 10, SLIDER = 11;

// The record keeps its default field mask and active flag, so a test that wants to write only some
// fields sets fields itself on a fresh list_item_t.
list_item_t item(const std::string& zml, const std::string& text = "", uint32_t data = 0)
{
    list_item_t it;
    it.zml.copy(string(zml.c_str()));
    it.text.copy(string(text.c_str()));
    it.data = data;
    return it;
}

// A list 200 x height at (100, 500) down, with a vertical slider child of tick 1 beside it.
std::vector<unit_line_t> list_window(float height, const std::string& attrs = "", const char* type = "ui::list")
{
    // The numbers after the id are left, right, top and bottom, and y grows upwards. A height of
    // 128 gives a list from y 500 down to 372, with the slider touching its right edge at x 300.
    return {{"l", type, "", attrs + at(LIST, 100, 300, 500, 500 - height)},
            {"s", "ui::slider", "l", " n_zml: \"#\"\n tick: 1\n" + at(SLIDER, 300, 320, 500, 500 - height)}};
}

// Opens the list window, fills it, and gives typed access to the slider, the item buttons and the
// item reports. The tests then change the list by direct calls or injected mouse events and
// compare its fields with what the buttons and the slider show.
class list_test_t : public widget_test_t {
protected:
    // Returns null when the window does not open, so callers assert on the result before using it.
    // Item i gets the zml "item i", the text "text i" and the data 100 + i, which lets a check
    // tell both the item and the field a value came from. Items are appended with ~0u, and one
    // frame runs before the list is handed back.
    list_u* open_list(float height, unsigned items, const std::string& attrs = "")
    {
        if (!open(list_window(height, attrs)))
            return nullptr;
        list_u* l = get<list_u>(LIST);
        for (unsigned i = 0; i < items; ++i)
            l->add_item(item("item " + std::to_string(i), "text " + std::to_string(i), 100 + i), ~0u);
        frame();
        return l;
    }
    ui::slider_u* slider() { return get<ui::slider_u>(SLIDER); }
    // The index u counts item buttons from the top of the view, not items: with one column, cell u
    // shows item top + u. With top at 6, cell 3 shows item 9.
    button_u* cell(list_u* l, unsigned u) { return static_cast<button_u*>(l->item_views[u].get()); }
    // The codes of the list's item actions (20 to 24), in order.
    std::vector<int> item_codes() const
    {
        std::vector<int> codes;
        for (const act_t& a : actions_of(LIST))
            if (a.code >= 20 && a.code <= 24)
                codes.push_back(a.code);
        return codes;
    }
};

TEST_F(list_test_t, the_layout_gives_rows_top_item_buttons_and_the_slider_range_by_size)
{
    // An item is 32 high unless the attributes say otherwise, and rows are (height - item height)
    // / (item height + gap) + 1, rounded down. 128 gives 96 / 32 + 1 = 4 rows and a slider maximum
    // of 10 - 4 = 6; 400 gives 11 + 1 = 12. An item that does not fit, a zero item height or a
    // zero step (10 - 10) gives no rows and top -1. A slider with nothing to scroll is inactive
    // with maximum 1.
    struct case_t {
        const char* name;
        float height;
        std::string attrs;
        unsigned rows;
        int top;
        bool slider_active;
        int slider_max;
    } cases[] = {
        {"four rows", 128, "", 4, 0, true, 6},
        {"lower than an item", 20, "", 0, -1, false, 1},
        {"item height 0", 128, " item_height: 0\n", 0, -1, false, 1},
        {"gap eating the height", 128, " item_height: 10\n item_gap: -10\n", 0, -1, false, 1},
        {"all fit", 400, "", 12, 0, false, 1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        list_u* l = open_list(c.height, 10, c.attrs);
        ASSERT_NE(l, nullptr) << messages.all();
        EXPECT_EQ(l->rows, c.rows);
        EXPECT_EQ(l->columns, 1u);
        EXPECT_EQ(l->top, c.top);
        // The list finds its slider among its children without being told, and has it report
        // during a drag, not just at the end of one.
        EXPECT_EQ(l->slider.get(), slider());
        EXPECT_TRUE(slider()->action_on_drag);
        EXPECT_EQ(slider()->is_active(), c.slider_active);
        EXPECT_EQ(slider()->max, c.slider_max);
        // Never fewer than one item button; cells beyond the items or the rows are hidden.
        ASSERT_EQ(l->item_views.count(), std::max(c.rows, 1u));
        for (unsigned u = 0; u < l->item_views.count(); ++u) {
            button_u* b = cell(l, u);
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->name, string("_list item"));
            EXPECT_EQ(b->button_type, button_u::RADIO);
            // In the 400 high case there are 12 buttons for 10 items, so the last two are hidden.
            // With no rows the single button that is kept is hidden too.
            EXPECT_EQ(b->is_visible(), u < c.rows && u < 10) << u;
        }
    }

    // Four rows of ten: the last row never rises above the bottom cell.
    list_u* l = open_list(128, 10);
    // Item 9 cannot become the top row, as that would leave three empty cells below it; top stops
    // at 10 - 4 = 6.
    ASSERT_TRUE(l->scroll_to(9));
    EXPECT_EQ(l->top, 6);
    EXPECT_EQ(slider()->get_value(), 6);
    // A button's id is the index of the item it shows, so it changes as the list scrolls.
    EXPECT_EQ(cell(l, 0)->id, 6u);
    EXPECT_EQ(cell(l, 3)->n_zml, string("item 9"));
    ASSERT_TRUE(l->scroll_to(2));
    EXPECT_EQ(l->top, 2);
    // With ten items the last valid index is 9, so 10 is refused.
    EXPECT_FALSE(l->scroll_to(10));
    // Cells: one column, item_height apart from the top edge.
    const ui_rect_t second = cell(l, 1)->get_coords();
    EXPECT_FLOAT_EQ(second.left, 100);
    EXPECT_FLOAT_EQ(second.right, 300);
    EXPECT_FLOAT_EQ(second.top, 468);
    EXPECT_FLOAT_EQ(second.bottom, 436);
}

TEST_F(list_test_t, several_columns_fill_rows_left_to_right_and_the_slider_counts_rows)
{
    list_u* l = open_list(128, 10, " multi_column: true\n item_width: 60\n item_gap: 4\n");
    ASSERT_NE(l, nullptr) << messages.all();
    // 200 wide: (200 - 60) / 64 + 1 = 3 columns; (128 - 32) / 36 + 1 = 3 rows.
    EXPECT_EQ(l->columns, 3u);
    EXPECT_EQ(l->rows, 3u);
    // Ten items in three columns need four rows, the last one holding a single item, so the
    // maximum is 4 - 3 = 1.
    EXPECT_EQ(slider()->max, 1);  // four rows of items, three shown
    // Cell 4 is the second column of the second row: left is 100 + (60 + 4) = 164 and top is 500 -
    // (32 + 4) = 464.
    const ui_rect_t fifth = cell(l, 4)->get_coords();
    EXPECT_FLOAT_EQ(fifth.left, 164);
    EXPECT_FLOAT_EQ(fifth.right, 224);
    EXPECT_FLOAT_EQ(fifth.top, 464);
    // A slider report scrolls by whole rows.
    ui::act_param_t p;
    // The slider value counts rows while top counts items, so value 1 becomes top 1 * 3 = 3.
    p.value = 1;
    l->action(slider(), ui::act_activated, &p);
    EXPECT_EQ(l->top, 3);
}

TEST_F(list_test_t, a_managed_slider_is_as_high_as_the_list_and_stands_on_its_right_edge)
{
    ASSERT_TRUE(open({{"l", "ui::list", "", " slider_management: true\n" + at(LIST, 100, 300, 500, 372)},
                      {"s", "ui::slider", "l", " n_zml: \"#\"\n" + at(SLIDER, 0, 16, 40, 10)}}))
        << messages.all();
    // Only the slider's own width of 16 survives; its position and its height of 30 are replaced
    // by the list's right edge and full height.
    const ui_rect_t r = slider()->get_coords();
    EXPECT_FLOAT_EQ(r.left, 300);
    EXPECT_FLOAT_EQ(r.right, 316);
    EXPECT_FLOAT_EQ(r.bottom, 372);
    EXPECT_FLOAT_EQ(r.top, 500);
    // The list moved: the slider follows at the next frame.
    list_u* l = get<list_u>(LIST);
    // The order is left, right, top, bottom. The new height of 200 gives 168 / 32 + 1 = 6 rows,
    // rounded down.
    l->set_coords({100, 400, 600, 400}, true);
    frame();
    EXPECT_FLOAT_EQ(slider()->coords_l, 400);
    EXPECT_FLOAT_EQ(slider()->coords_b, 400);
    EXPECT_FLOAT_EQ(slider()->coords_t, 600);
    EXPECT_EQ(l->rows, 6u);
}

TEST_F(list_test_t, items_are_inserted_found_and_written_by_their_fields)
{
    list_u* l = open_list(128, 0);
    ASSERT_NE(l, nullptr) << messages.all();
    // The second argument of add_item is the index to insert after, with ~0u meaning the end, and
    // the result is the index the new item got.
    EXPECT_EQ(l->add_item(item("a", "apple", 1), ~0u), 0u);
    EXPECT_EQ(l->add_item(item("c", "banana", 3), ~0u), 1u);
    EXPECT_EQ(l->add_item(item("b", "apricot", 2), 0), 1u);  // after index 0
    list_item_t partial;
    // Fields left out of the mask get defaults in a new item: empty text, active 1, data 0. The
    // parallel item arrays must still grow together, which the counts below check.
    partial.fields = ui::LIST_ZML;
    partial.zml.copy(string("z"));
    EXPECT_EQ(l->insert_item(partial, 99), 3u);  // past the end: appended
    ASSERT_EQ(l->count(), 4u);
    EXPECT_EQ(l->item_text[3], string(""));
    EXPECT_EQ(l->item_active[3], 1);
    EXPECT_EQ(l->item_data[3], 0u);
    EXPECT_EQ(l->item_zml[1], string("b"));
    EXPECT_EQ(l->item_text.count(), 4u);
    EXPECT_EQ(l->item_data.count(), 4u);
    EXPECT_EQ(l->item_active.count(), 4u);

    // The texts are now apple, apricot, banana and an empty one, with data 1, 2, 3 and 0. In the
    // row with two field bits, the text points to item 2 and the data word 1 to item 0, so the
    // result 2 shows that the text was compared.
    struct find_t {
        uint8_t field;
        const char* text;
        uint32_t value;
        bool partial;
        unsigned start;
        int found;
    } finds[] = {
        {ui::LIST_TEXT, "ap", 0, true, 0, 0},       {ui::LIST_TEXT, "ap", 0, true, 1, 1},
        {ui::LIST_TEXT, "ap", 0, false, 0, -1},     {ui::LIST_TEXT, "banana", 0, false, 0, 2},
        {ui::LIST_ZML, "c", 0, false, 0, 2},        {ui::LIST_DATA, nullptr, 2, false, 0, 1},
        {ui::LIST_TEXT | ui::LIST_DATA, "banana", 1, false, 0, 2},  // the lowest bit decides
        {ui::LIST_TEXT, "apple", 0, false, 9, -1},  // start past the end
    };
    for (const find_t& f : finds) {
        ui::list_find_t key;
        key.field = f.field;
        key.text = f.text;
        key.value = f.value;
        key.partial = f.partial;
        EXPECT_EQ(l->find_item(key, f.start), f.found) << (f.text ? f.text : "data") << " from " << f.start;
    }

    list_item_t got;
    // get_item fills just the fields named in the mask, so zml stays empty. Index 4 equals the
    // count and is refused for reading and writing alike.
    got.fields = ui::LIST_TEXT | ui::LIST_DATA;
    ASSERT_TRUE(l->get_item(2, &got));
    EXPECT_EQ(got.text, string("banana"));
    EXPECT_EQ(got.data, 3u);
    EXPECT_TRUE(got.zml.is_empty());
    EXPECT_FALSE(l->get_item(4, &got));
    EXPECT_FALSE(l->set_item(4, got));
}

TEST_F(list_test_t, a_data_only_write_keeps_layout_and_selection_and_writing_the_selected_active_field_drops_it)
{
    list_u* l = open_list(128, 6);
    ASSERT_NE(l, nullptr) << messages.all();
    ASSERT_TRUE(l->select(1, false));
    frame();
    button_u* b = cell(l, 1);
    ASSERT_TRUE(b->state);
    // The cached look serves as a probe: if it is still there after the data write, the button was
    // not laid out again.
    ASSERT_TRUE(b->look_cached[button_u::LOOK_NORMAL]);

    list_item_t data;
    data.fields = ui::LIST_DATA;
    data.data = 77;
    ASSERT_TRUE(l->set_item(1, data));
    EXPECT_EQ(l->item_data[1], 77u);
    EXPECT_EQ(l->selected, 1);
    EXPECT_TRUE(b->look_cached[button_u::LOOK_NORMAL]);  // not laid out

    list_item_t zml;
    zml.fields = ui::LIST_ZML;
    zml.zml.copy(string("renamed"));
    ASSERT_TRUE(l->set_item(1, zml));
    EXPECT_EQ(b->n_zml, string("renamed"));
    EXPECT_EQ(l->selected, 1);

    list_item_t active;
    active.fields = ui::LIST_ACTIVE;
    // The value written is the one the item already has, yet the write alone drops the selection.
    // It does so without a report, as the empty code list at the end shows.
    active.active = 1;
    ASSERT_TRUE(l->set_item(1, active));
    EXPECT_EQ(l->selected, -1);
    EXPECT_FALSE(b->state);
    active.active = 0;
    ASSERT_TRUE(l->set_item(2, active));
    EXPECT_FALSE(cell(l, 2)->is_active());
    EXPECT_TRUE(item_codes().empty());
}

TEST_F(list_test_t, selecting_reports_the_old_selection_before_the_new_one_with_the_item_record)
{
    list_u* l = open_list(128, 10);
    ASSERT_NE(l, nullptr) << messages.all();
    // Dropping no selection reports nothing; an index past the end is refused.
    EXPECT_TRUE(l->select(~0u, true));
    EXPECT_TRUE(item_codes().empty());
    EXPECT_FALSE(l->select(10, true));
    EXPECT_TRUE(messages.has("select_item: invalid index")) << messages.all();

    // Without notice the selection and the button state change, but no action is sent.
    ASSERT_TRUE(l->select(1, false));
    EXPECT_TRUE(item_codes().empty());
    EXPECT_TRUE(cell(l, 1)->state);

    // A click on the fourth cell (item 3).
    click_at(200, 388);
    // The fourth cell spans y 404 down to 372, so the click at 388 hits its middle.
    EXPECT_EQ(l->selected, 3);
    EXPECT_FALSE(cell(l, 1)->state);
    EXPECT_TRUE(cell(l, 3)->state);
    std::vector<act_t> picks;
    for (const act_t& a : actions_of(LIST))
        if (a.code == 22 || a.code == 23)
            picks.push_back(a);
    ASSERT_EQ(picks.size(), 2u);
    // Code 23 reports the item that lost the selection and code 22 the one that gained it. Both
    // carry the item index in extra, and value holds the data word, 100 + 3 = 103.
    EXPECT_EQ(picks[0].code, 23);
    EXPECT_EQ(picks[0].extra, 1);
    EXPECT_EQ(picks[0].zml, "item 1");
    EXPECT_EQ(picks[1].code, 22);
    EXPECT_EQ(picks[1].extra, 3);
    EXPECT_EQ(picks[1].zml, "item 3");
    EXPECT_EQ(picks[1].text, "text 3");
    EXPECT_EQ(picks[1].value, 103);
    // The pointer over the cell focused its item.
    EXPECT_EQ(l->focused, 3);
    EXPECT_EQ(item_codes().front(), 20);

    // Selecting with notice an item out of view scrolls to it and clicks it.
    g_actions.clear();
    ASSERT_TRUE(l->select(8, true));
    EXPECT_EQ(l->selected, 8);
    // Item 8 has to lie within the four visible rows, from top to top + 3; the exact top is left
    // open.
    EXPECT_LE(l->top, 8);
    EXPECT_GT(l->top + 4, 8);
    std::vector<int> codes = item_codes();
    // Other item codes may come before the pair, so just the last two are compared.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int>{23, 22}));

    // Dropping the selection reports the old one.
    g_actions.clear();
    ASSERT_TRUE(l->select(~0u, true));
    EXPECT_EQ(l->selected, -1);
    ASSERT_EQ(actions_of(LIST).size(), 1u);
    EXPECT_EQ(actions_of(LIST)[0].code, 23);
    EXPECT_EQ(actions_of(LIST)[0].extra, 8);
}

TEST_F(list_test_t, the_wheel_moves_the_slider_by_its_tick_and_the_slider_scrolls_the_list)
{
    list_u* l = open_list(128, 10);
    ASSERT_NE(l, nullptr) << messages.all();
    ui::event_t wheel = mouse(200, 480);
    // The plain mouse event puts the pointer over the list before the same event is reused as a
    // wheel turn, where pressed gives the direction.
    send(wheel);
    wheel.mouse.wheel = true;
    wheel.mouse.pressed = true;  // turned backward: down
    // Eight steps of tick 1 would reach 8, past the maximum of 10 - 4 = 6.
    for (int i = 0; i < 8; ++i)
        send(wheel);
    EXPECT_EQ(slider()->get_value(), 6);  // clamped at the maximum
    EXPECT_EQ(l->top, 6);
    wheel.mouse.pressed = false;
    send(wheel);
    EXPECT_EQ(l->top, 5);
    EXPECT_EQ(cell(l, 0)->id, 5u);
}

TEST_F(list_test_t, sorting_moves_whole_items_and_keeps_the_selected_one_selected_and_in_view)
{
    list_u* l = open_list(128, 0);
    ASSERT_NE(l, nullptr) << messages.all();
    // The names run backwards through the alphabet in mixed case, so the sorted list is an exact
    // reversal only if case is ignored. Text and data hold the original position, which shows that
    // the whole item moved and not just its zml.
    const char* names[] = {"Juliet", "india", "Hotel", "golf", "Foxtrot", "echo", "Delta", "charlie", "Bravo", "alpha"};
    for (unsigned i = 0; i < 10; ++i)
        l->add_item(item(names[i], std::to_string(i), i), ~0u);
    ASSERT_TRUE(l->select(0, false));
    l->sort_items(nullptr);
    for (unsigned i = 0; i < 10; ++i) {
        EXPECT_EQ(l->item_zml[i], string(names[9 - i])) << i;
        EXPECT_EQ(l->item_text[i], string(std::to_string(9 - i).c_str())) << i;
        EXPECT_EQ(l->item_data[i], 9 - i) << i;
    }
    // The selection follows the item, not the index: Juliet goes from 0 to 9, and the list scrolls
    // to keep it in view.
    EXPECT_EQ(l->selected, 9);
    ASSERT_LE(l->top, 9);
    ASSERT_GT(l->top + 4, 9);
    EXPECT_TRUE(cell(l, unsigned(9 - l->top))->state);

    // A comparator of the caller's: by data word, the order they were added in.
    l->sort_items([](list_u* list, unsigned a, unsigned b) {
        // The comparator gets two item indices and returns a negative number when the first
        // belongs earlier. The plain difference works here because the data words are just 0 to 9.
        return int(list->item_data[a]) - int(list->item_data[b]);
    });
    EXPECT_EQ(l->item_zml[0], string("Juliet"));
    EXPECT_EQ(l->selected, 0);
    EXPECT_EQ(l->top, 0);
}

TEST_F(list_test_t, a_format_of_the_window_file_takes_the_item_text_once_and_nothing_else)
{
    // Printf would read arguments that are not there for "%d" or a second "%s".
    list_u* l = open_list(128, 1, " n_zml: \"%d|%s|%s|100%%\"\n");
    ASSERT_NE(l, nullptr) << messages.all();
    // The first "%s" takes the item's zml, "%d" and the second "%s" stay as written, and "%%"
    // becomes a single percent sign. The selected look has no format of its own here and takes the
    // zml bare.
    EXPECT_EQ(cell(l, 0)->n_zml, string("%d|item 0|%s|100%"));
    EXPECT_EQ(cell(l, 0)->s_zml, string("item 0"));
}

TEST_F(list_test_t, clearing_empties_the_items_and_the_item_buttons)
{
    list_u* l = open_list(128, 5);
    ASSERT_NE(l, nullptr) << messages.all();
    l->select(2, false);
    l->clear();
    EXPECT_EQ(l->count(), 0u);
    EXPECT_EQ(l->selected, -1);
    EXPECT_EQ(l->focused, -1);
    EXPECT_EQ(l->top, 0);  // laid out again over four rows
    // The item buttons outlive the items, so each must lose its old zml and be hidden, or cleared
    // items would still show.
    for (unsigned u = 0; u < l->item_views.count(); ++u) {
        EXPECT_TRUE(cell(l, u)->n_zml.is_empty()) << u;
        EXPECT_FALSE(cell(l, u)->is_visible()) << u;
    }
}

TEST_F(list_test_t, a_templated_list_takes_its_item_size_from_the_template)
{
    ASSERT_TRUE(open(list_window(128, " look_template: btn.sized\n", "ui::list_common"))) << messages.all();
    list_u* l = get<list_u>(LIST);
    // The sizes 30 and 120 come from the template, in place of the 32 high items of the plain
    // list.
    EXPECT_FLOAT_EQ(l->item_height, 30);
    EXPECT_FLOAT_EQ(l->item_width, 120);
    EXPECT_EQ(l->rows, 4u);  // (128 - 30) / 30 + 1
    l->add_item(item("one"), ~0u);
    frame();
    // The buttons of a templated list are of the type button_common_u. The item's zml goes into
    // value, while n_zml keeps "None" and does not carry the item.
    auto* b = static_cast<ui::button_common_u*>(l->item_views[0].get());
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, string("one"));
    EXPECT_EQ(b->n_zml, string("None"));
    EXPECT_FLOAT_EQ(b->coords_t - b->coords_b, 30);
}

}  // namespace

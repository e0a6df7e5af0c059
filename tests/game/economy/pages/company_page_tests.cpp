// company page tests: the companies' markers, the contract table's scrolling and rows, removing and choosing members, records coming back, and the city labels
#include <gtest/gtest.h>

#include <string>

#include "game/ui/views/msgbox.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/economy/pages/contract_pages_fixture.h"

using namespace morva;

// A test sets ratings and contracts first and then calls show, which opens the page and selects a
// company through its list, as a player would. Clicks then go to controls whose id is a base plus
// the visible row, and the row plus the handler's first_row gives the contract slot. Companies are
// known by their index in the economy, carried as the data of each list row.
class company_page_test_t : public contract_pages_test_t {
protected:
    ui::window_u* companies() const { return page("company"); }
    ui::company_hdl_u* handler() const { return page_handler<ui::company_hdl_u>("company"); }
    // The company page shown on the company.
    void show(const company_u* company)
    {
        open("company");
        ASSERT_NE(companies(), nullptr) << messages.all();
        // Rows are matched by their data, not by position, so the list may order the companies in
        // its own way. A company missing from the list is caught by the last assertion. These
        // assertions leave only show, not the calling test.
        ui::list_u* l = list(companies(), 100);
        for (unsigned i = 0; i < l->count(); ++i)
            if (l->item_data[i] == index_of(company)) {
                ASSERT_TRUE(l->select(i, true));
            }
        ASSERT_EQ(handler()->company_index, index_of(company));
    }
    // A frame is run first so that a requested box can appear. If none did, the fixed text comes
    // back, and a comparison fails readably instead of reading through a null window.
    std::string box_text()
    {
        box_frame();
        return box_window() ? text_of(box_window(), ui::MSGBOX_TEXT) : "<no box>";
    }
};

TEST_F(company_page_test_t, each_company_shows_its_contract_count_and_marker)
{
    struct case_t {
        const char* name;
        float rating;       // capacity = rating / 0.25 rounded
        uint32_t delivered;
        unsigned complete;  // contracts with driver and truck
        float worn;         // a further contract's truck wear; 0 for none
        const char* zml;
    };
    // The capacity decides between the markers. A rating of 0.75 allows 3 contracts, so 2 leave
    // room and give "$"; 0.5 allows 2, so the same 2 are full and give a blank. At capacity 0, "@"
    // appears only where cargo was delivered.
    const case_t cases[] = {
        {"nothing allowed, delivered to", 0.0f, 3, 0, 0.0f, "<verbatim>Acme</verbatim><align hstyle=right right=-10>@</align>"},
        {"nothing allowed, nothing delivered", 0.0f, 0, 0, 0.0f, "<verbatim>Acme</verbatim><align hstyle=right right=-10> </align>"},
        {"room for one more", 0.75f, 0, 2, 0.0f, "<verbatim>Acme</verbatim> (2)<align hstyle=right right=-10>$</align>"},
        {"full", 0.5f, 0, 2, 0.0f, "<verbatim>Acme</verbatim> (2)<align hstyle=right right=-10> </align>"},
        {"a worn truck", 0.75f, 0, 1, 0.95f, "<verbatim>Acme</verbatim> (2)<align hstyle=right right=-10>!</align>"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one company, so its contracts are emptied and its rating and deliveries
        // are set anew each time.
        acme->contracts.resize(0);
        acme->rating = c.rating;
        acme->cargos_delivered = c.delivered;
        for (unsigned i = 0; i < c.complete; ++i)
            add_contract(acme, hire("Ann"), give_vehicle("Hauler", false));
        if (c.worn > 0.0f) {
            // The rating is raised to a capacity of 4 while the contract is added and then put
            // back to the value under test. With 2 contracts and a capacity of 3 there is still
            // room, so this case also shows that the wear marker comes before "$".
            acme->rating = 1.0f;
            vehicle_u* truck = give_vehicle("Old hauler", false);
            truck->trailer_wear = c.worn;
            add_contract(acme, hire("Bo"), truck);
            acme->rating = c.rating;
        }
        open("company");
        EXPECT_EQ(item_with_data(companies(), 100, index_of(acme)), c.zml);
        notebook()->close_page();
    }
}

TEST_F(company_page_test_t, the_table_scrolls_over_the_larger_of_contracts_and_capacity)
{
    // The table covers max(5 contracts, 7 places) = 7 slots and shows four rows at a time. The
    // first row can thus go from 0 to 7 - 4 = 3, which is why three clicks use up the scrolling.
    acme->rating = 1.75f;  // capacity 7
    for (int i = 0; i < 5; ++i)
        add_contract(acme);
    show(acme);
    ui::window_u* w = companies();
    EXPECT_FALSE(active(w, 130));
    for (uint32_t row = 0; row < 3; ++row) {
        EXPECT_TRUE(active(w, 140)) << row;
        ASSERT_TRUE(click(w, 140));
        EXPECT_EQ(handler()->first_row, row + 1);
    }
    EXPECT_FALSE(active(w, 140)) << "first row 3 shows slots 3 to 6";
    EXPECT_TRUE(active(w, 130));
    // Slots 5 and 6 are free places: each offers a new contract, and no choice.
    EXPECT_TRUE(shown(w, 330 + 2));
    EXPECT_TRUE(shown(w, 330 + 3));
    // With first row 3, row 2 is slot 5 and row 1 is slot 4. The two groups of buttons exclude
    // each other: a free slot offers a new contract, a contract lacking its driver offers the
    // choice.
    EXPECT_FALSE(shown(w, 270 + 2));
    EXPECT_TRUE(shown(w, 270 + 1)) << "slot 4 holds a contract without a driver";
    EXPECT_EQ(text_of(w, 405), "5");
    EXPECT_EQ(text_of(w, 410), "7");

    // Two contracts and a capacity of 3 leave fewer than four slots: nothing to scroll.
    riverworks->rating = 0.75f;
    add_contract(riverworks);
    add_contract(riverworks);
    show(riverworks);
    EXPECT_FALSE(active(w, 140));
    // The click on the inactive button is made on purpose: the first row must stay 0.
    ASSERT_TRUE(click(w, 140));
    EXPECT_EQ(handler()->first_row, 0u);
}

TEST_F(company_page_test_t, a_press_selects_the_row_under_the_pointer_before_its_button_acts)
{
    add_contract(acme);
    add_contract(acme);
    show(acme);
    ui::window_u* w = companies();
    ui::view_u* button = w->get(270 + 1, false);
    ASSERT_TRUE(button && button->is_shown());
    const ui_rect_t at = button->get_coords();
    // The pointer comes from elsewhere and presses the button of row 1, which was not selected
    // before. The row has to be selected first, because the button packs the selected slot into
    // its record; the other way round the record would carry the slot selected earlier.
    pointer_click(w, 600, 650, (at.left + at.right) / 2, (at.top + at.bottom) / 2);
    EXPECT_EQ(handler()->selected_slot, 1u);
    ASSERT_TRUE(notebook()->has_context());
    // The record carries slot 1 and the company's index, which is how the chosen driver finds its
    // way back to this contract.
    const ui::page_context_t record = notebook()->top_context();
    EXPECT_EQ(record.kind, ui::CONTEXT_DRIVER);
    EXPECT_EQ(record.position, ui::pack_company_position(1, 0, index_of(acme)));
    EXPECT_STREQ(notebook()->caller_page_name(), "company");
    EXPECT_TRUE(visible(page("driver")));
    EXPECT_STREQ(notebook()->page_stack.last().title.c_str(), "@@ui_driver_sel@@");
}

TEST_F(company_page_test_t, removed_trucks_go_to_the_headquarters_or_stay_when_there_is_no_room)
{
    vehicle_u* truck = give_vehicle("Hauler", false);
    driver_u* driver = hire("Ann");
    contract_u* contract = add_contract(acme, driver, truck);
    show(acme);
    ui::window_u* w = companies();
    // Setting the slot directly skips the pointer handling, so the table has to be redrawn by hand
    // before its buttons match.
    handler()->selected_slot = 0;
    handler()->draw_table();
    EXPECT_TRUE(shown(w, 310));
    EXPECT_EQ(plain(text_of(w, 250)), "Hauler");
    EXPECT_EQ(text_of(w, 220), "truck|box");
    ASSERT_TRUE(click(w, 310));
    EXPECT_EQ(contract->truck.get(), nullptr);
    // Taking the truck off a contract must leave it in a storage, here the headquarters, so that
    // it is not lost to the player.
    EXPECT_EQ(economy->find_storage_by_vehicle(truck), economy->base_hq_pound.get());
    EXPECT_FALSE(shown(w, 220));

    // Without a headquarters the truck keeps its contract, and the player hears why.
    contract->truck.set(truck);
    // With the headquarters gone there is nowhere to put the truck. The removal is then given up
    // as a whole: the contract keeps it and a message box appears.
    economy->base_hq_pound.clear();
    handler()->draw_table();
    ASSERT_TRUE(click(w, 310));
    EXPECT_EQ(contract->truck.get(), truck);
    EXPECT_EQ(box_text(), "@@ui_garage_full@@");

    // The driver just leaves the contract.
    ASSERT_TRUE(click(w, 300));
    EXPECT_EQ(contract->driver.get(), nullptr);
    EXPECT_TRUE(shown(w, 270));
}

TEST_F(company_page_test_t, contracts_are_added_up_to_the_capacity_and_cancelled_when_empty)
{
    show(acme);
    ui::window_u* w = companies();
    EXPECT_TRUE(shown(w, 330));
    // The new contract takes slot 0 and becomes the selected one. Being empty it can be cancelled,
    // and the next row now offers the following free place.
    ASSERT_TRUE(click(w, 330));
    EXPECT_EQ(acme->contracts.count(), 1u);
    EXPECT_EQ(handler()->selected_slot, 0u);
    EXPECT_TRUE(shown(w, 340));
    EXPECT_TRUE(shown(w, 331));
    ASSERT_TRUE(click(w, 340));
    EXPECT_EQ(acme->contracts.count(), 0u);
    // No contract is left, so row 1 names a slot past the end. The click is reported in the log
    // and changes nothing else.
    ASSERT_TRUE(click(w, 341));
    EXPECT_TRUE(messages.has("Wrong contract index passed to remove_item !")) << messages.all();
}

TEST_F(company_page_test_t, records_coming_back_fill_their_slot_or_are_reported_and_dropped)
{
    driver_u* driver = hire("Ann");
    contract_u* first = add_contract(acme);
    add_contract(acme);
    struct case_t {
        const char* name;
        uint32_t kind;
        uint64_t position;
        bool cancel_second;
        bool filled;
    };
    const uint32_t company = index_of(acme);
    // The order of the cases matters: the last one cancels the second contract for good, and the
    // earlier ones run while both exist.
    const case_t cases[] = {
        {"slot 0", ui::CONTEXT_DRIVER, ui::pack_company_position(0, 0, company), false, true},
        {"no slot selected", ui::CONTEXT_DRIVER, ui::pack_company_position(ui::NO_SLOT, 0, company), false, false},
        {"a contract cancelled meanwhile", ui::CONTEXT_DRIVER, ui::pack_company_position(1, 0, company), true, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        // The driver left by an earlier case and its messages are cleared, so the checks below see
        // only what this case did.
        first->driver.clear();
        messages.entries.clear();
        show(acme);
        // The contract is removed after the page was shown and before the record comes back, so
        // slot 1 is valid when the page opens and past the end when the record is used.
        if (c.cancel_second)
            acme->remove_contract(acme->contracts.get(1));
        ui::page_context_t record;
        record.kind = c.kind;
        record.position = c.position;
        record.second.set(driver);
        // Opening the driver page over the company page and closing it again plays a player's
        // return. The company page takes the record off the stack when it comes back, whether the
        // slot could be filled or not.
        notebook()->push_context(record);
        notebook()->open_page("driver", "");
        notebook()->close_page();
        EXPECT_FALSE(notebook()->has_context());
        EXPECT_EQ(first->driver.get(), c.filled ? driver : nullptr);
        EXPECT_EQ(messages.has("Wrong contract index passed to remove_item !"), !c.filled) << messages.all();
        EXPECT_EQ(handler()->company_index, company) << "the company stays selected";
        notebook()->close_page();
    }
}

TEST_F(company_page_test_t, a_record_names_companies_past_255_and_a_trailer_for_no_cargo_is_warned_and_assigned)
{
    // Company 256 of 257: kept in 8 bits its index would name acme, company 0.
    for (int i = 0; i < 253; ++i)
        add_company(("filler" + std::to_string(i)).c_str(), "Filler", "testville", {}, {});
    company_u* last = add_company("last", "Last", "riverton", {}, {food});
    // 256 needs nine bits; cut to eight it becomes 0, the index of acme. The check that acme gets
    // no contract would notice such a mix-up.
    ASSERT_EQ(index_of(last), 256u);
    ASSERT_EQ(economy->companies.count(), 257u);
    add_contract(last);
    vehicle_u* trailer = give_vehicle("Tanker", true, "oil");
    show(last);
    ui::page_context_t record;
    record.kind = ui::CONTEXT_TRAILER;
    record.position = ui::pack_company_position(0, 0, index_of(last));
    // A trailer travels in the record's first link, while the driver in the previous test used the
    // second.
    record.first.set(trailer);
    notebook()->push_context(record);
    notebook()->open_page("trailer", "");
    notebook()->close_page();
    // The company's only cargo is food and the trailer is for oil. The mismatch brings up the
    // warning box but does not stop the assignment.
    EXPECT_EQ(last->contracts.get(0)->trailer.get(), trailer);
    EXPECT_EQ(handler()->company_index, 256u);
    EXPECT_EQ(acme->contracts.count(), 0u);
    EXPECT_EQ(box_text(), "@@ui_unable_use_trailer@@");
    EXPECT_EQ(plain(text_of(companies(), 260)), "Tanker");
    EXPECT_EQ(text_of(companies(), 230), "trailer|box_blue");
}

TEST_F(company_page_test_t, names_show_as_written_and_each_city_gets_a_label_on_the_map)
{
    // The name closes a verbatim block, in capitals, and then opens a bold tag. Put in unescaped
    // it would end its own block and turn the rest into markup, so the escaping has to recognise
    // the closing tag in either case.
    const char* odd = "a</VERBATIM><b>y";
    driver_u* driver = hire(odd);
    add_contract(acme, driver);
    acme->city_names.append(token("riverton"));
    show(acme);
    ui::window_u* w = companies();
    const std::string shown_name = text_of(w, 240);
    EXPECT_EQ(shown_name.find("<b>"), std::string::npos);
    EXPECT_EQ(plain(shown_name), odd);
    EXPECT_EQ(text_of(w, 210), "1") << "age 30 is band 1";

    // There is one label for each of the two cities, with ids counting up from 1100. Their places
    // follow the map, so the eastern city has the larger left coordinate.
    EXPECT_EQ(handler()->label_count, 2u);
    ui::view_u* testville = w->get(1100, false);
    ui::view_u* riverton = w->get(1101, false);
    ASSERT_TRUE(testville && riverton);
    EXPECT_TRUE(riverton->is_shown());
    EXPECT_GT(riverton->coords_l, testville->coords_l) << "riverton lies east";
    act(w, 1101, ui::act_mouse_enter);
    EXPECT_EQ(plain(text_of(w, 1010)), "Acme - Riverton");
    act(w, 1101, ui::act_mouse_leave);
    EXPECT_EQ(text_of(w, 1010), "");
    // Another company's labels replace these.
    show(hillmart);
    // The label 1101 no longer exists after the change of company, so the view pointers fetched
    // earlier must not be used from here on.
    EXPECT_EQ(handler()->label_count, 1u);
    EXPECT_EQ(w->get(1101, false), nullptr);
}

TEST_F(company_page_test_t, the_wheel_scrolls_over_the_rows_only_and_arrow_keys_step_through_the_companies)
{
    acme->rating = 1.75f;
    for (int i = 0; i < 5; ++i)
        add_contract(acme);
    show(acme);
    ui::window_u* w = companies();
    ui::company_hdl_u* h = handler();
    // This is the second visible row; its edges give one point inside the rows and one 20 units to
    // the left of them.
    const ui_rect_t row = w->get(201, false)->get_coords();
    struct case_t {
        float x, y;
        ui::action_type_t code;
        bool handled;
        uint32_t first_row;
    };
    const case_t cases[] = {
        {(row.left + row.right) / 2, (row.top + row.bottom) / 2, ui::act_wheel_down, true, 1},
        {(row.left + row.right) / 2, (row.top + row.bottom) / 2, ui::act_wheel_up, true, 0},
        {row.left - 20, (row.top + row.bottom) / 2, ui::act_wheel_down, false, 0},
    };
    // All cases pass the same view, so the pointer's position alone makes the last one unhandled.
    // They build on each other: down moves to 1, up returns to 0, and the one outside must leave
    // it there.
    for (const case_t& c : cases) {
        ui::act_param_t param;
        param.x = c.x;
        param.y = c.y;
        EXPECT_EQ(h->handle(w->get(201, false), c.code, &param), c.handled) << c.x;
        EXPECT_EQ(h->first_row, c.first_row) << c.x;
    }

    // Arrow down moves the list's selection once; a second press within 0.1 s is ignored.
    ui::list_u* l = list(w, 100);
    const int32_t before = l->selected;
    ui::act_param_t key;
    key.value = 208;
    // The handler moves the selection yet returns false. The two presses follow each other
    // directly, which keeps the second inside the 0.1 s pause, so the selection ends one step on,
    // not two.
    EXPECT_FALSE(h->handle(l, ui::act_key_down, &key));
    EXPECT_EQ(l->selected, before + 1);
    EXPECT_NE(h->company_index, index_of(acme)) << "the next company is shown";
    EXPECT_FALSE(h->handle(l, ui::act_key_down, &key));
    EXPECT_EQ(l->selected, before + 1);
}

// storage pages tests: the parking lot page at a lot and at the headquarters garage with the player's truck, the parking management page's targets, prices and moves, and the trailer dealer on the sample trailers
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/economy/bank.h"
#include "game/economy/pages/parking_lot_page.h"
#include "game/economy/pages/parking_man_page.h"
#include "game/economy/pages/trailer_dealer_page.h"
#include "game/economy/vehicle_pound.h"
#include "game/game_proc.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "game/vehicle/trailer.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"
#include "tests/game/actors/hud_fixture.h"

using namespace morva;

namespace {

// Runs the parking lot, parking management and trailer dealer pages inside a small career and
// checks the lists, the message boxes and the moves of vehicles and money. The base fixture adds
// map items for one lot and the headquarters garage, links them before the storages' post load,
// and makes the player's assigned truck the one the actor drives. A test registers the lot or
// garage item, opens a page, sends actions to its window and answers the message box. The derived
// fixture adds more cities and storages for the management page. Storages, items and vehicles
// belong to the career or the world, and the tests hold plain pointers to them.
token_t token_of_text(const char* text)
{
    token_t t = 0;
    string_to_token(&t, string(text));
    return t;
}

}  // namespace

// The easy career's testville lot (its parking item of six nodes: five places) and
// headquarters garage linked to their map items; the player's truck is the actor's.
class storage_pages_test_t : public hud_fixture_t {
protected:
    void SetUp() override
    {
        hud_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        {
            // TearDown unregisters the same units as its last step, after the items made from them
            // are gone.
            bindery_t bindery(BINDERY_REGISTER);
            ASSERT_TRUE(register_map_item_units(bindery)) << messages.all();
        }
        for (unsigned i = 0; i < economy()->vehicle_pounds.count(); ++i) {
            vehicle_pound_u* storage = economy()->vehicle_pounds.get(i);
            // The type is checked before the cast, since the list also holds storages that are no
            // parking lots. With several lots the last one found is kept.
            if (unit_system_t::inherits_from(storage->get_descriptor(), &vehicle_parking_u::unit_descriptor))
                lot = static_cast<vehicle_parking_u*>(storage);
        }
        hq = economy()->base_hq_pound.get();
        ASSERT_TRUE(lot && hq);
        // The lot's places far beside the truck.
        parking = add_item<parking_item_u>();
        parking->token = token_of_text("testville");
        for (unsigned i = 0; i < 6; ++i) {
            node_item_u* node = add_node(vec3(60.0f, 0.0f, 20.0f * float(i)));
            node->direction = vec3(1.0f, 0.0f, 0.0f);
            parking->set_node(i, node);
        }
        // The links have to be in place before the post loads below. The capacity of five asserted
        // after them comes from the six nodes set on this item.
        parking->link.set(create_item_link(parking, string("kdop_link.parking.testville"), "no link", "no name %s"));
        hq_item = add_item<hq_item_u>();
        hq_item->city_token = token_of_text("testville");
        hq_item->node = add_node(vec3(-60.0f, 0.0f, 0.0f));
        hq_item->link.set(create_item_link(hq_item, string("kdop_link.hq.testville"), "no link", "no name %s"));
        ASSERT_TRUE(lot->_call_post_load()) << messages.all();
        ASSERT_TRUE(hq->_call_post_load()) << messages.all();
        ASSERT_EQ(lot->capacity, 5u);
        // The city unit is made just when the career has none of that name. Then city owns it,
        // otherwise city stays empty, and testville points to the unit in both cases.
        if (!unit_system_t::find_unit(string("city.testville"))) {
            city.set(usystem->create_unit(city_data_u::unit_descriptor));
            ASSERT_TRUE(city->set_name("city.testville"));
            city->city_name = "Testville";
        }
        testville = static_cast<city_data_u*>(unit_system_t::find_unit(string("city.testville")));
        // The assigned truck and the actor's truck have to be the same vehicle, because taking a
        // truck from the lot swaps both.
        player()->assigned_truck.set(truck()->vehicle.get());
        // The message box as the game makes it when it starts.
        game_proc_t::get()->message_box_window.set(
            ui::winsert(string("dialog"), string("msgbox"), 9, string("/ui/dialog/msgbox.vkt")));
        ASSERT_NE(game_proc_t::get()->message_box_window.get(), nullptr) << messages.all();
    }
    // The order matters: the box and the notebook go first, then the registrations and parked
    // vehicles, then the base fixture, and last the items, nodes and unit types. The null checks
    // let it also run after a SetUp that stopped early.
    void TearDown() override
    {
        if (game_proc_t* proc = game_proc_t::get())
            proc->message_box_window.clear();
        if (world) {
            ctrl()->show_notebook(false);
            world->registered_items.clear();
            if (parking)
                parking->release_parked_vehicles();
            if (ctrl()->economy)
                economy()->set_world(ctrl());
        }
        city.clear();
        hud_fixture_t::TearDown();
        if (world) {
            world->items.clear();
            world->nodes.clear();
        }
        bindery_t bindery(BINDERY_UNREGISTER);
        register_map_item_units(bindery);
    }

    player_u* player() const { return economy()->player.get(); }
    // Returns a reference, so a test can both read the account and set it.
    uint32_t& money() const { return economy()->bank->money_account; }
    node_item_u* add_node(const vec3& position)
    {
        // The count before the resize is the new slot, so the index stored in the node matches its
        // place in the world's list. With three nodes present the new one gets index 3. add_item
        // follows the same rule.
        const unsigned index = world->nodes.count();
        world->nodes.resize(index + 1);
        world->nodes.last().set(usystem->create_unit(node_item_u::unit_descriptor));
        node_item_u* node = world->nodes.get(index);
        node->set_node_index(index);
        node->position = position;
        return node;
    }
    template <class T>
    T* add_item()
    {
        const unsigned index = world->items.count();
        world->items.resize(index + 1);
        world->items.last().set(usystem->create_unit(T::unit_descriptor));
        T* item = static_cast<T*>(world->items.get(index));
        item->set_item_index(index);
        return item;
    }
    // A truck or trailer the player owns (a copy of a sample one), not stored anywhere.
    vehicle_u* owned(bool trailer)
    {
        vehicle_u* sample = trailer ? samples.make_owned(trailer_definition, {}) : samples.make_owned(samples.truck());
        // The player receives the clone and not the sample, so vehicles made by repeated calls are
        // separate units that can be told apart by pointer.
        auto* vehicle = static_cast<vehicle_u*>(sample->clone());
        EXPECT_TRUE(trailer ? player()->add_trailer(vehicle) : player()->add_truck(vehicle));
        return vehicle;
    }
    vehicle_u* stored(vehicle_pound_u* storage, bool trailer, uint32_t busy = 0)
    {
        vehicle_u* vehicle = owned(trailer);
        // The busy time is set before storing. A busy vehicle still fills a place in the lot, but
        // the lot page leaves it out of its list.
        vehicle->busy_ticks = busy;
        EXPECT_TRUE(storage->store_vehicle(vehicle));
        return vehicle;
    }
    // A trailer of the player's hitched to the truck and assigned.
    vehicle_u* hitch(bool company = false)
    {
        vehicle_u* trailer = owned(true);
        trailer->company_owned = company;
        vec3 hook;
        EXPECT_TRUE(actor->get_hook_position(&hook));
        // The trailer is placed so that its own hook lands on the truck's: position is truck hook
        // minus trailer hook. With the truck's hook at 4 and the trailer's at 1 along an axis, the
        // trailer stands at 3, and 3 plus 1 is 4. Attaching comes after this placement.
        actor->create_trailer(trailer, nullptr,
                              placement_t(hook - trailer_definition->hook, quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
        actor->attach_trailer(false);
        EXPECT_TRUE(actor->is_trailer_attached()) << messages.all();
        // Hitching on the actor and assigning on the player are separate states, and the page
        // tests check both.
        player()->assigned_trailer.set(trailer);
        return trailer;
    }

    ui::window_u* page_window(const char* name) const
    {
        // A negative index means the name is no notebook page. It is tested before the cast to
        // unsigned, which would turn it into a huge number. The result is null as well without a
        // notebook or when the index lies past the windows.
        const int32_t index = ui::notebook_page_index(name);
        ui::notebook_hdl_u* n = notebook();
        return n && index >= 0 && unsigned(index) < n->page_windows.count() ? n->page_windows[index].get() : nullptr;
    }
    ui::window_u* lot_page() const { return page_window("parking_lot"); }
    ui::window_u* man_page() const { return page_window("parking_man"); }
    // The notebook has to be showing before a page can be opened in it. The assertion ends just
    // this helper, so the calling test goes on after a failure.
    void open(const char* name)
    {
        ctrl()->show_notebook(true);
        notebook()->open_page(name, "");
        ASSERT_NE(page_window(name), nullptr) << messages.all();
    }
    bool visible(ui::window_u* w) const { return w && w->is_visible(); }
    // Gives null both for an absent view and for one that is not a list, so callers can tell a
    // usable list from anything else before they touch its items.
    ui::list_u* list_of(ui::window_u* w, unsigned id) const
    {
        ui::view_u* view = w ? w->get(id, false) : nullptr;
        return view && unit_system_t::inherits_from(view->get_descriptor(), &ui::list_u::unit_descriptor)
                   ? static_cast<ui::list_u*>(view)
                   : nullptr;
    }
    // The action goes straight to the window and does not ask whether the view is shown, so a test
    // can press a hidden button too. An absent window or view gives false.
    bool act(ui::window_u* w, unsigned id, ui::action_type_t code, int value = 0)
    {
        ui::act_param_t param;
        param.value = value;
        ui::view_u* view = w ? w->get(id, false) : nullptr;
        return view && w->action(view, code, &param);
    }
    bool click(ui::window_u* w, unsigned id) { return act(w, id, ui::action_type_t(2), 1); }
    // Texts and buttons keep their value in different base types, so the type is checked before
    // each cast. The bracketed results make an absent view and an unsuitable one distinct in a
    // failed comparison.
    std::string view_text(ui::window_u* w, unsigned id) const
    {
        ui::view_u* view = w ? w->get(id, false) : nullptr;
        if (!view)
            return "<missing>";
        if (unit_system_t::inherits_from(view->get_descriptor(), &ui::text_common_u::unit_descriptor))
            return static_cast<ui::text_common_u*>(view)->value.c_str();
        if (unit_system_t::inherits_from(view->get_descriptor(), &ui::button_common_u::unit_descriptor))
            return static_cast<ui::button_common_u*>(view)->value.c_str();
        return "<other>";
    }
    // False stands for a hidden view as well as an absent one.
    bool view_shown(ui::window_u* w, unsigned id) const
    {
        ui::view_u* view = w ? w->get(id, false) : nullptr;
        return view && view->is_shown();
    }
    // The pending box shown; its text, or "<no box>".
    std::string box_text()
    {
        // A requested box waits until it is shown, so this step comes before reading. The box
        // stays open afterwards and needs answer to close it.
        game_proc_t* proc = game_proc_t::get();
        proc->show_pending_message_box();
        ui::window_u* box = proc->message_box_window.get();
        return box && box->is_visible() ? view_text(box, ui::MSGBOX_TEXT) : "<no box>";
    }
    // The showing box answered by its button (the first is yes, Close the single button).
    void answer(unsigned button)
    {
        game_proc_t* proc = game_proc_t::get();
        // Shows a waiting box itself, so a test may answer without reading the text first.
        proc->show_pending_message_box();
        ui::window_u* box = proc->message_box_window.get();
        ASSERT_TRUE(box && box->is_visible());
        ASSERT_TRUE(act(box, button, ui::act_activated, 1));
    }
    // The page's frame step.
    void page_frame(ui::window_u* w)
    {
        // Runs the handler's step once by hand. The garage offer needs it, because the page acts
        // on the answer in this step and not at the press of the button.
        if (w && w->get_handler())
            w->get_handler()->handler();
    }
    // Registering an item tells the world which storage the truck is at, and so whether the
    // parking lot page opens for the lot or for the garage. TearDown clears the registrations.
    void register_parking() { world->register_item(parking); }
    void register_hq() { world->register_item(hq_item); }

    vehicle_parking_u* lot = nullptr;
    vehicle_pound_u* hq = nullptr;
    parking_item_u* parking = nullptr;
    hq_item_u* hq_item = nullptr;
    owner_ptr_t<city_data_u> city;
    city_data_u* testville = nullptr;
};

// --- parking lot ---------------------------------------------------------------------

TEST_F(storage_pages_test_t, the_lot_lists_idle_vehicles_by_their_storage_index_and_labels_the_take)
{
    register_parking();
    stored(lot, false, 100);
    stored(lot, false);
    open("parking_lot");
    ui::list_u* list = list_of(lot_page(), 100);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 1u);
    // The busy truck is at storage index 0 and is not listed, so list row 0 carries storage index
    // 1. Taking the row number for the storage index would pick the wrong vehicle.
    EXPECT_EQ(list->item_data[0], 1u);
    EXPECT_EQ(view_text(lot_page(), 150), "@@ui_change_truck@@");
    ctrl()->show_notebook(false);

    // The lot is emptied directly, so that the waiting trailer becomes the one listed vehicle and
    // decides the label. Without a trailer behind the truck it reads take, and after the hitch
    // below it reads change.
    lot->stored_vehicles.clear();
    stored(lot, true);
    open("parking_lot");
    EXPECT_EQ(view_text(lot_page(), 150), "@@ui_take_trailer@@");
    ctrl()->show_notebook(false);
    hitch();
    open("parking_lot");
    EXPECT_EQ(view_text(lot_page(), 150), "@@ui_change_trailer@@");
}

TEST_F(storage_pages_test_t, taking_a_truck_keeps_the_hitched_trailer_and_stores_the_old_truck)
{
    register_parking();
    // Remembered before the exchange, since afterwards assigned_truck is already the one that
    // waited.
    vehicle_u* old_truck = player()->assigned_truck.get();
    vehicle_u* trailer = hitch();
    vehicle_u* waiting = stored(lot, false);
    open("parking_lot");
    ASSERT_TRUE(click(lot_page(), 150));
    EXPECT_EQ(player()->assigned_truck.get(), waiting) << messages.all();
    EXPECT_TRUE(lot->holds_vehicle(old_truck));
    EXPECT_FALSE(lot->holds_vehicle(waiting));
    ASSERT_NE(actor->truck.get(), nullptr);
    // The exchange has to reach the driven actor too, not just the player's record.
    EXPECT_EQ(actor->truck->vehicle.get(), waiting);
    EXPECT_TRUE(actor->is_trailer_attached());
    EXPECT_EQ(player()->assigned_trailer.get(), trailer);
    EXPECT_FALSE(visible(lot_page()));
}

TEST_F(storage_pages_test_t, a_company_trailer_is_neither_stored_nor_taken_in_exchange)
{
    register_parking();
    vehicle_u* job_trailer = hitch(true);
    vehicle_u* waiting = stored(lot, true);
    open("parking_lot");
    ASSERT_TRUE(click(lot_page(), 160));
    EXPECT_EQ(box_text(), "@@ui_cannot_store_co@@");
    // The first box is closed so that the next text read comes from the second click. Button 160
    // stores the trailer and button 150 exchanges it, and both have to refuse.
    answer(ui::MSGBOX_BUTTON_CLOSE);
    ASSERT_TRUE(click(lot_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_cannot_store_co@@");
    EXPECT_EQ(player()->assigned_trailer.get(), job_trailer);
    EXPECT_TRUE(lot->holds_vehicle(waiting));
    EXPECT_FALSE(lot->holds_vehicle(job_trailer));
    EXPECT_TRUE(actor->is_trailer_attached());
}

TEST_F(storage_pages_test_t, storing_the_trailer_into_a_full_lot_keeps_it_assigned_and_warns)
{
    register_parking();
    vehicle_u* trailer = hitch();
    // Five vehicles fill the capacity of five. They are busy and thus not listed, yet they still
    // take up the places.
    for (unsigned i = 0; i < 5; ++i)
        stored(lot, false, 10);
    open("parking_lot");
    ASSERT_TRUE(click(lot_page(), 160));
    EXPECT_EQ(box_text(), "@@ui_target_storage_full@@");
    EXPECT_EQ(player()->assigned_trailer.get(), trailer);
    EXPECT_TRUE(actor->is_trailer_attached());
    EXPECT_FALSE(lot->holds_vehicle(trailer));
    answer(ui::MSGBOX_BUTTON_CLOSE);

    lot->stored_vehicles.clear();
    // The same click on the page that stayed open now succeeds, which shows that the refusal left
    // the trailer ready to be stored.
    ASSERT_TRUE(click(lot_page(), 160));
    EXPECT_TRUE(lot->holds_vehicle(trailer));
    EXPECT_EQ(player()->assigned_trailer.get(), nullptr);
    // Storing takes the trailer from the player's assignment and from the actor as well.
    EXPECT_EQ(actor->trailer.get(), nullptr);
}

TEST_F(storage_pages_test_t, a_closed_garage_is_offered_declined_unaffordable_or_bought)
{
    register_hq();
    hq->open = false;
    testville->price_coef = 0.1f;  // 50,000
    open("parking_lot");
    // Called for its effect: it brings up the waiting box so that the title can be read.
    box_text();
    EXPECT_EQ(view_text(game_proc_t::get()->message_box_window.get(), ui::MSGBOX_TITLE), "@@ui_confirmation@@");
    answer(ui::MSGBOX_BUTTON_THIRD);
    page_frame(lot_page());
    EXPECT_FALSE(visible(lot_page())) << "declining closes at once";

    // Below the price of 50,000, so accepting the offer leads to a second box instead of a
    // purchase.
    money() = 1000;
    open("parking_lot");
    answer(ui::MSGBOX_BUTTON_FIRST);
    page_frame(lot_page());
    EXPECT_EQ(box_text(), "@@ui_not_enough_money@@");
    EXPECT_TRUE(visible(lot_page())) << "the page waits for the box";
    answer(ui::MSGBOX_BUTTON_CLOSE);
    game_proc_t::get()->show_pending_message_box();
    // With the second box answered, the next step closes the page. The garage stays shut and the
    // 1,000 untouched.
    page_frame(lot_page());
    EXPECT_FALSE(visible(lot_page()));
    EXPECT_FALSE(hq->open);
    EXPECT_EQ(money(), 1000u);

    money() = 60000;
    open("parking_lot");
    answer(ui::MSGBOX_BUTTON_FIRST);
    page_frame(lot_page());
    EXPECT_TRUE(hq->open);
    // 60,000 less the price of 50,000.
    EXPECT_EQ(money(), 10000u);
    EXPECT_TRUE(visible(lot_page()));
}

// --- parking management --------------------------------------------------------------

// The storages of the tests in place of the career's: the headquarters garage at testville,
// testville's lot, a lot at riverton 17 km away, a plain pound at nearby 1 km away, an
// open and a closed garage at hillcrest; routes between the city items of the controller's
// map.
class parking_man_test_t : public storage_pages_test_t {
protected:
    void SetUp() override
    {
        storage_pages_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // Positions are in metres, and the routes between these items give the durations and
        // prices the tests expect.
        place_city("testville", vec3(0.0f, 0.0f, 0.0f));
        place_city("nearby", vec3(1000.0f, 0.0f, 0.0f));
        place_city("riverton", vec3(17000.0f, 0.0f, 0.0f));
        place_city("hillcrest", vec3(0.0f, 0.0f, 30000.0f));
        far_lot = add_storage<vehicle_parking_u>("riverton", true);
        pound = add_storage<vehicle_pound_u>("nearby", true);
        garage = add_storage<vehicle_garage_u>("hillcrest", true);
        closed = add_storage<vehicle_garage_u>("hillcrest", false);
        // Without the career's own vehicles the player's lists start empty, so the indices
        // expected by the tests count just the vehicles they add.
        player()->trucks.clear();
        player()->trailers.clear();
        player()->assigned_truck.clear();
        player()->assigned_trailer.clear();
    }
    void TearDown() override
    {
        cities.clear();
        storage_pages_test_t::TearDown();
    }
    // A city item of the map at the position, its city unit made when there is none.
    void place_city(const char* name, const vec3& at)
    {
        const std::string unit_name = std::string("city.") + name;
        // A unit that exists already is reused and stays with its owner. One made here goes into
        // cities, which TearDown empties before the base fixture's clean-up.
        unit_base_t* unit = unit_system_t::find_unit(string(unit_name.c_str()));
        if (!unit) {
            cities.emplace_back();
            cities.back().set(usystem->create_unit(city_data_u::unit_descriptor));
            unit = cities.back().get();
            ASSERT_TRUE(static_cast<city_data_u*>(unit)->set_name(unit_name.c_str()));
        }
        city_item_u* item = add_item<city_item_u>();
        item->city = static_cast<city_data_u*>(unit);
        item->node = add_node(at);
    }
    template <class T>
    T* add_storage(const char* city_name, bool open)
    {
        // No post load is called here, unlike for the career's lot and garage in SetUp, so the
        // capacity is not taken from a map item. The career owns the storage through the list, and
        // the returned pointer is for the test's use.
        auto* storage = static_cast<T*>(usystem->create_unit(T::unit_descriptor));
        storage->city_name = city_name;
        storage->open = open;
        economy()->vehicle_pounds.resize(economy()->vehicle_pounds.count() + 1);
        economy()->vehicle_pounds.last().set(storage);
        return storage;
    }
    // The item texts of the target list in order.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> out;
        // Without a list on the page the result is empty, so a comparison fails cleanly instead of
        // reading through null.
        ui::list_u* list = list_of(man_page(), 120);
        for (unsigned i = 0; list && i < list->count(); ++i)
            out.push_back(list->item_text[i].c_str());
        return out;
    }
    bool select_target(const char* text)
    {
        ui::list_u* list = list_of(man_page(), 120);
        for (unsigned i = 0; list && i < list->count(); ++i)
            if (std::string(list->item_text[i].c_str()) == text)
                return list->select(i, true);
        return false;
    }
    // The index is the row in the page's list, not the index among the player's trucks or in a
    // storage.
    bool select_vehicle(unsigned index)
    {
        ui::list_u* list = list_of(man_page(), 110);
        return list && list->select(index, true);
    }

    std::vector<owner_ptr_t<city_data_u>> cities;
    vehicle_parking_u* far_lot = nullptr;
    vehicle_pound_u* pound = nullptr;
    vehicle_garage_u* garage = nullptr;
    vehicle_garage_u* closed = nullptr;
};

TEST_F(parking_man_test_t, durations_and_prices_follow_the_route)
{
    stored(hq, false);
    open("parking_man");
    ASSERT_TRUE(select_vehicle(0));
    EXPECT_FALSE(view_shown(man_page(), 150)) << "no target yet";
    // The source is the garage at testville, so the routes are 1 km and 17 km long.
    const struct {
        const char* target;
        const char* shown;
    } cases[] = {{"#nearby", "@@ui_duration@@: 00:00 - $99"}, {"#riverton", "@@ui_duration@@: 10:00 - $599"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(select_target(c.target)) << c.target;
        EXPECT_EQ(view_text(man_page(), 160), c.shown);
        EXPECT_TRUE(view_shown(man_page(), 150));
    }
}

TEST_F(parking_man_test_t, targets_are_ordered_and_leave_out_the_source_and_closed_garages)
{
    stored(lot, false);
    open("parking_man");
    ASSERT_TRUE(select_vehicle(0));
    // The source lot at testville is absent while the garage there remains, and hillcrest appears
    // once because its second garage is closed. The leading characters sort by their codes, ! 33,
    // # 35 and & 38, and names with the same one follow the alphabet.
    EXPECT_EQ(targets(), (std::vector<std::string>{"!testville", "#nearby", "#riverton", "&hillcrest"}));
}

TEST_F(parking_man_test_t, vehicles_in_use_are_not_listed_and_each_refusal_changes_nothing)
{
    owned(false);          // the truck in use stands nowhere
    owned(true);           // nor does a hitched trailer
    vehicle_u* parked = stored(hq, false);
    open("parking_man");
    ui::list_u* vehicles = list_of(man_page(), 110);
    ASSERT_EQ(vehicles->count(), 1u);
    // The value counts among the player's trucks, including the unlisted one at 0, so the parked
    // truck in row 0 carries 1.
    EXPECT_EQ(vehicles->item_data[0], 1u) << "the second truck";

    // The press goes directly to the window, so the page's own check answers even where the button
    // is hidden for lack of a target. From here each step removes the cause of the previous
    // refusal, which leaves the next check to speak.
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_select_item_to_move@@");
    answer(ui::MSGBOX_BUTTON_CLOSE);
    ASSERT_TRUE(select_vehicle(0));
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_select_target_storage@@");
    answer(ui::MSGBOX_BUTTON_CLOSE);
    ASSERT_TRUE(select_target("#nearby"));
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_target_storage_full@@") << "a plain pound takes nothing";
    answer(ui::MSGBOX_BUTTON_CLOSE);
    // Five trucks fill the lot behind the page's back, so the page has to look at the room at the
    // moment of the click.
    for (unsigned i = 0; i < 5; ++i)
        EXPECT_TRUE(far_lot->store_vehicle(owned(false)));
    ASSERT_TRUE(select_target("#riverton"));
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_target_storage_full@@") << "the lot is full";
    answer(ui::MSGBOX_BUTTON_CLOSE);
    far_lot->stored_vehicles.clear();
    // The lot has room again, and 10 is less than the 599 for this route, so money is the
    // remaining obstacle.
    money() = 10;
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_not_enough_money@@");
    answer(ui::MSGBOX_BUTTON_CLOSE);
    EXPECT_EQ(money(), 10u);
    EXPECT_TRUE(hq->holds_vehicle(parked));
    EXPECT_EQ(parked->busy_ticks, 0u);

    // The career changes under the open page: the chosen truck has left every storage, then
    // stands in the chosen target already.
    money() = 100000;
    // The page still has the truck and the target selected, so it must look up the source anew
    // when clicked.
    hq->remove_vehicle(parked);
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_select_source_storage@@");
    answer(ui::MSGBOX_BUTTON_CLOSE);
    // The truck now stands in the selected target, which makes source and target the same storage.
    ASSERT_TRUE(far_lot->store_vehicle(parked));
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(box_text(), "@@ui_different_pounds@@");
    answer(ui::MSGBOX_BUTTON_CLOSE);
    EXPECT_EQ(money(), 100000u);
    EXPECT_TRUE(far_lot->holds_vehicle(parked));
    EXPECT_EQ(parked->busy_ticks, 0u);
}

TEST_F(parking_man_test_t, a_move_to_a_far_lot_pays_waits_and_lists_the_truck_there)
{
    vehicle_u* parked = stored(hq, false);
    money() = 10000;
    open("parking_man");
    ASSERT_TRUE(select_vehicle(0));
    ASSERT_TRUE(select_target("#riverton"));
    ASSERT_TRUE(click(man_page(), 150));
    EXPECT_EQ(money(), 10000u - 599u);
    // The route that shows a duration of 10:00 keeps the truck busy for 18,000 ticks.
    EXPECT_EQ(parked->busy_ticks, 18000u);
    EXPECT_FALSE(hq->holds_vehicle(parked));
    EXPECT_TRUE(far_lot->holds_vehicle(parked));
    ui::list_u* vehicles = list_of(man_page(), 110);
    // The page refreshes its list after the move. The busy truck is still listed here, now under
    // riverton, whereas the lot page would leave it out.
    ASSERT_EQ(vehicles->count(), 1u);
    EXPECT_EQ(std::string(vehicles->item_text[0].c_str()), "0riverton");
    EXPECT_NE(std::string(vehicles->item_zml[0].c_str()).find("<>"), std::string::npos);
}

// --- trailer dealer on the sample trailers -------------------------------------------

TEST_F(storage_pages_test_t, the_dealer_offers_the_shop_trailers_and_the_reefer_s_three_skins)
{
    // The fixture's sample trailer storage lent to the world.
    ASSERT_EQ(trailer_storage->count(), 3u);
    // Ownership passes to the world for the length of the test and is handed back at the end, so
    // the fixture's pointer is empty in between.
    world->vehicle_storages[1].set(trailer_storage.release());
    open("trailer_dealer");
    ui::window_u* dealer = page_window("trailer_dealer");
    ui::list_u* models = list_of(dealer, 110);
    ASSERT_NE(models, nullptr);
    ASSERT_EQ(models->count(), 2u) << "the old box trailer is not in the shop";
    // The value is the trailer's index and here equals its row.
    EXPECT_EQ(models->item_data[1], 1u);
    EXPECT_EQ(list_of(dealer, 250)->count(), 0u) << "the box trailer has one skin";
    // Selecting another model refills the skin list: none for the box trailer, three for the
    // reefer.
    ASSERT_TRUE(models->select(1, true));
    ui::list_u* skins = list_of(dealer, 250);
    ASSERT_EQ(skins->count(), 3u) << messages.all();
    EXPECT_EQ(std::string(skins->item_zml[1].c_str()), "<img src=/vehicle/trailer/boxtrailer/ui_red.mat>");
    EXPECT_EQ(std::string(skins->item_text[2].c_str()), "blue");
    EXPECT_EQ(view_text(dealer, 120), "$41,000");
    ASSERT_TRUE(skins->select(2, true));
    auto* handler = static_cast<ui::trailer_dealer_hdl_u*>(dealer->get_handler());
    ASSERT_NE(handler->vehicle.get(), nullptr);
    // The chosen skin reaches the handler's vehicle as the token of its name, so row 2 with the
    // text blue gives the token of blue.
    EXPECT_EQ(handler->vehicle->look, token_of_text("blue"));
    // The page closes before the storage leaves the world, so it is not left open on trailers that
    // are no longer there.
    ctrl()->show_notebook(false);
    trailer_storage.set(world->vehicle_storages[1].release());
}

// truck dealer page tests: the model list, the parts priced live, the paints with the picker, and buying against the bank
#include <gtest/gtest.h>

#include <string>

#include "game/economy/pages/truck_dealer_page.h"
#include "game/economy/pages/truck_shop.h"
#include "game/ui/views/ui_color_picker.h"
#include "game/ui/widgets/droplist.h"
#include "tests/game/economy/pages/truck_shop_fixture.h"

using namespace morva;
using shop_test::shop_test_t;

namespace {

// Checks the truck dealer against a sample shop of two models with their parts: a test opens the
// page, acts on its lists, colour picker or buy button, and reads back the price, the descriptions
// and the truck held by the handler. That truck is the shared state: choosing a model, part or
// paint changes it, and buying hands it to the player and the headquarters. The constants are the
// ids of the page's widgets. The sample shop has to exist before the page opens, so the fixture
// adds it in its set-up.
constexpr unsigned MODELS = 110, PRICE = 120, ENGINES = 200, GEARBOXES = 210, PAINTS = 250, PICKER = 260, BUY = 300;

class truck_dealer_test_t : public shop_test_t {
protected:
    void SetUp() override
    {
        shop_test_t::SetUp();
        // Stops here when the base set-up failed fatally, since the sample shop would be added to
        // a half-made game.
        if (HasFatalFailure())
            return;
        add_sample_shop();
    }
    ui::window_u* dealer() const { return page("truck_dealer"); }
    ui::truck_dealer_hdl_u* handler() const { return page_handler<ui::truck_dealer_hdl_u>("truck_dealer"); }
    ui::list_u* parts(unsigned id) const
    {
        // A part list is a droplist whose items live in an inner list; the result is null when the
        // page has no widget with that id.
        auto* drop = static_cast<ui::droplist_u*>(dealer()->get(id, false));
        return drop ? drop->inner_list.get() : nullptr;
    }
    std::string item_text(ui::list_u* l, unsigned i) const { return l->item_text[i].c_str(); }
    std::string item_zml(ui::list_u* l, unsigned i) const { return l->item_zml[i].c_str(); }
};

}  // namespace

TEST_F(truck_dealer_test_t, showing_selects_the_first_model_priced_with_its_fitted_defaults)
{
    open("truck_dealer", "@@ui_truck_dealer@@");
    ui::window_u* w = dealer();
    ASSERT_NE(w, nullptr) << messages.all();
    ui::list_u* models = list(w, MODELS);
    ASSERT_EQ(models->count(), 2u);
    EXPECT_EQ(models->selected, 0);
    EXPECT_NE(std::string(models->item_zml[0].c_str()).find("Box truck</verbatim><ret>"), std::string::npos);
    // Localisation keys appear unreplaced between their @@ marks, so the tests compare the keys
    // themselves.
    EXPECT_NE(std::string(models->item_zml[0].c_str()).find("@@trk_sleeper@@"), std::string::npos);
    EXPECT_EQ(std::string(models->item_zml[1].c_str()), "<verbatim>Hauler</verbatim>");
    // The model's value with its default parts fitted, the dearer engine among them.
    EXPECT_EQ(text_of(w, PRICE), "$125,000");
    EXPECT_EQ(handler()->price, 125000u);
    // The engine's description: its name over its lines.
    EXPECT_EQ(text_of(w, 500), "Diesel 420");
    // A model without looks has no paints.
    EXPECT_EQ(list(w, PAINTS)->count(), 0u);
}

TEST_F(truck_dealer_test_t, part_lists_run_cheapest_first_with_the_first_suitable_template_chosen)
{
    open("truck_dealer");
    ui::list_u* engines = parts(ENGINES);
    ASSERT_NE(engines, nullptr);
    // Rows are sorted by price while the default follows the order of the templates, so the chosen
    // row need not be row 0.
    ASSERT_EQ(engines->count(), 2u);
    EXPECT_EQ(item_text(engines, 0), "Diesel 300");
    EXPECT_EQ(item_text(engines, 1), "Diesel 420");
    EXPECT_NE(std::string(engines->item_zml[0].c_str()).find("$14,000"), std::string::npos);
    // The default, the first template, is the dearer one.
    EXPECT_EQ(engines->selected, 1);
    EXPECT_EQ(parts(GEARBOXES)->selected, 0);
}

TEST_F(truck_dealer_test_t, switching_a_part_takes_the_old_price_off_and_adds_the_new_one)
{
    open("truck_dealer");
    ui::window_u* w = dealer();
    // Diesel 300 costs 14,000 and the total falls by 3,000, so Diesel 420 costs 17,000: 125,000 -
    // 17,000 + 14,000 = 122,000.
    ASSERT_TRUE(parts(ENGINES)->select(0, true));
    EXPECT_EQ(text_of(w, PRICE), "$122,000");
    EXPECT_EQ(text_of(w, 500), "Diesel 300");
    // The second gearbox costs 3,000 more than the first, which brings the total back to 125,000
    // with other parts fitted.
    ASSERT_TRUE(parts(GEARBOXES)->select(1, true));
    EXPECT_EQ(text_of(w, PRICE), "$125,000");
    // The truck holds exactly the chosen parts.
    vehicle_u* truck = handler()->vehicle.get();
    ASSERT_NE(truck, nullptr);
    std::string fitted;
    // Joining the names checks number, order and content at once: a Diesel 420 left behind after
    // the switch would show up in the string.
    for (unsigned i = 0; i < truck->accessories.count(); ++i)
        fitted += std::string(truck->accessories.get(i)->name.c_str()) + ";";
    EXPECT_EQ(fitted, "Drum brakes;Road tyres;Diesel 300;Ten-speed gearbox;") << fitted;
    // The other model starts afresh from its own value.
    ASSERT_TRUE(list(w, MODELS)->select(1, true));
    // The parts chosen for the first model must not carry over into this price.
    EXPECT_EQ(text_of(w, PRICE), "$115,000");
}

TEST_F(truck_dealer_test_t, paint_zero_follows_the_picker_in_the_same_frame)
{
    open("truck_dealer");
    ui::window_u* w = dealer();
    auto* picker = static_cast<ui_color_picker_u*>(w->get(PICKER, false));
    ASSERT_NE(picker, nullptr);
    // The sample model has no looks and so an empty paint list; a row put in by hand gives the
    // page a swatch 0 to rewrite.
    ui::list_item_t swatch;
    swatch.zml.copy(string("old"));
    list(w, PAINTS)->add_item(swatch, unsigned(-1));
    // A colour set by code is no change of the player's.
    picker->set_color(0xFF00FF00u);
    page_frame(w);
    // The old zml must survive the frame, as set_color does not count as a change by the player.
    EXPECT_EQ(std::string(list(w, PAINTS)->item_zml[0].c_str()), "old");
    // Dragged by the player: the swatch and the truck's colour follow in this frame.
    ui::act_param_t press;
    press.value = 1;
    // The point comes from the picker's own rectangle, so the press lands on the square wherever
    // the layout puts it.
    press.x = picker->square_rect[1];
    press.y = picker->square_rect[2];
    // Set before the press, so that the colour picked at that point is the 0xFF0000FF expected
    // below.
    picker->set_color(0xFF0000FFu);
    ASSERT_TRUE(picker->action(picker, ui::act_mouse_down, &press));
    ASSERT_TRUE(picker->action(picker, ui::act_mouse_up, &press));
    page_frame(w);
    EXPECT_EQ(std::string(list(w, PAINTS)->item_zml[0].c_str()),
              "<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=ff0000ff>");
    EXPECT_EQ(handler()->vehicle->color, 0xFF0000FFu);
    // The page takes the flag down once it has used the colour, so the same drag is not applied
    // again in the next frame.
    EXPECT_FALSE(picker->changed_flag);
}

TEST_F(truck_dealer_test_t, paints_after_the_first_name_the_swatches_of_the_models_folder)
{
    // Three looks give three rows: row 0 is the picker's colour, and the looks after the first
    // take numbered swatches, one less than their row, so row 2 is ui_paint1 and the look red. The
    // model is given before the page opens and fills its list.
    give_model(ui::world_truck(0), "boxtruck",
               "slots 1\nlook default \"a.mat\"\nlook plain \"b.mat\"\nlook red \"c.mat\"\nvariant default\n"
               "part body\npiece box 1 1 1 at 0 0 0 slot 0\n");
    open("truck_dealer");
    ui::list_u* paints = list(dealer(), PAINTS);
    ASSERT_EQ(paints->count(), 3u) << messages.all();
    EXPECT_EQ(paints->selected, 0);
    EXPECT_NE(item_zml(paints, 0).find("color="), std::string::npos) << item_zml(paints, 0);
    EXPECT_EQ(item_zml(paints, 1), "<img src=/vehicle/truck/boxtruck/ui_paint0.mat>");
    EXPECT_EQ(item_zml(paints, 2), "<img src=/vehicle/truck/boxtruck/ui_paint1.mat>");
    // Choosing a paint gives the truck that look.
    ASSERT_TRUE(paints->select(2, true));
    token_t red = 0;
    string_to_token(&red, string("red"));
    EXPECT_EQ(handler()->vehicle->look, red);
}

TEST_F(truck_dealer_test_t, held_arrow_keys_move_the_model_at_most_once_a_tenth_of_a_second)
{
    open("truck_dealer");
    ui::window_u* w = dealer();
    ui::list_u* models = list(w, MODELS);
    // Key 208 moves down and 200 moves up. The first press counts at once, with no time to wait
    // out.
    ASSERT_TRUE(key(w, MODELS, 208));
    EXPECT_EQ(models->selected, 1);
    EXPECT_EQ(text_of(w, PRICE), "$115,000");
    // Too early, as no frame has passed since the last move: the key is still taken, but the
    // selection stays.
    ASSERT_TRUE(key(w, MODELS, 200));
    EXPECT_EQ(models->selected, 1);
    // 0.05 s is short of the tenth; the 0.06 s added below makes 0.11 s, and the same key then
    // moves the selection.
    page_frame(w, 0.05f);
    ASSERT_TRUE(key(w, MODELS, 200));
    EXPECT_EQ(models->selected, 1);
    page_frame(w, 0.06f);
    ASSERT_TRUE(key(w, MODELS, 200));
    EXPECT_EQ(models->selected, 0);
}

TEST_F(truck_dealer_test_t, buying_pays_stores_the_truck_at_headquarters_and_closes_the_page)
{
    open("truck_dealer");
    ASSERT_TRUE(click(dealer(), BUY));
    // The truck costs 125,000, so the shop fixture starts with 200,000.
    EXPECT_EQ(economy->bank->money_account, 75000u);
    ASSERT_EQ(economy->player->trucks.count(), 1u);
    vehicle_u* bought = economy->player->trucks.get(0);
    EXPECT_EQ(bought->busy_ticks, 43200u);
    EXPECT_EQ(bought->get_value(), 125000u);
    EXPECT_TRUE(hq->holds_vehicle(bought));
    EXPECT_FALSE(visible(dealer()));
    // The page lets go of the bought truck.
    EXPECT_NE(handler()->vehicle.get(), bought);
}

TEST_F(truck_dealer_test_t, a_purchase_that_cannot_be_paid_or_housed_changes_nothing)
{
    const struct {
        uint32_t money;
        bool headquarters;
        const char* warning;
    } cases[] = {{124999, true, "@@ui_not_enough_money@@"}, {200000, false, "@@ui_hq_missing@@"}};
    // Each case has one reason to refuse: the first is a single unit short of 125,000 with a
    // headquarters, the second has money enough but no headquarters.
    for (const auto& c : cases) {
        economy->bank->money_account = c.money;
        // Set anew in each round, because the pound and the money are shared by both cases.
        economy->base_hq_pound.set(c.headquarters ? hq : nullptr);
        open("truck_dealer");
        ASSERT_TRUE(click(dealer(), BUY));
        box_frame();
        EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), c.warning);
        EXPECT_EQ(economy->bank->money_account, c.money);
        EXPECT_EQ(economy->player->trucks.count(), 0u);
        // Read through the fixture's own pointer, which stays valid when the economy's link to the
        // pound is null.
        EXPECT_EQ(hq->stored_vehicles.count(), 0u);
        EXPECT_TRUE(visible(dealer()));
        // The configuration stays as it was.
        EXPECT_EQ(text_of(dealer(), PRICE), "$125,000");
        // Box and notebook are closed so that the next case starts from a freshly opened page and
        // not from this warning.
        box_action(ui::MSGBOX_BUTTON_CLOSE, ui::action_type_t(2), 1);
        game->show_notebook(false);
    }
}

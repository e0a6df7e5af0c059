// upgrade truck page tests: parts priced against their resale, add-ons previewed and bought, repaints and workshop time
#include <gtest/gtest.h>

#include <string>

#include "game/economy/pages/service_page.h"
#include "game/economy/pages/upgrade_truck_page.h"
#include "game/ui/widgets/droplist.h"
#include "tests/game/economy/pages/truck_shop_fixture.h"

using namespace morva;
using shop_test::shop_test_t;

namespace {

// Checks the page that exchanges parts, sells add-ons and repaints a truck, mostly by comparing
// the bank balance and the fitted parts before and after. The fixture stocks one truck definition
// and five templates, and truck() builds a truck from clones of them. Opening the page fixes what
// the truck looked like, so changes made afterwards count as previews until a buy or repaint click
// pays for them. Hiding the notebook undoes whatever was not paid, which is why the tests hide it
// before checking what stays. Every truck shares the one definition.
constexpr unsigned FITTED_ADDONS = 110, MORE_ADDONS = 115, BUY_ADDON = 116, CHANGE = 120, ENGINES = 200,
                   REPAINT = 265, BUY = 300;

token_t token_of(const char* text)
{
    token_t t = 0;
    string_to_token(&t, string(text));
    return t;
}

class upgrade_test_t : public shop_test_t {
protected:
    void SetUp() override
    {
        shop_test_t::SetUp();
        if (HasFatalFailure())
            return;
        definition = add_truck_definition("boxtruck", "Box truck", 100000);
        // The order of these calls matters: truck() takes templates by position, with engine_400
        // at 0 and the brakes at 3. The engines are out of price order, so a list that comes out
        // sorted was sorted by the page.
        add_template<vehicle_engine_accessory_u>("engine_400", "Diesel 400", 20000);
        add_template<vehicle_engine_accessory_u>("engine_500", "Diesel 500", 30000);
        add_template<vehicle_engine_accessory_u>("engine_200", "Diesel 200", 10000);
        add_template<vehicle_brakes_accessory_u>("brakes_drum", "Drum brakes", 2000);
        add_template<vehicle_addon_accessory_u>("avi", "Transponder", 1200);
    }
    // A truck of the player's with the first engine and brakes, the brakes worn.
    vehicle_u* truck(bool assigned = true)
    {
        unit_system_t* system = unit_system_t::get_default();
        auto* made = static_cast<vehicle_u*>(system->create_unit(vehicle_u::unit_descriptor));
        made->permanent_vehicle_data.set(definition);
        for (unsigned i : {0u, 3u}) {
            // A clone is fitted so that wear set on the truck's part leaves the shop's template
            // new.
            auto* part = static_cast<vehicle_accessory_u*>(game->accessory_storage[i].get()->clone());
            EXPECT_TRUE(made->add_accessory(part));
        }
        // Position 1 is the brakes, as parts keep the order in which they were added.
        static_cast<vehicle_complex_accessory_u*>(made->accessories.get(1))->wear = 0.5f;
        // This look and colour are the starting paint that the repaint tests compare with. Under
        // the look "default" a change of colour counts as a repaint.
        made->look = token_of("default");
        made->color = 0xFF102030u;
        EXPECT_TRUE(economy->player->add_truck(made));
        if (assigned)
            economy->player->assigned_truck.set(made);
        return made;
    }
    ui::window_u* upgrade() const { return page("upgrade_truck"); }
    ui::upgrade_truck_hdl_u* handler() const { return page_handler<ui::upgrade_truck_hdl_u>("upgrade_truck"); }
    ui::list_u* engines() const
    {
        return static_cast<ui::droplist_u*>(upgrade()->get(ENGINES, false))->inner_list.get();
    }
    // Gives the position of the first item with exactly this text, or -1 when there is none.
    int find(ui::list_u* l, const char* text) const
    {
        for (unsigned i = 0; i < l->count(); ++i)
            if (std::string(l->item_text[i].c_str()) == text)
                return int(i);
        return -1;
    }
    // Joins the part names in fitting order with a semicolon after each, so one comparison covers
    // presence, order and number.
    std::string fitted(vehicle_u* v) const
    {
        std::string out;
        for (unsigned i = 0; i < v->accessories.count(); ++i)
            out += std::string(v->accessories.get(i)->name.c_str()) + ";";
        return out;
    }

    driveable_vehicle_data_u* definition = nullptr;
};

}  // namespace

TEST(signed_money, negative_amounts_show_with_a_minus_before_the_dollar)
{
    // The sign goes before the dollar, and zero has none. The thousands comma must survive in both
    // directions.
    const struct {
        int64_t amount;
        const char* text;
    } cases[] = {{16600, "$16,600"}, {0, "$0"}, {-3400, "-$3,400"}};
    for (const auto& c : cases) {
        string_fixed_t<32> text;
        ui::signed_money_text(&text, c.amount);
        EXPECT_STREQ(text.c_str(), c.text);
    }
}

TEST_F(upgrade_test_t, parts_are_priced_against_the_resale_of_the_fitted_one)
{
    truck();
    open("upgrade_truck");
    ui::list_u* list = engines();
    ASSERT_EQ(list->count(), 3u);
    // Resale of the fitted 20,000 engine: 13,400.
    EXPECT_EQ(std::string(list->item_text[0].c_str()), "Diesel 200");
    // An item's data holds the price difference as unsigned bits, so it is cast back to a signed
    // number: 10,000 less the resale of 13,400 is -3,400.
    EXPECT_EQ(int32_t(list->item_data[0]), -3400);
    EXPECT_EQ(std::string(list->item_text[1].c_str()), "Diesel 400");
    EXPECT_NE(std::string(list->item_zml[1].c_str()).find(">$0</align>"), std::string::npos);
    EXPECT_NE(std::string(list->item_zml[2].c_str()).find("$16,600"), std::string::npos);
    // The list is in price order, which puts the fitted engine at position 1, and the page starts
    // with it selected.
    EXPECT_EQ(list->selected, 1);
    // Keeping the fitted parts costs nothing, even though the brakes are half worn.
    EXPECT_EQ(text_of(upgrade(), CHANGE), "$0");
    EXPECT_EQ(text_of(upgrade(), 500), "Diesel 400");
}

TEST_F(upgrade_test_t, a_cheaper_engine_is_paid_back_and_every_chosen_part_renewed)
{
    vehicle_u* own = truck();
    open("upgrade_truck");
    ASSERT_TRUE(engines()->select(unsigned(find(engines(), "Diesel 200")), true));
    // Just the engine adds to the sum: 10,000 - 13,400 = -3,400. The brakes still stand on their
    // fitted entry and add 0.
    EXPECT_EQ(handler()->price_change, -3400);
    EXPECT_EQ(text_of(upgrade(), CHANGE), "-$3,400");
    ASSERT_TRUE(click(upgrade(), BUY));
    EXPECT_EQ(economy->bank->money_account, 203400u);
    EXPECT_EQ(fitted(own), "Diesel 200;Drum brakes;");
    // The worn brakes, left as they were in their list, are new ones now.
    EXPECT_EQ(static_cast<vehicle_complex_accessory_u*>(own->accessories.get(1))->wear, 0.0f);
    // Once bought, the cheaper engine is the fitted one, and the differences are counted from it.
    EXPECT_EQ(handler()->price_change, 0);
    // A dearer one needs the money.
    economy->bank->money_account = 100;
    // The resale of the fitted 10,000 engine is 6,700, so this one costs 23,300, far above the 100
    // in the account. The refusal must leave both the parts and the balance alone.
    ASSERT_TRUE(engines()->select(unsigned(find(engines(), "Diesel 500")), true));
    ASSERT_TRUE(click(upgrade(), BUY));
    box_frame();
    EXPECT_EQ(text_of(box_window(), ui::MSGBOX_TEXT), "@@ui_not_enough_money@@");
    EXPECT_EQ(fitted(own), "Diesel 200;Drum brakes;");
    EXPECT_EQ(economy->bank->money_account, 100u);
}

TEST_F(upgrade_test_t, a_previewed_add_on_goes_on_hiding_and_a_bought_one_stays)
{
    vehicle_u* own = truck();
    open("upgrade_truck");
    ASSERT_EQ(list(upgrade(), MORE_ADDONS)->count(), 1u);
    // Selecting an add-on for sale puts it on the truck at once as a preview, with no money taken.
    ASSERT_TRUE(list(upgrade(), MORE_ADDONS)->select(0, true));
    EXPECT_EQ(fitted(own), "Diesel 400;Drum brakes;Transponder;");
    game->show_notebook(false);
    EXPECT_EQ(fitted(own), "Diesel 400;Drum brakes;");
    EXPECT_EQ(economy->bank->money_account, 200000u);

    open("upgrade_truck");
    ASSERT_TRUE(list(upgrade(), MORE_ADDONS)->select(0, true));
    ASSERT_TRUE(click(upgrade(), BUY_ADDON));
    EXPECT_EQ(economy->bank->money_account, 198800u);
    EXPECT_EQ(fitted(own), "Diesel 400;Drum brakes;Transponder;");
    // A bought add-on moves from the list for sale to the fitted list.
    EXPECT_EQ(list(upgrade(), MORE_ADDONS)->count(), 0u);
    ASSERT_EQ(list(upgrade(), FITTED_ADDONS)->count(), 1u);
    // Hiding again shows that the purchase ended the preview: the same step that removed the
    // unpaid add-on above must now leave it on.
    game->show_notebook(false);
    EXPECT_EQ(fitted(own), "Diesel 400;Drum brakes;Transponder;");
    // Sold back at its resale, 67 % of 1,200.
    open("upgrade_truck");
    ASSERT_TRUE(list(upgrade(), FITTED_ADDONS)->select(0, true));
    ASSERT_TRUE(click(upgrade(), 111));
    // 67 % of 1,200 is 804, and the account is credited with 800.
    EXPECT_EQ(economy->bank->money_account, 198800u + 800u);
    EXPECT_EQ(fitted(own), "Diesel 400;Drum brakes;");
}

TEST_F(upgrade_test_t, a_repaint_is_charged_only_for_a_real_change_and_undone_unpaid)
{
    // The first case changes a colour that the look "plain" does not show, and the second changes
    // nothing, so both are free. The third changes a visible colour and the fourth the look, at
    // 850 each.
    const struct {
        const char* look;
        const char* new_look;
        uint32_t new_colour;
        uint32_t cost;
    } cases[] = {{"plain", "plain", 0xFF00FF00u, 0}, {"default", "default", 0xFF102030u, 0},
                 {"default", "default", 0xFF00FF00u, 850}, {"default", "plain", 0xFF102030u, 850}};
    for (const auto& c : cases) {
        vehicle_u* own = truck();
        // Set before the page opens, this look is the one it compares with and goes back to. The
        // look and colour set after opening are the change being tested.
        own->look = token_of(c.look);
        economy->bank->money_account = 10000;
        open("upgrade_truck");
        own->look = token_of(c.new_look);
        own->color = c.new_colour;
        ASSERT_TRUE(click(upgrade(), REPAINT));
        EXPECT_EQ(economy->bank->money_account, 10000u - c.cost) << c.look << " " << c.new_look;
        game->show_notebook(false);
        // A paid repaint stays; nothing paid, hiding gives the truck its paint back (a
        // colour under a look of its own shows nowhere).
        EXPECT_EQ(own->look, token_of(c.cost ? c.new_look : c.look));
        EXPECT_EQ(own->color, c.cost ? c.new_colour : 0xFF102030u);
        // The truck is removed so that the next case starts with a single new one.
        economy->player->remove_truck(own);
    }
    // Not paid: undone on hiding.
    vehicle_u* own = truck();
    open("upgrade_truck");
    own->color = 0xFF00FF00u;
    game->show_notebook(false);
    EXPECT_EQ(own->color, 0xFF102030u);
}

TEST_F(upgrade_test_t, paid_changes_to_another_truck_add_workshop_time_once)
{
    // The first truck is the player's assigned one. The second is not, so the page has to be told
    // about it by a record, and paid work on it takes workshop time.
    truck();
    vehicle_u* other = truck(false);
    // Another page is opened first so that the upgrade page is reached from a caller, with the
    // record pushed before it opens.
    open("bank");
    ui::page_context_t record;
    record.kind = 1;
    record.first.set(other);
    notebook()->push_context(record);
    notebook()->open_page("upgrade_truck", "");
    other->color = 0xFF00FF00u;
    ASSERT_TRUE(click(upgrade(), REPAINT));
    // The second colour differs from the one just paid for, since repainting in the same colour
    // would cost nothing.
    other->color = 0xFF0000FFu;
    ASSERT_TRUE(click(upgrade(), REPAINT));
    EXPECT_EQ(economy->bank->money_account, 200000u - 1700u);
    // Two repaints cost 2 x 850 = 1,700, but the workshop time is not doubled: 28,800 ticks are 16
    // hours at 1,800 ticks an hour.
    EXPECT_EQ(other->busy_ticks, 28800u);
}

TEST_F(upgrade_test_t, a_part_add_on_is_offered_only_when_the_model_has_its_part)
{
    // Makes an add-on tied to a named part of the truck's model, which is what the page must look
    // for before offering it.
    auto part_addon = [&](const char* token, const char* name, const char* part) {
        auto* addon = add_template<vehicle_addon_accessory_u>(token, name, 900);
        addon->addon_type = 3;
        addon->part_name = token_of(part);
    };
    part_addon("roofbar", "Roof bar", "roofbar");
    part_addon("skirts", "Side skirts", "sideskirts");
    const struct {
        const char* source;
        int offered;  // add-ons for sale besides the transponder
    } cases[] = {{"part body\npiece box 1 1 1 at 0 0 0 slot 0\npart roofbar\npiece box 1 1 1 at 0 0 0 slot 0\n", 1},
                 {"part body\npiece box 1 1 1 at 0 0 0 slot 0\n", 0}};
    for (const auto& c : cases) {
        // Each case has a folder of its own, so the second model is not looked up under the first
        // one's path. The definition gets its model before the page is opened.
        give_model(definition, c.offered ? "with_bar" : "plain",
                   std::string("slots 1\nlook default \"a.mat\"\nvariant default\n") + c.source);
        vehicle_u* own = truck();
        open("upgrade_truck");
        ui::list_u* more = list(upgrade(), MORE_ADDONS);
        // The transponder needs no model part and is offered in both cases, hence the 1. The roof
        // bar adds another when the model has a part named "roofbar".
        ASSERT_EQ(more->count(), unsigned(1 + c.offered)) << c.source;
        EXPECT_EQ(find(more, "Roof bar") >= 0, c.offered == 1) << c.source;
        EXPECT_LT(find(more, "Side skirts"), 0) << "no sample model has that part";
        game->show_notebook(false);
        economy->player->remove_truck(own);
    }
}

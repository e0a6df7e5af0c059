// job offer page tests: cargos of the depot, receivers with rewards and overweight offers, and taking a job
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/economy/economy_services.h"
#include "game/economy/pages/job_offer_page.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/random/random.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/ui/menus/notebook_fixture.h"

using namespace morva;
using notebook_test::notebook_test_t;

namespace {

// Drives the job offer page through a real notebook window over a small career built in memory,
// and checks what it lists, what it refuses and what accepting a job leaves behind. SetUp builds
// cities, cargos, companies, receiving depots and the depot at the truck, in that order, because
// the later ones refer to the earlier. A test then opens the page, selects a cargo, which fills
// the list of destinations, selects one of those and clicks accept. Results are read from the
// lists' marked-up text, the page handler, the economy's player and the calls recorded by the game
// double. The reward arithmetic is also checked on its own, without a page.
enum : unsigned { CARGOS = 100, DESTINATIONS = 110, ACCEPT = 150, OVERWEIGHT_SIGN = 1051 };

// Company cities and a trailer's suitable cargos are held as tokens, so the helpers and tests turn
// their plain names into tokens here.
token_t token(const char* text)
{
    token_t t = 0;
    string_to_token(&t, string(text));
    return t;
}

// List items carry markup around the words and the sum, so the tests look for a part of the text
// and do not compare the whole.
bool has(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

// A career of three cities 10 and 20 km from testville: acme at testville ships wood
// (price 2, never overweight) and steel (price 1, fragile, may be overweight); "Raw
// material Co" takes both at testville and riverton, the mill takes wood at hillcrest, the
// foundry takes steel at riverton and hillcrest. The truck stands at acme's depot of four
// nodes; every receiving depot has its link with the unload point at node 1.
class job_offer_test_t : public notebook_test_t {
protected:
    // The order matters: add_cargo stores trailer_definition, add_company stores the cargos, and
    // add_depot asks for the position of a city that must already be there.
    void SetUp() override
    {
        notebook_test_t::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the career would be built on a half-made fixture.
        if (HasFatalFailure())
            return;
        add_city("testville", "Testville", {0, 0, 0});
        add_city("riverton", "Riverton", {10000, 0, 0});
        add_city("hillcrest", "Hillcrest", {0, 0, 20000});
        trailer_definition = make<trailer_vehicle_data_u>("trailer.data.box");
        wood = add_cargo("wood", "Wood", 2.0f, 0.0f, false);
        steel = add_cargo("steel", "Steel", 1.0f, 0.5f, true);
        acme = add_company("acme", "Acme", {"testville"}, {wood, steel}, {});
        rawmat = add_company("rawmat", "Raw material Co", {"testville", "riverton"}, {}, {wood, steel});
        add_company("mill", "Mill", {"hillcrest"}, {}, {wood});
        add_company("foundry", "Foundry", {"riverton", "hillcrest"}, {}, {steel});
        // The receiver at testville gets a link too, so its absence from the offers comes from the
        // rule about the depot's own city and not from a missing depot. Acme takes no cargo in and
        // needs no link.
        for (const char* link : {"rawmat.testville", "rawmat.riverton", "mill.hillcrest", "foundry.riverton",
                                 "foundry.hillcrest"})
            add_depot(link);
        // Trailers are placed at nodes 2 and 3, here x 10 and 15. A place cut down to two nodes
        // has no trailer spot left.
        place = add_depot_place({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {15, 0, 0}}, "acme", "testville");
        economy->bank->money_account = 100000;
    }

    void add_city(const char* name, const char* display, vec3 at)
    {
        city_data_u* city = make<city_data_u>((std::string("city.") + name).c_str());
        city->city_name = display;
        add_city_item(name, at);
    }
    // A heavy cargo may be offered overweight, and a fragility above zero brings the pictogram in
    // these tests. The single trailer parameter points at the shared trailer_definition, so a test
    // that changes that definition changes it for both cargos.
    cargo_permanent_u* add_cargo(const char* name, const char* display, float price, float fragility, bool heavy)
    {
        cargo_permanent_u* cargo = make<cargo_permanent_u>((std::string("cargo.permanent.") + name).c_str());
        cargo->name = display;
        cargo->price_coef = price;
        cargo->fragility = fragility;
        cargo->can_overweight = heavy;
        cargo->trailer_params.resize(1);
        cargo->trailer_params.last().set(unit_system_t::get_default()->create_unit(cargo_trailer_param_u::unit_descriptor));
        cargo->trailer_params.get(0)->trailer.set(trailer_definition);
        return cargo;
    }
    // Makes two units for each company: the permanent definition with its display name and cargo
    // lists, and the company in the economy that points to it and holds the cities. The order of
    // out is the order in which the depot's cargos are expected on the page.
    company_u* add_company(const char* name, const char* display, std::vector<const char*> cities,
                           std::vector<cargo_permanent_u*> out, std::vector<cargo_permanent_u*> in)
    {
        company_permanent_u* definition = make<company_permanent_u>((std::string("company.permanent.") + name).c_str());
        definition->name = display;
        for (cargo_permanent_u* c : out) {
            definition->out_cargo.resize(definition->out_cargo.count() + 1);
            definition->out_cargo.last().set(c);
        }
        for (cargo_permanent_u* c : in) {
            definition->in_cargo.resize(definition->in_cargo.count() + 1);
            definition->in_cargo.last().set(c);
        }
        company_u* company =
            static_cast<company_u*>(unit_system_t::get_default()->create_unit(company_u::unit_descriptor));
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value.
        EXPECT_TRUE(company->set_name((std::string("company.volatile.") + name).c_str()));
        company->permanent_data.set(definition);
        for (const char* city : cities)
            company->city_names.append(token(city));
        economy->companies.resize(economy->companies.count() + 1);
        economy->companies.last().set(company);
        return company;
    }
    // The receiving depot of the link name ("company.city"): the company's map item on two
    // nodes, its unload point 5 m along x and 7 m along z from the city's place.
    void add_depot(const char* link_name)
    {
        // Splits at the first dot: "mill.hillcrest" gives company "mill" and city "hillcrest". For
        // riverton at x 10000 the unload node lands at (10005, 0, 7), the placement the accepted
        // job is later compared with.
        const std::string name(link_name);
        const std::string company = name.substr(0, name.find('.')), city = name.substr(name.find('.') + 1);
        const vec3 base = city_position(city.c_str());
        company_item_u* item =
            add_depot_item({base, vec3(base.x + 5.0f, 0.0f, base.z + 7.0f)}, company.c_str(), city.c_str());
        kdop_link_u* link = make<kdop_link_u>((std::string("kdop_link.") + link_name).c_str());
        link->item.set(item);
    }

    ui::window_u* offers() const { return page("job_offer"); }
    ui::job_offer_hdl_u* handler() const { return page_handler<ui::job_offer_hdl_u>("job_offer"); }
    // The cast is unchecked, so the id must be that of a list on the page: CARGOS or DESTINATIONS.
    ui::list_u* list(unsigned id) const { return static_cast<ui::list_u*>(offers()->get(id, false)); }
    std::vector<std::string> zmls(unsigned id) const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < list(id)->count(); ++i)
            out.push_back(list(id)->item_zml[i].c_str());
        return out;
    }
    // The notebook shown from the world on the job offer page.
    void open()
    {
        game->show_notebook(true);
        notebook()->open_page("job_offer", "");
    }
    // Selects the item as a click does (the page hears of it).
    void choose(unsigned id, unsigned index) { ASSERT_TRUE(list(id)->select(index, true)); }
    // Gives the index of the first destination whose text holds the part, or -1. A caller that
    // casts the -1 to unsigned gets the value another test uses to clear a selection, so choose
    // would not pick an offer by mistake.
    int find_destination(const char* part) const
    {
        const std::vector<std::string> items = zmls(DESTINATIONS);
        for (unsigned i = 0; i < items.size(); ++i)
            if (has(items[i], part))
                return int(i);
        return -1;
    }
    // Looks for the call anywhere in the record, because a successful accept makes further calls
    // after it.
    bool trailer_placed() const
    {
        return std::find(game->calls.begin(), game->calls.end(), "create_trailer_at_spot") != game->calls.end();
    }
    // The frame has to run before the text is read from the box.
    std::string box_text() { box_frame(); return text_of(box_window(), ui::MSGBOX_TEXT); }

    // Set by SetUp and null before it. A test may point place at another depot item when it
    // registers a new one.
    trailer_vehicle_data_u* trailer_definition = nullptr;
    cargo_permanent_u* wood = nullptr;
    cargo_permanent_u* steel = nullptr;
    company_u* acme = nullptr;
    company_u* rawmat = nullptr;
    company_item_u* place = nullptr;
};

TEST(job_offer_rewards, the_factor_comes_from_the_trailer_and_the_load)
{
    const struct {
        bool company_trailer, overweight;
        uint32_t reward;
    } cases[] = {{false, false, 1000}, {true, false, 1500}, {false, true, 1250}, {true, true, 1750}};
    for (const auto& c : cases)
        EXPECT_EQ(ui::offer_reward(1000, c.company_trailer, c.overweight), c.reward)
            << c.company_trailer << c.overweight;
    // 999 x 1.5 is 1498.5, and the half must not be rounded up.
    EXPECT_EQ(ui::offer_reward(999, true, false), 1498u);
    EXPECT_EQ(ui::offer_seed(0), 13u * 4357u);
}

TEST_F(job_offer_test_t, the_depot_lists_its_cargos_and_fragile_ones_carry_the_pictogram)
{
    open();
    ASSERT_EQ(list(CARGOS)->count(), 2u) << messages.all();
    const std::vector<std::string> items = zmls(CARGOS);
    EXPECT_TRUE(has(items[0], "Wood") && !has(items[0], "pictograms"));
    EXPECT_TRUE(has(items[1], "Steel") && has(items[1], "/material/ui/pictograms.mat"));
    EXPECT_EQ(handler()->company_trailer, 1);
    // Destinations depend on the cargo, so the list stays empty until one is selected.
    EXPECT_EQ(list(DESTINATIONS)->count(), 0u);
    EXPECT_FALSE(offers()->get(OVERWEIGHT_SIGN, false)->is_visible());
    EXPECT_EQ(text_of(game->notebook_window.get(), ui::NOTEBOOK_CLOSE_BUTTON), "@@ui_close@@");
}

TEST_F(job_offer_test_t, the_depot_city_is_never_offered_and_rewards_take_the_company_trailer_factor)
{
    open();
    choose(CARGOS, 0);
    const std::vector<std::string> items = zmls(DESTINATIONS);
    // Wood has three receiving places: Raw material Co at testville and riverton, and the mill at
    // hillcrest. Testville is where the depot stands, which leaves two.
    ASSERT_EQ(items.size(), 2u);
    // Wood: 10 km to riverton, route 360, 360 x 2 x 18 = 12,960, x 1.5.
    EXPECT_TRUE(has(items[0], "Raw material Co - Riverton") && has(items[0], "$19,440")) << items[0];
    // Twice the distance gives twice the reward: 720 x 2 x 18 = 25,920, and x 1.5 that is 38,880.
    EXPECT_TRUE(has(items[1], "Mill - Hillcrest") && has(items[1], "$38,880")) << items[1];
    EXPECT_EQ(std::string(list(DESTINATIONS)->item_text[0].c_str()), "riverton");
    for (const std::string& item : items)
        EXPECT_FALSE(has(item, "Testville"));
    // A company named with "material" makes no offer overweight.
    choose(DESTINATIONS, 0);
    // The word "material" also occurs in the path of the pictograms, so this offer would show the
    // sign if the page judged by that word in the item's text.
    EXPECT_FALSE(offers()->get(OVERWEIGHT_SIGN, false)->is_visible());
    EXPECT_EQ(handler()->overweight[0], 0);
}

TEST_F(job_offer_test_t, offers_repeat_within_the_game_hour_and_overweight_follows_the_hours_draws)
{
    // Steel goes to riverton (rawmat, foundry) and hillcrest (foundry): three draws. Find an
    // hour whose draws make some but not all of them overweight.
    std::vector<bool> expected;
    uint32_t hour = 0;
    for (; hour < 24; ++hour) {
        // Repeats the page's own draws: a generator seeded from the hour, then one draw for each
        // steel offer in list order. Changing the seed, the number of draws or their order on the
        // page breaks this match.
        random_mt_t rng(ui::offer_seed(hour));
        expected.clear();
        for (int i = 0; i < 3; ++i)
            expected.push_back(rng.rand_f() >= ui::OVERWEIGHT_DRAW);
        if (expected[0] || expected[1] || expected[2])
            break;
    }
    ASSERT_LT(hour, 24u);
    // Game time counts minutes. With hour 5 this is 4320 + 300 + 7 = 4627, or 5:07 on a later day,
    // so the seed has to come from the hour of the day and not from the total hours.
    economy->game_time = 3 * 1440 + hour * 60 + 7;
    open();
    choose(CARGOS, 1);
    const std::vector<std::string> first = zmls(DESTINATIONS);
    ASSERT_EQ(first.size(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_EQ(has(first[i], "pictograms"), bool(expected[i])) << i;
        EXPECT_EQ(handler()->overweight[i], expected[i] ? 1 : 0) << i;
        // Steel to riverton: 360 x 1 x 18 = 6,480 at 1.5, or 1.75 overweight.
        if (i < 2) {
            EXPECT_TRUE(has(first[i], expected[i] ? "$11,340" : "$9,720")) << first[i];
        }
    }
    // The first overweight offer. The search above stopped at an hour with at least one, so when
    // neither 0 nor 1 is heavy it must be 2.
    const unsigned heavy = expected[0] ? 0 : expected[1] ? 1 : 2;
    choose(DESTINATIONS, heavy);
    EXPECT_TRUE(offers()->get(OVERWEIGHT_SIGN, false)->is_visible());

    // The same hour later: the same offers; wood never takes a draw and is never overweight.
    economy->game_time += 40;
    // Going to wood and back makes the page build the steel list anew. The texts can only match if
    // the draws start again from the hour's seed; a generator that ran on would give other values.
    // Minute 7 plus 40 is 47, still the same hour.
    choose(CARGOS, 0);
    for (const std::string& item : zmls(DESTINATIONS))
        EXPECT_FALSE(has(item, "pictograms"));
    choose(CARGOS, 1);
    EXPECT_EQ(zmls(DESTINATIONS), first);
}

TEST_F(job_offer_test_t, the_players_hitched_own_trailer_takes_only_its_cargos_at_factor_one)
{
    // The token is added first, so that resolve_cargos finds it in the list.
    trailer_definition->suitable_cargos.append(token("wood"));
    trailer_definition->resolve_cargos();
    vehicle_u* own = make<vehicle_u>();
    own->permanent_vehicle_data.set(trailer_definition);
    economy->player->assigned_trailer.set(own);
    // The assigned trailer alone is not the whole state: the game must also report a trailer and
    // that it is hitched, and the second half of the test clears only the latter.
    game->has_trailer = true;
    game->trailer_hitched = true;
    open();
    ASSERT_EQ(list(CARGOS)->count(), 1u);
    EXPECT_TRUE(has(zmls(CARGOS)[0], "Wood"));
    EXPECT_EQ(handler()->company_trailer, 0);
    choose(CARGOS, 0);
    // 360 x 2 x 18 = 12,960 with no factor, against 19,440 when the company lends the trailer.
    EXPECT_TRUE(has(zmls(DESTINATIONS)[0], "$12,960")) << zmls(DESTINATIONS)[0];

    // Unhitched, the company lends a trailer for every cargo.
    game->trailer_hitched = false;
    // The page is closed and opened again, so that it looks at the hitch afresh.
    game->show_notebook(false);
    open();
    EXPECT_EQ(list(CARGOS)->count(), 2u);
    EXPECT_EQ(handler()->company_trailer, 1);
}

// Walks through the order of the checks: nothing chosen asks for a cargo, a cargo alone asks for a
// destination, and a cleared cargo asks for a cargo again. Each message box is closed before the
// page is used further.
TEST_F(job_offer_test_t, accepting_asks_for_a_cargo_first_even_with_a_destination_chosen)
{
    open();
    ASSERT_TRUE(click(offers(), ACCEPT));
    EXPECT_EQ(box_text(), "@@ui_select_cargo@@");
    box_action(ui::MSGBOX_BUTTON_CLOSE, ui::action_type_t(2), 1);

    choose(CARGOS, 0);
    ASSERT_TRUE(click(offers(), ACCEPT));
    EXPECT_EQ(box_text(), "@@ui_select_destination@@");
    box_action(ui::MSGBOX_BUTTON_CLOSE, ui::action_type_t(2), 1);

    choose(DESTINATIONS, 0);
    // An index of unsigned(-1) clears the selection. The list is called directly because choose
    // would also assert on the result of select.
    list(CARGOS)->select(unsigned(-1), true);
    ASSERT_TRUE(click(offers(), ACCEPT));
    EXPECT_EQ(box_text(), "@@ui_select_cargo@@");
    EXPECT_EQ(economy->player->current_job.get(), nullptr);
}

TEST_F(job_offer_test_t, accepting_starts_the_listed_job_behind_a_trailer_spot_and_closes_the_page)
{
    open();
    choose(CARGOS, 0);
    choose(DESTINATIONS, 0);
    ASSERT_TRUE(click(offers(), ACCEPT));
    const player_job_u* job = economy->player->current_job.get();
    ASSERT_NE(job, nullptr) << messages.all();
    // The job must carry the very sum the list showed, $19,440, and not one worked out again with
    // another factor.
    EXPECT_EQ(job->reward, 19440u);
    EXPECT_EQ(std::string(job->cargo.c_str()), "Wood");
    EXPECT_EQ(std::string(job->source_city.c_str()), "Testville");
    EXPECT_EQ(std::string(job->target_city.c_str()), "Riverton");
    EXPECT_EQ(job->source_company.get(), acme);
    EXPECT_EQ(job->target_company.get(), rawmat);
    EXPECT_FALSE(job->over_weight);
    // This is node 1 of Raw material Co's depot at riverton: the city's place plus 5 along x and 7
    // along z.
    EXPECT_FLOAT_EQ(job->target_placement.position.x, 10005.0f);
    EXPECT_FLOAT_EQ(job->target_placement.position.z, 7.0f);
    // The company's trailer stands at node 2 or 3 of the depot.
    EXPECT_TRUE(trailer_placed());
    // The heads-up cargo panel shows the job.
    ASSERT_FALSE(game->calls.empty());
    // Being the last call recorded, the panel is filled after the trailer has been placed.
    EXPECT_EQ(game->calls.back(), "show_cargo_info Wood|Raw material Co|Riverton|$19,440|0");
    const float x = game->trailer_center.position.x;
    // Either spot is accepted, so the test does not depend on which one is picked.
    EXPECT_TRUE(x == 10.0f || x == 15.0f) << x;
    EXPECT_EQ(economy->player->assigned_trailer.get(), acme->trailer.get());
    const std::vector<std::string> lines = log_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(has(lines.back(), "@@ui_new_job@@ Acme(Testville) -> Raw material Co(Riverton).")) << lines.back();
    // Opened from the world, the page goes back there.
    EXPECT_FALSE(notebook_visible());
}

TEST_F(job_offer_test_t, a_depot_without_trailer_spots_or_a_missing_unload_point_takes_no_job)
{
    // Only nodes 0 and 1 remain, so there is nowhere to put the trailer. The refusal leaves the
    // notebook open and no job set.
    place->nodes.resize(2);
    open();
    choose(CARGOS, 0);
    choose(DESTINATIONS, 0);
    ASSERT_TRUE(click(offers(), ACCEPT));
    EXPECT_EQ(economy->player->current_job.get(), nullptr);
    EXPECT_FALSE(trailer_placed());
    EXPECT_TRUE(notebook_visible());

    // Spots again, but the mill's depot link has lost its map item.
    game->show_notebook(false);
    // Registered later, this item takes the place of the shortened one. Its three nodes give one
    // spot, node 2, so the refusal that follows can only come from the unload point.
    place = add_depot_place({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, "acme", "testville");
    kdop_link_u* link = static_cast<kdop_link_u*>(unit_system_t::find_unit(string("kdop_link.mill.hillcrest")));
    ASSERT_NE(link, nullptr);
    link->item.clear();
    open();
    choose(CARGOS, 0);
    choose(DESTINATIONS, unsigned(find_destination("Mill")));
    // Taken just before the click, to show that a refused job costs nothing.
    const uint32_t money = economy->bank->money_account;
    ASSERT_TRUE(click(offers(), ACCEPT));
    EXPECT_EQ(economy->player->current_job.get(), nullptr);
    EXPECT_FALSE(trailer_placed());
    EXPECT_EQ(economy->bank->money_account, money);
    // The report names the broken link, so that the faulty depot can be found from the log.
    EXPECT_TRUE(has(messages.all(), "kdop_link.mill.hillcrest")) << messages.all();
}

// The page is opened twice on the same depot item, and the search from first + 1 shows that the
// second opening did not repeat the report.
TEST_F(job_offer_test_t, a_depot_item_that_names_no_company_offers_no_job_and_that_is_said_once)
{
    add_depot_place({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, "", "testville");
    open();
    game->show_notebook(false);
    open();
    EXPECT_EQ(list(CARGOS)->count(), 0u);
    const std::string log = messages.all();
    const char* report = "The depot item at the truck names no company";
    const size_t first = log.find(report);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(report, first + 1), std::string::npos);
}

// The economy stays the same throughout; only the depot item changes. What the page lists must
// therefore follow the company and city named by the item registered last.
TEST_F(job_offer_test_t, the_company_map_item_names_its_company_and_city)
{
    // The foundry's depot at riverton, registered after acme's, ships nothing: no cargo.
    add_depot_place({{10000, 0, 0}, {10005, 0, 7}}, "foundry", "riverton");
    open();
    EXPECT_EQ(list(CARGOS)->count(), 0u) << messages.all();
    game->show_notebook(false);
    // Acme's again: its two cargos, and wood goes to riverton and hillcrest.
    add_depot_place({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}}, "acme", "testville");
    open();
    EXPECT_EQ(list(CARGOS)->count(), 2u) << messages.all();
    choose(CARGOS, 0);
    EXPECT_EQ(list(DESTINATIONS)->count(), 2u);
}

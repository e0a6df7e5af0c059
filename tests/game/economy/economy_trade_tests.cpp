// economy trade tests: company ratings and contracts, collectors and random picks, cargo checks, job start, routes, rewards, drivers, accessories and cheats
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/commands/cheat_words.h"
#include "game/commands/game_cvars.h"
#include "game/economy/driver.h"
#include "game/economy/economy_file.h"
#include "game/economy/economy_services.h"
#include "game/economy/police.h"
#include "game/management/driver_data.h"
#include "game/management/item/item_data.h"
#include "game/management/unit_loading.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/test_paths.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "mvshared/cmd/cmd.h"
#include "game/traffic/traffic.h"
#include "tests/game/economy/economy_fixture.h"

using namespace morva;

namespace {

// Checks the economy's trade rules on small worlds whose results can be worked out on paper: who
// supplies whom, what a job changes and costs, and how drivers, trucks and accessories are made.
// SetUp builds three companies from bare units; the trade tests call the economy on them and
// compare return values, the bank balance, log lines, messages and what the test world was told.
// Random results are checked by range or list, or the draw is given a single choice. The last test
// leaves those companies out and reads the sample files, where definitions must be loaded before
// the careers that name them.
token_t tok(const char* text)
{
    token_t t = 0;
    EXPECT_TRUE(string_to_token(&t, string(text))) << text;
    return t;
}

// Copies the list into a vector so that one comparison covers both members and order. Empty
// entries come through as null, and the vector owns nothing.
template <class T>
std::vector<T*> units_of(const ref_array_t<T>& list)
{
    std::vector<T*> out;
    for (unsigned i = 0; i < list.count(); ++i)
        out.push_back(list.get(i));
    return out;
}

}  // namespace

// Three companies: acme makes food and steel and takes wood; mill takes food, makes wood;
// depot takes food and steel. Cargo "gold" nobody trades.
class economy_trade_test_t : public economy_fixture_t {
protected:
    void SetUp() override
    {
        economy_fixture_t::SetUp();
        // A fatal failure in the base SetUp ends only that function, so it has to be asked for
        // here before its results are used.
        if (HasFatalFailure())
            return;
        // The economy comes first because company() appends to its list, and the cargos come
        // before the companies that point to them. The order acme, mill, depot gives the places 0,
        // 1 and 2 that later expectations rely on.
        make_economy();
        food = cargo("food", 1.25f);
        steel = cargo("steel", 1.0f);
        wood = cargo("wood", 1.0f);
        gold = cargo("gold", 2.0f);
        acme = company("acme", {food, steel}, {wood});
        mill = company("mill", {wood}, {food});
        depot = company("depot", {}, {food, steel});
    }

    cargo_permanent_u* cargo(const char* token, float price)
    {
        std::string name = std::string("cargo.permanent.") + token;
        cargo_permanent_u* c = make<cargo_permanent_u>(name.c_str());
        c->name = token;
        c->price_coef = price;
        return c;
    }

    // Makes two units: the definition, which carries the name and the cargo lists, and the company
    // itself, which points to it and joins the end of the economy's list. The order of the calls
    // is therefore the company order.
    company_u* company(const char* token, std::vector<cargo_permanent_u*> out, std::vector<cargo_permanent_u*> in)
    {
        std::string name = std::string("company.permanent.") + token;
        company_permanent_u* definition = make<company_permanent_u>(name.c_str());
        definition->name = token;
        for (cargo_permanent_u* c : out) {
            // Growing by one adds an entry at the end, which last() then fills.
            definition->out_cargo.resize(definition->out_cargo.count() + 1);
            definition->out_cargo.last().set(c);
        }
        for (cargo_permanent_u* c : in) {
            definition->in_cargo.resize(definition->in_cargo.count() + 1);
            definition->in_cargo.last().set(c);
        }
        company_u* unit = static_cast<company_u*>(usystem->create_unit(company_u::unit_descriptor));
        unit->permanent_data.set(definition);
        economy->companies.resize(economy->companies.count() + 1);
        economy->companies.last().set(unit);
        return unit;
    }

    // A trailer entry of the cargo for the definition, with looks and variants.
    cargo_trailer_param_u* entry(cargo_permanent_u* c, unit_base_t* trailer, unit_base_t* rear, const char* player_look,
                                 const char* player_variant)
    {
        cargo_trailer_param_u* e =
            static_cast<cargo_trailer_param_u*>(usystem->create_unit(cargo_trailer_param_u::unit_descriptor));
        e->trailer.set(trailer);
        e->double_trailer.set(rear);
        // The company look and variant are the same for each entry made here, the player's are
        // chosen by the test, so a trailer's look tells which pair was used.
        e->company_look = tok("blue");
        e->company_variant = tok("tank");
        e->player_look = tok(player_look);
        e->player_variant = tok(player_variant);
        // Appended, so the order of the calls decides which entry is found first.
        c->trailer_params.resize(c->trailer_params.count() + 1);
        c->trailer_params.last().set(e);
        return e;
    }

    trailer_vehicle_data_u* trailer_definition(const char* name)
    {
        return make<trailer_vehicle_data_u>(name);
    }

    cargo_permanent_u *food, *steel, *wood, *gold;
    company_u *acme, *mill, *depot;
};

TEST_F(economy_trade_test_t, ratings_allow_contracts_and_stay_between_0_and_1)
{
    // The level is the rating divided by the rating per contract, not cut down: 0.74 / 0.25 is
    // 2.96 and counts as 3. A rating per contract of 0 gives level 0 instead of a division by
    // zero.
    struct {
        float rating, per_contract;
        uint32_t level;
    } levels[] = {{0.74f, 0.25f, 3}, {0.0f, 0.25f, 0}, {1.0f, 1.0f, 1}, {0.5f, 0.0f, 0}};
    for (auto& c : levels) {
        acme->rating = c.rating;
        acme->rating_per_contract = c.per_contract;
        EXPECT_EQ(acme->rating_level(), c.level) << c.rating << " / " << c.per_contract;
    }
    // 0.1 - 0.2 would be -0.1 and stops at 0; 0.9 + 0.3 would be 1.2 and stops at 1; 0.2 + 0.3
    // stays inside and is kept as 0.5.
    struct {
        float start, delta, result;
    } adds[] = {{0.1f, -0.2f, 0.0f}, {0.9f, 0.3f, 1.0f}, {0.2f, 0.3f, 0.5f}};
    for (auto& c : adds) {
        acme->rating = c.start;
        acme->add_rating(c.delta);
        EXPECT_FLOAT_EQ(acme->rating, c.result) << c.start << " + " << c.delta;
    }

    acme->rating = 0.5f;
    acme->rating_per_contract = 0.25f;  // two contracts
    EXPECT_TRUE(acme->add_contract());
    EXPECT_TRUE(acme->add_contract());
    EXPECT_FALSE(acme->add_contract()) << "a contract past the level is refused";
    EXPECT_EQ(acme->contracts.count(), 2u);
    contract_u* first = acme->contracts.get(0);
    EXPECT_TRUE(acme->remove_contract(first));
    // Removing the same contract again must find nothing and leave the other one in place, so the
    // count is 1 and not 0.
    EXPECT_FALSE(acme->remove_contract(first));
    EXPECT_EQ(acme->contracts.count(), 1u);
}

TEST_F(economy_trade_test_t, collectors_keep_company_order_and_random_picks_stay_in_their_lists)
{
    ref_array_t<company_u> list;
    collect_suppliers(*economy.get(), &list, depot);
    EXPECT_EQ(units_of(list), (std::vector<company_u*>{acme})) << "acme once, for food and steel";
    list.clear();
    // Mill takes acme's food, depot its food and steel; depot still comes once, and after mill as
    // in the company list.
    collect_customers(*economy.get(), &list, acme);
    EXPECT_EQ(units_of(list), (std::vector<company_u*>{mill, depot}));
    list.clear();
    collect_receivers(*economy.get(), &list, food, acme);
    EXPECT_EQ(units_of(list), (std::vector<company_u*>{mill, depot}));
    list.clear();
    // Depot does take food, but the sender must also make it, so the list stays empty.
    collect_receivers(*economy.get(), &list, food, mill);
    EXPECT_TRUE(units_of(list).empty()) << "mill does not make food";

    ref_array_t<cargo_permanent_u> cargos;
    // Here the sender is named first: what acme makes and depot takes.
    collect_cargos_to(&cargos, acme, depot);
    EXPECT_EQ(units_of(cargos), (std::vector<cargo_permanent_u*>{food, steel}));
    cargos.clear();
    // Here the receiver is named first: what acme takes and mill makes. random_cargo_from below
    // has the same order, so depot stands before acme there.
    collect_cargos_from(&cargos, acme, mill);
    EXPECT_EQ(units_of(cargos), (std::vector<cargo_permanent_u*>{wood}));

    // Repeated because the picks are random; membership is checked, not how often each one comes
    // up.
    for (int i = 0; i < 50; ++i) {
        company_u* any = random_company(*economy.get());
        EXPECT_TRUE(any == acme || any == mill || any == depot);
        cargo_permanent_u* c = random_cargo_from(depot, acme);
        EXPECT_TRUE(c == food || c == steel);
        company_u* customer = nullptr;
        cargo_permanent_u* carried = nullptr;
        ASSERT_TRUE(random_customer_and_cargo(*economy.get(), acme, &customer, &carried));
        EXPECT_TRUE(customer == mill || customer == depot);
        // Customer and cargo must match as a pair: steel may come only with depot, since mill
        // takes nothing but food.
        EXPECT_TRUE(carried == food || (customer == depot && carried == steel));
    }
    // Picks over empty lists give nothing.
    EXPECT_EQ(random_cargo_from(mill, depot), nullptr);
    // Both start out filled, so the nulls expected below show that a failed pick clears them
    // rather than leaving old values. Depot makes nothing and so has no customer.
    company_u* customer = acme;
    cargo_permanent_u* carried = food;
    EXPECT_FALSE(random_customer_and_cargo(*economy.get(), depot, &customer, &carried));
    EXPECT_EQ(customer, nullptr);
    EXPECT_EQ(carried, nullptr);
    // Comes last, since the picks above need the companies.
    economy->companies.clear();
    EXPECT_EQ(random_company(*economy.get()), nullptr);
}

TEST_F(economy_trade_test_t, validation_names_the_cargo_nobody_absorbs_or_produces)
{
    // Each of these three has a company that makes it and one that takes it, so validation must
    // stay silent. This is checked before gold adds its messages.
    for (cargo_permanent_u* c : {food, steel, wood})
        c->validate(*economy.get());
    EXPECT_FALSE(messages.has("[cargo_permanent_u]")) << messages.all();
    // Gold is in no company's lists, so both complaints are due; the first must not hide the
    // second.
    gold->validate(*economy.get());
    EXPECT_TRUE(messages.has("[cargo_permanent_u] Cargo gold is not absorbed by some valid company!"));
    EXPECT_TRUE(messages.has("[cargo_permanent_u] Cargo gold is not produced by some valid company!"));
}

TEST_F(economy_trade_test_t, depot_links_keep_one_entry_per_city_and_name_the_missing_one)
{
    // Two of the three cities get a link; riverton is left out on purpose and stands in the middle
    // below, so a list that closed the gap would show.
    add_link("kdop_link.acme.testville", 3);
    add_link("kdop_link.acme.hillcrest", 3);
    acme->city_names.append(tok("testville"));
    acme->city_names.append(tok("riverton"));
    acme->city_names.append(tok("hillcrest"));
    // A missing link is reported but does not fail the load.
    EXPECT_TRUE(acme->_call_post_load());
    ASSERT_EQ(acme->depot_links.count(), 3u);
    EXPECT_NE(acme->depot_links.get(0), nullptr);
    // The gap stays as an empty entry, so that depot_links and city_names keep the same index:
    // hillcrest is at 2 in both. Code walking the links has to expect null.
    EXPECT_EQ(acme->depot_links.get(1), nullptr);
    EXPECT_NE(acme->depot_links.get(2), nullptr);
    EXPECT_EQ(messages.count_of("[company_u]"), size_t(1)) << messages.all();
    EXPECT_TRUE(messages.has("[company_u] Unable to find the kdop_link (kdop_link.acme.riverton)"));
}

TEST_F(economy_trade_test_t, a_job_puts_the_right_trailer_behind_the_truck)
{
    trailer_vehicle_data_u* box = trailer_definition("trailer.data.box");
    trailer_vehicle_data_u* flat = trailer_definition("trailer.data.flat");
    // Food's first entry is for the flat trailer and its second for the box, so a player with a
    // box gets "red" only if the entry is matched by definition and not taken by place.
    entry(food, flat, nullptr, "green", "open");
    entry(food, box, nullptr, "red", "void");
    // The one entry with a rear trailer, which makes a company job with steel a double.
    entry(steel, flat, flat, "void", "void");
    // Enough for both fees charged later: 100000 - 5000 - 8000 leaves 87000.
    economy->bank->money_account = 100000;
    // Away from the origin, where the test world's trailer stands by default, so that a placement
    // passed on can be told from one left alone.
    const placement_t spot{vec3(10.0f, 0.0f, 5.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)};

    struct own_case_t {
        const char* what;
        cargo_permanent_u* cargo;
        const char* look;
        const char* variant;
    } own_cases[] = {
        {"the first entry of the trailer's definition", food, "red", "plain"},
        {"void keeps the trailer's own", steel, "white", "plain"},
        {"no entry of the trailer leaves it as it was", wood, "white", "plain"},
    };
    for (auto& c : own_cases) {
        vehicle_u* own = static_cast<vehicle_u*>(usystem->create_unit(vehicle_u::unit_descriptor));
        // Only the steel case pulls the flat trailer, to match steel's entry. Food and wood use
        // the box, for which wood has no entry at all.
        own->permanent_vehicle_data.set(c.cargo == steel ? static_cast<unit_base_t*>(flat) : box);
        // Look, variant and wear start at values that the job must either keep or change: "white"
        // has to turn up in empty_look whatever the job does to the look, and the wear of 0.4 has
        // to fall to 0.
        own->look = tok("white");
        own->variant = tok("plain");
        own->trailer_wear = 0.4f;
        ASSERT_TRUE(economy->player->add_trailer(own));
        economy->player->assigned_trailer.set(own);
        world->calls.clear();
        // The last argument asks for a company trailer; false starts the job with the player's
        // assigned one, which must stay the same unit.
        ASSERT_TRUE(acme->start_job(*economy.get(), c.cargo, spot, false)) << c.what;
        EXPECT_EQ(economy->player->assigned_trailer.get(), own) << c.what;
        EXPECT_EQ(own->look, tok(c.look)) << c.what;
        EXPECT_EQ(own->variant, tok(c.variant)) << c.what;
        EXPECT_EQ(own->empty_look, tok("white")) << c.what;
        EXPECT_FLOAT_EQ(own->trailer_wear, 0.0f) << c.what;
        EXPECT_EQ(world->created_trailer, own) << c.what;
    }
    EXPECT_EQ(economy->bank->money_account, 100000u) << "the own trailer is dropped silently";
    EXPECT_TRUE(log_lines().empty());

    // A company trailer for steel: a double; the own trailer goes to the headquarters for 5,000.
    vehicle_garage_u* hq = add_storage<vehicle_garage_u>("testville");
    economy->base_hq_pound.set(hq);
    // The trailer left from the last case above, still assigned to the player, so the company job
    // has to put it away first.
    vehicle_u* own = economy->player->assigned_trailer.get();
    ASSERT_TRUE(acme->start_job(*economy.get(), steel, spot, true));
    EXPECT_TRUE(hq->holds_vehicle(own));
    vehicle_u* front = economy->player->assigned_trailer.get();
    vehicle_u* rear = economy->player->assigned_double_trailer.get();
    ASSERT_NE(front, nullptr);
    ASSERT_NE(rear, nullptr);
    // The lent trailers are named by both the player and the company; ending the job has to clear
    // the company's side too, as the next step checks.
    EXPECT_EQ(front, acme->trailer.get());
    EXPECT_EQ(rear, acme->trailer_double.get());
    EXPECT_TRUE(front->company_owned && rear->company_owned);
    EXPECT_EQ(front->look, tok("blue"));
    EXPECT_EQ(front->variant, tok("tank"));
    EXPECT_EQ(world->trailer_center.position, spot.position);
    EXPECT_TRUE(world->has_rear);
    EXPECT_EQ(economy->bank->money_account, 95000u);

    // Another company trailer while this one is lent: the job is abandoned for 8,000.
    ASSERT_TRUE(mill->start_job(*economy.get(), food, spot, true));
    // Food's entries have no rear trailer, so after the change neither acme nor the player may
    // still name a rear one.
    EXPECT_EQ(acme->trailer.get(), nullptr);
    EXPECT_EQ(acme->trailer_double.get(), nullptr);
    EXPECT_EQ(economy->player->assigned_double_trailer.get(), nullptr);
    // 95000 - 8000: a lent trailer costs the fee for the job, without the 5,000 for an own trailer
    // on top.
    EXPECT_EQ(economy->bank->money_account, 87000u);
    const std::vector<std::string> lines = log_lines();
    // Looks for the text anywhere in a line, so whatever else the line holds does not matter.
    auto logged = [&](const char* text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_TRUE(logged("@@ui_abandoned_trailer@@ @@ui_abandoned_trailer_fee@@ $5,000"));
    EXPECT_TRUE(logged("@@ui_abandoned_job@@ @@ui_abandoned_job_fee@@ $8,000"));

    // No job nobody can carry: nothing dropped or charged.
    vehicle_u* lent = economy->player->assigned_trailer.get();
    // Wood has no trailer entry, so no company trailer can be made for it, though the same cargo
    // was accepted above behind an own trailer. The refusal must come before the current trailer
    // is given up, hence the unchanged trailer and balance.
    EXPECT_FALSE(depot->start_job(*economy.get(), wood, spot, true));
    EXPECT_EQ(economy->player->assigned_trailer.get(), lent);
    EXPECT_EQ(economy->bank->money_account, 87000u);
    EXPECT_FALSE(depot->start_job(*economy.get(), nullptr, spot, true));
}

TEST_F(economy_trade_test_t, routes_travel_times_and_rewards)
{
    // The cities lie 10900 apart on one axis, which makes a distance of 10: counted in thousands
    // with the rest cut off.
    ASSERT_TRUE(place_cities({{"testville", "Testville", vec3(0.0f, 0.0f, 0.0f)},
                              {"riverton", "Riverton", vec3(10900.0f, 0.0f, 0.0f)}}));
    EXPECT_EQ(city_distance(world.get(), "testville", "riverton"), 10u);
    // 36 for each of the 10 units of distance.
    EXPECT_EQ(city_route_length(world.get(), tok("testville"), tok("riverton")), 360u);
    // 360 at a speed of 45 is 8, and 8 x 1800 gives 14400 ticks. A speed of 0 gives 0 ticks
    // instead of a division by zero.
    EXPECT_EQ(city_travel_ticks(world.get(), "testville", "riverton", 45), 14400u);
    EXPECT_EQ(city_travel_ticks(world.get(), "testville", "riverton", 0), 0u);
    EXPECT_EQ(city_distance(world.get(), "testville", "nowhere"), 0u) << "an unknown city is no distance";
    // 360 x 1.25, food's price, x 18 gives 8100. Without a cargo there is no price and no reward.
    EXPECT_EQ(job_reward(360, food), 8100u);
    EXPECT_EQ(job_reward(360, nullptr), 0u);
    // 4000000 x 1e9 is 4e15 before any further factor, far past the 4294967295 that fits in 32
    // bits; the reward must stop there and not wrap to a small sum.
    gold->price_coef = 1e9f;
    EXPECT_EQ(job_reward(4000000, gold), UINT32_MAX) << "limited to u32";

    add_city("hillcrest", "Hillcrest");
    ASSERT_NE(find_city_by_name("hillcrest"), nullptr);
    // Both ways of looking must lead to the same unit, not to two equal ones.
    EXPECT_EQ(find_city_by_token(tok("hillcrest")), find_city_by_name("hillcrest"));
    EXPECT_EQ(find_city_by_name("eastfield"), nullptr);
}

TEST_F(economy_trade_test_t, random_drivers_draw_from_the_world_lists_and_empty_lists_give_nothing)
{
    // Made before the world gets names and cities, so empty lists are met first: the driver is
    // still created, with empty texts.
    owner_ptr_t<driver_u> nameless(economy->create_random_driver());
    ASSERT_NE(nameless.get(), nullptr);
    EXPECT_STREQ(nameless->name.c_str(), "") << "no names in the world";
    EXPECT_STREQ(nameless->origin.c_str(), "");

    // One name and one city leave the draw a single choice, so the texts can be compared exactly
    // while the numbers stay random.
    world->driver_data.set(usystem->create_unit(driver_data_u::unit_descriptor));
    world->driver_data->name.append(string_dyn_t<>("Ann Pike"));
    ASSERT_TRUE(place_cities({{"riverton", "Riverton", vec3(0.0f, 0.0f, 0.0f)}}));
    // Many rounds, so that a value just outside its range has a chance to show.
    for (int i = 0; i < 200; ++i) {
        owner_ptr_t<driver_u> driver(economy->create_random_driver());
        ASSERT_NE(driver.get(), nullptr);
        EXPECT_STREQ(driver->name.c_str(), "Ann Pike");
        EXPECT_STREQ(driver->origin.c_str(), "Riverton");
        EXPECT_GE(driver->salary, 300u);
        EXPECT_LE(driver->salary, 999u);
        EXPECT_GE(driver->age, 21u);
        EXPECT_LE(driver->age, 50u);
        EXPECT_GE(driver->id, 123587u);
        // The upper end is left out: the highest id is 123587 + 235877 = 359464.
        EXPECT_LT(driver->id, 123587u + 235878u);
        EXPECT_NE(std::string(driver->weight.c_str()).find(" lb"), std::string::npos);
        // What remains is the random part, 0 to 199. The subtraction is unsigned, so a salary
        // below its base would wrap to a huge number and fail the check below as well.
        const uint32_t from_quality = driver->salary - 300 - uint32_t(500.0f * driver->quality);
        EXPECT_LT(from_quality, 200u);
    }
    // A quality of 0.999 earns 300 + 499 + 0..199.
    const uint32_t low = 300 + uint32_t(500.0f * 0.999f), high = low + 199;
    // 500 x 0.999 is 499.5 and the cast cuts it to 499, so the salary runs from 799 to 998, inside
    // the 999 allowed above.
    EXPECT_EQ(low, 799u);
    EXPECT_EQ(high, 998u);
}

TEST_F(economy_trade_test_t, accessories_suit_their_trucks_and_type_3_add_ons_must_be_allowed_and_fit_a_part)
{
    ref_array_t<vehicle_accessory_u> templates;
    // Makes an accessory that suits the given models and appends it to the templates. The order of
    // the calls is the order expected in the lists below.
    auto add = [&](const unit_descriptor_t& type, std::vector<const char*> suits) {
        vehicle_accessory_u* a = static_cast<vehicle_accessory_u*>(usystem->create_unit(type));
        for (const char* s : suits)
            a->suitable_vehicles.append(tok(s));
        // An owner in m_held keeps the unit for the whole test, apart from the list that is handed
        // to the functions.
        m_held.emplace_back(new owner_ptr_t<>);
        m_held.back()->set(a);
        templates.resize(templates.count() + 1);
        templates.last().set(a);
        return a;
    };
    vehicle_accessory_u* engine_all = add(vehicle_engine_accessory_u::unit_descriptor, {"all"});
    vehicle_accessory_u* engine_big = add(vehicle_engine_accessory_u::unit_descriptor, {"big"});
    vehicle_accessory_u* wheels = add(vehicle_wheel_accessory_u::unit_descriptor, {"small"});
    auto* spoiler = static_cast<vehicle_addon_accessory_u*>(add(vehicle_addon_accessory_u::unit_descriptor, {"all"}));
    // Type 3 together with a part name makes this the add-on that needs both the permission and a
    // model with that part; the horn of type 1 needs neither.
    spoiler->addon_type = 3;
    spoiler->part_name = tok("spoiler");
    auto* horn = static_cast<vehicle_addon_accessory_u*>(add(vehicle_addon_accessory_u::unit_descriptor, {"big"}));
    horn->addon_type = 1;

    ref_array_t<vehicle_accessory_u> list;
    collect_suitable_accessories(&list, templates, tok("big"), vehicle_engine_accessory_u::unit_descriptor, false);
    EXPECT_EQ(units_of(list), (std::vector<vehicle_accessory_u*>{engine_all, engine_big}));
    list.clear();
    // Asks for a base class: the engines are found through it. The wheels stay out in any case, as
    // they suit only "small".
    collect_suitable_accessories(&list, templates, tok("big"), vehicle_complex_accessory_u::unit_descriptor, false);
    EXPECT_EQ(units_of(list), (std::vector<vehicle_accessory_u*>{engine_all, engine_big})) << "derived classes count";
    list.clear();
    collect_suitable_accessories(&list, templates, tok("big"), vehicle_addon_accessory_u::unit_descriptor, false);
    EXPECT_EQ(units_of(list), (std::vector<vehicle_accessory_u*>{horn})) << "type 3 only when allowed";
    list.clear();
    // With type 3 allowed the spoiler comes before the horn, in template order. The list is about
    // suiting the model; whether the part exists is asked by addon_fits.
    collect_suitable_accessories(&list, templates, tok("big"), vehicle_addon_accessory_u::unit_descriptor, true);
    EXPECT_EQ(units_of(list), (std::vector<vehicle_accessory_u*>{spoiler, horn}));
    // The only wheels suit "small", so a pick for "big" gives an empty result and not the nearest
    // match.
    EXPECT_EQ(pick_first_accessory(templates, tok("big"), vehicle_wheel_accessory_u::unit_descriptor).get(), nullptr);
    (void)wheels;

    vehicle_u* truck = new_vehicle(1000, "big");
    m_held.emplace_back(new owner_ptr_t<>);
    m_held.back()->set(truck);
    // The horn fits without a part of its own on the model, since its type is not 3.
    EXPECT_TRUE(addon_fits(truck, horn));
    EXPECT_FALSE(addon_fits(truck, spoiler)) << "a model without that part";
    EXPECT_FALSE(addon_fits(truck, engine_all)) << "no add-on";

    // A new truck: the first suitable of each class, the looks "default", a full tank.
    owner_ptr_t<vehicle_u> made(create_new_vehicle(truck->permanent_vehicle_data.get(), templates));
    ASSERT_NE(made.get(), nullptr);
    // 1.0 is the full tank, against 0.6 for the used truck in the next test.
    EXPECT_EQ(made->fuel, 1.0f);
    EXPECT_EQ(made->look, tok("default"));
    ASSERT_EQ(made->accessories.count(), 1u) << "only the engine for all suits a nameless definition";
    // The vehicle gets its own copy, so that what happens to its parts, such as wear, does not
    // reach the template.
    EXPECT_NE(made->accessories.get(0), engine_all) << "a clone";
    EXPECT_EQ(made->accessories.get(0)->get_descriptor(), &vehicle_engine_accessory_u::unit_descriptor);
}

TEST_F(economy_trade_test_t, used_trucks_wear_their_parts_and_take_a_colour_of_traffic)
{
    // Red goes into the lowest byte and alpha into the highest: 1.0 gives FF, 0.5 gives 127.5
    // rounded to 80 hex, blue 0 gives 00 and alpha 1 gives FF, together 0xFF0080FF.
    const float half_orange[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    EXPECT_EQ(pack_colour(half_orange), 0xFF0080FFu);
    // Values outside 0 to 1 are limited before packing: 2 becomes FF and -1 becomes 00, so neither
    // spills into the neighbouring byte.
    const float out_of_range[4] = {2.0f, -1.0f, 0.0f, 0.0f};
    EXPECT_EQ(pack_colour(out_of_range), 0x000000FFu);

    driveable_vehicle_data_u* definition = make_definition(1000, "truck.data.big");
    ref_array_t<vehicle_accessory_u> templates;
    vehicle_accessory_u* engine =
        static_cast<vehicle_accessory_u*>(usystem->create_unit(vehicle_engine_accessory_u::unit_descriptor));
    engine->suitable_vehicles.append(tok("big"));
    m_held.emplace_back(new owner_ptr_t<>);
    m_held.back()->set(engine);
    templates.resize(1);
    templates.last().set(engine);
    // Traffic with a single colour makes the random choice of paint certain.
    world->traffic.set(usystem->create_unit(traffic_u::unit_descriptor));
    ASSERT_NE(world->traffic.get(), nullptr);
    world->traffic->colours.append(vec4(1.0f, 0.5f, 0.0f, 1.0f));
    // A wear this close to 1 leaves little room for the random part, so a missing upper limit
    // would show as a value above 1.
    owner_ptr_t<vehicle_u> used(create_used_truck(definition, 0.95f, templates, world.get()));
    ASSERT_NE(used.get(), nullptr);
    ASSERT_EQ(used->accessories.count(), 1u);
    // The cast relies on the count checked just before: the one accessory is a copy of the engine,
    // whose class derives from the complex accessory that holds the wear.
    const float wear = static_cast<vehicle_complex_accessory_u*>(used->accessories.get(0))->wear;
    EXPECT_GE(wear, 0.95f);
    EXPECT_LE(wear, 1.0f);
    EXPECT_FLOAT_EQ(used->fuel, 0.6f);
    // Random from 80000 up to 179999.
    EXPECT_GE(used->odometer, 80000u);
    EXPECT_LT(used->odometer, 180000u);
    // The traffic colour appended above, packed as in the first check of this test.
    EXPECT_EQ(used->color, 0xFF0080FFu);
}

TEST_F(economy_trade_test_t, cheat_words_run_on_the_career_in_developer_mode)
{
    // Builds the arguments as the command line would, with the command word itself first, and
    // passes the test's economy.
    auto run = [&](std::vector<const char*> words) {
        cmd_fn_param_t param{};
        for (const char* w : words)
            param.args.append(string(w));
        return run_cheat_words(param, economy.get(), nullptr, nullptr);
    };
    // The variable is global and outlives the test, so both modes are set explicitly here.
    game_vars::g_developer.set("0");
    // The command reports done even when the mode keeps it from acting, so the balance is what
    // shows the difference.
    EXPECT_EQ(run({"cheat", "money"}), CMD_DONE);
    EXPECT_EQ(economy->bank->money_account, 0u) << "nothing without developer mode";
    game_vars::g_developer.set("1");
    EXPECT_EQ(run({"cheat", "money"}), CMD_DONE);
    EXPECT_EQ(economy->bank->money_account, 500000u);
    EXPECT_TRUE(messages.has("CHEAT - $ 500000 money added.", message_t::MESSAGE)) << messages.all();
    // Without a second word there is no cheat to run, which is a failure even in developer mode.
    EXPECT_EQ(run({"cheat"}), CMD_FAILED);

    // The number is a place in the company list, counted from 0 and also read in hexadecimal: 0x1
    // is mill. The 7 below is past the last company and must be taken without harm.
    EXPECT_EQ(run({"cheat", "rating", "0x1"}), CMD_DONE);
    EXPECT_FLOAT_EQ(mill->rating, 1.0f);
    EXPECT_EQ(run({"cheat", "rating", "7"}), CMD_DONE);
    EXPECT_EQ(run({"cheat", "company"}), CMD_DONE);
    EXPECT_TRUE(messages.has("2: depot", message_t::MESSAGE));
    EXPECT_EQ(run({"cheat", "driver"}), CMD_DONE);
    EXPECT_EQ(economy->player->drivers.count(), 1u);
    EXPECT_TRUE(messages.has("Driver was hired.", message_t::MESSAGE));
    // Put back for the tests that follow. The checks above are EXPECT ones, which go on after a
    // failure, so this line is still reached.
    game_vars::g_developer.set("0");
}

// Derives from the plain fixture, without the three companies made for the trade tests, because
// this test takes its economy from files.
class economy_sample_data_test_t : public economy_fixture_t {};

TEST_F(economy_sample_data_test_t, the_sample_storages_initial_careers_and_police_unit_read_and_agree)
{
    dir_device_t data(string(test_path("MORVA_DATA_DIR")), true);
    ASSERT_TRUE(ufs_mount_device(&data, "/", 50));
    // The vehicle definitions the files name, without their models.
    make<trailer_vehicle_data_u>("trailer.boxtrailer");
    make<driveable_vehicle_data_u>("truck.boxtruck");
    make<driveable_vehicle_data_u>("police.car");
    // The gear texts and tyre sets that the careers' truck parts name, read by the world
    // before a career.
    unit_owner_array_t gears, tyres;
    // These arrays own what they load and live to the end of the test, so the units stay there for
    // each of the careers read below.
    ASSERT_TRUE(load_filtered_unit_array(gears, string("/def/economy/transmission_visual.vkt"),
                                         &transmission_visual_data_u::unit_descriptor))
        << messages.all();
    ASSERT_TRUE(load_filtered_unit_array(tyres, string("/def/vehicle/pacejka/pacejka.vkt"), nullptr))
        << messages.all();
    unit_owner_array_t cargos, companies;
    ASSERT_TRUE(load_filtered_unit_array(cargos, string("/def/economy/cargo_storage.vkt"),
                                         &cargo_permanent_u::unit_descriptor))
        << messages.all();
    ASSERT_TRUE(load_filtered_unit_array(companies, string("/def/economy/company_storage.vkt"),
                                         &company_permanent_u::unit_descriptor))
        << messages.all();
    EXPECT_EQ(cargos.count(), 3u);
    EXPECT_EQ(companies.count(), 4u);
    // Gathered over the whole list: the sample must hold at least one overweight cargo, one of
    // fragility 0.5 and one that keeps the player's look, but not in the same cargo.
    bool overweight = false, fragile = false, keeps_look = false;
    const token_t void_token = tok("void");
    for (unsigned i = 0; i < cargos.count(); ++i) {
        const auto* c = static_cast<cargo_permanent_u*>(cargos[i].get());
        overweight = overweight || c->can_overweight;
        // An exact comparison works here because 0.5 has an exact binary form.
        fragile = fragile || c->fragility == 0.5f;
        ASSERT_GT(c->trailer_params.count(), 0u) << c->name.c_str();
        for (unsigned j = 0; j < c->trailer_params.count(); ++j) {
            // Comparing with the unit made above shows that the name in the file was resolved to
            // that very unit.
            EXPECT_EQ(c->trailer_params.get(j)->trailer.get(), unit_system_t::find_unit(string("trailer.boxtrailer")));
            keeps_look = keeps_look || c->trailer_params.get(j)->player_look == void_token;
        }
    }
    EXPECT_TRUE(overweight && fragile && keeps_look);

    const struct {
        const char* folder;
        uint32_t difficulty;
    } saves[] = {{"easy", 1}, {"medium", 2}, {"hard", 3}};
    for (const auto& save : saves) {
        std::string path = std::string("/def/economy/initial_saves/") + save.folder + "/game.vkt";
        // The career before has to go first, as the files reuse unit names; its units are freed by
        // the cleaning on the next line.
        economy.clear();
        unit_system_t::clean_garbage();  // the unit names of the career before are free again
        economy.set(load_economy_file(string(path.c_str())));
        ASSERT_TRUE(economy) << path << messages.all();
        // Has to come before start_job below, which puts the trailer into this world.
        economy->set_world(world.get());
        EXPECT_EQ(economy->difficulty_level, save.difficulty) << path;
        ASSERT_NE(economy->player->assigned_truck.get(), nullptr) << path;
        // The career's truck wears the default paint, dark red: a truck of colour 0 in its
        // default look multiplies the sun's light by black and draws as dark as the road.
        EXPECT_EQ(economy->player->assigned_truck->color, 0xFF0B0B8Bu) << path;
        EXPECT_NE(economy->player->prepared_driver.get(), nullptr) << path;
        ASSERT_NE(economy->base_hq_pound.get(), nullptr) << path;
        EXPECT_STREQ(economy->base_hq_pound->city_name.c_str(), "testville");
        ASSERT_EQ(economy->companies.count(), 4u) << path;
        company_u* acme = economy->companies.get(0);
        ASSERT_NE(acme->permanent_data.get(), nullptr);
        EXPECT_STREQ(acme->permanent_data->name.c_str(), "Acme");
        // The cargos are loaded once but checked against each career's own companies, because
        // makers and takers can differ between the files.
        for (unsigned i = 0; i < cargos.count(); ++i) {
            auto* c = static_cast<cargo_permanent_u*>(cargos[i].get());
            c->validate(*economy.get());
            ref_array_t<company_u> receivers;
            collect_receivers(*economy.get(), &receivers, c, acme);
            // The job offer page offers only receivers in another city than the depot's:
            // every cargo acme ships has one there, so its offers name a destination.
            unsigned elsewhere = 0;
            // Counts the cities of the receivers that differ from acme's first one. A receiver can
            // be null, so it is asked for before its cities are read.
            for (unsigned r = 0; r < receivers.count(); ++r)
                for (unsigned k = 0; receivers.get(r) && k < receivers.get(r)->city_names.count(); ++k)
                    elsewhere += receivers.get(r)->city_names[k] != acme->city_names[0] ? 1u : 0u;
            EXPECT_GT(elsewhere, 0u) << c->name.c_str() << " in " << path;
        }
        // A job with a company trailer works straight from the files, which needs the cargo's
        // trailer entry and the box trailer definition made above.
        EXPECT_TRUE(acme->start_job(*economy.get(), static_cast<cargo_permanent_u*>(cargos[0].get()),
                                    IDENTITY_PLACEMENT, true));
        EXPECT_NE(economy->player->assigned_trailer.get(), nullptr);
    }
    // Messages gather over the three careers, so one look after the loop covers the validation in
    // each of them.
    EXPECT_FALSE(messages.has("[cargo_permanent_u]")) << messages.all();

    // The police classes must be registered before the file is read, since the loader makes its
    // units from them.
    bindery_t bindery(BINDERY_REGISTER);
    register_police_units(bindery);
    {
        // The inner block releases the police units before their classes are taken out again
        // below.
        owner_ptr_t<police_ctrl_u> police;
        police.set(load_unit_tree(string("/unit/police/police.vkt"), &police_ctrl_u::unit_descriptor));
        ASSERT_TRUE(police) << messages.all();
        ASSERT_NE(police->economy_vehicle.get(), nullptr);
        EXPECT_EQ(police->economy_vehicle->permanent_vehicle_data.get(), unit_system_t::find_unit(string("police.car")));
    }
    // The same function undoes the registration when it is given a bindery in the other mode.
    bindery_t unbind(BINDERY_UNREGISTER);
    register_police_units(unbind);
    // The economy belongs to the fixture and would outlive this function; it is released while the
    // local arrays still hold the cargos and companies it names.
    economy.clear();
    ufs_unmount_device(&data);
}

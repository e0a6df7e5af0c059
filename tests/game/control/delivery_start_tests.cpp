// world start tests: the map's companies and parkings checked against the economy, and the single delivery with its abandoned starts
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/control/save_container.h"
#include "game/economy/economy.h"
#include "game/economy/player.h"
#include "game/economy/economy_services.h"
#include "game/economy/bank.h"
#include "game/economy/game_log.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/vehicle/vehicle.h"
#include "mvcore/units/unit_system.h"
#include "tests/game/control/control_fixture.h"

namespace morva {

// The game controller that keeps the spots where jobs put their trailers.
class delivery_test_ctrl_u : public game_ctrl_u {
    MV_UNIT_CLASS(delivery_test_ctrl_u, game_ctrl_u)
public:
    // Keeps the placement instead of creating a trailer and ignores both vehicles, so a test can
    // read which spot the job chose; an empty list means that no job got as far as placing one.
    void create_trailer_at_spot(vehicle_u*, vehicle_u*, const placement_t& spot) override { spots.push_back(spot); }
    std::vector<placement_t> spots;
};

MV_UNIT_DEFINE(delivery_test_ctrl_u)

}  // namespace morva

using namespace morva;

namespace {

// The result of the conversion is not checked, so pass only texts that are valid tokens.
token_t tok(const char* text)
{
    token_t out = 0;
    string_to_token(&out, string(text));
    return out;
}

// Riverton lies 10 km north of Testville.
const vec3 TESTVILLE(0.0f, 0.0f, 0.0f);
// North is negative z. The expected reward rests on this distance, so moving either city means
// working out its 360 route units again.
const vec3 RIVERTON(0.0f, 0.0f, -10000.0f);

// The tests run on files: SetUp writes the vehicle, cargo and company storages, write_delivery_map
// the map and write_template the save, and deliver starts a game from them. The names must agree
// across all of these: acme is the company token of the map item, company.volatile.acme in the
// save and company.permanent.acme in the storage.
class delivery_start_test_t : public control_fixture_t {
protected:
    void SetUp() override
    {
        control_fixture_t::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // for here before the unit system is used.
        if (HasFatalFailure())
            return;
        put_file("vehicle/truck/truck_storage.vkt",
                 "VktNunit\n{\ndriveable_vehicle_data : truck.testtruck {\n price: 1000\n name: \"Test truck\"\n}\n}\n");
        put_file("vehicle/trailer/trailer_storage.vkt",
                 "VktNunit\n{\ntrailer_vehicle_data : trailer.testtrailer {\n price: 500\n name: \"Box\"\n}\n}\n");
        // The name "Crates" and the fragility 0.25 come back in the checks of the finished job;
        // the token to ask for is the last part of the unit name, crates.
        put_file("def/economy/cargo_storage.vkt",
                 "VktNunit\n{\ncargo_permanent : cargo.permanent.crates {\n name: \"Crates\"\n trailer_params: 1\n"
                 " trailer_params[0]: .0001\n fragility: 0.25\n price_coef: 2\n}\n"
                 "cargo_trailer_param : .0001 {\n trailer: trailer.testtrailer\n double_trailer: null\n"
                 " company_look: default\n company_variant: default\n player_look: default\n player_variant: default\n}\n}\n");
        // Acme only sends crates and riverworks only receives them, so testville to riverton is
        // the one direction in which a delivery can be made.
        put_file("def/economy/company_storage.vkt",
                 "VktNunit\n{\ncompany_permanent : company.permanent.acme {\n name: \"Acme\"\n out_cargo: 1\n"
                 " out_cargo[0]: cargo.permanent.crates\n}\ncompany_permanent : company.permanent.riverworks {\n"
                 " name: \"Riverworks\"\n in_cargo: 1\n in_cargo[0]: cargo.permanent.crates\n}\n}\n");
        // The cities the map's city items name, as the world's definitions would hold them.
        for (auto [name, shown] : {std::pair{"testville", "Testville"}, std::pair{"riverton", "Riverton"}}) {
            // Each owner pointer sits in its own allocation, so growing the vector moves only the
            // outer pointers. The units get the names "city.testville" and "city.riverton", by
            // which write_delivery_map finds them.
            cities.emplace_back(new owner_ptr_t<city_data_u>);
            cities.back()->set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
            (*cities.back())->set_name(string((std::string("city.") + name).c_str()));
            (*cities.back())->city_name = shown;
        }
    }
    void TearDown() override
    {
        // The controller goes first, as its world may still refer to the cities; the cities go
        // next, while the unit system that made them still exists.
        held.clear();
        unit_system_t::clean_garbage();
        cities.clear();
        control_fixture_t::TearDown();
    }

    // A template save "/save/<name>" on the map with acme in testville and riverworks in
    // riverton, and, when asked, a rented lot in testville.
    void write_template(const std::string& name, bool lot = false, bool own_trailer = false)
    {
        // Only info.vkt is wanted from write_save here, because the economy with its bank, player
        // and companies is written below.
        write_save(name, "/map/delivery.mbd", "/save/" + name + "/game.vkt", false);
        // The count, the element and the unit in lot_unit belong together: a lot adds all three
        // under the name _nameless.0000.0004, and without one both strings stay empty.
        std::string pounds = lot ? " vehicle_pounds: 1\n vehicle_pounds[0]: _nameless.0000.0004\n" : "";
        std::string lot_unit = lot ? "vehicle_parking : _nameless.0000.0004 {\n city_name: \"testville\"\n}\n" : "";
        // Tests rely on several values here: acme is company 0 and riverworks company 1, the
        // account holds 1000, and the difficulty of 1 differs from the 0 a single delivery must
        // end with. The player has no truck, so the one found after a start came from the start
        // itself.
        put_file("save/" + name + "/game.vkt",
                 "VktNunit\n{\neconomy : _nameless.0000.0001 {\n bank: _nameless.0000.0002\n"
                 " player: _nameless.0000.0003\n companies: 2\n companies[0]: company.volatile.acme\n"
                 " companies[1]: company.volatile.riverworks\n" + pounds + " new_game: true\n difficulty_level: 1\n}\n"
                 "bank : _nameless.0000.0002 {\n money_account: 1000\n}\n"
                 + (own_trailer ? "player : _nameless.0000.0003 {\n trailers: 1\n trailers[0]: _nameless.0000.0005\n"
                                " assigned_trailer: _nameless.0000.0005\n assigned_trailer_connected: true\n}\n"
                                "vehicle : _nameless.0000.0005 {\n permanent_vehicle_data: trailer.testtrailer\n}\n"
                              : "player : _nameless.0000.0003 {\n}\n") +
                 lot_unit +
                 "company : company.volatile.acme {\n city_names: 1\n city_names[0]: testville\n"
                 " permanent_data: company.permanent.acme\n}\n"
                 "company : company.volatile.riverworks {\n city_names: 1\n city_names[0]: riverton\n"
                 " permanent_data: company.permanent.riverworks\n}\n}\n");
    }
    // The map: the headquarters, the two cities, acme's depot in testville with that many
    // spots (and its link named after company), riverworks' in riverton, and a parking.
    void write_delivery_map(unsigned acme_spots, const char* company = "acme", const char* parking = "testville")
    {
        // The order of the items matters: the headquarters is 0, the cities are 1 and 2, acme is
        // 3, riverworks 4 and the parking 5, and a test expects that last index in a message.
        write_map("/map/delivery.mbd", [&](base_ctrl_u* world) {
            unit_system_t* system = unit_system_t::get_default();
            auto node = [&](const vec3& at) {
                world->nodes.resize(world->nodes.count() + 1);
                world->nodes.last().set(system->create_unit(node_item_u::unit_descriptor));
                node_item_u* made = world->nodes.get(world->nodes.count() - 1);
                made->position = at;
                made->direction = vec3(0.0f, 0.0f, -1.0f);
                return made;
            };
            // Returns the base type, so the caller must cast to the class whose descriptor it
            // passed.
            auto item = [&](const unit_descriptor_t& type) {
                world->items.resize(world->items.count() + 1);
                world->items.last().set(system->create_unit(type));
                return world->items.get(world->items.count() - 1);
            };
            for (auto [name, at] : {std::pair{"testville", TESTVILLE}, std::pair{"riverton", RIVERTON}}) {
                city_item_u* city = static_cast<city_item_u*>(item(city_item_u::unit_descriptor));
                // Looks up the units made in SetUp, so the map has to be written while the fixture
                // still holds its cities.
                city->city = static_cast<city_data_u*>(unit_system_t::find_unit(string((std::string("city.") + name).c_str())));
                city->node = node(at);
            }
            company_item_u* acme = static_cast<company_item_u*>(item(company_item_u::unit_descriptor));
            acme->company = tok(company);
            acme->city_token = tok("testville");
            // Spot i stands at x = 10 * i and z = 20, so spot 0 is (0, 0, 20) and spot 2 is (20,
            // 0, 20). The tests tell the spots apart by x alone.
            for (unsigned i = 0; i < acme_spots; ++i)
                acme->nodes.append(ref_ptr_t<>(node(TESTVILLE + vec3(10.0f * i, 0.0f, 20.0f))));
            company_item_u* riverworks = static_cast<company_item_u*>(item(company_item_u::unit_descriptor));
            riverworks->company = tok("riverworks");
            riverworks->city_token = tok("riverton");
            riverworks->nodes.append(ref_ptr_t<>(node(RIVERTON + vec3(0.0f, 0.0f, 5.0f))));
            // The second node, at z = -10015, is the one the tests expect as the place of
            // delivery; the first is at z = -9995.
            riverworks->nodes.append(ref_ptr_t<>(node(RIVERTON + vec3(0.0f, 0.0f, -15.0f))));
            parking_item_u* lot = static_cast<parking_item_u*>(item(parking_item_u::unit_descriptor));
            lot->token = tok(parking);
            lot->nodes.append(ref_ptr_t<>(node(TESTVILLE + vec3(-50.0f, 0.0f, 0.0f))));
            lot->nodes.append(ref_ptr_t<>(node(TESTVILLE + vec3(-50.0f, 0.0f, 10.0f))));
            // Each item's bounds around its nodes, as a map keeps them (the headquarters
            // first has its own).
            for (unsigned i = 1; i < world->items.count(); ++i) {
                kdop_item_u* made = world->items.get(i);
                // Going through the item's own node access lets one loop serve a city with a
                // single node and a depot with several. Acme with three spots gets bounds from x =
                // 0 to x = 20 at z = 20.
                for (uint32_t k = 0; k < made->get_node_count(); ++k)
                    if (const node_item_u* at = made->get_node(k))
                        kdop_add_point(&made->bounds, at->position);
            }
        });
    }
    // Starts a single delivery on a new controller and returns it even when the start fails, so
    // that a test can look at what was left behind. The fixture owns the controller: the next call
    // destroys it, and pointers from an earlier call must not be used after that.
    delivery_test_ctrl_u* deliver(const char* folder, const char* truck = "testtruck", const char* source = "testville",
                                  const char* target = "riverton", const char* cargo = "crates", bool* started = nullptr)
    {
        held.clear();
        unit_system_t::clean_garbage();
        delivery_test_ctrl_u* game = make<delivery_test_ctrl_u>();
        // The colour and the look "default" are fixed here, and the delivery test checks the
        // assigned truck for the same two values.
        const bool ok = game->new_single_delivery_game(string(folder), tok(truck), 0xFF00FF00u, tok("default"),
                                                       tok(source), tok(target), tok(cargo));
        if (started)
            *started = ok;
        return game;
    }

    std::vector<std::unique_ptr<owner_ptr_t<city_data_u>>> cities;
};

TEST_F(delivery_start_test_t, company_and_parking_items_without_an_economy_counterpart_are_reported_and_the_start_goes_on)
{
    // Neither name occurs in the template, which knows acme, riverworks and a lot in testville, so
    // exactly these two items lack a partner.
    write_delivery_map(3, "nobody", "nowhere");
    write_template("1", true);
    game_ctrl_u* game = make<game_ctrl_u>();
    ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string("testville"), string::EMPTY))
        << m_messages.all();
    EXPECT_TRUE(m_messages.has(
        "Company item with missing counter part in the economy! (company_name: nobody) (city_name: testville)"))
        << m_messages.all();
    // Riverworks matches by name and city, which shows that the report picks out the unmatched
    // items and not every company.
    EXPECT_FALSE(m_messages.has("(company_name: riverworks)"));
    // Index 5 is the parking's place after the headquarters, two cities and two companies; adding
    // an item before it changes the text.
    EXPECT_TRUE(m_messages.has("Parking item with missing counter part in the economy! (item idx 5) (city_name: nowhere)"))
        << m_messages.all();
    EXPECT_EQ(game->start_placement.position, test_hq_t::spot);

    // With the names the economy knows nothing is reported.
    write_delivery_map(3);
    // The messages of the first start would still be found by the check below, so they are cleared
    // before the second.
    m_messages.entries.clear();
    held.clear();
    unit_system_t::clean_garbage();
    game = make<game_ctrl_u>();
    ASSERT_TRUE(game->restore_game(string::EMPTY, string("/save/1"), string::EMPTY, string::EMPTY));
    EXPECT_FALSE(m_messages.has("missing counter part")) << m_messages.all();
}

TEST_F(delivery_start_test_t, a_single_delivery_starts_at_the_source_depot_and_picks_up_on_spot_two_or_later)
{
    write_delivery_map(3);
    write_template("1");
    // Repeated because one run could hit the expected spot by luck; with three spots the result
    // must be the same each time.
    for (int run = 0; run < 4; ++run) {
        bool started = false;
        delivery_test_ctrl_u* game = deliver("/save/1", "testtruck", "testville", "riverton", "crates", &started);
        ASSERT_TRUE(started) << m_messages.all();
        EXPECT_TRUE(m_messages.has("Trying to create the single delivery game...", message_t::MESSAGE));
        // The truck starts on acme's spot 0, while the trailer waits on spot 2, 20 m further along
        // x.
        EXPECT_EQ(game->start_placement.position, TESTVILLE + vec3(0.0f, 0.0f, 20.0f));
        // Three spots: the job always starts on spot 2.
        ASSERT_EQ(game->spots.size(), 1u);
        EXPECT_EQ(game->spots[0].position, TESTVILLE + vec3(20.0f, 0.0f, 20.0f));
        economy_u* career = game->economy.get();
        ASSERT_NE(career, nullptr);
        // The template says 1, so this shows that the start sets the difficulty itself.
        EXPECT_EQ(career->difficulty_level, 0u);
        player_u* player = career->player.get();
        ASSERT_NE(player->assigned_truck.get(), nullptr);
        EXPECT_EQ(player->assigned_truck->color, 0xFF00FF00u);
        EXPECT_EQ(player->assigned_truck->look, tok("default"));
        EXPECT_EQ(player->trucks.count(), 1u);
        player_job_u* job = player->current_job.get();
        ASSERT_NE(job, nullptr);
        // The job carries the shown names, "Crates" and "Riverton", not the tokens crates and
        // riverton it was asked for with.
        EXPECT_STREQ(job->cargo.c_str(), "Crates");
        EXPECT_STREQ(job->target_city.c_str(), "Riverton");
        EXPECT_FLOAT_EQ(job->fragility, 0.25f);
        EXPECT_EQ(job->source_company.get(), career->companies.get(0));
        EXPECT_EQ(job->target_company.get(), career->companies.get(1));
        // 10 km: 360 route units at 2 per unit, times 18.
        EXPECT_EQ(job->reward, 360u * 2u * 18u);
        EXPECT_EQ(job->target_placement.position, RIVERTON + vec3(0.0f, 0.0f, -15.0f));
    }

    // A template that assigns a trailer of the player's own: the delivery pulls the
    // company's trailer, and the own one goes quietly: no fee (the template's 1,000 could not
    // pay it, the career would end) and no log line.
    write_template("2", false, true);
    bool started = false;
    delivery_test_ctrl_u* game = deliver("/save/2", "testtruck", "testville", "riverton", "crates", &started);
    ASSERT_TRUE(started) << m_messages.all();
    economy_u* career = game->economy.get();
    ASSERT_NE(career, nullptr);
    // Exactly the template's amount, so neither a fee nor a reward has been booked by the start.
    EXPECT_EQ(career->bank->money_account, 1000u);
    EXPECT_FALSE(career->is_career_ended());
    EXPECT_FALSE(game->notebook_forced);
    ASSERT_NE(career->player->assigned_trailer.get(), nullptr);
    // The template's own trailer is assigned too, so a non-null pointer alone would prove nothing;
    // the flag shows that it was replaced.
    EXPECT_TRUE(career->player->assigned_trailer->company_owned);
    const game_log_u* log = career->game_log.get();
    // A career without a log passes as well, since no log means no line about an abandoned
    // trailer.
    for (unsigned i = 0; log && i < log->messages.count(); ++i)
        EXPECT_EQ(strstr(log->messages[i].c_str(), "@@ui_abandoned"), nullptr) << log->messages[i].c_str();

    // With more spots the pick-up still never takes spot 0 or 1.
    write_delivery_map(6);
    // Six spots leave 2 to 5 to choose from, at x = 20 to 50, so several runs are made to cover
    // more than one choice.
    for (int run = 0; run < 12; ++run) {
        delivery_test_ctrl_u* game = deliver("/save/1");
        ASSERT_EQ(game->spots.size(), 1u) << m_messages.all();
        // As x is 10 * i, at least 20 means spot 2 or later.
        EXPECT_GE(game->spots[0].position.x, 20.0f);
    }
}

TEST_F(delivery_start_test_t, a_source_of_two_spots_or_a_missing_truck_cargo_or_city_abandons_the_start)
{
    write_template("1");
    // Two spots are only 0 and 1, which a pick-up may not take, so none is left for the trailer.
    write_delivery_map(2);
    struct {
        const char* truck;
        const char* source;
        const char* target;
        const char* cargo;
        const char* said;
    } cases[] = {
        {"testtruck", "testville", "riverton", "crates", "a single delivery needs at least three"},
    };
    for (auto& c : cases) {
        m_messages.entries.clear();
        // Set to true beforehand, so that a false afterwards must have come from deliver.
        bool started = true;
        delivery_test_ctrl_u* game = deliver("/save/1", c.truck, c.source, c.target, c.cargo, &started);
        EXPECT_FALSE(started) << c.said;
        EXPECT_TRUE(m_messages.has(c.said)) << m_messages.all();
        EXPECT_TRUE(game->spots.empty());
        // The economy and its player are there even after an abandoned start; only the job is
        // absent.
        EXPECT_EQ(game->economy->player->current_job.get(), nullptr);
    }
    // Back to three spots, so that each case below fails by its one unknown name and not by the
    // size of the depot.
    write_delivery_map(3);
    struct {
        const char* truck;
        const char* source;
        const char* target;
        const char* cargo;
        const char* said;
    } missing[] = {
        {"nosuch", "testville", "riverton", "crates", "Unable to find vehicle nosuch ."},
        {"testtruck", "testville", "riverton", "gravel", "Unable to find any cargo with the name gravel ."},
        {"testtruck", "hillcrest", "riverton", "crates", "Unable to find any company in the city hillcrest ."},
        {"testtruck", "testville", "hillcrest", "crates", "Unable to find any company in the city hillcrest ."},
    };
    for (auto& c : missing) {
        // Needed above all for the last two cases, which expect the same text about hillcrest:
        // without clearing, the message for the source would pass for that of the target.
        m_messages.entries.clear();
        bool started = true;
        delivery_test_ctrl_u* game = deliver("/save/1", c.truck, c.source, c.target, c.cargo, &started);
        EXPECT_FALSE(started) << c.said;
        EXPECT_TRUE(m_messages.has(c.said)) << m_messages.all();
        EXPECT_TRUE(m_messages.has("Unable to create the single delivery game"));
        EXPECT_TRUE(game->spots.empty());
        EXPECT_EQ(game->economy->player->current_job.get(), nullptr);
    }
}

}  // namespace

// traffic plan tests: the car colour file, the slot plan built from AI car definitions and its shuffle, the free stack and the truck and trailer choices
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/traffic/traffic.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/resource/resource_loader.h"
#include "tests/game/management/item/map_item_fixture.h"

using namespace morva;

namespace {

// An allowed count with all bits set puts no limit on a definition; such definitions share the
// places that the limited ones leave of the 150.
constexpr uint32_t UNLIMITED = 0xFFFFFFFFu;

// The fixture hands this loader over by address in SetUp, so it lives at namespace scope, longer
// than each test.
resource_loader_t def_loader(".def", &def_u::unit_descriptor);

// One expected plan entry: the definition and its colours.
struct entry_t {
    uint32_t definition;
    std::vector<uint32_t> colours;
    // Memberwise comparison: colours must agree in number and order too, so {0, 1} and {1, 0} are
    // different entries.
    bool operator==(const entry_t& other) const = default;
};

// GoogleTest finds this function by argument-dependent lookup and prints entries in readable form
// when a plan comparison fails.
void PrintTo(const entry_t& e, std::ostream* os)
{
    *os << "{definition " << e.definition << ", colours";
    for (uint32_t c : e.colours)
        *os << " " << c;
    *os << "}";
}

// Tests first write the colour file and fill the storages, then call load(), which builds a new
// manager from what is there at that moment. Anything changed later needs another load().
class traffic_plan_test_t : public map_item_fixture_t {
protected:
    void SetUp() override
    {
        map_item_fixture_t::SetUp();
        add_loader(&def_loader);
        bindery_t bindery(BINDERY_REGISTER);
        register_vehicle_data_units(bindery);
        // The text file is there to make the folder exist. Without vehicle/ai the manager logs an
        // error and builds no plan, which a test below relies on.
        write_file("vehicle/ai/readme.txt", "AI cars\n");
        write_file("vehicle/driveable/readme.txt", "trucks\n");
    }
    void TearDown() override
    {
        // The order matters: manager and world let go of their units, the garbage collection then
        // destroys them, and only after that are their unit classes unregistered.
        traffic.clear();
        world.clear();
        unit_system_t::clean_garbage();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_vehicle_data_units(bindery);
        map_item_fixture_t::TearDown();
    }

    // The colour file with 39 keys (key 5 left out when asked), each value given by k.
    void write_colours(uint32_t (*value)(uint32_t), bool skip_five = false)
    {
        std::string body = "def colors {\n";
        // Leaving out key 5 makes a gap; the later keys keep their numbers, so color6 still holds
        // value(6).
        for (uint32_t k = 0; k < 39; ++k)
            if (!(skip_five && k == 5))
                body += "  color" + std::to_string(k) + ":\"" + std::to_string(value(k)) + "\"\n";
        write_file("def/car_colors.def", body + "}\n");
    }
    // Storage `which` of the world filled with traffic definitions of the allowed counts.
    void fill_storage(unsigned which, const std::vector<uint32_t>& allowed, bool attachable = false)
    {
        // A new storage replaces the previous one, so a test can call this repeatedly without
        // definitions adding up.
        world->vehicle_storages[which].set(make<vehicle_storage_u>());
        for (uint32_t count : allowed) {
            // A failed assertion here leaves only this helper; the calling test runs on with the
            // failure recorded.
            ASSERT_TRUE(world->vehicle_storages[which]->units.resize(world->vehicle_storages[which]->count() + 1));
            world->vehicle_storages[which]->units.last().set(make<traffic_vehicle_data_u>());
            auto* data = static_cast<traffic_vehicle_data_u*>(
                world->vehicle_storages[which]->get(world->vehicle_storages[which]->count() - 1));
            data->allowed_count = count;
            data->attachable = attachable;
        }
    }
    void load()
    {
        // Each load starts from a new manager, so no plan, colours or free ids carry over from the
        // one before.
        traffic.set(make<traffic_u>());
        traffic->load_definitions();
    }
    std::vector<entry_t> actual_plan() const
    {
        std::vector<entry_t> out;
        for (unsigned i = 0; i < traffic->plan.count(); ++i) {
            entry_t e{traffic->plan[i].definition, {}};
            for (unsigned k = 0; k < traffic->plan[i].colours.count(); ++k)
                e.colours.push_back(traffic->plan[i].colours[k]);
            out.push_back(e);
        }
        return out;
    }
    // The plan in building order, padded to 150 places, permuted as 15,000 swaps of a fresh
    // generator seeded 4357 permute it.
    static std::vector<entry_t> shuffled(std::vector<entry_t> plan)
    {
        // Padding entries stand for unplanned places: no definition and no colours. They take part
        // in the shuffle like the others.
        plan.resize(150, entry_t{0xFFFFFFFFu, {}});
        random_mt_t random(4357);
        for (int s = 0; s < 15000; ++s) {
            // Both numbers are drawn even when they turn out equal and the swap changes nothing;
            // leaving out a draw would shift every later swap.
            const unsigned a = random.rand_u(150);
            const unsigned b = random.rand_u(150);
            std::swap(plan[a], plan[b]);
        }
        return plan;
    }
    // Colour indices run on from first and wrap at 39: span(36, 3) is 36, 37, 38 and span(39, 1)
    // is 0.
    static std::vector<uint32_t> span(uint32_t first, uint32_t count)
    {
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < count; ++k)
            out.push_back((first + k) % 39);
        return out;
    }

    owner_ptr_t<traffic_u> traffic;
};

TEST_F(traffic_plan_test_t, colours_are_bytes_of_red_green_blue_alpha_and_missing_keys_are_white)
{
    // The lowest byte is red and the highest alpha: 0x80FF0000 gives red 0, green 0, blue 255 /
    // 255 = 1 and alpha 128 / 255 = 0.50196. It is written in decimal as 2164195328, beyond the
    // signed 32-bit range.
    write_colours([](uint32_t k) { return k == 0 ? 0x80FF0000u : k; }, true);
    load();
    ASSERT_EQ(traffic->colours.count(), 39u);
    EXPECT_EQ(traffic->colours[0].x, 0.0f);
    EXPECT_EQ(traffic->colours[0].y, 0.0f);
    EXPECT_FLOAT_EQ(traffic->colours[0].z, 1.0f);
    EXPECT_NEAR(traffic->colours[0].w, 0.50196f, 1e-5f);
    for (float channel : {traffic->colours[5].x, traffic->colours[5].y, traffic->colours[5].z, traffic->colours[5].w})
        EXPECT_FLOAT_EQ(channel, 1.0f);
    EXPECT_FLOAT_EQ(traffic->colours[7].x, 7.0f / 255.0f);
    // The value 7 fills only the lowest byte, so alpha is 0; a present key gets no opaque default.
    EXPECT_EQ(traffic->colours[7].w, 0.0f);
}

TEST_F(traffic_plan_test_t, the_sample_colour_table_has_39_opaque_colours)
{
    const char* data = std::getenv("MORVA_DATA_DIR");
    // Checked before use, since building a std::string from a null pointer is undefined. An unset
    // variable fails the test rather than skipping it.
    ASSERT_TRUE(data);
    std::ifstream in(std::string(data) + "/def/car_colors.def");
    ASSERT_TRUE(in);
    write_file("def/car_colors.def", std::string(std::istreambuf_iterator<char>(in), {}));
    load();
    ASSERT_EQ(traffic->colours.count(), 39u);
    for (unsigned k = 0; k < 39; ++k)
        EXPECT_EQ(traffic->colours[k].w, 1.0f) << k;
    EXPECT_FALSE(messages.has("[Traffic]")) << messages.all();
}

TEST_F(traffic_plan_test_t, a_missing_colour_file_gives_an_empty_table_silently)
{
    fill_storage(3, {UNLIMITED});
    load();
    EXPECT_EQ(traffic->colours.count(), 0u);
    EXPECT_FALSE(messages.has("car_colors")) << messages.all();
    // Without colours every vehicle is white.
    const vec4 white = traffic->vehicle_colour(3);
    EXPECT_EQ(white.x + white.y + white.z + white.w, 4.0f);
}

TEST_F(traffic_plan_test_t, plans_follow_the_allowed_counts_and_are_shuffled_from_seed_4357)
{
    write_colours([](uint32_t k) { return k; });
    struct case_t {
        const char* name;
        std::vector<uint32_t> allowed;
        std::vector<entry_t> unshuffled;
    };
    std::vector<case_t> cases;
    {
        // 0 gets nothing; 13 gets 13 blocks of three; one unlimited takes 137 slots of width 1 (39
        // / 137 is 0, and a width is at least 1), the colours wrapping.
        case_t c{"zero, thirteen, unlimited", {0, 13, UNLIMITED}, {}};
        // Limited definitions come first in building order. 39 / 13 = 3 colours each, so entry 12
        // ends on colour 38 and each colour is used once.
        for (uint32_t e = 0; e < 13; ++e)
            c.unshuffled.push_back({1, span(3 * e, 3)});
        for (uint32_t k = 0; k < 137; ++k)
            c.unshuffled.push_back({2, span(k, 1)});
        cases.push_back(c);
    }
    {
        case_t c{"five unlimited", {UNLIMITED, UNLIMITED, UNLIMITED, UNLIMITED, UNLIMITED}, {}};
        // 150 / 5 = 30 places each with a width of 39 / 30 = 1, so colours 30 to 38 stay unused.
        for (uint32_t d = 0; d < 5; ++d)
            for (uint32_t k = 0; k < 30; ++k)
                c.unshuffled.push_back({d, span(k, 1)});
        cases.push_back(c);
    }
    {
        // 150 - 10 = 140 over three: 46 each, two left for the first two in the last colour.
        case_t c{"remainder", {10, UNLIMITED, UNLIMITED, UNLIMITED}, {}};
        // 39 / 10 = 3 colours per entry, which uses colours 0 to 29 and leaves nine over.
        for (uint32_t e = 0; e < 10; ++e)
            c.unshuffled.push_back({0, span(3 * e, 3)});
        for (uint32_t d = 1; d <= 3; ++d)
            for (uint32_t k = 0; k < 46; ++k)
                c.unshuffled.push_back({d, span(k, 1)});
        // The leftover places follow all the full shares, at 148 and 149 before the shuffle.
        c.unshuffled.push_back({1, {38}});
        c.unshuffled.push_back({2, {38}});
        cases.push_back(c);
    }
    for (const case_t& c : cases) {
        fill_storage(3, c.allowed);
        load();
        EXPECT_EQ(actual_plan(), shuffled(c.unshuffled)) << c.name;
        if (c.allowed.size() == 5) {
            // Places of the five unlimited definitions' plan worked out apart from the code:
            // the twister seeded 4357 (its first word 3510405877), 15,000 swaps of the places
            // (word * 150) >> 32 of two words each. Before the shuffle place 30 d + k holds
            // definition d with colour k.
            const std::vector<entry_t> plan = actual_plan();
            ASSERT_EQ(plan.size(), 150u);
            // shuffled() uses the engine's own generator, so these fixed places also catch a
            // change in the generator itself. Place 0, for example, holds definition 1 with colour
            // 0, which began at place 30.
            const struct {
                unsigned place;
                entry_t entry;
            } pins[] = {{0, {1, {0}}}, {1, {0, {18}}}, {2, {0, {25}}}, {75, {2, {18}}}, {149, {0, {29}}}};
            for (const auto& pin : pins)
                EXPECT_EQ(plan[pin.place], pin.entry) << "place " << pin.place;
        }
        EXPECT_EQ(traffic->free_count, 150u) << c.name;
        // The stack's top is its last element, and with all 150 places planned the ids lie in
        // ascending order.
        EXPECT_EQ(traffic->free_ids[149], 149u) << "the next spawn takes id 149";
        // A second manager on the same data agrees.
        const std::vector<entry_t> first = actual_plan();
        load();
        EXPECT_EQ(actual_plan(), first) << c.name;
    }
}

TEST_F(traffic_plan_test_t, faulty_data_spawns_only_planned_slots)
{
    write_colours([](uint32_t k) { return k; });
    struct case_t {
        const char* name;
        std::vector<uint32_t> allowed;
        uint32_t planned;
    };
    // 13 limited entries leave 137 places without a definition; 100 + 80 = 180 is cut to 150; no
    // definitions leave the free stack empty, and the loops below do not run.
    for (const case_t& c : {case_t{"no unlimited definition", {13}, 13},
                            case_t{"more than 150 limited", {100, 80}, 150}, case_t{"no definition", {}, 0}}) {
        fill_storage(3, c.allowed);
        load();
        EXPECT_EQ(traffic->free_count, c.planned) << c.name;
        // The shuffle scatters the planned places, so the free ids need not be 0 to 12; each must
        // still lead to a definition.
        for (uint32_t i = 0; i < traffic->free_count; ++i)
            EXPECT_TRUE(traffic->planned_definition(traffic->free_ids[i])) << c.name;
        for (uint32_t i = 1; i < traffic->free_count; ++i)
            EXPECT_LT(traffic->free_ids[i - 1], traffic->free_ids[i]) << "the free stack keeps its order";
    }
    // 100 limited entries of 39 colours: no colours each; the colour is white.
    fill_storage(3, {100, UNLIMITED});
    load();
    // The unlimited definition takes the remaining 50 places, so each id is free to spawn.
    EXPECT_EQ(traffic->free_count, 150u);
}

TEST_F(traffic_plan_test_t, without_the_ai_folder_no_plan_is_built)
{
    // SetUp made the folder, so it has to go before the manager loads.
    std::filesystem::remove_all(m_dir + "/vehicle/ai");
    fill_storage(3, {UNLIMITED});
    traffic.set(make<traffic_u>());
    traffic->load_definitions();
    EXPECT_TRUE(messages.has("can't init model storage")) << messages.all();
    EXPECT_EQ(traffic->plan.count(), 0u);
    EXPECT_EQ(traffic->free_count, 0u);
    EXPECT_EQ(traffic->outputs[1], -130.0f) << "the fuzzy sets are set all the same";
}

TEST_F(traffic_plan_test_t, choices_come_from_the_truck_and_trailer_storages)
{
    // Only the definitions in storage 4 are attachable, and no storage is filled with trailers, so
    // the truck choices are set and the trailer choices stay empty.
    fill_storage(3, {UNLIMITED});
    fill_storage(4, {UNLIMITED, UNLIMITED}, true);
    load();
    for (const auto& choice : traffic->truck_choices)
        EXPECT_TRUE(choice) << "a truck choice";
    for (const auto& choice : traffic->trailer_choices)
        EXPECT_FALSE(choice) << "no traffic trailers: no trailer choice";
}

}  // namespace

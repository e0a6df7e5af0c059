// traffic light item tests: binding to the world's timers, lamp switching by state and group, and the tinted light pool
#include <gtest/gtest.h>

#include "game/management/item/tr_light_item.h"
#include "game/management/traffic_light_timer.h"
#include "game/models/model_object.h"
#include "game/models/model_resource.h"
#include "game/physics/physics_actor.h"
#include "game/render/decal.h"
#include "mvcore/spatial/triangle_heap.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/management/item/sign_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// The sign fixture with the light class, the world's two timers and light definition 0:
// models of one, two and three lamp groups ("tl1" ... "tl3"), each a body and lamps
// "lamp1" to "lamp18" as parts 1 to 18, static, without collision; and the two pool
// materials.
class tr_light_test_t : public sign_fixture_t {
protected:
    void SetUp() override
    {
        // The base comes first: the unit system, the world and the server used below belong to it.
        sign_fixture_t::SetUp();
        ASSERT_TRUE(usystem->get_bank().register_class(tr_light_item_u::unit_descriptor));
        // The timers must exist before a light is built, since building binds the light to a word
        // inside one of them.
        world->make_light_timers();
        ASSERT_NE(world->light_timer(2), nullptr);
        // One definition alone, so index 1 is already out of range; the rebuild test depends on
        // that.
        ASSERT_TRUE(server->tr_lights.resize(1));
        for (unsigned n = 0; n < 3; ++n) {
            const std::string name = "model/light/tl" + std::to_string(n + 1);
            write_model(name, light_model());
            server->tr_lights[0].models[n] = obtain_model_desc(string(("/" + name + ".zmd").c_str()));
            ASSERT_TRUE(server->tr_lights[0].models[n]) << messages.all();
        }
        server->tr_lights[0].flags = false;
        for (const char* pool : {"trlight1", "trlight3"})
            write_file(std::string("material/decal/") + pool + ".mat", "material : \"kiv.test\" { }\n");
    }
    void TearDown() override
    {
        // The lights go first, since they point into timers the world holds. Garbage is then
        // collected while the light class is still registered, and the base closes last what it
        // opened first.
        lights.clear();
        world.clear();
        unit_system_t::clean_garbage();
        usystem->get_bank().unregister_class(tr_light_item_u::unit_descriptor);
        sign_fixture_t::TearDown();
    }

    static model_t light_model()
    {
        model_t model;
        model.slots = 1;
        model.looks.push_back({"default", {"/mat/a.mat"}, {0}});
        model.variants.push_back({"default", {}});
        // Part 0 is the body, so the index of a lamp equals the number in its name and the tests
        // can address lamps by number. The boxes are stacked 0.1 apart, from 3.1 for lamp 1 to 4.8
        // for lamp 18.
        for (int p = 0; p <= 18; ++p) {
            part_t part;
            part.name = p == 0 ? "body" : "lamp" + std::to_string(p);
            piece_t piece;
            add_box(&piece, {0.3f, 0.3f, 0.3f}, false, {{0, 3.0f + 0.1f * float(p), 0}, {}}, {1, 1});
            part.pieces.push_back(piece);
            model.parts.push_back(part);
        }
        return model;
    }

    // A new light built at the placement, kept by the fixture.
    tr_light_item_u* light(const placement_t& at, uint32_t slot, uint32_t approaches, uint32_t groups,
                           triangle_heap_t* triangles = nullptr)
    {
        unit_base_t* unit = usystem->create_unit(tr_light_item_u::unit_descriptor);
        EXPECT_NE(unit, nullptr);
        if (!unit || !lights.resize(lights.count() + 1))
            return nullptr;
        // The array takes the unit before it is built, so the pointer returned is borrowed: a test
        // must not delete it, and it is good until TearDown clears the array.
        lights.last().set(unit);
        tr_light_item_u* made = static_cast<tr_light_item_u*>(unit);
        made->build(0, at, slot, approaches, groups, triangles);
        return made;
    }

    owner_array_t<tr_light_item_u> lights;
    const placement_t ahead{vec3(0, 0, -6), quat_t(1, 0, 0, 0)};
};

TEST_F(tr_light_test_t, a_light_follows_the_state_word_of_its_slot_in_its_junctions_timer)
{
    traffic_light_timer_u* two = world->light_timer(2);
    traffic_light_timer_u* three = world->light_timer(3);
    const struct {
        uint32_t slot, approaches;
        // A pointer is compared, not a value, because a light reads its state through the timer's
        // own word. Four and two approaches use the timer of two, where slot 3 of 4 shares word 3
        // mod 2 = 1 with slot 1. Three approaches use the timer of three, with a word for each
        // slot.
        const uint32_t* word;
    } cases[] = {
        {3, 4, &two->states[1]}, {2, 4, &two->states[0]}, {2, 3, &three->states[2]}, {1, 2, &two->states[1]},
    };
    for (const auto& c : cases) {
        tr_light_item_u* l = light(ahead, c.slot, c.approaches, 1);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->state, c.word) << c.slot << "/" << c.approaches;
    }
}

TEST_F(tr_light_test_t, the_lamps_switch_in_two_passes_when_the_state_changes)
{
    traffic_light_timer_u* two = world->light_timer(2);
    tr_light_item_u* l = light(ahead, 0, 4, 1);
    ASSERT_NE(l, nullptr);
    model_object_u* object = l->model_object.get();
    ASSERT_NE(object, nullptr);
    // From none to go.
    ASSERT_EQ(two->states[0], TRAFFIC_LIGHT_GO);
    // Hidden beforehand, so that finding it visible afterwards proves the update switched it on.
    object->set_part_visible(3, false);
    l->update();
    EXPECT_EQ(l->shown_state, 1);
    EXPECT_TRUE(object->is_part_visible(3));
    EXPECT_FALSE(object->is_part_visible(6));
    // Go to change: the go lamp goes dark, the change lamp lights.
    two->update(9.5f);
    // Makes sure 9.5 s really brought the timer to the next state; otherwise the checks below
    // would test nothing.
    ASSERT_EQ(two->states[0], TRAFFIC_LIGHT_CHANGE);
    l->update();
    EXPECT_EQ(l->shown_state, 2);
    // Lamps are pairs of parts three apart, a lit one and its dark counterpart: 3 with 6 for go, 2
    // with 5 for change. The old pair has to be turned back (3 off, 6 on) as well as the new one
    // turned over (2 on, 5 off).
    EXPECT_TRUE(object->is_part_visible(2));
    EXPECT_TRUE(object->is_part_visible(6));
    EXPECT_FALSE(object->is_part_visible(5));
    EXPECT_FALSE(object->is_part_visible(3));
}

TEST_F(tr_light_test_t, the_group_count_chooses_the_model_and_the_groups_switched)
{
    const struct {
        uint32_t groups;
        // The number asked for and the number switched differ: two groups pick the second model
        // but switch a single group, while three switch all three.
        uint32_t count;
        bool others_switched;
    } cases[] = {{2, 1, false}, {3, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.groups);
        tr_light_item_u* l = light(ahead, 0, 4, c.groups);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->group_count, c.count);
        model_object_u* object = l->model_object.get();
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->get_desc(), server->tr_lights[0].models[c.groups - 1].get());
        // Hidden first, so that their being visible later has to come from the update. Parts 15
        // and 18 are left as the model shows them, and there being hidden is the sign of
        // switching.
        for (uint32_t part : {9u, 12u})
            object->set_part_visible(part, false);
        l->update();
        EXPECT_TRUE(object->is_part_visible(3));
        EXPECT_FALSE(object->is_part_visible(6));
        // The further groups are numbered differently from the first: at go, 9 and 12 come on
        // while 15 and 18 go off. The two negated checks let one flag serve both directions.
        EXPECT_EQ(object->is_part_visible(9), c.others_switched);
        EXPECT_EQ(object->is_part_visible(12), c.others_switched);
        EXPECT_EQ(!object->is_part_visible(15), c.others_switched);
        EXPECT_EQ(!object->is_part_visible(18), c.others_switched);
    }
}

TEST_F(tr_light_test_t, a_light_rebuilt_without_its_definition_stands_without_model_and_body)
{
    tr_light_item_u* l = light(ahead, 0, 4, 1);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->model_object.get(), nullptr);
    ASSERT_NE(l->actor, nullptr);
    const struct {
        // The first row asks for a definition past the single one. The second asks for four groups
        // where the definition holds three models. Both have to end the same way.
        uint32_t definition, groups;
    } cases[] = {{1, 1}, {0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.definition);
        // A good build before each bad one, so that the second row does not start from a light the
        // first row already emptied.
        l->build(0, ahead, 0, 4, 1, nullptr);
        ASSERT_NE(l->model_object.get(), nullptr);
        l->build(c.definition, ahead, 0, 4, c.groups, nullptr);
        EXPECT_TRUE(messages.has("does not exist")) << messages.all();
        EXPECT_EQ(l->model_object.get(), nullptr);
        EXPECT_EQ(l->actor, nullptr);
        EXPECT_TRUE(l->shapes.is_empty());
    }
}

TEST_F(tr_light_test_t, the_light_pool_takes_the_state_colour_fading_from_100_m_to_200_m)
{
    road_item_u* road = straight(-30, 60);
    segment_t* segment = built(road);
    ASSERT_NE(segment, nullptr);
    triangle_heap_t heap;
    segment->add_triangles(heap);
    tr_light_item_u* l = light(ahead, 0, 4, 1, &heap);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->light_pool, nullptr) << messages.all();
    ASSERT_NE(l->actor, nullptr);
    r_proto_t* proto = l->light_pool->pieces[0].proto;
    world->lamps_on = 1;
    // The pool takes its colour from the shown state, so the light has to have read its timer once
    // before it is drawn.
    l->update();
    struct {
        float distance;
        bool queued;
        // Full strength is 0x8F = 143, as at 90 m. At 150 m the fade over squared distance leaves
        // (200² - 150²) / (200² - 100²) = 17500 / 30000 = 0.583, and 143 * 0.583 gives 83, or
        // 0x53. The far end is exclusive: at exactly 200 m nothing is drawn.
        uint32_t colour;
    } const cases[] = {{150, true, 0xFF005300u}, {90, true, 0xFF008F00u}, {200, false, 0x12345678u}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        l->actor->set_world_placement(placement_t(vec3(0, 0, -c.distance), ahead.orientation));
        // Reset for each row, so the last one shows that a pool out of range keeps its colour, and
        // the row at 90 m that the colour is written even where nothing fades.
        l->light_pool->colour = 0x12345678u;
        l->draw();
        EXPECT_EQ(is_queued(proto), c.queued);
        EXPECT_EQ(l->light_pool->colour, c.colour);
        flush();
    }
    // No pool by day, nor from a light knocked over.
    l->actor->set_world_placement(ahead);
    world->lamps_on = 0;
    l->draw();
    EXPECT_FALSE(is_queued(proto));
    world->lamps_on = 1;
    // The flag is set by hand with the body still in place and the lamps on again, so it alone can
    // be what suppresses the pool.
    l->knocked_over = true;
    l->draw();
    EXPECT_FALSE(is_queued(proto));
    flush();
}

}  // namespace

// particle tests: emission timing and spacing, fades and colours, the vehicle and model switches, repeatable runs, the guarded faults and the sprites written per proto
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "game/management/item/model_item.h"
#include "game/models/model_resource.h"
#include "game/models/ptr_map.h"
#include "game/scene/particle_set.h"
#include "game/scene/scene.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

// These tests drive particle sets with hand-picked time steps and compare the particles, colour
// tables and sprite data with values worked out by hand. The fixture builds a flat four-vertex
// sprite, and make_set wires one generator to it, lets the test change the generator, and only
// then attaches the set. From there a test calls advance with a step in seconds and reads the
// generator back through gen and particles; only the sprite test goes on to draw. The fixture owns
// the sets, so the pointers the tests hold are borrowed until TearDown.
const quat_t none(1.0f, 0.0f, 0.0f, 0.0f);

// The segment fixture (a world with the scene's sets) with a four-vertex sprite model.
class particle_test_t : public segment_fixture_t {
protected:
    void SetUp() override
    {
        segment_fixture_t::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be asked for
        // here before the world is used.
        if (HasFatalFailure())
            return;
        modelc::model_t model = simple_model();
        modelc::piece_t& quad = model.parts[0].pieces[0];
        quad.vertices.clear();
        // Only the first corner spells out its type; the other braces take it from there. Adding
        // 0.5 turns a corner into its texture coordinate, so (-0.5, 0.5) gets (0, 1).
        for (const auto& corner : {std::array<float, 2>{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}}) {
            modelc::vertex_t v;
            v.position = {corner[0], corner[1], 0.0f};
            v.uv = {corner[0] + 0.5f, corner[1] + 0.5f};
            quad.vertices.push_back(v);
        }
        // Two triangles sharing the diagonal from corner 0 to corner 2, six indices a sprite. The
        // sprite test's index counts rest on this.
        quad.indices = {0, 1, 2, 0, 2, 3};
        desc = load("smoke", model);
        ASSERT_TRUE(desc);
        sprite.set(desc->create_template(0, 0, true));
        ASSERT_TRUE(sprite);
        ASSERT_EQ(sprite->get_vertex_count(0), 4u);
    }
    void TearDown() override
    {
        // Users go before what they use: the sets whose generators point at the sprite, then the
        // sprite, then the description it was created from, and the world last.
        sets.clear();
        sprite.clear();
        desc = {};
        segment_fixture_t::TearDown();
    }
    // A set of the class with one generator on the sprite, changed by the caller before
    // the set is attached at the position.
    template <class S = model_particle_u>
    S* make_set(const std::function<void(particle_gen&)>& setup = {}, const vec3& at = {0, 0, 0},
                ptr_map_t* state = nullptr)
    {
        sets.emplace_back();
        sets.back().set(usystem->create_unit(S::unit_descriptor));
        S* set = static_cast<S*>(sets.back().get());
        // EXPECT and a plain return, because the ASSERT macros only work in functions returning
        // void.
        EXPECT_TRUE(set && set->gen_array.resize(1));
        if (!set)
            return nullptr;
        set->gen_array[0].set(usystem->create_unit(particle_gen::unit_descriptor));
        particle_gen* gen = set->gen_array.get(0);
        gen->model.set(sprite.get());
        // No random offset, so that positions can be compared with exact expected values; a test
        // that wants scatter sets it in its setup.
        gen->particle_displacement = vec3(0.0f, 0.0f, 0.0f);
        // The setup must run before attach: limits such as the shortest life and the largest
        // particle count show in the generator's fields once make_set returns.
        if (setup)
            setup(*gen);
        set->attach(nullptr, placement_t(at, none), state);
        return set;
    }
    static particle_gen& gen(particle_set_u* set) { return *set->gen_array.get(0); }
    // Collects pointers in the generator's list order, not copies, so a later advance changes what
    // they show or may end the particles. Gather them again after each step.
    static std::vector<const particle_t*> particles(particle_set_u* set)
    {
        std::vector<const particle_t*> out;
        for (const particle_t* p = gen(set).first_particle(); p; p = p->next)
            out.push_back(p);
        return out;
    }

    resource_tie_t<model_desc_u> desc;
    owner_ptr_t<model_template_u> sprite;
    std::vector<owner_ptr_t<particle_set_u>> sets;
};

TEST_F(particle_test_t, the_defaults_emit_every_eighth_of_a_second_and_hold_at_most_25)
{
    particle_set_u* set = make_set();
    ASSERT_TRUE(set);
    EXPECT_FLOAT_EQ(gen(set).get_interval(), 0.125f);
    unsigned most = 0;
    // A step of zero still makes one particle; the four steps of one interval each below then
    // bring the count to five.
    set->advance(0.0f);  // the first frame emits at once
    EXPECT_EQ(gen(set).get_particle_count(), 1u);
    for (int frame = 0; frame < 4; ++frame)
        set->advance(0.125f);
    EXPECT_EQ(gen(set).get_particle_count(), 5u);
    // Ten more seconds would bring 85 particles in all if none died, so a peak of 25 shows that
    // old ones make way. The count is sampled after every step to catch the peak.
    for (int frame = 0; frame < 80; ++frame) {
        set->advance(0.125f);
        most = std::max(most, gen(set).get_particle_count());
    }
    EXPECT_EQ(most, 25u);
}

TEST_F(particle_test_t, the_first_update_spreads_its_particles_from_the_emitter_back_to_where_it_was)
{
    particle_set_u* set = make_set([](particle_gen& g) { g.list_order_up = true; }, vec3(0.0f, 0.0f, 0.0f));
    ASSERT_TRUE(set);
    // The set moved 4 m along x since it was attached.
    set->node.set_relative(placement_t(vec3(4.0f, 0.0f, 0.0f), none));
    // Half a second at an interval of 0.125 s has four gaps and so five particles. Spread over the
    // 4 m moved they lie 1 m apart, from x = 4 at the emitter's new place back to x = 0.
    set->advance(0.5f);
    const std::vector<const particle_t*> made = particles(set);
    ASSERT_EQ(made.size(), 5u);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_NEAR(made[i]->position.x, 4.0f - float(i), 1e-5f) << i;
}

TEST_F(particle_test_t, alpha_rises_over_the_attack_and_colours_follow_the_life_scale)
{
    // The colour has red in its lowest byte and blue in its third. Key position 0 is birth, yet it
    // fills table entry 255, because the table is indexed by the life left, which runs down.
    particle_set_u* set = make_set([](particle_gen& g) {
        g.alpha_attack_time = 0.5f;
        g.base_alpha = 0.8f;
        g.list_order_up = true;
        g.key_pos.clear();
        g.key_color.clear();
        g.key_pos.append(0);
        g.key_pos.append(255);
        g.key_color.append(0x000000FFu);  // birth: red
        g.key_color.append(0x00FF0000u);  // death: blue
        g.build_colour_table();
    });
    ASSERT_TRUE(set);
    set->advance(0.0f);
    ASSERT_EQ(gen(set).get_particle_count(), 1u);
    const particle_t* first = gen(set).first_particle();
    EXPECT_EQ(first->alpha, 0.0f);
    set->advance(0.25f);
    // Half of the 0.5 s attack has passed, so alpha is half of the base: 0.8 x 0.25 / 0.5 = 0.4.
    // The colour's top byte carries the same value scaled to 255.
    EXPECT_NEAR(first->alpha, 0.4f, 1e-6f);
    EXPECT_EQ(first->colour >> 24, 102u);  // trunc(0.4 x 255)
    // A life longer than time_to_live reads entry 255 (birth) until it falls below.
    for (int frame = 0; frame < 8; ++frame)
        set->advance(0.125f);
    const uint32_t* table = gen(set).get_colour_table();
    EXPECT_EQ(table[255], 0x0000FFu);
    EXPECT_EQ(table[0], 0xFF0000u);
    unsigned longer = 0;
    for (const particle_t* p : particles(set)) {
        // The same lookup as the generator's, done by hand: a life of half of time_to_live gives
        // 127.5 and reads entry 127. Lives above time_to_live would index past the table, hence
        // the cap at 255.
        const float scale = p->life / gen(set).time_to_live * 255.0f;
        const uint32_t expected = scale >= 255.0f ? table[255] : table[uint32_t(scale)];
        EXPECT_EQ(p->colour & 0xFFFFFFu, expected);
        longer += p->life > gen(set).time_to_live;
    }
    // Without at least one such life the capped branch above would go untested.
    EXPECT_GT(longer, 0u) << "some randomised lives exceed time_to_live";
}

TEST_F(particle_test_t, the_vehicle_word_and_the_model_segment_switch_emission)
{
    // No state entry: keeps emitting.
    vehicle_particle_u* loose = make_set<vehicle_particle_u>([](particle_gen&) {});
    ASSERT_TRUE(loose);
    // The bit of the state word this set listens to. With no word to read, update must leave
    // emission on.
    loose->active_flag = 0x2;
    for (int frame = 0; frame < 3; ++frame) {
        loose->advance(0.125f);
        loose->update();
    }
    EXPECT_TRUE(loose->emitting);

    // The map holds the word's address, so changing the word later is seen by the set without
    // attaching it again. The entry is keyed by the class's unit descriptor.
    uint32_t word = 0x2;
    ptr_map_t state;
    ASSERT_TRUE(state.insert(&vehicle_particle_u::unit_descriptor, &word));
    vehicle_particle_u* exhaust = make_set<vehicle_particle_u>({}, vec3(0, 0, 0), &state);
    ASSERT_TRUE(exhaust);
    exhaust->active_flag = 0x2;
    exhaust->update();
    exhaust->advance(0.125f);
    const unsigned lit = gen(exhaust).get_particle_count();
    EXPECT_GT(lit, 0u);
    // 0x1 lacks the bit 0x2, so a word that is not zero still switches this set off.
    word = 0x1;
    exhaust->update();  // sees the clear bit: the next step emits nothing
    EXPECT_FALSE(exhaust->emitting);
    exhaust->advance(0.125f);
    EXPECT_EQ(gen(exhaust).get_particle_count(), lit);

    // A model item's sets stop while its segment is hidden.
    owner_ptr_t<model_item_u> item;
    item.set(usystem->create_unit(model_item_u::unit_descriptor));
    ASSERT_TRUE(item);
    model_particle_u* smoke = make_set();
    ASSERT_TRUE(item->hookups.resize(1));
    // The item gets a clone of its own, since the original stays owned by the fixture's list.
    item->hookups[0].set(smoke->clone());
    particle_set_u* held = static_cast<particle_set_u*>(item->hookups.get(0));
    item->on_segment_active(false);
    EXPECT_FALSE(held->emitting);
    item->on_segment_active(true);
    EXPECT_TRUE(held->emitting);
}

TEST_F(particle_test_t, seeded_runs_repeat)
{
    // Each run makes a fresh set with random offset, size and spin, and records five values per
    // particle after every step. The traces are compared exactly, so random draws carrying on from
    // the first set would show as a difference.
    const auto run = [this] {
        particle_set_u* set = make_set([](particle_gen& g) {
            g.particle_displacement = vec3(0.5f, 0.2f, 0.5f);
            g.particle_size_var = vec2(0.3f, 0.3f);
            g.rotation_speed = 1.0f;
        });
        std::vector<float> trace;
        for (int frame = 0; frame < 12; ++frame) {
            set->advance(0.1f);
            for (const particle_t* p : particles(set))
                trace.insert(trace.end(), {p->position.x, p->position.z, p->size.x, p->life, p->spin});
        }
        return trace;
    };
    const std::vector<float> first = run();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(run(), first);
}

TEST_F(particle_test_t, colour_keys_out_of_range_or_short_never_write_outside_the_table)
{
    // Table entry 127 is key position 128, as entries run backwards from 255. With positions
    // clamped to 0 and 255, red there is 255 x 128 / 255 = 0x80; blending between -5 and 300
    // unclamped would give about 111. In the last case the position 100 has no colour and is
    // dropped, leaving 255 - 128 = 0x7F.
    struct case_t {
        const char* what;
        std::vector<int32_t> pos;
        std::vector<uint32_t> colours;
        uint32_t at_255, at_128, at_0;
    } cases[] = {
        {"no keys: white", {}, {}, 0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu},
        {"one key fills", {40}, {0x123456u}, 0x123456u, 0x123456u, 0x123456u},
        {"positions clamped", {-5, 300}, {0x000000u, 0x0000FFu}, 0x000000u, 0x000080u, 0x0000FFu},
        {"the shorter array counts", {0, 255, 100}, {0x0000FFu, 0x000000u}, 0x0000FFu, 0x00007Fu, 0x000000u},
    };
    for (const case_t& c : cases) {
        owner_ptr_t<particle_gen> g;
        g.set(usystem->create_unit(particle_gen::unit_descriptor));
        ASSERT_TRUE(g);
        g->key_pos.clear();
        g->key_color.clear();
        for (int32_t p : c.pos)
            g->key_pos.append(p);
        for (uint32_t colour : c.colours)
            g->key_color.append(colour);
        g->build_colour_table();
        const uint32_t* table = g->get_colour_table();
        EXPECT_EQ(table[255], c.at_255) << c.what;
        EXPECT_EQ(table[127], c.at_128) << c.what;
        EXPECT_EQ(table[0], c.at_0) << c.what;
    }
}

TEST_F(particle_test_t, a_zero_life_and_a_zero_frame_are_safe)
{
    particle_set_u* set = make_set([](particle_gen& g) { g.time_to_live = 0.0f; });
    ASSERT_TRUE(set);
    // Attaching raises a life of zero to this floor, which keeps the division by time_to_live
    // finite.
    EXPECT_FLOAT_EQ(gen(set).time_to_live, 0.0001f);

    particle_set_u* moved = make_set();
    moved->node.set_relative(placement_t(vec3(3.0f, 0.0f, 0.0f), none));
    moved->advance(0.0f);  // timer exactly 0: no step, no division by it
    ASSERT_EQ(gen(moved).get_particle_count(), 1u);
    EXPECT_TRUE(std::isfinite(gen(moved).first_particle()->position.x));
    EXPECT_FLOAT_EQ(gen(moved).first_particle()->position.x, 3.0f);
}

TEST_F(particle_test_t, an_interval_below_the_timers_precision_emits_at_most_the_kept_count_and_the_update_returns)
{
    // 200,000 particles over a life of 0.0001 s: an interval of 5e-10 s, lost against the
    // timer after one frame. The count is cut to 65,535, said once.
    particle_set_u* set = make_set([](particle_gen& g) {
        g.time_to_live = 0.0f;
        g.particles_max_count = 200000;
    });
    ASSERT_TRUE(set);
    const uint32_t kept = 65535;
    EXPECT_EQ(gen(set).particles_max_count, kept);
    EXPECT_EQ(messages.count_of("asks for 200000 particles; it keeps at most 65535"), 1u) << messages.all();
    // At the kept count one frame of 1/60 s spans about eleven million intervals, so only the
    // limit on the count keeps the work bounded.
    for (int frame = 0; frame < 3; ++frame) {
        set->advance(1.0f / 60.0f);
        EXPECT_LE(gen(set).get_particle_count(), kept);
        EXPECT_GT(gen(set).get_timer(), 0.0f);
    }
    // A proto holds 16,383 four-vertex sprites, 65,532 vertices, so 65,535 particles need 65,534 /
    // 16,383 + 1 = 5 protos.
    EXPECT_EQ(gen(set).get_proto_count(), (kept - 1) / 16383u + 1u);
    // A long frame at the kept count fills the room and no more.
    particle_set_u* steady = make_set([](particle_gen& g) {
        g.time_to_live = 1.0f;
        g.particles_max_count = 11;
    });
    // Eleven particles over a life of 1 s leave ten gaps of 0.1 s. The 0.05 s left after the
    // fourth particle stays in the timer for the next step.
    steady->advance(0.35f);
    EXPECT_EQ(gen(steady).get_particle_count(), 4u) << "at 0, 0.1, 0.2 and 0.3 s";
    EXPECT_NEAR(gen(steady).get_timer(), 0.05f, 1e-5f);
    steady->advance(10.0f);
    EXPECT_EQ(gen(steady).get_particle_count(), 11u) << "the old ones died; the new ones fill the room, no more";
}

TEST_F(particle_test_t, sprites_are_written_per_proto_with_index_bases_and_overflow_into_a_further_proto)
{
    particle_set_u* set = make_set([](particle_gen& g) { g.particles_max_count = 3; });
    ASSERT_TRUE(set);
    set->advance(0.0f);
    set->advance(1.5f);
    set->advance(1.5f);
    ASSERT_EQ(gen(set).get_particle_count(), 3u);
    ASSERT_EQ(gen(set).get_proto_count(), 1u);
    // Drawing writes the sprites: three of them make 12 vertices and 18 indices. Index 6 opens the
    // second sprite, at base 4; index 17 ends the third, at base 8 plus corner 3, so 11.
    set->draw();
    const particle_proto_t* proto = gen(set).get_proto(0);
    EXPECT_EQ(proto->vertex_count, 12u);
    EXPECT_EQ(proto->index_count, 18u);
    EXPECT_EQ(proto->indices[6], 4u);
    EXPECT_EQ(proto->indices[17], 11u);
    EXPECT_EQ(proto->proto->params, scene_sprite_set());
    EXPECT_TRUE(is_queued(proto->proto));

    // 20,000 four-vertex sprites pass 65,535 vertices: a second proto of the same material.
    particle_set_u* big = make_set([](particle_gen& g) { g.particles_max_count = 20000; });
    ASSERT_TRUE(big);
    ASSERT_EQ(gen(big).get_proto_count(), 2u);
    // Sprites are never split between protos: a 16,384th would bring the first to 65,536 vertices.
    // The other 3,617 go to the second, whose room is cut to fit them.
    EXPECT_EQ(gen(big).get_proto(0)->vertex_capacity, 16383u * 4u);
    EXPECT_EQ(gen(big).get_proto(1)->vertex_capacity, (20000u - 16383u) * 4u);
    EXPECT_EQ(gen(big).get_proto(1)->proto->material, gen(big).get_proto(0)->proto->material);
}

}  // namespace

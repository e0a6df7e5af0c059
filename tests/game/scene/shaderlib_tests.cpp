// shader library: queue choice, sort orders, drawing and flushing, procedural textures, registration, and the game's parameter packets
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scene/dry_effect.h"
#include "game/scene/dynamic_texture.h"
#include "game/scene/effect_packets.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_queue.h"
#include "tests/game/scene/game_effect_fixture.h"

using namespace morva;

namespace {

// Both choosers work by precedence. For the game 0x10000 decides first, then 0x200, then 0x10. For
// dry a flag set without 0x100 and 0x10000 gives queue 0, and 0x200 and 0x10 change nothing in the
// rows here.
TEST(shaderlib_queue_choice, game_and_dry_flags_map_to_their_queues)
{
    // The digit at 0x100000 is compared as a number and not bit by bit: with 0x200 and 0x10, a 3
    // picks queue 3 and a 4 picks queue 4, but a 7 falls back to queue 2. It has no effect without
    // 0x200 for the game or 0x10000 for dry.
    struct case_t {
        uint32_t flags;
        unsigned game, dry;
    } cases[] = {
        {0, 0, 0},
        {0x10, 1, 0},
        {0x100, 0, 1},
        {0x10000, 5, 6},
        {0x10000 | 0x200 | 0x10 | 0x300000, 5, 7},
        {0x10000 | 0x100 | 0x300000, 5, 3},
        {0x10000 | 0x100 | 0x400000, 5, 4},
        {0x10000 | 0x100 | 0x500000, 5, 2},
        {0x10000 | 0x400000, 5, 8},
        {0x200, 6, 0},
        {0x200 | 0x400000, 8, 0},
        {0x200 | 0x300000, 7, 0},
        {0x200 | 0x10, 2, 0},
        {0x200 | 0x10 | 0x300000, 3, 0},
        {0x200 | 0x10 | 0x400000, 4, 0},
        {0x200 | 0x10 | 0x700000, 2, 0},
        {0x100 | 0x10 | 0x300000, 1, 1},
    };
    for (const case_t& c : cases) {
        EXPECT_EQ(shaderlib_select_queue(c.flags), c.game) << std::hex << c.flags;
        EXPECT_EQ(dry_select_queue(c.flags), c.dry) << std::hex << c.flags;
    }
}

// Writes its id and the time into a shared log at each update, so the log shows the order of the
// calls. Without a log it merely takes up a place in the list.
class counting_texture_t : public dynamic_texture_t {
public:
    explicit counting_texture_t(std::vector<std::pair<int, float>>* log = nullptr, int id = 0) : m_log(log), m_id(id) {}
    void update(float time) override
    {
        if (m_log)
            m_log->push_back({m_id, time});
    }

private:
    // Borrowed from the test, which has to keep the log alive as long as the texture may be
    // updated.
    std::vector<std::pair<int, float>>* m_log;
    int m_id;
};

// Reads the list through the library's own count and accessor, in list order, so a test can
// compare places as well as members.
std::vector<dynamic_texture_t*> texture_list()
{
    std::vector<dynamic_texture_t*> out;
    for (unsigned i = 0; i < shaderlib_dynamic_texture_count(); ++i)
        out.push_back(shaderlib_dynamic_texture(i));
    return out;
}

TEST(shaderlib_dynamic_textures, are_renewed_in_order_and_removed_by_moving_the_last_in)
{
    message_capture_t messages;
    std::vector<std::pair<int, float>> log;
    counting_texture_t a(&log, 1), b(&log, 2), c(&log, 3), stranger;
    for (dynamic_texture_t* texture : {&a, &b, &c})
        ASSERT_TRUE(shaderlib_add_dynamic_texture(texture));
    shaderlib_update(2.5f);
    EXPECT_EQ(log, (std::vector<std::pair<int, float>>{{1, 2.5f}, {2, 2.5f}, {3, 2.5f}}));

    // A texture never added leaves the list as it is.
    shaderlib_remove_dynamic_texture(&stranger);
    EXPECT_EQ(texture_list(), (std::vector<dynamic_texture_t*>{&a, &b, &c}));
    // Removing the first of a, b, c moves the last one into the gap and leaves c, b. The order of
    // renewal is therefore not kept across a removal.
    shaderlib_remove_dynamic_texture(&a);
    EXPECT_EQ(texture_list(), (std::vector<dynamic_texture_t*>{&c, &b}));

    // The list holds sixteen; a seventeenth is refused with a message.
    std::vector<counting_texture_t> more(14);
    // Fourteen join the two that are left, which makes sixteen. The vector is built at full size
    // and does not grow, so the addresses handed to the library stay valid.
    for (counting_texture_t& texture : more)
        ASSERT_TRUE(shaderlib_add_dynamic_texture(&texture));
    EXPECT_EQ(shaderlib_dynamic_texture_count(), 16u);
    EXPECT_FALSE(shaderlib_add_dynamic_texture(&a));
    EXPECT_TRUE(messages.has("[shaderlib] No room for a further dynamic texture (16 in use).")) << messages.all();
    EXPECT_EQ(shaderlib_dynamic_texture_count(), 16u);

    // The list belongs to the process and holds plain pointers to these local objects, so they
    // must be taken out before the test returns.
    for (counting_texture_t& texture : more)
        shaderlib_remove_dynamic_texture(&texture);
    shaderlib_remove_dynamic_texture(&b);
    shaderlib_remove_dynamic_texture(&c);
    EXPECT_EQ(shaderlib_dynamic_texture_count(), 0u);
}

using shaderlib_test_t = game_effect_test_t;

TEST_F(shaderlib_test_t, the_library_makes_nine_queues_and_registers_its_classes)
{
    ASSERT_EQ(shaderlib_queue_count(), 9u);
    for (unsigned i = 0; i < 9; ++i)
        EXPECT_NE(shaderlib_queue(i), nullptr) << i;
    // One past the last queue answers null instead of reading beyond the queues.
    EXPECT_EQ(shaderlib_queue(9), nullptr);

    for (const char* name : {"dry", "dry_pass", "drypp_texprojection", "kivq_untextured", "kivq_untextured_pass",
                             "kivq_water", "kivq_water_pass"})
        EXPECT_NE(bank->get_descriptor(string(name)), nullptr) << name;
    for (const char* name : {"kivq_effect", "kivq_effect_pass"})
        EXPECT_EQ(bank->get_descriptor(string(name)), nullptr) << name;
    // The parameter packets are looked up in the default unit system, the effect classes above in
    // the bank of the fixture.
    unit_bank_t& packets = unit_system_t::get_default()->get_bank();
    for (const char* name : {"kivqpp_model", "kivqpp_scene_light", "kivqpp_truck_light", "kivqpp_paint",
                             "kivqpp_texcoordinate"})
        EXPECT_NE(packets.get_descriptor(string(name)), nullptr) << name;
    cvar_t* factor = cvar_get("fx_flat_factor");
    ASSERT_NE(factor, nullptr);
    EXPECT_STREQ(factor->get_text(), "0.4");
    EXPECT_EQ(factor->stored, 0);

    // Unregistering takes the cvar and the packet classes; the effect classes stay.
    shaderlib_unregister_units();
    // The cvar is gone from here on, so the pointer taken above is not used again.
    EXPECT_EQ(cvar_get("fx_flat_factor"), nullptr);
    EXPECT_EQ(packets.get_descriptor(string("kivqpp_paint")), nullptr);
    EXPECT_NE(bank->get_descriptor(string("kivq_sky")), nullptr);
    // Registers again so that the test ends in the state in which it began.
    ASSERT_TRUE(shaderlib_register_units());
}

TEST_F(shaderlib_test_t, an_effect_set_up_before_the_queues_exist_draws_nothing_and_says_so)
{
    // The queues are taken away first, so an effect that asks for queue 0 finds none. It is still
    // created, with a null queue and a message, and does not fail.
    shaderlib_free_queues();
    effect_u* effect = make_effect("early", "kivq_untextured", 0, 5);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->get_queue(), nullptr);
    EXPECT_TRUE(messages.has("[shaderlib] Render queue 0 does not exist (0 made)")) << messages.all();
    ASSERT_TRUE(shaderlib_alloc_queues());
}

// Protos of three materials filed into queues 0 and 3: queue 0 groups each material's
// protos, queue 3 orders by bias alone and keeps the filing order among equals.
TEST_F(shaderlib_test_t, queues_sort_by_material_bias_grouped_or_in_filing_order)
{
    ASSERT_NE(make_effect("sorted", "kivq_untextured", 0, 5), nullptr);
    // Each entry holds its proto by value in an array that does not move, so the address of a
    // proto identifies its entry after sorting.
    struct filed_t {
        const char* material;
        r_proto_t proto{};
    } filed[] = {{"a"}, {"b"}, {"a"}, {"c"}, {"b"}, {"a"}};
    write_file("m/a.mat", "material : \"sorted\" { queue_bias : 0 }\n");
    write_file("m/b.mat", "material : \"sorted\" { queue_bias : 0 }\n");
    write_file("m/c.mat", "material : \"sorted\" { queue_bias : -1 }\n");
    for (filed_t& f : filed) {
        // The test holds one reference of its own for as long as the protos go in and out of the
        // queues; the last loop frees them.
        f.proto.ref_count = 1;
        f.proto.params = &params;
        f.proto.set_material(get_material(string((std::string("/m/") + f.material + ".mat").c_str())).get());
        ASSERT_NE(f.proto.material, nullptr);
    }
    for (unsigned index : {0u, 3u}) {
        SCOPED_TRACE(index);
        r_queue_t* queue = shaderlib_queue(index);
        for (filed_t& f : filed)
            gfx_queue_insert(queue, &f.proto);
        shaderlib_sort_queue(queue, index);
        std::string materials;
        std::vector<r_proto_t*> order;
        // Turns the sorted protos back into letters by address, so that grouping can be read as a
        // string such as "caaabb".
        for (r_proto_t* proto : queue->get_array()) {
            for (filed_t& f : filed)
                if (&f.proto == proto)
                    materials += f.material;
            order.push_back(proto);
        }
        if (index == 0) {
            // Material c has bias -1 and comes before the others. Both a and b have bias 0, so
            // either group may follow, as long as neither is split.
            EXPECT_EQ(materials.substr(0, 1), "c");
            EXPECT_TRUE(materials == "caaabb" || materials == "cbbaaa") << materials;
        } else {
            // Filed as a, b, a, c, b, a, the protos must come out as c, a, b, a, b, a. Comparing
            // pointers also catches two protos of the same material changing places, which the
            // letters would not show.
            EXPECT_EQ(order, (std::vector<r_proto_t*>{&filed[3].proto, &filed[0].proto, &filed[1].proto,
                                                      &filed[2].proto, &filed[4].proto, &filed[5].proto}));
        }
        // Empties the queue so that the same protos can be filed into the next one.
        gfx_queue_flush(queue);
    }
    for (filed_t& f : filed)
        f.proto.free();
}

TEST_F(shaderlib_test_t, rendering_and_flushing_empties_every_queue_and_clears_both_streams)
{
    // Flags 0x200 and 0x10 without a digit at 0x100000 select queue 2, where the proto is looked
    // for below.
    ASSERT_NE(make_effect("drawn", "kivq_untextured", 0x200 | 0x10, 5), nullptr);
    use_material("drawn", "drawn");
    gfx_queue_proto(&proto);
    EXPECT_EQ(shaderlib_queue(2)->get_array().count(), 1u) << messages.all();
    // Forgets the calls made while setting up, so the counts below belong to the rendering alone.
    rc.calls.clear();
    shaderlib_queue_render_and_flush(&rc);
    // Fatal, because the checks below index back from the end of the list.
    ASSERT_GE(rc.calls.size(), 3u);
    EXPECT_EQ(rc.count_of("draw"), 1u);
    EXPECT_EQ(rc.calls[rc.calls.size() - 2], "vertex_stream:null");
    EXPECT_EQ(rc.calls.back(), "index_stream:null");
    for (unsigned i = 0; i < shaderlib_queue_count(); ++i)
        EXPECT_EQ(shaderlib_queue(i)->get_array().count(), 0u) << i;
    // With the mark cleared the proto can be queued again, and a count of 1 shows that the queue
    // has kept no reference.
    EXPECT_FALSE(proto.flags & R_PROTO_QUEUED);
    EXPECT_EQ(proto.ref_count, 1);
}

TEST_F(shaderlib_test_t, packets_start_with_their_defaults_and_clones_carry_every_attribute)
{
    // A new paint packet tints nothing although its colour is green.
    EXPECT_FALSE(paint->use_color);
    EXPECT_EQ(paint->color, vec4(0.2f, 0.9f, 0.2f, 1.0f));
    // A new truck light lights with diffuse 0.5 and specular 0.1 from the eye along -z.
    EXPECT_EQ(truck->diffuse, vec4(0.5f, 0.5f, 0.5f, 0.0f));
    EXPECT_EQ(truck->specular, vec4(0.1f, 0.1f, 0.1f, 0.0f));
    // The fourth component is 1 for a position and 0 for the sun's direction below, so a
    // translation moves the one and not the other.
    EXPECT_EQ(truck->position, vec4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(truck->spot_direction, vec3(0.0f, 0.0f, -1.0f));
    EXPECT_EQ(truck->attenuation, vec3(1.0f, 1.0f, 0.0f));
    EXPECT_FLOAT_EQ(truck->spot_cutoff, 90.0f);
    EXPECT_EQ(sun->es_direction, vec4(0.0f, -1.0f, 0.0f, 0.0f));
    EXPECT_EQ(texcoord->matrix_2, mat4(1.0f));

    // The values differ from one attribute to the next, so a clone that skips or swaps one is
    // caught.
    sun->ambient = vec4(0.1f, 0.2f, 0.3f, 0.4f);
    sun->diffuse = vec4(0.5f, 0.6f, 0.7f, 0.8f);
    sun->specular = vec4(0.9f, 1.0f, 1.1f, 1.2f);
    sun->es_direction = vec4(1.0f, 0.0f, 0.0f, 0.0f);
    sun->environment = vec4(0.25f, 0.5f, 0.75f, 1.0f);
    auto* copy = static_cast<kivqpp_scene_light_u*>(sun->clone());
    ASSERT_NE(copy, nullptr);
    // The cast before it checks nothing at run time; the descriptor shows that the clone really is
    // a scene light.
    EXPECT_EQ(copy->get_descriptor(), &kivqpp_scene_light_u::unit_descriptor);
    EXPECT_EQ(copy->ambient, sun->ambient);
    EXPECT_EQ(copy->diffuse, sun->diffuse);
    EXPECT_EQ(copy->specular, sun->specular);
    EXPECT_EQ(copy->es_direction, sun->es_direction);
    EXPECT_EQ(copy->environment, sun->environment);
    // No owner pointer ever held the clone, so it has to be destroyed by hand.
    unit_base_t::destroy_unowned(copy);

    // The model packet takes a placement's matrix and answers it to the effects.
    EXPECT_EQ(*model->get_matrix(), mat4(1.0f));
    model->set_placement(placement_t(vec3(1.0f, 2.0f, 3.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    // The address is that of the packet's own field, so effects holding it see later placements
    // without asking again.
    EXPECT_EQ(model->get_matrix(), &model->matrix);
    // The quaternion is the identity, so only the translation 1, 2, 3 shows up, in elements 3, 7
    // and 11: the last column of a matrix stored row by row.
    EXPECT_FLOAT_EQ(model->matrix.m[3], 1.0f);
    EXPECT_FLOAT_EQ(model->matrix.m[7], 2.0f);
    EXPECT_FLOAT_EQ(model->matrix.m[11], 3.0f);
}

}  // namespace

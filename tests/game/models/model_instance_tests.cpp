// model instances: rigid and skinned set-up, shared buffers, packet formats, animation channels, pose, skinning and root motion
#include <gtest/gtest.h>

#include <cmath>

#include "game/models/model_anim.h"
#include "game/models/model_inst.h"
#include "morvane/gfx_alloc.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvshared/render/r_buffer.h"
#include "tests/game/models/model_scene_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// Checks how a model instance turns its shared geometry and its running animations into buffers,
// packets, bone matrices and skinned vertices. The tests write a small model, load it, make an
// instance and start animations on it as channels, which they step by hand with exact times. The
// bone matrix answers for the current channels at once, while the skinned arrays follow when
// update_skinning runs. Most animations are plain yaws, so one angle gives the whole expected
// matrix. A channel number stays valid until that channel goes; after that the slot may be given
// to another animation.
class model_instance_test_t : public model_scene_fixture_t {
protected:
    // The skinned model with its animations, as /model/<name>/<name>.
    resource_tie_t<model_desc_u> load_skinned(const std::string& name, std::vector<anim_t> anims)
    {
        model_t model = skinned_model();
        // Replaces whatever animations the fixture's model has, so a test sees just the ones it
        // passed.
        model.anims = std::move(anims);
        return load(name, model);
    }

    resource_tie_t<model_anim_u> anim(const std::string& model, const std::string& name)
    {
        // For the model "loop" and the animation "five" this is /model/loop/five.zma. The model
        // has to be loaded through the fixture first, since that puts the file there.
        resource_tie_t<model_anim_u> tie = obtain_model_anim(string(("/model/" + model + "/" + name + ".zma").c_str()));
        EXPECT_TRUE(tie) << messages.all();
        return tie;
    }

    // An instance of look 0 and variant 0.
    owner_ptr_t<model_inst_u> make(const resource_tie_t<model_desc_u>& desc, bool rigid)
    {
        // The instance comes back as a plain pointer and is owned from here on, so it goes at the
        // end of the caller's scope.
        owner_ptr_t<model_inst_u> inst(desc->create_inst(0, 0, rigid));
        EXPECT_TRUE(inst.get()) << messages.all();
        return inst;
    }

    static void expect_matrix(const mat4& a, const mat4& b, const char* what)
    {
        // The small tolerance takes up the rounding of the way through quaternions.
        for (unsigned i = 0; i < 16; ++i)
            EXPECT_NEAR(a[i], b[i], 1e-5f) << what << " element " << i;
    }

    static mat4 yaw_matrix(float degrees)
    {
        // Built through a quaternion, as the bone poses are, so both follow the same sense of
        // rotation.
        mat4 m;
        quat_t q;
        q.set(ypr_t(degrees, 0, 0));
        q.get_matrix(&m);
        return m;
    }
};

// The key and the frame counter expected at one moment of a loop. They are listed separately
// because the key starts over at a wrap while the counter keeps rising.
struct step_t {
    uint32_t key;
    uint32_t frame;
};

}  // namespace

TEST_F(model_instance_test_t, a_geometry_without_bones_is_rigid_and_rigid_instances_give_the_bind_matrix)
{
    resource_tie_t<model_desc_u> plain = load("plain", simple_model());
    owner_ptr_t<model_inst_u> boneless = make(plain, false);
    ASSERT_TRUE(boneless.get());
    // The field tells what was asked for, is_rigid() what came of it: without bones the instance
    // is rigid although nobody asked.
    EXPECT_FALSE(boneless->rigid);
    EXPECT_TRUE(boneless->is_rigid());
    mat4 m;
    EXPECT_FALSE(boneless->get_bone_matrix(&m, 0));

    model_t model = skinned_model();
    // A rest position and turn of its own, so the bind matrix cannot be mistaken for the identity
    // or for the 90 degrees of the animation.
    model.bones[0].position = {0, 2, 0};
    model.bones[0].orientation = turn_to_quat({30, 0, 0});
    model.anims = {turn_anim("spin", {90})};
    resource_tie_t<model_desc_u> boned = load("boned", model);
    owner_ptr_t<model_inst_u> rigid = make(boned, true);
    ASSERT_TRUE(rigid.get());
    EXPECT_TRUE(rigid->is_rigid());
    resource_tie_t<model_anim_u> spin = anim("boned", "spin");
    // A rigid instance still accepts the channel; the matrix check below shows that it has no
    // effect on the bone.
    ASSERT_GE(rigid->add_animation(spin.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f), 0);
    ASSERT_TRUE(rigid->get_bone_matrix(&m, 0));
    mat4 bind = yaw_matrix(30);
    // Element 7 is the last one in the second row of the matrix, where the y of the translation
    // stands.
    bind[7] = 2;
    expect_matrix(m, bind, "bind matrix, the animation notwithstanding");
    // A rigid instance never copies vertices: its arrays are the geometry's.
    EXPECT_EQ(rigid->get_positions(0), boned->get_geometry()->get_positions(0));
}

TEST_F(model_instance_test_t, rigid_instances_share_both_buffers_until_the_last_goes)
{
    resource_tie_t<model_desc_u> desc = load("shared", simple_model());
    // Taken before the first instance exists, so the last two checks can show that no buffer or
    // packet is left behind.
    const gfx_record_counts_t before = gfx_record_counts();
    model_geom_u* geometry = nullptr;
    {
        owner_ptr_t<model_inst_u> a = make(desc, false);
        geometry = desc->get_geometry();
        ASSERT_TRUE(geometry);
        // Buffer 1 holds the vertices and buffer 2 the indices; both exist once the first instance
        // has been made.
        r_buffer_t* vertices = geometry->get_buffer(1);
        r_buffer_t* indices = geometry->get_buffer(2);
        ASSERT_TRUE(vertices && indices);
        uint32_t size_a = 0, size_b = 0, size_i = 0;
        geometry->get_block(model_format::GEOM_W_BLOCK_A_AT, &size_a);
        geometry->get_block(model_format::GEOM_W_BLOCK_B_AT, &size_b);
        geometry->get_block(model_format::GEOM_W_INDICES_AT, &size_i);
        // Both vertex blocks share one buffer, so its size is their sum.
        EXPECT_EQ(vertices->size, size_a + size_b);
        EXPECT_EQ(vertices->flags, uint32_t(R_BUFFER_VERTEX));
        EXPECT_EQ(indices->size, size_i);
        EXPECT_EQ(indices->flags, uint32_t(R_BUFFER_INDEX));
        {
            owner_ptr_t<model_inst_u> b = make(desc, false);
            EXPECT_EQ(geometry->get_buffer(1), vertices);
            // The second instance adds a use and no buffer. When it goes the count falls back to 1
            // and the buffer must survive for the first.
            EXPECT_EQ(geometry->get_buffer_uses(1), 2u);
            EXPECT_EQ(geometry->get_buffer_uses(2), 2u);
            EXPECT_EQ(b->get_vertex_packet(0)->buffer, vertices);
            EXPECT_EQ(b->get_index_packet(0)->buffer, indices);
            EXPECT_EQ(a->get_vertex_packet(0)->buffer, vertices);
        }
        EXPECT_EQ(geometry->get_buffer(1), vertices);
        EXPECT_EQ(geometry->get_buffer_uses(1), 1u);
    }
    // The descriptor is still held, so the geometry lives on and can be asked; just its buffers
    // went with the last instance.
    EXPECT_EQ(geometry->get_buffer(1), nullptr);
    EXPECT_EQ(geometry->get_buffer(2), nullptr);
    EXPECT_EQ(gfx_record_counts().buffers, before.buffers);
    EXPECT_EQ(gfx_record_counts().packets, before.packets);
}

TEST_F(model_instance_test_t, every_piece_gets_the_format_of_its_arrays_and_streams_point_into_the_right_memory)
{
    model_t model = simple_model();
    // The model's own pieces give way to four that cover the combinations of tangents and second
    // colours.
    model.parts[0].pieces.clear();
    const struct {
        bool tangents, colours2;
        // Whether the layout must have streams 4 and 11. Second colours bring stream 4 and
        // tangents stream 11, so the first row, with tangents alone, gives 0 and 1.
        unsigned stream4, stream11;
    } kinds[] = {{true, false, 0, 1}, {true, true, 1, 1}, {false, true, 1, 0}, {false, false, 0, 0}};
    for (const auto& kind : kinds) {
        piece_t piece;
        add_box(&piece, {1, 1, 1}, false, {}, {1, 1});
        piece.tangents = kind.tangents;
        piece.colours2 = kind.colours2;
        model.parts[0].pieces.push_back(piece);
    }
    // Without a bone the second instance would turn out rigid too, and there would be no copied
    // vertices to compare.
    model.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
    for (piece_t& piece : model.parts[0].pieces)
        piece.bone = 0;
    resource_tie_t<model_desc_u> desc = load("formats", model);
    owner_ptr_t<model_inst_u> rigid = make(desc, true);
    owner_ptr_t<model_inst_u> skinned = make(desc, false);
    ASSERT_TRUE(rigid.get() && skinned.get());
    model_geom_u* geometry = desc->get_geometry();
    uint32_t size = 0;
    // Offsets are measured from the start of this block because the shared vertex buffer begins
    // with it. The size is not used here.
    const uint8_t* block_a = geometry->get_block(model_format::GEOM_W_BLOCK_A_AT, &size);
    const uint8_t* index_block = geometry->get_block(model_format::GEOM_W_INDICES_AT, &size);
    for (unsigned piece = 0; piece < 4; ++piece) {
        SCOPED_TRACE(piece);
        r_packet_t* packet = rigid->get_vertex_packet(piece);
        // Pieces are numbered in the order of the table, so kinds[piece] is the row the piece was
        // built from.
        ASSERT_EQ(packet->vertex_layout, model_inst_u::vertex_format(kinds[piece].tangents, kinds[piece].colours2));
        const r_packet_fibre_t* fibres = packet->vertex_layout->fibres;
        for (unsigned slot : {0u, 2u, 3u, 8u, 9u})
            EXPECT_NE(fibres[slot].format, nullptr) << slot;
        EXPECT_EQ(fibres[4].format != nullptr, kinds[piece].stream4 == 1);
        EXPECT_EQ(fibres[11].format != nullptr, kinds[piece].stream11 == 1);
        // A piece without tangents has no format to look into; it yields 4 itself and passes.
        EXPECT_EQ(fibres[11].format ? fibres[11].format->components : 4, 4);
        EXPECT_EQ(packet->vertex_layout->count(packet), 24u);
        // Rigid: offsets into the shared buffer; skinned: the addresses of its copies.
        uintptr_t scratch = 0;
        // The accessor returns a pointer to the value, with scratch as room for it, so the result
        // is dereferenced before it is compared.
        EXPECT_EQ(*fibres[0].accessor(&scratch, packet),
                  uintptr_t(reinterpret_cast<const uint8_t*>(geometry->get_positions(piece)) - block_a));
        EXPECT_EQ(*fibres[8].accessor(&scratch, packet),
                  uintptr_t(reinterpret_cast<const uint8_t*>(geometry->get_uvs(piece)) - block_a));
        r_packet_t* index_packet = rigid->get_index_packet(piece);
        // Indices have a buffer of their own, so their offsets count from the index block and not
        // from block A.
        EXPECT_EQ(*index_packet->index_layout->accessor(&scratch, index_packet),
                  uintptr_t(reinterpret_cast<const uint8_t*>(geometry->get_indices(piece)) - index_block));
        // A box has 6 faces of 2 triangles, which makes 36 indices; with 4 vertices to a face it
        // has the 24 vertices checked above.
        EXPECT_EQ(index_packet->index_layout->count(index_packet), 36u);
        r_packet_t* own = skinned->get_vertex_packet(piece);
        EXPECT_EQ(*own->vertex_layout->fibres[0].accessor(&scratch, own), uintptr_t(skinned->get_positions(piece)));
        EXPECT_NE(skinned->get_positions(piece), geometry->get_positions(piece));
        if (kinds[piece].tangents) {
            EXPECT_EQ(*own->vertex_layout->fibres[11].accessor(&scratch, own), uintptr_t(skinned->get_tangents(piece)));
        }
    }
}

TEST_F(model_instance_test_t, a_one_frame_animation_fades_in_over_a_second_and_without_play_stops_there)
{
    resource_tie_t<model_desc_u> desc = load_skinned("one", {turn_anim("still", {90}, 2.0f)});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> still = anim("one", "still");
    for (bool play : {true, false}) {
        SCOPED_TRACE(play);
        // The third argument takes flags away from the new channel. Passing ANIM_CH_PLAY therefore
        // makes a channel that does not play, and 0 leaves the flags as they are.
        const int ch = inst->add_animation(still.get(), 0, play ? 0u : uint32_t(ANIM_CH_PLAY), -1, 1.0f);
        ASSERT_GE(ch, 0);
        // The priority was given as -1, which becomes 0 here.
        EXPECT_EQ(inst->get_channel(unsigned(ch)).priority, 0);
        EXPECT_EQ(inst->get_channel(unsigned(ch)).blend, 0.0f);
        inst->advance_channel(unsigned(ch), 0.5f);
        // The fade-in gains 1 per second, so half a second gives 0.5 and the second half completes
        // it.
        EXPECT_FLOAT_EQ(inst->get_channel(unsigned(ch)).blend, 0.5f);
        EXPECT_FALSE(inst->is_channel_paused(unsigned(ch)));
        inst->advance_channel(unsigned(ch), 0.5f);
        EXPECT_FLOAT_EQ(inst->get_channel(unsigned(ch)).blend, 1.0f);
        // A channel without play keeps running until its fade-in is complete and pauses after
        // that; with play it goes on.
        EXPECT_EQ(inst->is_channel_paused(unsigned(ch)), !play);
        inst->advance_channel(unsigned(ch), 5.0f);
        // Five more seconds must not carry the weight past 1, whether the channel is paused or
        // not.
        EXPECT_FLOAT_EQ(inst->get_channel(unsigned(ch)).blend, 1.0f);
        // The key pose holds.
        mat4 m;
        inst->get_bone_matrix(&m, 0);
        expect_matrix(m, yaw_matrix(90), "the key pose");
        inst->remove_channel(unsigned(ch));
    }
}

TEST_F(model_instance_test_t, looping_plays_keys_one_on_and_the_frame_counter_skips_at_each_wrap)
{
    resource_tie_t<model_desc_u> desc = load_skinned("loop", {turn_anim("five", {0, 90, 180, 270, 0})});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> five = anim("loop", "five");
    // Taking ANIM_CH_FADE_IN away starts the channel at full weight, so the pose shows without any
    // waiting.
    const int ch = inst->add_animation(five.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f);
    ASSERT_GE(ch, 0);
    // The last key repeats the pose of the first, so going from key 4 to key 0 takes no time. The
    // step after {4, 4} thus lands on key 1, and the counter passes over 5 to 6, which keeps the
    // key equal to the frame modulo 5.
    const step_t expected[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {1, 6}, {2, 7}, {3, 8}};
    for (const step_t& step : expected) {
        const model_channel_t& c = inst->get_channel(unsigned(ch));
        EXPECT_EQ(c.key, step.key) << "frame " << step.frame;
        EXPECT_EQ(c.frame, step.frame);
        inst->advance_channel(unsigned(ch), 1.0f);
    }
    // Half way between two keys the pose lies between them.
    const int half = inst->add_animation(five.get(), 0, ANIM_CH_FADE_IN, 1, 1.0f);
    inst->advance_channel(unsigned(half), 0.5f);
    mat4 m;
    inst->get_bone_matrix(&m, 0);
    expect_matrix(m, yaw_matrix(45), "half way from key 0 to key 1");
}

TEST_F(model_instance_test_t, targets_count_back_from_the_end_of_the_current_or_the_next_cycle)
{
    resource_tie_t<model_desc_u> desc = load_skinned("target", {turn_anim("five", {0, 90, 180, 270, 0})});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> five = anim("target", "five");
    const unsigned ch = unsigned(inst->add_animation(five.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f));
    EXPECT_EQ(inst->get_channel(ch).target_frame, ANIM_NO_TARGET);
    // A negative target counts back from the end of a cycle: 5 frames less 1 gives frame 4, the
    // last of the first cycle.
    inst->set_channel_target(ch, -1);
    EXPECT_EQ(inst->get_channel(ch).target_frame, 4u);
    // Without this the channel would end at frame 4 and never reach the second cycle.
    inst->clear_track_end(ch);
    inst->advance_channel(ch, 5.0f);  // frame 6, key 1
    ASSERT_EQ(inst->get_channel(ch).frame, 6u);
    // Frame 6 belongs to the cycle that starts at 5, so its last frame is 5 + 5 - 1 = 9.
    inst->set_channel_target(ch, -1);
    EXPECT_EQ(inst->get_channel(ch).target_frame, 9u);
    // In this cycle it would be 5 + 5 - 5 = 5, which lies behind frame 6, so one more cycle of 5
    // is added.
    inst->set_channel_target(ch, -5);
    EXPECT_EQ(inst->get_channel(ch).target_frame, 10u) << "frame 5 has passed: the next cycle's";
    // A target that is not negative is taken as the frame itself.
    inst->set_channel_target(ch, 7);
    EXPECT_EQ(inst->get_channel(ch).target_frame, 7u);
    // Has the same result as a target of -1.
    inst->play_channel_to_end(ch);
    EXPECT_EQ(inst->get_channel(ch).target_frame, 9u);
    // Jumping to a frame keeps the key inside the animation.
    inst->set_channel_frame(ch, 13);
    EXPECT_EQ(inst->get_channel(ch).frame, 13u);
    EXPECT_EQ(inst->get_channel(ch).key, 3u);
    EXPECT_EQ(inst->get_channel(ch).target_frame, 13u);
}

TEST_F(model_instance_test_t, at_the_target_a_channel_fades_out_stops_or_first_ends_its_fade_in)
{
    resource_tie_t<model_desc_u> desc = load_skinned("end", {turn_anim("five", {0, 90, 180, 270, 0})});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> five = anim("end", "five");

    // With 0x20 the blend falls to 0 in one second, whichever sign the rate has.
    for (float rate : {1.0f, -1.0f}) {
        SCOPED_TRACE(rate);
        const unsigned ch = unsigned(inst->add_animation(five.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f));
        // The sign must not matter: a rate of -1 has to lower the weight just as 1 does.
        inst->get_channel(ch).fade_out_rate = rate;
        inst->set_channel_target(ch, 2);
        // Two seconds reach the target exactly, so the fade-out has been started but has not yet
        // taken anything from the weight.
        inst->advance_channel(ch, 2.0f);
        EXPECT_EQ(inst->get_channel(ch).frame, 2u);
        EXPECT_TRUE(inst->get_channel(ch).flags & ANIM_CH_FADING_OUT);
        EXPECT_FLOAT_EQ(inst->get_channel(ch).blend, 1.0f);
        inst->advance_channel(ch, 0.5f);
        EXPECT_FLOAT_EQ(inst->get_channel(ch).blend, 0.5f);
        EXPECT_FALSE(inst->is_channel_paused(ch));
        inst->advance_channel(ch, 0.5f);
        EXPECT_FLOAT_EQ(inst->get_channel(ch).blend, 0.0f);
        // The pause comes when the weight has reached 0, not when the target is reached.
        EXPECT_TRUE(inst->is_channel_paused(ch));
        inst->remove_channel(ch);
    }

    // Without 0x20 it stops at the target; with 0x4 it also goes.
    unsigned ch = unsigned(inst->add_animation(five.get(), 0, ANIM_CH_FADE_IN | ANIM_CH_FADE_OUT_AT_TARGET, 0, 1.0f));
    inst->set_channel_target(ch, 3);
    // Far more time than the 3 seconds needed, to show that the surplus does not carry the channel
    // past its target.
    inst->advance_channel(ch, 10.0f);
    EXPECT_EQ(inst->get_channel(ch).frame, 3u);
    EXPECT_TRUE(inst->is_channel_paused(ch));
    inst->remove_channel(ch);
    // The second argument adds flags and the third takes them away, so this channel stops at its
    // target without fading and is removed as it stops.
    ch = unsigned(inst->add_animation(five.get(), ANIM_CH_REMOVE_ON_STOP, ANIM_CH_FADE_IN | ANIM_CH_FADE_OUT_AT_TARGET,
                                      0, 1.0f));
    inst->set_channel_target(ch, 1);
    inst->advance_channel(ch, 1.0f);
    // The slot can still be read after the removal; in_use tells that it is free.
    EXPECT_EQ(inst->get_channel(ch).in_use, 0u);

    // A fade-in still running at the target completes before the channel stops.
    ch = unsigned(inst->add_animation(five.get(), 0, ANIM_CH_FADE_OUT_AT_TARGET, 0, 1.0f));
    // At a quarter per second the fade-in needs 4 seconds, twice as long as the way to the target,
    // so the weight there is 0.5.
    inst->get_channel(ch).fade_in_rate = 0.25f;
    inst->set_channel_target(ch, 2);
    inst->advance_channel(ch, 2.0f);
    EXPECT_EQ(inst->get_channel(ch).frame, 2u);
    EXPECT_FLOAT_EQ(inst->get_channel(ch).blend, 0.5f);
    EXPECT_FALSE(inst->is_channel_paused(ch));
    inst->advance_channel(ch, 1.0f);
    EXPECT_FLOAT_EQ(inst->get_channel(ch).blend, 0.75f);
    EXPECT_FALSE(inst->is_channel_paused(ch));
    // Three more seconds would give 0.75 + 0.75 = 1.5; the weight is held at 1 and the channel
    // pauses.
    inst->advance_channel(ch, 3.0f);
    EXPECT_FLOAT_EQ(inst->get_channel(ch).blend, 1.0f) << "never past the target weight";
    EXPECT_TRUE(inst->is_channel_paused(ch));
}

TEST_F(model_instance_test_t, channels_blend_in_priority_order_and_equal_priorities_in_start_order)
{
    // Three fixed poses a quarter turn apart, so the bone matrix alone tells which channel came
    // out on top.
    resource_tie_t<model_desc_u> desc =
        load_skinned("order", {turn_anim("quarter", {90}), turn_anim("half", {180}), turn_anim("back", {270})});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> quarter = anim("order", "quarter"), half = anim("order", "half"),
                                 back = anim("order", "back");
    mat4 m;
    // All start at full weight, where the channel blended last replaces what the ones below it
    // gave.
    const int a = inst->add_animation(quarter.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f);
    const int b = inst->add_animation(half.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f);
    inst->get_bone_matrix(&m, 0);
    expect_matrix(m, yaw_matrix(180), "the later of two equal priorities on top");
    const int c = inst->add_animation(back.get(), 0, ANIM_CH_FADE_IN, -1, 1.0f);
    unsigned order[4] = {};
    ASSERT_EQ(inst->get_active_channels(order, 4), 3u);
    EXPECT_EQ(order[0], unsigned(a));
    EXPECT_EQ(order[1], unsigned(b));
    EXPECT_EQ(order[2], unsigned(c));
    inst->get_bone_matrix(&m, 0);
    expect_matrix(m, yaw_matrix(270), "-1 is priority 0, after the two");
    // A lower priority started later goes below; a freed slot is reused.
    inst->remove_channel(unsigned(b));
    const int d = inst->add_animation(half.get(), 0, ANIM_CH_FADE_IN, -5, 1.0f);
    // The new channel gets the number of the one just removed, so an old number kept by a caller
    // would now mean another animation.
    EXPECT_EQ(d, b);
    ASSERT_EQ(inst->get_active_channels(order, 4), 3u);
    // Although started last it comes first, because -5 sorts below the others; it is not raised to
    // 0 as -1 is.
    EXPECT_EQ(order[0], unsigned(d));
    inst->get_bone_matrix(&m, 0);
    expect_matrix(m, yaw_matrix(270), "the highest priority on top");
    // Half the amount turns half way from the rest pose.
    inst->remove_channel(unsigned(a));
    inst->remove_channel(unsigned(c));
    inst->remove_channel(unsigned(d));
    // With nothing else running the pose lies between rest, at yaw 0, and the key at 90 degrees,
    // so an amount of 0.5 gives 45.
    inst->add_animation(quarter.get(), 0, ANIM_CH_FADE_IN, 0, 0.5f);
    inst->get_bone_matrix(&m, 0);
    expect_matrix(m, yaw_matrix(45), "amount 0.5");
}

TEST_F(model_instance_test_t, a_turned_bone_moves_its_skinned_vertices_by_the_bone_matrix)
{
    resource_tie_t<model_desc_u> desc = load_skinned("skin", {turn_anim("quarter", {90})});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> quarter = anim("skin", "quarter");
    model_geom_u* geometry = desc->get_geometry();
    // Skins once before any animation runs. The comparison is exact: in the rest pose the copies
    // must equal the geometry's own positions.
    inst->update_skinning();
    for (uint32_t v = 0; v < inst->get_vertex_count(0); ++v)
        EXPECT_EQ(inst->get_positions(0)[v], geometry->get_positions(0)[v]) << "the rest pose moves nothing";
    ASSERT_GE(inst->add_animation(quarter.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f), 0);
    // Starting a channel marks the part, but the vertices stay as they were until update_skinning
    // rebuilds them and clears the mark.
    EXPECT_TRUE(inst->get_part_flags(0) & MODEL_PART_SKIN_DIRTY);
    inst->update_skinning();
    EXPECT_FALSE(inst->get_part_flags(0) & MODEL_PART_SKIN_DIRTY);
    mat4 bone;
    ASSERT_TRUE(inst->get_bone_matrix(&bone, 0));
    expect_matrix(bone, yaw_matrix(90), "the bone matrix");
    for (uint32_t v = 0; v < inst->get_vertex_count(0); ++v) {
        vec3 expected, normal;
        // The expected vertex is the geometry's own one put through the bone matrix. One matrix is
        // enough because a single bone moves the whole box; vertices shared between bones would
        // need a weighted sum.
        fptr_mult_point_matrix_fast(&expected, &geometry->get_positions(0)[v], &bone, 1, 12, 12);
        fptr_mult_normal_matrix_fast(&normal, &geometry->get_normals(0)[v], &bone, 1, 12, 12);
        for (unsigned k = 0; k < 3; ++k) {
            EXPECT_NEAR(inst->get_positions(0)[v][k], expected[k], 1e-5f) << v;
            EXPECT_NEAR(inst->get_normals(0)[v][k], normal[k], 1e-5f) << v;
        }
    }
    // The box at x = 1 now lies about z = -1 (yaw turns -z towards -x).
    EXPECT_NEAR(inst->get_positions(0)[0].z, -1.0f, 0.11f);
    // A hidden part is not skinned until it shows again.
    inst->set_part_visible(0, false);
    inst->mark_pose_dirty();
    inst->update_skinning();
    EXPECT_TRUE(inst->get_part_flags(0) & MODEL_PART_SKIN_DIRTY);
}

TEST_F(model_instance_test_t, root_motion_is_collected_into_the_instance_when_the_channel_goes)
{
    // The yaw stays at 0 and the root moves by 1 along z from key to key, so nothing but root
    // motion is tested.
    resource_tie_t<model_desc_u> desc = load_skinned("root", {turn_anim("walk", {0, 0, 0}, 1.0f, {0, 0, 1})});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    resource_tie_t<model_anim_u> walk = anim("root", "walk");
    const unsigned ch = unsigned(inst->add_animation(walk.get(), 0, ANIM_CH_FADE_IN, 0, 1.0f));
    // Three keys make a cycle of two seconds, so 2.5 seconds include a wrap; the distance must go
    // on adding up to 2.5 instead of starting over.
    inst->advance_channel(ch, 2.5f);
    EXPECT_NEAR(inst->get_channel(ch).root_translation.z, 2.5f, 1e-5f);
    EXPECT_TRUE(inst->get_flags() & MODEL_INST_ROOT_MOTION);
    EXPECT_EQ(inst->root_translation.z, 0.0f) << "nothing before the channel goes";
    // Removal hands the channel's collected motion to the instance and clears the flag, so the
    // distance is not lost with the channel.
    inst->remove_channel(ch);
    EXPECT_NEAR(inst->root_translation.z, 2.5f, 1e-5f);
    EXPECT_FALSE(inst->get_flags() & MODEL_INST_ROOT_MOTION);
}

TEST_F(model_instance_test_t, animations_the_instance_cannot_play_are_refused)
{
    model_t other = skinned_model();
    other.bones.push_back({"tip", 0, {0, 1, 0}, {1, 0, 0, 0}});
    anim_t tip = turn_anim("tip", {90});
    // Drives bone 1 alone, a bone that the one-bone model below does not have.
    tip.channels = {1};
    other.anims = {tip};
    // The returned tie is not needed; the call is made to put the animation file in place.
    load("other", other);
    resource_tie_t<model_desc_u> desc = load_skinned("small", {});
    owner_ptr_t<model_inst_u> inst = make(desc, false);
    EXPECT_EQ(inst->add_animation(nullptr, 0, 0, 0, 1.0f), -1);
    resource_tie_t<model_anim_u> foreign = anim("other", "tip");
    message_capture_t local;
    // An animation may come from another model's folder; it is refused because of the bone it
    // drives.
    EXPECT_EQ(inst->add_animation(foreign.get(), 0, 0, 0, 1.0f), -1);
    EXPECT_TRUE(local.has("[model] The animation '/model/other/tip.zma' drives bone 1, which the model "
                          "'/model/small/small.zmg' lacks"))
        << local.all();
    // Neither the null animation nor the foreign one may leave a channel behind.
    EXPECT_EQ(inst->get_channel_count(), 0u);
}

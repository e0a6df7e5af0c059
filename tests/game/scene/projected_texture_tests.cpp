// projected texture tests: the pieces each segment type offers, ageing and forgetting receivers, bounds, the world's query and drawing
#include <gtest/gtest.h>

#include <vector>

#include "game/management/item/kdop_bounds.h"
#include "game/scene/projected_texture.h"
#include "game/scene/scene.h"
#include "mvcore/math/geometry_points.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

// These tests offer segments with known pieces to a projector and check which pieces it records
// for drawing again with its own material. Offers come straight through add_receiver or from the
// world's item query, and a receiver is the item that owns the segment, while a record is one
// piece of it. A record shares its piece's first vertex packet but carries the projector's
// material and packets, which is how the tests trace it back to the piece. Time passes only
// through update, so the order of offers and updates decides who stays.
const quat_t none(1.0f, 0.0f, 0.0f, 0.0f);

// Pieces 0 to 14 of material "a" with three indices, except piece 5 (see-through glass)
// and piece 13 (no indices).
std::vector<piece_desc_t> fifteen_pieces()
{
    // The indices here are the piece numbers in the case table below, so moving a piece changes
    // every expected list.
    std::vector<piece_desc_t> pieces(15);
    pieces[5].material = "glass";
    pieces[13].indices = 0;
    return pieces;
}

class projected_texture_test_t : public segment_fixture_t {
protected:
    void SetUp() override
    {
        segment_fixture_t::SetUp();
        if (HasFatalFailure())
            return;
        // Room for the case table, which leaves eight segments in the pool at once because nothing
        // is freed between its cases.
        world->segment_pool.request_capacity(16);
        projector.set(usystem->create_unit(projected_texture::unit_descriptor));
        ASSERT_TRUE(projector);
        // Set before anything is offered; the records are expected to carry this material, not
        // their piece's.
        projector->set_material("/mat/b.mat");
    }
    void TearDown() override
    {
        // The projector goes while the world and the segments it recorded still exist.
        projector.clear();
        segment_fixture_t::TearDown();
    }
    // An item with a pool segment of the type, built from the pieces, its bounds a box.
    test_segment_item_u* item_with(uint32_t type, const std::vector<piece_desc_t>& pieces, const vec3& low = {0, 0, 0},
                                   const vec3& high = {1, 1, 1})
    {
        test_segment_item_u* item = add_item();
        segment_t* segment = pool_segment(item, pieces);
        // The type is set after the pieces are built, so the same pieces can stand for any type.
        // It has to be in place before the segment is offered.
        segment->type = type;
        // Empty bounds are inside out, with huge minimums and hugely negative maximums, so the
        // first point added sets both ends. Without this the old bounds would take part in the
        // box.
        item->bounds = kdop_empty();
        kdop_add_point(&item->bounds, low);
        kdop_add_point(&item->bounds, high);
        return item;
    }
    // Finds the source piece of each record by the vertex packet they share, in the order of the
    // records, so the comparison checks order as well. It relies on no two pieces sharing a
    // packet: both would be listed for one record.
    std::vector<r_proto_t*> piece_protos_of_records(const segment_t* segment) const
    {
        std::vector<r_proto_t*> out;
        for (unsigned i = 0; i < projector->get_record_count(); ++i) {
            r_packet_t* packet = projector->get_record_proto(i)->vpacket[0];
            for (uint32_t p = 0; p < segment->piece_count; ++p)
                if (segment->protos[p] && segment->protos[p]->vpacket[0] == packet)
                    out.push_back(segment->protos[p]);
        }
        return out;
    }
    owner_ptr_t<projected_texture> projector;
};

TEST_F(projected_texture_test_t, each_segment_type_offers_its_pieces)
{
    // Receiver is kept apart from the pieces because a segment flagged against projection still
    // counts as a receiver while it offers nothing. Piece 13 has no indices and is left out of the
    // road details, yet a prefab offers it. An extra proto comes after the plain pieces and before
    // the details, which is why 4 stands between 8 and 12.
    struct case_t {
        const char* what;
        uint32_t type;
        uint32_t segment_flags;
        uint32_t item_flags;
        bool extra;
        std::vector<uint32_t> pieces;  // the pieces with records, in order
        bool receiver;
    } cases[] = {
        {"road: 0-3, plain 5-8, details", SEGMENT_ROAD, 0, 0, false, {0, 1, 2, 3, 6, 7, 8, 12, 14}, true},
        {"road with cracks keeps out its last piece", SEGMENT_ROAD, 0, 0x4000, false, {0, 1, 2, 3, 6, 7, 8, 12}, true},
        {"road with an extra proto", SEGMENT_ROAD, 0, 0, true, {0, 1, 2, 3, 6, 7, 8, 4, 12, 14}, true},
        {"terrain road: details", SEGMENT_ROAD_TERRAIN, 0, 0, false, {12, 14}, true},
        {"buildings: nothing", SEGMENT_BUILDINGS, 0, 0, false, {}, false},
        {"prefab: every plain piece", SEGMENT_PREFAB, 0, 0, false,
         {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}, true},
        {"model flagged no projection", SEGMENT_MODEL, SEG_NO_PROJECTION, 0, false, {}, true},
        {"unknown type", 7, 0, 0, false, {}, false},
    };
    for (const case_t& c : cases) {
        // A fresh projector for each case, so receivers of the case before do not count; the new
        // one needs its material again.
        projector.set(usystem->create_unit(projected_texture::unit_descriptor));
        projector->set_material("/mat/b.mat");
        test_segment_item_u* item = item_with(c.type, fifteen_pieces());
        item->flags = c.item_flags;
        segment_t* segment = item->segment;
        segment->flags |= c.segment_flags;
        if (c.extra) {
            segment->extra_proto = segment->protos[4];
            // The extra proto is piece 4's own proto held a second time, so it takes a reference
            // of its own. Sharing the proto also lets its record be found as piece 4.
            segment->extra_proto->add_ref();
        }
        projector->add_receiver(segment);
        std::vector<r_proto_t*> expected;
        for (uint32_t p : c.pieces)
            expected.push_back(segment->protos[p]);
        EXPECT_EQ(piece_protos_of_records(segment), expected) << c.what;
        EXPECT_EQ(projector->get_receiver_count(), c.receiver ? 1u : 0u) << c.what;
        for (unsigned i = 0; i < projector->get_record_count(); ++i) {
            EXPECT_EQ(projector->get_record_proto(i)->material, materials["b"].get_item()) << c.what;
            EXPECT_EQ(projector->get_record_proto(i)->params, projector->get_packets()) << c.what;
        }
    }
}

TEST_F(projected_texture_test_t, receivers_age_out_after_two_seconds_without_an_offer)
{
    // A terrain road offers just pieces 12 and 14, so each receiver here accounts for two records.
    test_segment_item_u* road = item_with(SEGMENT_ROAD_TERRAIN, fifteen_pieces());
    test_segment_item_u* kept = item_with(SEGMENT_ROAD_TERRAIN, fifteen_pieces());
    projector->add_receiver(road->segment);
    projector->add_receiver(road->segment);
    EXPECT_EQ(projector->get_record_count(), 2u) << "offered twice, recorded once";
    projector->add_receiver(kept->segment);
    ASSERT_EQ(projector->get_receiver_count(), 2u);

    projector->update(1.0f);
    // An offer sets the age back to zero. After the next second the road, offered only at the
    // start, is 2.0 old and this one 1.0.
    projector->add_receiver(kept->segment);
    projector->update(1.0f);
    ASSERT_EQ(projector->get_receiver_count(), 2u) << "an age of exactly 2.0 is kept";
    EXPECT_EQ(projector->get_age(0), 2.0f);
    projector->add_receiver(kept->segment);
    // The road passes the limit at 2.01 and goes with its two records; the other item moves down
    // to index 0.
    projector->update(0.01f);
    ASSERT_EQ(projector->get_receiver_count(), 1u);
    EXPECT_EQ(projector->get_receiver(0), kept);
    EXPECT_EQ(projector->get_record_count(), 2u);
    EXPECT_EQ(projector->get_record_item(0), kept);

    // A segment that goes is forgotten; one whose owner is no receiver changes nothing.
    projector->remove_receiver(road->segment);
    EXPECT_EQ(projector->get_receiver_count(), 1u);
    segment_t* gone = kept->segment;
    // Freeing the segment also clears the item's pointer to it, so the segment was fetched
    // beforehand. The counts are read after one more update.
    world->free_segment(gone);
    ASSERT_EQ(kept->segment, nullptr);
    projector->update(0.01f);
    EXPECT_EQ(projector->get_receiver_count(), 0u);
    EXPECT_EQ(projector->get_record_count(), 0u);
}

TEST_F(projected_texture_test_t, bounds_are_the_union_of_the_receivers_and_a_clone_starts_afresh)
{
    // With no receivers the bounds stay inside out, so they overlap nothing.
    const kdop_node_t& nothing = projector->update_bounds();
    EXPECT_EQ(nothing.minimum[0], 3.37e38f);
    EXPECT_EQ(nothing.maximum[4], -3.37e38f);
    test_segment_item_u* a = item_with(SEGMENT_PREFAB, {{"a"}}, {0, 0, 0}, {2, 1, 2});
    test_segment_item_u* b = item_with(SEGMENT_PREFAB, {{"a"}}, {5, -1, 1}, {6, 0, 8});
    projector->add_receiver(a->segment);
    projector->add_receiver(b->segment);
    // Copied, unlike the reference above, so the values compared below are fixed at this moment.
    // The two boxes lie apart, so neither alone could pass for the union on all five axes.
    const kdop_node_t bounds = projector->update_bounds();
    for (unsigned axis = 0; axis < 5; ++axis) {
        EXPECT_EQ(bounds.minimum[axis], std::min(a->bounds.minimum[axis], b->bounds.minimum[axis])) << axis;
        EXPECT_EQ(bounds.maximum[axis], std::max(a->bounds.maximum[axis], b->bounds.maximum[axis])) << axis;
    }

    // Changed from its default so that the clone's zero shows it was not copied. The material and
    // the two receivers set earlier serve the same end.
    projector->box_max = vec3(3.0f, 3.0f, 3.0f);
    owner_ptr_t<projected_texture> copy;
    copy.set(static_cast<projected_texture*>(projector->clone()));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->get_receiver_count(), 0u);
    EXPECT_TRUE(copy->get_material().is_empty());
    EXPECT_EQ(copy->box_max, vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(copy->texture_scale, vec3(1.0f, 1.0f, 1.0f));
}

TEST_F(projected_texture_test_t, the_world_offers_only_overlapping_static_items_with_segments)
{
    test_segment_item_u* under = item_with(SEGMENT_PREFAB, {{"a"}}, {0, 0, 0}, {4, 1, 4});
    test_segment_item_u* bare = item_with(SEGMENT_PREFAB, {{"a"}}, {1, 0, 1}, {3, 1, 3});
    test_segment_item_u* far = item_with(SEGMENT_PREFAB, {{"a"}}, {50, 0, 50}, {54, 1, 54});
    // The item stays in the world with bounds inside the queried volume but no segment, so only
    // the lack of one can keep it out.
    world->free_segment(bare->segment);
    ASSERT_EQ(bare->segment, nullptr);
    ASSERT_TRUE(far->segment);
    // The trees are built once all bounds are set and the segment is gone, so the query sees the
    // items as they now stand.
    world->rebuild_item_trees();
    kdop_node_t volume = kdop_empty();
    // The volume runs from 2 to 10 in x and z at height 0.5. It meets the first item's box, which
    // ends at 4, and stays well short of the far one, which starts at 50.
    kdop_add_point(&volume, vec3(2.0f, 0.5f, 2.0f));
    kdop_add_point(&volume, vec3(10.0f, 0.5f, 10.0f));
    world->query_items_at(volume, projector.get());
    ASSERT_EQ(projector->get_receiver_count(), 1u);
    EXPECT_EQ(projector->get_receiver(0), under);
}

TEST_F(projected_texture_test_t, draw_queues_the_records_in_order_with_the_projection_in_slot_3)
{
    test_segment_item_u* item = item_with(SEGMENT_ROAD_TERRAIN, fifteen_pieces());
    projector->add_receiver(item->segment);
    ASSERT_EQ(projector->get_record_count(), 2u);
    ASSERT_EQ(projector->get_packets()->count(), 4u);
    EXPECT_EQ((*projector->get_packets())[0], scene_camera_packet());
    EXPECT_EQ((*projector->get_packets())[3], projector->get_projection());

    // The camera stands 10 m along z: eye-space points go back to the world first.
    scene_apply_camera(placement_t(vec3(0.0f, 0.0f, 10.0f), none), nullptr, false, false, false);
    // With an identity texture matrix only the step from eye space back to the world is left in
    // the generated matrix, so the eye's origin must land on the camera at z = 10.
    projector->draw(mat4(1.0f));
    const vec3 eye_origin = point_rotate(vec3(0.0f, 0.0f, 0.0f), projector->get_projection()->gen_matrix);
    EXPECT_NEAR(eye_origin.z, 10.0f, 1e-5f);
    EXPECT_TRUE(is_queued(projector->get_record_proto(0)));
    EXPECT_TRUE(is_queued(projector->get_record_proto(1)));
    // Two in all: the records alone are queued, not the item's own pieces.
    EXPECT_EQ(queued_count(), 2u);
}

}  // namespace

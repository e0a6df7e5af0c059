// segment cache tests: merging by material and packet set, the frame of entry, the vertex limit, hidden and removed pieces, buffer contents, refills and the cube cache's ageing
#include <gtest/gtest.h>

#include <cstring>

#include "game/management/item/item_segment.h"
#include "game/segments/segment_cache_fill.h"
#include "mvshared/render/r_buffer.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"
#include "tests/game/segments/segment_fixture.h"

using namespace morva;

namespace {

// Drives the two segment caches of a test world and checks them through piece counts, buffer bytes
// and the queue of protos. An item put in the main cache waits there for update(), while a segment
// given to the cube cache has its entry at once, and the tests then step that cache by hand
// through age_entries(), refresh_entries() and queue_protos(). Expected indices rest on the
// pattern of pool_segment: they count up from 0 and wrap at the vertex count, so 4 vertices with 6
// indices read 0, 1, 2, 3, 0, 1.
class segment_cache_test_t : public segment_fixture_t {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since the lines below already use the world it
        // provides.
        segment_fixture_t::SetUp();
        // The tests cast a buffer's base to memory_buffer_t to read its bytes and fill count, so
        // the memory device must be in place before a buffer is made.
        use_memory_device();
        world->segment_pool.request_capacity(14);  // room enough: no segment is evicted here
        cache = world->segment_cache.get();
        cube = world->cube_segment_cache.get();
    }

    // One frame of the world: its update, then the cache's drawing after visibility.
    void frame()
    {
        // The queue is emptied first, so queued_count() afterwards tells of this frame alone.
        // update() must come before update_and_queue(): it merges the waiting items, which the
        // drawing step by itself leaves waiting.
        flush();
        cache->update();
        cache->update_and_queue();
    }

    std::vector<uint16_t> indices_of(const segment_cache_entry_t* entry)
    {
        const std::vector<uint8_t>& bytes = driver_bytes(entry->index_buffer);
        // Sized by the indices in use, not by the buffer, so hidden pieces add nothing. The buffer
        // must hold at least index_count indices, as memcpy checks no bounds.
        std::vector<uint16_t> out(entry->index_count);
        memcpy(out.data(), bytes.data(), out.size() * sizeof(uint16_t));
        return out;
    }

    // Both pointers are borrowed from the world, which keeps ownership, and are valid only as long
    // as its caches live.
    segment_cache_u* cache = nullptr;
    segment_cache_cube_u* cube = nullptr;
};

TEST_F(segment_cache_test_t, pieces_of_one_material_and_packet_set_merge_into_one_queued_proto)
{
    segment_t* a = pool_segment(add_item(), {{"a"}, {"b"}});
    segment_t* b = pool_segment(add_item(), {{"a"}});
    segment_t* c = pool_segment(add_item(), {{"a", 3, 3, vec3(0, 0, -5), 1.0f, 1}});  // the unlit set
    for (segment_t* segment : {a, b, c})
        cache->add_item(segment->owner.get());
    frame();
    // Three entries come from four pieces: material a in the usual set, shared by two segments,
    // then b, then a again in the unlit set. The material alone therefore does not decide the
    // entry.
    EXPECT_EQ(cache->get_entry_count(), 3u);
    EXPECT_EQ(queued_count(), 3u);
    segment_cache_entry_t* shared = cache->find_entry(a->protos[0]);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared, cache->find_entry(b->protos[0]));
    EXPECT_NE(shared, cache->find_entry(c->protos[0]));
    EXPECT_EQ(shared->pieces.count(), 2u);
    EXPECT_EQ(shared->vertex_count, 6u);
    EXPECT_TRUE(is_queued(shared->proto));
    EXPECT_TRUE(is_queued(cache->find_entry(c->protos[0])->proto));
    for (segment_t* segment : {a, b, c}) {
        EXPECT_TRUE(segment->flags & SEG_CACHED);
        // The entry's proto stands in for the segment's own; with both queued the piece would be
        // drawn twice.
        EXPECT_FALSE(is_queued(segment->protos[0]));
    }
}

TEST_F(segment_cache_test_t, an_item_enters_one_frame_after_it_was_added)
{
    // A hidden segment gives material a an entry with vertices but no indices, so the later steps
    // can show whether a waiting item disturbs an entry it is going to join.
    segment_t* hidden = pool_segment(add_item(), {{"a"}}, false);
    cache->add_item(hidden->owner.get());
    frame();
    segment_cache_entry_t* entry = cache->find_entry(hidden->protos[0]);
    ASSERT_NE(entry, nullptr);
    auto index_fills = [&] { return dynamic_cast<morva_test::memory_buffer_t*>(entry->index_buffer->base)->fills; };
    const unsigned fills = index_fills();

    test_segment_item_u* item = add_item();
    segment_t* segment = pool_segment(item, {{"a"}});
    cache->add_item(item);
    // Added twice on purpose: the entry must end with two pieces, the hidden one and this one, not
    // three.
    cache->add_item(item);
    // Drawing without update() before it must leave the item waiting, with its segment not yet
    // flagged as cached.
    cache->update_and_queue();
    EXPECT_FALSE(segment->flags & SEG_CACHED);
    EXPECT_EQ(queued_count(), 0u);
    // Shown while it waits: no entry is touched.
    cache->mark_active_changed(item);
    cache->update_and_queue();
    EXPECT_EQ(index_fills(), fills);
    EXPECT_TRUE(cache->is_pending(item));

    frame();
    EXPECT_FALSE(cache->is_pending(item));
    EXPECT_TRUE(segment->flags & SEG_CACHED);
    EXPECT_EQ(cache->get_entry_count(), 1u);
    EXPECT_EQ(entry->pieces.count(), 2u);
    // Two pieces are held but only the visible one is indexed, hence 3 and not 6.
    EXPECT_EQ(entry->index_count, 3u);
    EXPECT_EQ(queued_count(), 1u);
}

TEST_F(segment_cache_test_t, the_worlds_update_merges_the_waiting_items)
{
    segment_t* segment = pool_segment(add_item(), {{"a"}});
    cache->add_item(segment->owner.get());
    // Calls the world's own update instead of frame(), which proves that the world passes the call
    // on to the cache.
    world->update();
    EXPECT_TRUE(segment->flags & SEG_CACHED);
    EXPECT_FALSE(cache->is_pending(segment->owner.get()));
}

TEST_F(segment_cache_test_t, an_entry_holds_at_most_65535_vertices)
{
    for (uint32_t vertices : {65535u, 65536u}) {
        test_segment_item_u* item = add_item();
        // At 65535 vertices the highest index is 65534, which a 16-bit index can hold. The second
        // round has one vertex more and must be refused.
        segment_t* segment = pool_segment(item, {{"b", vertices, 6}});
        cache->add_item(item);
        frame();
        const bool fits = vertices <= SEGMENT_CACHE_MAX_VERTICES;
        EXPECT_EQ((segment->flags & SEG_CACHED) != 0, fits) << vertices;
        if (fits) {
            EXPECT_EQ(cache->find_entry(segment->protos[0])->vertex_count, vertices);
        } else {
            // Left out, the segment draws its own piece.
            flush();
            segment->draw(false);
            EXPECT_TRUE(is_queued(segment->protos[0]));
        }
        // Freed so that the next round starts without this piece; the refusal of 65536 then comes
        // from that piece's own size and not from an entry already filled.
        world->free_segment(segment);
    }
}

TEST_F(segment_cache_test_t, pieces_of_one_item_that_fit_alone_but_not_together_are_not_cached)
{
    test_segment_item_u* item = add_item();
    // The two pieces of material a need 40000 + 30000 = 70000 vertices in one entry, over the
    // limit. Merging is all or nothing for an item, so the small b piece stays out as well and no
    // entry is left behind.
    segment_t* segment = pool_segment(item, {{"a", 40000, 3}, {"b", 3, 3}, {"a", 30000, 3}});
    cache->add_item(item);
    frame();
    EXPECT_FALSE(segment->flags & SEG_CACHED);
    EXPECT_EQ(cache->get_entry_count(), 0u);
}

TEST_F(segment_cache_test_t, a_cube_entry_refuses_a_piece_that_would_pass_65535_vertices)
{
    segment_t* first = pool_segment(add_item(), {{"a", 40000, 3}});
    segment_t* second = pool_segment(add_item(), {{"a", 30000, 3}});
    // 40000 + 30000 passes the limit, so the second piece is refused, but 40000 + 25535 is exactly
    // 65535 and still fits. A refusal does not close the entry to later, smaller pieces.
    segment_t* third = pool_segment(add_item(), {{"a", 25535, 3}});
    for (segment_t* segment : {first, second, third})
        cube->add_segment(segment);
    segment_cache_entry_t* entry = cube->find_entry(first->protos[0]);
    ASSERT_NE(entry, nullptr);
    // Asserted, not just expected, because the next lines index both pieces.
    ASSERT_EQ(entry->pieces.count(), 2u);
    EXPECT_EQ(entry->pieces[0].item.get(), first->owner.get());
    EXPECT_EQ(entry->pieces[1].item.get(), third->owner.get());
    EXPECT_EQ(entry->vertex_bytes, 65535u * sizeof(segment_vertex_t));
}

TEST_F(segment_cache_test_t, an_entry_of_hidden_segments_queues_nothing)
{
    segment_t* segment = pool_segment(add_item(), {{"a"}}, false);
    cache->add_item(segment->owner.get());
    frame();
    segment_cache_entry_t* entry = cache->find_entry(segment->protos[0]);
    ASSERT_NE(entry, nullptr);
    // Vertices are stored for hidden segments too; visibility is decided by the indices alone.
    // That is why showing the segment below needs no new vertex fill.
    EXPECT_EQ(entry->vertex_count, 3u);
    EXPECT_EQ(entry->index_count, 0u);
    EXPECT_EQ(queued_count(), 0u);
    // Shown, only the indices are rebuilt, in the next frame's drawing.
    const unsigned vertex_fills = dynamic_cast<morva_test::memory_buffer_t*>(entry->vertex_buffer->base)->fills;
    segment->set_active(true);
    frame();
    EXPECT_EQ(entry->index_count, 3u);
    EXPECT_EQ(queued_count(), 1u);
    EXPECT_EQ(dynamic_cast<morva_test::memory_buffer_t*>(entry->vertex_buffer->base)->fills, vertex_fills);
}

TEST_F(segment_cache_test_t, pieces_that_leave_are_gone_from_the_same_frames_drawing)
{
    segment_t* a = pool_segment(add_item(), {{"a", 3, 3}});
    segment_t* b = pool_segment(add_item(), {{"a", 4, 6}});
    segment_t* alone = pool_segment(add_item(), {{"b"}});
    for (segment_t* segment : {a, b, alone})
        cache->add_item(segment->owner.get());
    frame();
    ASSERT_EQ(queued_count(), 2u);
    // Looked up now because a is freed below and its protos can't be used as a key after that. The
    // entry itself outlives a, since b still has a piece in it.
    segment_cache_entry_t* shared = cache->find_entry(a->protos[0]);

    // The pool deletes the segments: the world takes their pieces out of the cache.
    world->free_segment(alone);
    world->free_segment(a);
    frame();
    EXPECT_EQ(cache->get_entry_count(), 1u);
    EXPECT_EQ(queued_count(), 1u);
    EXPECT_TRUE(is_queued(shared->proto));
    EXPECT_EQ(shared->vertex_bytes, 4u * sizeof(segment_vertex_t));
    EXPECT_EQ(shared->vertex_count, 4u);
    // With a gone, b's vertices move to the front, so its indices start from 0 again; while a was
    // there they read 3, 4, 5, 6, 3, 4.
    EXPECT_EQ(indices_of(shared), (std::vector<uint16_t>{0, 1, 2, 3, 0, 1}));

    world->free_segment(b);
    frame();
    // The last piece takes its entry with it.
    EXPECT_EQ(cache->get_entry_count(), 0u);
    EXPECT_EQ(queued_count(), 0u);
}

TEST_F(segment_cache_test_t, a_piece_removed_after_its_segment_died_lowers_the_entry_by_its_own_bytes)
{
    test_segment_item_u* gone = add_item();
    segment_t* first = pool_segment(gone, {{"a", 100, 3}});
    segment_t* second = pool_segment(add_item(), {{"a", 50, 3}});
    cube->add_segment(first);
    cube->add_segment(second);
    segment_cache_entry_t* entry = cube->find_entry(second->protos[0]);
    ASSERT_EQ(entry->vertex_bytes, 150u * sizeof(segment_vertex_t));
    // The item lets its segment go without the caches hearing of it.
    gone->segment = nullptr;
    // The second segment is asked for again in each pass, otherwise it would age out and take the
    // entry under test along.
    for (int pass = 0; pass < 3; ++pass) {
        cube->add_segment(second);
        cube->age_entries();
    }
    // One report over three passes: the dead piece is dropped once and not met again.
    EXPECT_EQ(messages.count_of("[segment_cache] Removing deleted segment."), 1u) << messages.all();
    ASSERT_EQ(cube->get_entry_count(), 1u);
    EXPECT_EQ(entry->pieces.count(), 1u);
    // 150 vertices less the dead piece's 100 leaves 50. The piece can no longer reach its segment
    // through the item, so the amount to subtract must come from the piece itself.
    EXPECT_EQ(entry->vertex_bytes, 50u * sizeof(segment_vertex_t));
    EXPECT_EQ(entry->index_bytes, 3u * sizeof(uint16_t));
    EXPECT_EQ(entry->vertex_buffer->size, 50u * sizeof(segment_vertex_t));
    // Restores the link cut above, so the fixture is torn down with item and segment joined again.
    gone->segment = first;
}

TEST_F(segment_cache_test_t, a_segment_its_item_gives_back_leaves_both_caches_without_a_report)
{
    test_segment_item_u* item = add_item();
    segment_t* segment = pool_segment(item, {{"a"}, {"b"}});
    segment_t* other = pool_segment(add_item(), {{"a"}});
    cache->add_item(item);
    cache->add_item(other->owner.get());
    frame();
    cube->add_segment(segment);
    cube->add_segment(other);
    ASSERT_TRUE(segment->flags & SEG_CACHED);
    // As an item that is edited or deleted does.
    item_drop_segment(*item, segment);
    EXPECT_EQ(item->segment, nullptr);
    EXPECT_EQ(item->releases, 1u);
    // The casts give both pointers one type, which a braced list in a range loop needs.
    for (segment_cache_base_u* held : {static_cast<segment_cache_base_u*>(cache), static_cast<segment_cache_base_u*>(cube)}) {
        segment_cache_entry_t* shared = held->find_entry(other->protos[0]);
        ASSERT_NE(shared, nullptr);
        ASSERT_EQ(shared->pieces.count(), 1u);
        EXPECT_EQ(shared->pieces[0].item.raw(), other->owner.raw());
    }
    // The passes give the cube cache the chance to come across a dead piece, which is when the
    // report of the test above appears.
    for (int pass = 0; pass < 3; ++pass) {
        cube->add_segment(other);
        cube->age_entries();
    }
    EXPECT_EQ(messages.count_of("[segment_cache] Removing deleted segment."), 0u) << messages.all();
}

TEST_F(segment_cache_test_t, merged_buffers_hold_the_pieces_vertices_and_indices_moved_by_their_vertex_base)
{
    segment_t* a = pool_segment(add_item(), {{"a", 3, 3}});
    segment_t* b = pool_segment(add_item(), {{"a", 4, 6}});
    cache->add_item(a->owner.get());
    cache->add_item(b->owner.get());
    frame();
    segment_cache_entry_t* entry = cache->find_entry(a->protos[0]);
    ASSERT_NE(entry, nullptr);
    // a brings 3 vertices, so b's indices 0, 1, 2, 3, 0, 1 are each raised by 3.
    EXPECT_EQ(indices_of(entry), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 6, 3, 4}));
    std::vector<uint8_t> vertices(reinterpret_cast<uint8_t*>(a->vertex_data[0]),
                                  reinterpret_cast<uint8_t*>(a->vertex_data[0] + 3));
    vertices.insert(vertices.end(), reinterpret_cast<uint8_t*>(b->vertex_data[0]),
                    reinterpret_cast<uint8_t*>(b->vertex_data[0] + 4));
    EXPECT_EQ(driver_bytes(entry->vertex_buffer), vertices);
    // The proto draws from the entry's buffers at the fixed offsets of the vertex.
    r_packet_t* packet = entry->proto->vpacket[0];
    EXPECT_EQ(packet->buffer, entry->vertex_buffer);
    uintptr_t word = 0;
    EXPECT_EQ(*packet->vertex_layout->fibres[3].accessor(&word, packet), 24u);
    // The layouts count the merged totals: 3 + 4 vertices here and 3 + 6 indices below.
    EXPECT_EQ(packet->vertex_layout->count(packet), 7u);
    EXPECT_EQ(entry->proto->ipacket->index_layout->count(entry->proto->ipacket), 9u);
}

TEST_F(segment_cache_test_t, a_driver_side_refill_writes_the_same_bytes_again)
{
    segment_t* a = pool_segment(add_item(), {{"a", 5, 6}});
    segment_t* b = pool_segment(add_item(), {{"a", 7, 9}});
    cache->add_item(a->owner.get());
    cache->add_item(b->owner.get());
    frame();
    segment_cache_entry_t* entry = cache->find_entry(a->protos[0]);
    ASSERT_NE(entry, nullptr);
    // Taken as copies, since the driver's bytes are overwritten below and a reference would
    // compare the buffer with itself.
    const std::vector<uint8_t> vertices = driver_bytes(entry->vertex_buffer);
    const std::vector<uint8_t> indices = driver_bytes(entry->index_buffer);
    // The device loses the contents and refills them through the callbacks alone.
    for (r_buffer_t* buffer : {entry->vertex_buffer, entry->index_buffer}) {
        auto* memory = dynamic_cast<morva_test::memory_buffer_t*>(buffer->base);
        // The filler makes any byte the refill fails to write show up in the comparison.
        std::fill(memory->bytes.begin(), memory->bytes.end(), uint8_t(0xEE));
        buffer->flags |= R_BUFFER_REFILL;
        buffer->base->refill();
    }
    EXPECT_EQ(driver_bytes(entry->vertex_buffer), vertices);
    EXPECT_EQ(driver_bytes(entry->index_buffer), indices);
    // Still 6 + 9 = 15: the second run of the callback must not add to the count of the first.
    EXPECT_EQ(entry->index_count, 15u);
}

TEST_F(segment_cache_test_t, a_flush_completes_the_pending_work_and_queues_nothing)
{
    segment_t* segment = pool_segment(add_item(), {{"a", 4, 6}});
    cache->add_item(segment->owner.get());
    // No update() comes before this, so flush() itself has to merge the waiting item and fill the
    // buffers.
    cache->flush();
    EXPECT_EQ(queued_count(), 0u);
    EXPECT_TRUE(segment->flags & SEG_CACHED);
    segment_cache_entry_t* entry = cache->find_entry(segment->protos[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->vertex_count, 4u);
    EXPECT_EQ(entry->index_count, 6u);
    EXPECT_EQ(driver_bytes(entry->vertex_buffer).size(), 4u * sizeof(segment_vertex_t));
}

TEST_F(segment_cache_test_t, a_cube_piece_asked_for_once_goes_in_the_second_pass_without_it)
{
    segment_t* once = pool_segment(add_item(), {{"a", 3, 3}});
    segment_t* always = pool_segment(add_item(), {{"b", 3, 3}});
    cube->add_segment(once);
    cube->add_segment(always);
    cube->age_entries();
    segment_cache_entry_t* entry = cube->find_entry(once->protos[0]);
    ASSERT_NE(entry, nullptr);
    // Ageing counts even the pass in which the piece was asked for, so it stands at 1 here. The
    // first pass without a request leaves it in place and the second removes it.
    EXPECT_EQ(entry->pieces[0].idle_passes, 1u);
    cube->refresh_entries();
    cube->queue_protos();
    EXPECT_EQ(queued_count(), 2u);
    // Clears the two protos just queued, so the count at the end covers only the last pass.
    flush();

    cube->add_segment(always);
    cube->age_entries();
    EXPECT_EQ(cube->get_entry_count(), 2u);
    cube->add_segment(always);
    cube->age_entries();
    EXPECT_EQ(cube->get_entry_count(), 1u);
    EXPECT_EQ(cube->find_entry(once->protos[0]), nullptr);
    cube->refresh_entries();
    cube->queue_protos();
    EXPECT_EQ(queued_count(), 1u);
    EXPECT_TRUE(is_queued(cube->find_entry(always->protos[0])->proto));
}

TEST_F(segment_cache_test_t, the_cube_cache_indexes_the_pieces_the_face_sees)
{
    // The segment is inactive, yet its first piece gets indexed: unlike the main cache, this one
    // does not go by the active state. The second piece, moved to z = 50, keeps its 3 vertices in
    // the entry but its indices 3, 4, 5 are left out.
    segment_t* segment = pool_segment(add_item(), {{"a", 3, 3}, {"a", 3, 3, vec3(0, 0, 50)}}, false);
    cube->add_segment(segment);
    cube->age_entries();
    cube->refresh_entries();
    segment_cache_entry_t* entry = cube->find_entry(segment->protos[0]);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->vertex_count, 6u);
    EXPECT_EQ(indices_of(entry), (std::vector<uint16_t>{0, 1, 2}));
}

}  // namespace

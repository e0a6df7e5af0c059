// segment cache: the world's cache, which merges every built segment that fits, and the registration of the cache classes and the road piece builders
#include "game/segments/segment_cache.h"

#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache_fill.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/render/r_buffer.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

// Turns many small segment pieces into few draws by merging those with the same material and
// packet array into shared entries. Work is put off through a queue of waiting items and four
// lists of entries: update merges the queue, then update_and_queue makes buffers, refills them and
// queues the protos. Each entry mirrors its list membership in a bit mask, so an entry has to
// leave the lists before it is deleted. Merging is all or nothing per segment, and the SEG_CACHED
// flag records that it succeeded. The end of the file sets the road piece builders and registers
// the cache classes.
MV_UNIT_DEFINE(segment_cache_u)
MV_UNIT_DEFINE(segment_cache_cube_u)

namespace {

constexpr uint32_t VERTEX_SIZE = sizeof(segment_vertex_t);
// In 64 bits, so that sums of several pieces can be compared with the limit before anything is
// narrowed. At 36 bytes a vertex it is 65,535 x 36 = 2,359,260 bytes.
constexpr uint64_t MAX_VERTEX_BYTES = uint64_t(SEGMENT_CACHE_MAX_VERTICES) * VERTEX_SIZE;

bool cacheable(const segment_t* segment, uint32_t piece)
{
    return segment->protos[piece] && segment->index_counts[piece] > 0;
}

// The vertex bytes one item brings to one entry.
struct entry_need_t {
    segment_cache_entry_t* entry;
    const r_proto_t* proto;
    uint64_t vertex_bytes;
};

}  // namespace

void segment_cache_u::destroy()
{
    // The lists are emptied while the entries still exist, because list_clear writes to each
    // listed entry; the base's destroy deletes them.
    for (unsigned list = 0; list < LIST_COUNT; ++list)
        list_clear(list_t(list));
    pending_items.clear();
    _destroy_attributes(unit_descriptor);
    segment_cache_base_u::destroy();
}

void segment_cache_u::list_add(list_t list, segment_cache_entry_t* entry)
{
    const uint8_t bit = uint8_t(1u << list);
    // The bit is set only once the append has worked, so the mask never names a list that lacks
    // the entry, and a second add of a listed entry does nothing.
    if ((entry->lists & bit) || !m_lists[list].append(entry))
        return;
    entry->lists |= bit;
}

void segment_cache_u::list_remove(list_t list, segment_cache_entry_t* entry)
{
    const uint8_t bit = uint8_t(1u << list);
    if (!(entry->lists & bit))
        return;
    array_dyn_t<segment_cache_entry_t*>& entries = m_lists[list];
    for (unsigned i = 0; i < entries.count(); ++i)
        if (entries[i] == entry) {
            entries.remove(i);
            // One match is enough, since list_add lets an entry into a list only once.
            break;
        }
    entry->lists &= uint8_t(~bit);
}

void segment_cache_u::list_clear(list_t list)
{
    const uint8_t bit = uint8_t(1u << list);
    // Every listed entry is written to here, which is why drop_entry takes an entry off all lists
    // before deleting it.
    for (segment_cache_entry_t* entry : m_lists[list])
        entry->lists &= uint8_t(~bit);
    m_lists[list].clear();
}

void segment_cache_u::drop_entry(segment_cache_entry_t* entry)
{
    for (unsigned list = 0; list < LIST_COUNT; ++list)
        list_remove(list_t(list), entry);
    remove_entry(entry);
}

// Linear search by raw pointer. A null item is never pending, as the loop condition fails at once.
bool segment_cache_u::is_pending(const kdop_item_u* item) const
{
    for (unsigned i = 0; item && i < pending_items.count(); ++i)
        if (pending_items[i].raw() == item)
            return true;
    return false;
}

void segment_cache_u::add_item(kdop_item_u* item)
{
    if (!item || is_pending(item))
        return;
    const unsigned at = pending_items.count();
    if (!pending_items.resize(at + 1) || !pending_items[at].set(item)) {
        // Takes the half-made slot off again, so the queue holds no empty reference when either
        // the growth or the set fails.
        pending_items.resize(at);
        error("[segment_cache] No room to queue a further item for the segment cache.");
    }
}

// Entries that only lost pieces keep their buffers, which are large enough already; the remaining
// pieces just have to be written again, vertices and indices both.
void segment_cache_u::changed_to_refills()
{
    for (segment_cache_entry_t* entry : m_lists[CHANGED]) {
        list_add(VERTEX_REFILL, entry);
        list_add(INDEX_REFILL, entry);
    }
    list_clear(CHANGED);
}

void segment_cache_u::update()
{
    changed_to_refills();
    merge_pending();
}

void segment_cache_u::merge_pending()
{
    // Merging never adds to the list, so it is walked as it stands.
    for (unsigned i = 0; i < pending_items.count(); ++i)
        if (kdop_item_u* item = pending_items.get(i))
            merge_item(item);
    // Items that could not be merged leave the queue too. They are not tried again until someone
    // calls add_item for them.
    pending_items.clear();
}

void segment_cache_u::merge_item(kdop_item_u* item)
{
    segment_t* segment = item->get_segment();
    // A segment that is already merged is passed over, otherwise its pieces would stand in their
    // entries twice.
    if (!segment || (segment->flags & SEG_CACHED))
        return;
    // The size check sums the item's pieces per entry: together they must stay within the
    // vertices 16-bit indices reach, or the item is not cached and draws its own pieces.
    array_dyn_t<entry_need_t> needs;
    for (uint32_t i = 0; i < segment->piece_count; ++i) {
        if (!cacheable(segment, i))
            continue;
        segment_cache_entry_t* entry = find_entry(segment->protos[i]);
        // Summed per entry because pieces of one segment can share a key. Two pieces of 40,000
        // vertices each fit alone, but together they make 80,000, above 65,535, and the whole item
        // is turned away.
        const uint64_t bytes = uint64_t(segment->vertex_counts[i]) * VERTEX_SIZE;
        bool counted = false;
        for (entry_need_t& need : needs) {
            // Without an entry yet, pieces are grouped by the same two pointers that form the
            // entry key, so they are counted together just as they will be merged.
            const bool same = entry ? need.entry == entry
                                    : !need.entry && need.proto->material == segment->protos[i]->material &&
                                          need.proto->params == segment->protos[i]->params;
            if (same) {
                need.vertex_bytes += bytes;
                counted = true;
                break;
            }
        }
        if (!counted && !needs.append({entry, segment->protos[i], bytes})) {
            error("[segment_cache] No memory to size an item for the segment cache: it draws its own pieces.");
            return;
        }
    }
    // All needs are checked before the first piece joins, so an item that is too large leaves the
    // entries untouched.
    for (const entry_need_t& need : needs)
        if ((need.entry ? need.entry->vertex_bytes : 0) + need.vertex_bytes > MAX_VERTEX_BYTES)
            return;
    for (uint32_t i = 0; i < segment->piece_count; ++i) {
        if (!cacheable(segment, i))
            continue;
        segment_cache_entry_t* entry = find_entry(segment->protos[i]);
        if (!entry)
            entry = create_entry(segment->protos[i]);
        // The product fits 32 bits, since the check above has bounded each entry's total by
        // MAX_VERTEX_BYTES.
        const uint32_t vertex_bytes = segment->vertex_counts[i] * VERTEX_SIZE;
        const uint32_t index_bytes = segment->index_counts[i] * uint32_t(sizeof(uint16_t));
        if (!entry || !add_piece(entry, item, i, vertex_bytes, index_bytes)) {
            // Only the pieces before i are handed back: add_piece undoes its own failed append,
            // and an entry just created for piece i is found empty by the sweep in undo_merge.
            undo_merge(item, segment, i);
            return;
        }
        // The entry has grown, so it needs larger buffers, and those start without its data.
        list_add(NEW_BUFFERS, entry);
        list_add(VERTEX_REFILL, entry);
        list_add(INDEX_REFILL, entry);
        // Both refills are listed already, so the CHANGED mark would only ask for them a second
        // time.
        list_remove(CHANGED, entry);
    }
    segment->flags |= SEG_CACHED;
}

// Takes back the first pieces_added pieces of a merge that broke off. Entries that keep other
// pieces stay on the refill lists merge_item put them on, so they are rebuilt without the pieces
// removed here.
void segment_cache_u::undo_merge(kdop_item_u* item, segment_t* segment, uint32_t pieces_added)
{
    for (uint32_t i = 0; i < pieces_added; ++i) {
        if (!cacheable(segment, i))
            continue;
        segment_cache_entry_t* entry = find_entry(segment->protos[i]);
        if (entry && remove_piece(entry, item, i) && entry->pieces.count() == 0)
            drop_entry(entry);
    }
    // An entry made for a piece that could not join holds nothing.
    for (segment_cache_entry_t* entry = get_first_entry(); entry;) {
        // Read before drop_entry, which deletes the entry.
        segment_cache_entry_t* next = entry->next;
        if (entry->pieces.count() == 0)
            drop_entry(entry);
        entry = next;
    }
}

void segment_cache_u::make_new_buffers()
{
    // The index fill handed over is the world's, not the one the reflection cube's cache uses.
    for (segment_cache_entry_t* entry : m_lists[NEW_BUFFERS])
        make_buffers(entry, segment_cache_index_fill);
    list_clear(NEW_BUFFERS);
}

void segment_cache_u::refill_listed()
{
    // New pieces need their vertices before their indices mean anything.
    for (segment_cache_entry_t* entry : m_lists[INDEX_REFILL])
        if (entry->dirty)
            list_add(VERTEX_REFILL, entry);
    for (segment_cache_entry_t* entry : m_lists[VERTEX_REFILL])
        segment_cache_refill(entry->vertex_buffer);
    list_clear(VERTEX_REFILL);
    for (segment_cache_entry_t* entry : m_lists[INDEX_REFILL])
        segment_cache_refill(entry->index_buffer);
    list_clear(INDEX_REFILL);
}

void segment_cache_u::update_and_queue()
{
    make_new_buffers();
    refill_listed();
    // Walks all entries and not just the refilled ones, as a proto is queued every frame. An entry
    // whose last index fill wrote nothing is passed over.
    for (segment_cache_entry_t* entry = get_first_entry(); entry; entry = entry->next)
        if (entry->index_count)
            gfx_queue_proto(entry->proto);
}

void segment_cache_u::flush()
{
    // The same steps as update followed by update_and_queue, without the queueing, so no refill or
    // merge is left waiting.
    changed_to_refills();
    merge_pending();
    make_new_buffers();
    refill_listed();
}

void segment_cache_u::mark_active_changed(kdop_item_u* item)
{
    // A waiting item needs no mark, because merging it lists the index refill anyway.
    if (!item || is_pending(item))
        return;
    const segment_t* segment = item->get_segment();
    for (uint32_t i = 0; segment && i < segment->piece_count; ++i)
        if (cacheable(segment, i))
            if (segment_cache_entry_t* entry = find_entry(segment->protos[i]))
                list_add(INDEX_REFILL, entry);
}

void segment_cache_u::mark_geometry_changed(kdop_item_u* item)
{
    const segment_t* segment = item ? item->get_segment() : nullptr;
    // Until the segment is merged, no entry holds its vertices, and the merge itself lists the
    // first fill.
    if (!segment || !(segment->flags & SEG_CACHED))
        return;
    for (uint32_t i = 0; i < segment->piece_count; ++i)
        if (cacheable(segment, i))
            if (segment_cache_entry_t* entry = find_entry(segment->protos[i])) {
                // No new buffers are asked for and the entry's byte counts stay, so this serves
                // changes that keep the vertex and index counts the pieces were merged with.
                list_add(INDEX_REFILL, entry);
                list_add(VERTEX_REFILL, entry);
            }
}

void segment_cache_u::remove_item(kdop_item_u* item, segment_t* segment)
{
    if (!item)
        return;
    for (unsigned i = 0; i < pending_items.count(); ++i)
        if (pending_items[i].raw() == item) {
            pending_items.remove(i);
            return;
        }
    if (!segment)
        segment = item->get_segment();
    if (!segment || !(segment->flags & SEG_CACHED))
        return;
    // The pieces are found through the segment's protos and index counts, so these must still be
    // in place when the item is removed.
    for (uint32_t i = 0; i < segment->piece_count; ++i) {
        if (!cacheable(segment, i))
            continue;
        segment_cache_entry_t* entry = find_entry(segment->protos[i]);
        if (!entry || !remove_piece(entry, item, i))
            continue;
        // An entry that still holds pieces waits on CHANGED, and the next update or flush turns
        // that into refills.
        if (entry->pieces.count() == 0)
            drop_entry(entry);
        else
            list_add(CHANGED, entry);
    }
    // With the flag gone, a later add_item can merge the segment afresh.
    segment->flags &= ~uint32_t(SEG_CACHED);
}

void register_segment_builders()
{
    // The road builder's entries for the pieces whose builders exist.
    road_set_piece_builder(ROAD_PIECES_TERRAIN, &road_terrain_builder);
    road_set_piece_builder(ROAD_PIECES_MARKINGS, &road_markings_builder);
    road_set_piece_builder(ROAD_PIECES_CRACKS, &road_cracks_builder);
    road_set_piece_builder(ROAD_PIECES_RAILINGS, &road_railings_builder);
}

bool register_segment_units(bindery_t& bindery)
{
    const unit_descriptor_t* const classes[] = {
        &segment_cache_base_u::unit_descriptor,
        &segment_cache_u::unit_descriptor,
        &segment_cache_cube_u::unit_descriptor,
    };
    register_segment_builders();
    bool all = true;
    // The call stands to the left of &&, so every class is processed even after one has failed,
    // and the result still reports the failure.
    for (const unit_descriptor_t* descriptor : classes)
        all = bindery.update_unit(*descriptor, nullptr) && all;
    return all;
}

}  // namespace morva

// world container: the segment pool, the world's side of a segment's release and the progressive day and night switch of building segments
#include "game/management/base_ctrl.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The lamp switch looks at the next segment once more than this many game seconds passed.
constexpr float LAMP_SWITCH_SECONDS = 1.0f;

}  // namespace

bool base_ctrl_u::in_pool(const segment_t* segment) const
{
    for (const segment_t* pooled : segment_pool)
        if (pooled == segment)
            return true;
    return false;
}

segment_t* base_ctrl_u::oldest_pool_segment() const
{
    // Registered segments outside the pool (previews, the map build) are their users' own
    // and are passed over.
    for (segment_t* segment = segment_lru_oldest(); segment; segment = segment_lru_newer(segment))
        if (in_pool(segment))
            return segment;
    return nullptr;
}

segment_t* base_ctrl_u::alloc_segment()
{
    if (segment_pool.count() >= segment_pool.get_capacity()) {
        if (segment_t* oldest = oldest_pool_segment()) {
            if (oldest->flags & SEG_COLLISION) {
                error("Segment pool exhausted !");
                return nullptr;
            }
            free_segment(oldest);
        }
    }
    segment_t* segment = new (std::nothrow) segment_t(true);
    if (!segment || !segment_pool.append(segment)) {
        delete segment;
        error("[game] No memory for a further segment.");
        return nullptr;
    }
    return segment;
}

void base_ctrl_u::free_segment(segment_t* segment)
{
    for (unsigned i = 0; segment && i < segment_pool.count(); ++i)
        if (segment_pool[i] == segment) {
            segment_pool.remove(i);
            delete segment;
            return;
        }
    if (segment)
        error("[game] A segment given back to the segment pool is not in it: it is left alone.");
}

segment_t* base_ctrl_u::replace_pool_segment(segment_t* old)
{
    for (unsigned i = 0; old && i < segment_pool.count(); ++i) {
        if (segment_pool[i] != old)
            continue;
        segment_t* fresh = new (std::nothrow) segment_t(true);
        if (!fresh) {
            error("[game] No memory for a further segment.");
            return nullptr;
        }
        segment_pool[i] = fresh;
        delete old;
        return fresh;
    }
    error("[game] A segment to be replaced in the segment pool is not in it: it is left alone.");
    return nullptr;
}

segment_t* base_ctrl_u::new_preview_segment()
{
    delete preview_segment;
    preview_segment = new (std::nothrow) segment_t(false);
    if (!preview_segment)
        error("[game] No memory for the preview segment.");
    return preview_segment;
}

void base_ctrl_u::release_segment_pool()
{
    // The segments leave the pool before they go, so nothing they call finds them there.
    while (segment_pool.count()) {
        segment_t* segment = segment_pool.last();
        segment_pool.resize(segment_pool.count() - 1);
        delete segment;
    }
}

void base_ctrl_u::segment_destroyed(segment_t* segment)
{
    kdop_item_u* item = segment ? segment->owner.raw() : nullptr;
    if (!item)
        return;
    // The caches hold the segment an item owns; another one it built for a moment (a
    // preview, its bounds) leaves them alone unless it was cached. The segment of an item
    // that is gone is taken out as it is.
    const bool owned = !item->is_alive() || item->get_segment() == segment;
    if (segment_cache && (owned || (segment->flags & SEG_CACHED)))
        segment_cache->remove_item(item, segment);
    if (cube_segment_cache && owned)
        cube_segment_cache->remove_item_pieces(item, segment);
}

void base_ctrl_u::advance_lamp_switch(float dt)
{
    if (!lamp_switch_pending)
        return;
    lamp_switch_timer += dt;
    if (!(lamp_switch_timer > LAMP_SWITCH_SECONDS))
        return;
    if (lamp_switch_index < segment_pool.count()) {
        segment_t* segment = segment_pool[lamp_switch_index];
        if (segment && (segment->type == SEGMENT_BUILDINGS || segment->type == SEGMENT_MODEL)) {
            segment->set_building_effects(lamps_on == 0);
            lamp_switch_timer = 0.0f;
        }
    }
    ++lamp_switch_index;
    if (lamp_switch_index >= segment_pool.count()) {
        lamp_switch_pending = 0;
        lamp_switch_index = 0;
        lamp_switch_timer = 0.0f;
    }
}

}  // namespace morva

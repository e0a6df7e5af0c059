// map items' pool segments: taking, showing, collision, rebuilding for bounds and giving back, shared by the items that hold one
#include "game/management/item/item_segment.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/segments/segment.h"
#include "mvcore/timers/timers.h"

namespace morva {

bool item_take_segment(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind, bool activate)
{
    if (kind.may_take && !kind.may_take(item))
        return false;
    base_ctrl_u* world = base_ctrl_current();
    segment_t* made = world ? world->alloc_segment() : nullptr;
    if (!made)
        return false;
    slot = made;
    if (!kind.build(item, made, false)) {
        // The segment was never announced: it goes back without telling anyone.
        slot = nullptr;
        world->free_segment(made);
        return false;
    }
    if (activate)
        made->set_active(true);
    if (kind.built)
        kind.built(item, *world);
    return true;
}

void item_show_segment(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind, bool over_budget)
{
    item.request_update();
    // An item the world's cut planes hide keeps its segment inactive and builds none.
    base_ctrl_u* world = base_ctrl_current();
    const bool hidden = world && world->is_cut_by_cut_plane(&item);
    if (segment_t* segment = slot) {
        if (!hidden) {
            if (!(segment->flags & SEG_ACTIVE))
                segment->set_active(true);
            segment->move_to_front();
        } else if (segment->flags & SEG_ACTIVE) {
            segment->set_active(false);
        }
        return;
    }
    if (over_budget || hidden)
        return;
    item_take_segment(item, slot, kind, true);
}

void item_create_segment(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind)
{
    if (!slot && !item_take_segment(item, slot, kind, false))
        return;
    if (!(slot->flags & SEG_COLLISION) && !kind.build_collision(item, slot))
        return;
    slot->mark_used(tmr_read());
}

void item_rebuild_bounds(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind)
{
    base_ctrl_u* world = base_ctrl_current();
    if (slot && world) {
        // The old segment goes (and with it what the item made with it); the new one
        // takes its place in the pool.
        if (segment_t* fresh = world->replace_pool_segment(slot)) {
            slot = fresh;
            if (kind.build(item, fresh, false)) {
                // Traffic was told that the old segment went: the follow-up tells it of
                // the new one.
                if (kind.built)
                    kind.built(item, *world);
                fresh->compute_bounds(&item);
                return;
            }
            slot = nullptr;
            world->free_segment(fresh);
        }
    }
    segment_t local(false);
    segment_t* preview = world ? world->new_preview_segment() : nullptr;
    if (!preview)
        preview = &local;
    kind.build(item, preview, true);
    preview->compute_bounds(&item);
}

void item_drop_segment(kdop_item_u& item, segment_t* own)
{
    if (!own)
        return;
    // Freed while the item still owns it, the segment leaves the segment caches as the
    // item's own, and its end hands it back through the item's release_segment.
    if (base_ctrl_u* world = base_ctrl_current())
        world->free_segment(own);
    if (item.get_segment() == own)
        item.release_segment();
}

}  // namespace morva

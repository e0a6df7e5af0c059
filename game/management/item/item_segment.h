// map items' pool segments: taken from the world's pool and built, shown or hidden, given collision, rebuilt in place for new bounds and given back
#pragma once

namespace morva {

class base_ctrl_u;
class kdop_item_u;
class segment_t;

// What one kind of map item does with its pool segment. The item is the one the kind was
// written for: the hooks may cast it to their own class.
struct item_segment_kind_t {
    // Whether the item may have a segment at all (reported by the hook when not); null
    // when it always may.
    bool (*may_take)(kdop_item_u& item);
    // Fills the segment (bounds only when asked); false when it could not be built.
    bool (*build)(kdop_item_u& item, segment_t* target, bool bounds_only);
    // Gives a built segment its static collision; false when it could not.
    bool (*build_collision)(kdop_item_u& item, segment_t* target);
    // What the item makes with a freshly built pool segment (signs, traffic ...); null
    // when nothing.
    void (*built)(kdop_item_u& item, base_ctrl_u& world);
};

// A pool segment taken into the slot and built (activated when asked), then the kind's
// follow-up. False, the segment given back without telling anyone, when none could be
// had or built.
bool item_take_segment(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind, bool activate);
// Asks for an update; shows the segment (to the front of the pool) or, within the
// budget, takes an active one. An item the world's cut planes hide has its segment made
// inactive and takes none.
void item_show_segment(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind, bool over_budget);
// A segment with its static collision, now; it counts as used at this moment.
void item_create_segment(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind);
// Bounds from fresh geometry: with a segment, a new pool segment in the old one's place,
// built and followed up; else (or when that fails) the world's preview segment, or a
// local one, built bounds-only.
void item_rebuild_bounds(kdop_item_u& item, segment_t*& slot, const item_segment_kind_t& kind);
// The item's segment given back to the pool while the item still owns it (so the caches
// take its pieces out as the item's own), then released through the item
// (release_segment) if the pool's freeing did not; nothing without one.
void item_drop_segment(kdop_item_u& item, segment_t* own);

}  // namespace morva

// visibility: the view volumes around the camera, the places and cut planes in view, and the segment pool drawn, hidden or freed by distance
#include <cmath>
#include <numbers>

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/segments/segment.h"
#include "game/segments/segment_cache.h"
#include "mvcore/messages.h"
#include "mvcore/timers/timers.h"
#include "mvshared/render/r_matrix.h"
#include "mvshared/render/r_view.h"

namespace morva {

namespace {

// The far end of the view volumes grows by this factor for the wide volumes.
constexpr float WIDE_VIEW_FACTOR = 1.31f;
// Each further view class reaches this much further.
constexpr float VIEW_CLASS_STEP = 350.0f;
// The y slab of every view volume: the world's height range.
constexpr float VIEW_HEIGHT_LIMIT = 500.0f;
// Inactive segments farther than this (squared metres) are freed in a full update.
constexpr float SEGMENT_FREE_DISTANCE_SQ = 4000000.0f;
// The depth of a mirror view's volume and the half size of the reflection cube's box.
constexpr float MIRROR_VIEW_DISTANCE = 300.0f;
constexpr float CUBE_GATHER_RANGE = 80.0f;

// A box grown point by point.
struct running_box_t {
    // The box starts inside out, so the first point added sets both ends.
    vec3 low{3.37e38f, 3.37e38f, 3.37e38f};
    vec3 high{-3.37e38f, -3.37e38f, -3.37e38f};

    void add(const vec3& p)
    {
        low = vec3(std::fmin(low.x, p.x), std::fmin(low.y, p.y), std::fmin(low.z, p.z));
        high = vec3(std::fmax(high.x, p.x), std::fmax(high.y, p.y), std::fmax(high.z, p.z));
    }

    // The k-DOP of the box; with a height limit the y slab is that range instead.
    kdop_node_t kdop(const float* height_limit) const
    {
        kdop_node_t out = kdop_empty();
        out.minimum[0] = low.x;
        out.maximum[0] = high.x;
        out.minimum[1] = height_limit ? -*height_limit : low.y;
        out.maximum[1] = height_limit ? *height_limit : high.y;
        out.minimum[2] = low.z;
        out.maximum[2] = high.z;
        // The last two slabs are half of x + z and half of x - z, taken at the box corners where
        // they are extreme. For x 0 to 10 and z 0 to 4 they are 0 to 7 and -2 to 5. Height plays
        // no part in them, so the limit leaves them alone.
        out.minimum[3] = (low.x + low.z) * 0.5f;
        out.maximum[3] = (high.x + high.z) * 0.5f;
        out.minimum[4] = (low.x - high.z) * 0.5f;
        out.maximum[4] = (high.x - low.z) * 0.5f;
        return out;
    }
};

vec3 transform_point(const mat4& m, const vec3& p)
{
    // The translation sits in elements 3, 7 and 11; the fourth row is not read, so the matrix has
    // to be affine.
    return vec3(m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
                m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]);
}

// The view pyramid's far corners at distance d, in world space: x from the field of view,
// y by the drawing surface's proportions.
struct view_shape_t {
    float tan_half = 1.0f;
    float height_per_width = 0.75f;

    // Adds the four far corners and the camera, the pyramid's tip, to whatever the box already
    // holds. The view looks along negative z, hence -d.
    void widen(running_box_t* box, float d, const vec3& camera) const
    {
        const float h = tan_half * d;
        const float v = h * height_per_width;
        const mat4& to_world = *gfx_camera_inverse();
        box->add(transform_point(to_world, vec3(h, v, -d)));
        box->add(transform_point(to_world, vec3(-h, v, -d)));
        box->add(transform_point(to_world, vec3(-h, -v, -d)));
        box->add(transform_point(to_world, vec3(h, -v, -d)));
        box->add(camera);
    }
};

// The field of view of the current viewport and the proportions of the game's drawing
// surface (the viewport's own without a game context). False without a viewport.
bool current_view_shape(view_shape_t* out)
{
    const viewport_t* view = gfx_view_get();
    if (!view)
        return false;
    const viewport_t copy = *view;
    // The field of view is a full angle in degrees, so dividing by 360 halves and converts it at
    // once: 90 degrees gives a tangent of 1.
    out->tan_half = std::tan(copy.fov * std::numbers::pi_v<float> / 360.0f);
    float width = copy.rect.right - copy.rect.left;
    float height = copy.rect.top - copy.rect.bottom;
    game_proc_t* process = game_proc_t::get();
    if (process && process->context) {
        int32_t w = 0, h = 0;
        process->context->get_size(&w, &h);
        width = float(w);
        height = float(h);
    }
    // The rectangle's height may come out negative, so its size is taken. A surface of 1920 by
    // 1080 gives 0.5625, and one without width falls back to 1 instead of dividing by zero.
    out->height_per_width = width > 0.0f ? std::fabs(height) / width : 1.0f;
    return true;
}

uint32_t class_of(const kdop_item_u* item)
{
    // Clamped because callers use the class as an index into the view volumes.
    const uint32_t k = item->get_view_distance();
    return k < VIEW_CLASS_COUNT ? k : VIEW_CLASS_COUNT - 1;
}

// Hands every item of every leaf below node whose node overlaps the volume to visit.
template <class visit_t>
void walk_leaves(const kdop_node_t* node, const kdop_node_t& volume, const owner_array_t<kdop_item_u>& items,
                 const visit_t& visit)
{
    // A leaf passes on its own bound and then hands over all its items, so visitors have to test
    // each item's bounds themselves.
    if (!node || !kdop_overlap(*node, volume))
        return;
    if (node->left || node->right) {
        walk_leaves(node->left, volume, items, visit);
        walk_leaves(node->right, volume, items, visit);
        return;
    }
    // The words are indexes into items; one past the end or at an empty place is skipped.
    const uint32_t* words = node->objects();
    for (unsigned i = 0; i < node->count; ++i)
        if (kdop_item_u* item = words[i] < items.count() ? items.get(words[i]) : nullptr)
            visit(item);
}

// Appends the item to the visible list once, marking it listed.
void list_visible(ref_array_t<kdop_item_u>* list, kdop_item_u* item)
{
    if (item->state & KIS_VISIBLE)
        return;
    // When the list cannot grow, the item stays unmarked, so a later call can try again.
    if (!list->resize(list->count() + 1))
        return;
    list->last().set(item);
    item->state |= KIS_VISIBLE;
}

}  // namespace

bool base_ctrl_u::visibility_update_full()
{
    // A nonzero suspend count turns full updates off; without a game process they stay on.
    const game_proc_t* process = game_proc_t::get();
    return !process || process->visibility_suspend == 0;
}

void base_ctrl_u::update_view_frustum()
{
    view_shape_t shape;
    if (!current_view_shape(&shape)) {
        static bool reported = false;
        if (!reported)
            warning("[game] No view is set: the view volumes stay as they were.");
        reported = true;
        return;
    }
    // Reached only with a view set, so the camera position and the volumes are kept or replaced
    // together.
    gfx_get_camera(&camera_position);
    // One box serves all classes and is not reset, so each volume contains the ones before it,
    // wide ones included. That nesting lets the walks use the last class's volume as the outer
    // bound.
    running_box_t box;
    const float height = VIEW_HEIGHT_LIMIT;
    float d = base_view_distance;
    for (unsigned k = 0; k < VIEW_CLASS_COUNT; ++k) {
        d = std::fmax(d, base_view_distance);
        shape.widen(&box, d, camera_position);
        // Taken before the box grows by the wide factor; the other way round both volumes would be
        // equal.
        view_bounds[k] = box.kdop(&height);
        shape.widen(&box, d * WIDE_VIEW_FACTOR, camera_position);
        wide_view_bounds[k] = box.kdop(&height);
        // Sets the next class's distance: class 1 gets 350 * 2 = 700 and class 2 gets 1050, each
        // raised to the base distance if that is larger.
        d = VIEW_CLASS_STEP * float(k + 2);
    }
}

bool base_ctrl_u::kdop_outside_class_bounds(const kdop_node_t& bounds, uint32_t view_class) const
{
    // The wide volume is used for leaving while the narrower one decides entering, so an item at
    // the edge does not flicker in and out.
    const kdop_node_t& wide = wide_view_bounds[view_class < VIEW_CLASS_COUNT ? view_class : VIEW_CLASS_COUNT - 1];
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        if (bounds.minimum[axis] > wide.maximum[axis] || bounds.maximum[axis] < wide.minimum[axis])
            return true;
    return false;
}

// An item is cut only when a single plane cuts away all its nodes; two planes that each take half
// do not add up. It reads visible_cut_planes, so that list has to be filled first.
bool base_ctrl_u::is_cut_by_cut_plane(kdop_item_u* item)
{
    for (unsigned i = 0; i < visible_cut_planes.count(); ++i) {
        const kdop_item_u* plane = visible_cut_planes.get(i);
        if (!plane)
            continue;
        const uint32_t nodes = item->get_node_count();
        // Without nodes there is nothing to test, and any listed plane cuts the item.
        if (nodes == 0)
            return true;
        bool all_away = true;
        for (uint32_t n = 0; n < nodes && all_away; ++n) {
            const node_item_u* node = item->get_node(n);
            // A missing node counts as not cut away, which keeps the item.
            all_away = node && plane->cuts_away(node->position);
        }
        if (all_away)
            return true;
    }
    return false;
}

void base_ctrl_u::collect_visible_items()
{
    walk_leaves(item_trees[1].root, view_bounds[VIEW_CLASS_COUNT - 1], items, [this](kdop_item_u* item) {
        if (item->get_type() == KIT_city) {
            // Cities are tested against the farthest volume whatever their class, and skip the cut
            // planes.
            if (!kdop_overlap(item->bounds, view_bounds[VIEW_CLASS_COUNT - 1]))
                return;
        } else {
            if (!kdop_overlap(item->bounds, view_bounds[class_of(item)]))
                return;
            if (is_cut_by_cut_plane(item)) {
                item->state |= KIS_CUT;
                return;
            }
        }
        const uint64_t started = tmr_get_cycles();
        // The flag tells the item that this pass has used up its time budget. The time of each
        // call is added below, so it can change from one item to the next.
        item->update_visibility(time_used_ms > time_budget_ms);
        list_visible(&visible_items, item);
        time_used_ms += get_elapsed_time_ms(started);
    });
}

void base_ctrl_u::update_visibility()
{
    update_view_frustum();
    const bool full = visibility_update_full();
    const kdop_node_t& widest = view_bounds[VIEW_CLASS_COUNT - 1];
    if (full) {
        // The planes in view are gathered anew before the items, because is_cut_by_cut_plane reads
        // this list.
        visible_cut_planes.clear();
        walk_leaves(item_trees[2].root, widest, items, [this, &widest](kdop_item_u* plane) {
            if (!kdop_overlap(plane->bounds, widest))
                return;
            plane->update_visibility(false);
            if (visible_cut_planes.resize(visible_cut_planes.count() + 1))
                visible_cut_planes.last().set(plane);
        });
        collect_visible_items();
    }

    if (item_trees[0].root) {
        if (full)
            walk_leaves(item_trees[0].root, widest, items, [this](kdop_item_u* item) {
                if (!kdop_overlap(item->bounds, view_bounds[class_of(item)]))
                    return;
                const uint64_t started = tmr_get_cycles();
                item->update_visibility(time_used_ms > time_budget_ms);
                time_used_ms += get_elapsed_time_ms(started);
            });
        const uint64_t now = tmr_read();
        // Segments to free are only noted here and freed after the loop, so the pool does not
        // change while it is being indexed.
        array_dyn_t<segment_t*> far_segments;
        for (unsigned i = 0; i < segment_pool.count(); ++i) {
            segment_t* segment = segment_pool[i];
            if (!segment)
                continue;
            segment->touch(now);
            kdop_item_u* owner = segment->owner.get();
            if (!(segment->flags & SEG_ACTIVE)) {
                // The limit is a squared distance, which saves the root: 4000000 is 2000 metres.
                // An offset of 1500 in x and z gives 4500000 and is freed, unless the segment
                // carries collision or has no owner.
                const vec3 to = segment->centre - camera_position;
                if (full && owner && !(segment->flags & SEG_COLLISION) &&
                    to.x * to.x + to.y * to.y + to.z * to.z > SEGMENT_FREE_DISTANCE_SQ)
                    far_segments.append(segment);
            } else if (owner && kdop_outside_class_bounds(owner->bounds, class_of(owner))) {
                // While updates are suspended, an active segment out of view is neither drawn nor
                // switched off. One switched off here can be freed in the next full update at the
                // earliest, since the inactive case was tested first.
                if (full)
                    segment->set_active(false);
            } else {
                segment->draw(false);
            }
        }
        for (unsigned i = far_segments.count(); i-- > 0;)
            free_segment(far_segments[i]);
    }

    if (segment_cache)
        segment_cache->update_and_queue();

    // The index moves on only at the end of the body: after a removal the same index has to be
    // looked at again.
    for (unsigned i = 0; i < visible_items.count();) {
        kdop_item_u* item = visible_items.get(i);
        if (!item) {
            visible_items.remove(i);
            continue;
        }
        // Tested first, so such an item is drawn wherever it is and does not enter the leaving
        // steps below.
        if (item->state & KIS_ALWAYS_EXTRAS) {
            item->draw_extras();
        } else if (item->state & KIS_LEAVING) {
            // Second step of leaving: the item was marked in an earlier pass and nothing has
            // cleared the mark since. Clearing KIS_VISIBLE lets list_visible take it again when it
            // comes back into view.
            item->release_segment();
            item->state &= ~uint32_t(KIS_VISIBLE | KIS_LEAVING | KIS_CUT);
            visible_items.remove(i);
            continue;
        } else if (!kdop_outside_class_bounds(item->bounds, class_of(item)) && !(item->state & KIS_CUT)) {
            item->draw_extras();
        } else {
            // First step of leaving: the item keeps its segment until the next pass, and
            // render_mirror_visibility can still withdraw the mark in between.
            item->state |= KIS_LEAVING;
        }
        ++i;
    }
}

void base_ctrl_u::render_mirror_visibility()
{
    view_shape_t shape;
    if (!current_view_shape(&shape))
        return;
    // A local camera position and box are used, so the main view's volumes and camera_position
    // stay untouched.
    vec3 camera;
    gfx_get_camera(&camera);
    running_box_t box;
    shape.widen(&box, MIRROR_VIEW_DISTANCE, camera);
    // Without a height limit the volume keeps the pyramid's real y range, unlike the main view's
    // volumes.
    const kdop_node_t volume = box.kdop(nullptr);

    if (visibility_update_full() && item_trees[1].root)
        walk_leaves(item_trees[1].root, volume, items, [this, &volume](kdop_item_u* item) {
            if (!kdop_overlap(item->bounds, volume))
                return;
            item->update_visibility(false);
            list_visible(&visible_items, item);
        });
    if (item_trees[0].root) {
        walk_query_visibility(item_trees[0].root, volume);
        for (unsigned i = 0; i < segment_pool.count(); ++i) {
            segment_t* segment = segment_pool[i];
            const kdop_item_u* owner = segment ? segment->owner.get() : nullptr;
            if (owner && kdop_overlap(owner->bounds, volume))
                segment->draw(true);
        }
    }
    for (unsigned i = 0; i < visible_items.count(); ++i) {
        kdop_item_u* item = visible_items.get(i);
        if (item && kdop_overlap(item->bounds, volume)) {
            // An item seen in the mirror loses its leaving mark, so the next update_visibility
            // does not release its segment straight away.
            item->state &= ~uint32_t(KIS_LEAVING);
            item->draw_extras();
        }
    }
}

void base_ctrl_u::collect_cube_segments(segment_cache_cube_u* cache, const vec3& centre,
                                        ref_array_t<kdop_item_u>* list, r_proto_t** out)
{
    // Cleared before the early return, so the caller gets null when no segment supplies a proto.
    if (out)
        *out = nullptr;
    running_box_t box;
    // The reach goes both ways from the centre, giving a box 160 on each side.
    const vec3 reach(CUBE_GATHER_RANGE, CUBE_GATHER_RANGE, CUBE_GATHER_RANGE);
    box.add(centre - reach);
    box.add(centre + reach);
    const kdop_node_t volume = box.kdop(nullptr);
    if (!item_trees[0].root)
        return;
    walk_query_visibility(item_trees[0].root, volume);
    for (unsigned i = 0; i < segment_pool.count(); ++i) {
        segment_t* segment = segment_pool[i];
        kdop_item_u* owner = segment ? segment->owner.get() : nullptr;
        if (!owner || !kdop_overlap(owner->bounds, volume))
            continue;
        if (cache)
            cache->add_segment(segment);
        // Each match overwrites the one before, so the last pool segment in range with a proto
        // wins.
        if (segment->extra_proto && out)
            *out = segment->extra_proto;
        // The owner is added once per segment without a check for repeats, and unlike list_visible
        // this leaves its state bits alone. If the list cannot grow, that owner is left out and
        // the loop goes on.
        if (list && list->resize(list->count() + 1))
            list->last().set(owner);
    }
}

}  // namespace morva

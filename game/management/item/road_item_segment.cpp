// road item: its segment from the pool (shown, built, given collision, replaced and released), its bounds, and drawing its signs and decals
#include "game/management/base_ctrl.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_signs.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/timers/timers.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// Decals are drawn within 300 m of the camera and fade out beyond 200 m.
constexpr float DECAL_DRAW_SQ = 90000.0f;
constexpr float DECAL_FADE_SQ = 40000.0f;
constexpr float DECAL_FADE_FACTOR = 0.00002f;

// The grey of a decal d metres squared from the camera, between 200 m and 300 m.
uint32_t faded_colour(float distance_sq)
{
    const uint32_t grey = uint32_t(int64_t((DECAL_DRAW_SQ - distance_sq) * DECAL_FADE_FACTOR * 255.0f)) & 0xFFu;
    return 0xFF000000u | grey | grey << 8 | grey << 16;
}

}  // namespace

void road_item_u::destroy()
{
    if (segment_t* own = segment) {
        release_segment();
        if (base_ctrl_u* world = base_ctrl_current())
            world->free_segment(own);
    }
    release_sign_objects();
    signs.clear();
    stamps.clear();
    nodes[0].clear();
    nodes[1].clear();
    kdop_item_u::destroy();
}

bool road_item_u::take_segment(bool activate)
{
    if (is_terrain_only()) {
        road_report_terrain_only();
        return false;
    }
    base_ctrl_u* world = base_ctrl_current();
    segment_t* made = world ? world->alloc_segment() : nullptr;
    if (!made)
        return false;
    segment = made;
    if (!made->build_road(this, false)) {
        // The segment was never announced: it goes back without telling anyone.
        segment = nullptr;
        world->free_segment(made);
        return false;
    }
    if (activate)
        made->set_active(true);
    build_sign_objects();
    world->add_traffic_item(this);
    return true;
}

void road_item_u::update_visibility(bool over_budget)
{
    request_update();
    // The world's cut-plane test joins here with the cut planes: a road it hides keeps
    // its segment inactive and builds none.
    const bool hidden = false;
    if (segment) {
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
    take_segment(true);
}

void road_item_u::create_segment()
{
    if (!segment && !take_segment(false))
        return;
    if (!(segment->flags & SEG_COLLISION) && !segment->build_road_collision(this))
        return;
    segment->mark_used(tmr_read());
}

void road_item_u::build_segment(segment_t* target)
{
    if (!target)
        return;
    if (is_terrain_only()) {
        road_report_terrain_only();
        return;
    }
    target->build_road(this, false);
}

void road_item_u::release_sign_objects()
{
    if (road_sign_factory_t* factory = road_sign_factory()) {
        for (ref_array_t<>* list : {&signs, &row_models, &auto_signs})
            for (unsigned i = 0; i < list->count(); ++i)
                if (unit_base_t* sign = list->get(i))
                    factory->release_sign(sign);
    }
    row_models.clear();
    auto_signs.clear();
    decals.clear();
}

void road_item_u::release_segment()
{
    if (!segment)
        return;
    base_ctrl_u* world = base_ctrl_current();
    if (world && !is_terrain_only())
        world->remove_traffic_item(this);
    release_sign_objects();
    segment = nullptr;
}

void road_item_u::update_bounds()
{
    length = edge_length(nodes[0].get(), nodes[1].get());
    base_ctrl_u* world = base_ctrl_current();
    if (segment && world) {
        // The old segment goes (and with it what the road made with it); the new one
        // takes its place in the pool.
        if (segment_t* fresh = world->replace_pool_segment(segment)) {
            segment = fresh;
            if (fresh->build_road(this, false)) {
                build_sign_objects();
                // Traffic was told that the old segment went: the new one is there.
                world->add_traffic_item(this);
                fresh->compute_bounds(this);
                return;
            }
            segment = nullptr;
            world->free_segment(fresh);
        }
    }
    segment_t local(false);
    segment_t* preview = world ? world->new_preview_segment() : nullptr;
    if (!preview)
        preview = &local;
    preview->build_road(this, true);
    preview->compute_bounds(this);
}

void road_item_u::update()
{
    road_sign_factory_t* factory = road_sign_factory();
    if (!factory)
        return;
    for (ref_array_t<>* list : {&signs, &row_models})
        for (unsigned i = 0; i < list->count(); ++i)
            if (unit_base_t* sign = list->get(i))
                factory->update_sign(sign);
}

void road_item_u::draw_extras()
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world || !world->active_camera.get())
        return;
    if (road_sign_factory_t* factory = road_sign_factory())
        for (ref_array_t<>* list : {&signs, &row_models, &auto_signs})
            for (unsigned i = 0; i < list->count(); ++i)
                if (unit_base_t* sign = list->get(i))
                    factory->draw_sign(sign);
    // The view position is the camera's.
    const vec3* camera = world->get_view_position();
    const vec3 c = camera ? *camera : vec3(0.0f, 0.0f, 0.0f);
    for (const auto_ptr_t<decal_t>& held : decals) {
        decal_t* decal = held.get();
        if (!decal || !decal->proto || decal->positions.is_empty())
            continue;
        const float distance_sq = (decal->positions[0] - c).length_squared();
        if (!(distance_sq < DECAL_DRAW_SQ))
            continue;
        if (distance_sq > DECAL_FADE_SQ)
            decal->colour = faded_colour(distance_sq);
        gfx_queue_proto(decal->proto);
    }
}

}  // namespace morva

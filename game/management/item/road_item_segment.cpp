// road item: its segment from the pool (shown, built, given collision, replaced and released), its bounds, and drawing its signs and decals
#include "game/management/base_ctrl.h"
#include "game/management/item/item_segment.h"
#include "game/management/item/node_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_signs.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_proto.h"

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

// A road's pool segment: built by the road builder (a terrain-only road by its variant
// builder); the signs and traffic of a road follow, a terrain-only road has neither.
const item_segment_kind_t road_segment_kind = {
    nullptr,
    [](kdop_item_u& item, segment_t* target, bool bounds_only) {
        return target->build_road(static_cast<road_item_u*>(&item), bounds_only);
    },
    [](kdop_item_u& item, segment_t* target) {
        auto* road = static_cast<road_item_u*>(&item);
        return road->is_terrain_only() ? target->build_terrain_road_collision(road)
                                       : target->build_road_collision(road);
    },
    [](kdop_item_u& item, base_ctrl_u& world) {
        if (static_cast<road_item_u&>(item).is_terrain_only())
            return;
        static_cast<road_item_u&>(item).build_sign_objects();
        world.add_traffic_item(&item);
    },
};

}  // namespace

void road_item_u::destroy()
{
    item_drop_segment(*this, segment);
    release_sign_objects();
    signs.clear();
    stamps.clear();
    nodes[0].clear();
    nodes[1].clear();
    kdop_item_u::destroy();
}

void road_item_u::update_visibility(bool over_budget)
{
    item_show_segment(*this, segment, road_segment_kind, over_budget);
}

void road_item_u::create_segment()
{
    item_create_segment(*this, segment, road_segment_kind);
}

void road_item_u::build_segment(segment_t* target)
{
    if (target)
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
    item_rebuild_bounds(*this, segment, road_segment_kind);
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
        if (!decal || decal->pieces.is_empty() || decal->positions.is_empty())
            continue;
        const float distance_sq = (decal->positions[0] - c).length_squared();
        if (!(distance_sq < DECAL_DRAW_SQ))
            continue;
        if (distance_sq > DECAL_FADE_SQ)
            decal->colour = faded_colour(distance_sq);
        decal->queue();
    }
}

}  // namespace morva

// prefab item: its segment from the pool (shown, built, given collision, replaced and released), its bounds, and the signs and traffic lights of its locators
#include <new>

#include "game/management/base_ctrl.h"
#include "game/management/item/item_segment.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/segments/model_build.h"
#include "game/segments/segment.h"
#include "mvcore/messages.h"
#include "mvcore/spatial/triangle_heap.h"

namespace morva {

namespace {

// Descriptor nodes with one to three input lanes get a traffic light.
constexpr uint32_t MAX_LIGHT_GROUPS = 3;

bool locators_reported = false;

// The road at a prefab's map node: the node's forward item unless that is the prefab,
// else its backward item; live roads only.
road_item_u* road_at(const prefab_item_u& prefab, const node_item_u* node)
{
    if (!node)
        return nullptr;
    kdop_item_u* item = node->forward_item.get();
    if (item == &prefab)
        item = node->backward_item.get();
    return as_road(item);
}

void append_unit(ref_array_t<>& list, unit_base_t* unit, const prefab_item_u& prefab)
{
    if (!unit)
        return;
    if (!list.resize(list.count() + 1)) {
        unit_base_t::destroy_unowned(unit);
        error("[game] No room for a further sign or traffic light of prefab item %u.", prefab.get_item_index());
        return;
    }
    list.last() = unit;
}

// A prefab's pool segment: placed and built by the prefab builder; its locators and
// traffic follow.
const item_segment_kind_t prefab_segment_kind = {
    nullptr,
    [](kdop_item_u& item, segment_t* target, bool bounds_only) {
        prefab_item_u& prefab = static_cast<prefab_item_u&>(item);
        prefab.compute_placement();
        return build_prefab_segment(target, &prefab, bounds_only);
    },
    [](kdop_item_u& item, segment_t* target) {
        return target->build_prefab_collision(static_cast<prefab_item_u*>(&item));
    },
    [](kdop_item_u& item, base_ctrl_u& world) {
        static_cast<prefab_item_u&>(item).build_locators();
        world.add_traffic_source(&item);
    },
};

}  // namespace

void prefab_item_u::destroy()
{
    item_drop_segment(*this, segment);
    release_locators();
    for (ref_ptr_t<node_item_u>& node : nodes)
        node.clear();
    kdop_item_u::destroy();
}

void prefab_item_u::update_visibility(bool over_budget)
{
    item_show_segment(*this, segment, prefab_segment_kind, over_budget);
}

void prefab_item_u::create_segment()
{
    item_create_segment(*this, segment, prefab_segment_kind);
}

void prefab_item_u::build_segment(segment_t* target)
{
    if (!target)
        return;
    compute_placement();
    build_prefab_segment(target, this, false);
}

void prefab_item_u::release_locators()
{
    if (prefab_locator_factory_t* factory = prefab_locator_factory())
        for (ref_array_t<>* list : {&signs, &lights})
            for (unsigned i = 0; i < list->count(); ++i)
                if (unit_base_t* unit = list->get(i))
                    factory->release(unit);
    signs.clear();
    lights.clear();
}

void prefab_item_u::release_segment()
{
    if (!segment)
        return;
    if (base_ctrl_u* world = base_ctrl_current())
        world->remove_traffic_source(this);
    release_locators();
    segment = nullptr;
}

void prefab_item_u::build_locators()
{
    release_locators();
    const prefab_desc_u* desc = descriptor();
    if (!desc)
        return;
    const bool want_lights = (flags & PREFAB_TRAFFIC_LIGHTS) && desc->light_count();
    if (!desc->sign_count() && !want_lights)
        return;
    prefab_locator_factory_t* factory = prefab_locator_factory();
    if (!factory) {
        // Signs and traffic lights are made by the world objects' factory; a world without
        // it (its classes not registered) shows none.
        if (!locators_reported) {
            locators_reported = true;
            message("[game] Prefab signs and traffic lights are not built yet.");
        }
        return;
    }
    compute_placement();

    // The light pools fall on this prefab's triangles and on its roads'; a road without
    // a segment lends a bounds-only one for the moment.
    triangle_heap_t heap;
    array_dyn_t<segment_t*> borrowed;
    if (segment)
        segment->add_triangles(heap);
    const uint32_t n = get_node_count();
    for (uint32_t i = 0; i < n; ++i) {
        road_item_u* road = road_at(*this, nodes[i].get());
        if (!road)
            continue;
        if (road->segment) {
            road->segment->add_triangles(heap);
        } else if (!road->is_terrain_only()) {
            segment_t* temporary = new (std::nothrow) segment_t(false);
            if (temporary && temporary->build_road(road, true) && borrowed.append(temporary))
                temporary->add_triangles(heap);
            else
                delete temporary;
        }
    }

    // A locator's placement in the prefab's frame, in the world.
    const auto locator_in_world = [&](const placement_t& local) {
        return placement_t(to_world(local.position), orientation * local.orientation);
    };
    for (uint32_t s = 0; s < desc->sign_count(); ++s) {
        const prefab_sign_request_t request = {
            desc->sign_definition(s),
            locator_in_world(desc->sign_placement(s)),
        };
        append_unit(signs, factory->place_sign(*this, request, &heap), *this);
    }
    if (want_lights) {
        for (uint32_t l = 0; l < desc->light_count(); ++l) {
            const uint32_t k = desc->light_node(l);
            const uint32_t groups = desc->node_input_lane_count(k);
            if (groups < 1 || groups > MAX_LIGHT_GROUPS)
                continue;
            const prefab_light_request_t request = {
                // 16 bits hold four nodes: nodes 4 and 5 get definition 0.
                k < 4 ? (uint32_t(light_defs) >> (4 * k)) & 0xF : 0u,
                locator_in_world(desc->light_placement(l)),
                k,
                desc->node_count(),
                groups,
            };
            append_unit(lights, factory->place_light(*this, request, &heap), *this);
        }
    }
    for (segment_t* temporary : borrowed)
        delete temporary;
}

void prefab_item_u::update_bounds()
{
    item_rebuild_bounds(*this, segment, prefab_segment_kind);
}

void prefab_item_u::draw_preview()
{
    base_ctrl_u* world = base_ctrl_current();
    segment_t* preview = world ? world->new_preview_segment() : nullptr;
    if (!preview)
        return;
    compute_placement();
    if (build_prefab_segment(preview, this, true))
        preview->draw(true);
    debug_draw();
}

void prefab_item_u::update()
{
    prefab_locator_factory_t* factory = prefab_locator_factory();
    if (!factory)
        return;
    for (ref_array_t<>* list : {&signs, &lights})
        for (unsigned i = 0; i < list->count(); ++i)
            if (unit_base_t* unit = list->get(i))
                factory->update(unit);
}

void prefab_item_u::draw_extras()
{
    base_ctrl_u* world = base_ctrl_current();
    if (!world || !world->active_camera.get())
        return;
    if (prefab_locator_factory_t* factory = prefab_locator_factory())
        for (ref_array_t<>* list : {&signs, &lights})
            for (unsigned i = 0; i < list->count(); ++i)
                if (unit_base_t* unit = list->get(i))
                    factory->draw(unit);
}

}  // namespace morva

// world object factory: the signs and traffic lights that roads and prefabs ask for, made, placed, updated, drawn and released by their classes
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/road_signs.h"
#include "game/management/item/sign_item.h"
#include "game/management/item/tr_light_item.h"
#include "game/management/world_object_units.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// A new sign of the definition, or null (reported) when none can be made.
sign_item_u* new_sign(uint32_t definition)
{
    // A missing unit system and a failed creation end in the same report, so callers test only for
    // null.
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* unit = system ? sign_item_u::create_instance(system) : nullptr;
    if (!unit) {
        error("[game] No sign could be made.");
        return nullptr;
    }
    sign_item_u* sign = static_cast<sign_item_u*>(unit);
    // Only the definition is stored here; the callers place the sign afterwards.
    sign->model = definition;
    return sign;
}

// One object serves both roads and prefabs. The two place_sign() overloads differ in their first
// parameter, and the road's update, draw and release calls forward to the prefab versions, so each
// class is told apart in one place.
class world_object_factory_t : public road_sign_factory_t, public prefab_locator_factory_t {
public:
    unit_base_t* place_sign(road_item_u& road, const road_sign_request_t& request, uint32_t light_zone,
                            triangle_heap_t* triangles) override
    {
        sign_item_u* sign = new_sign(request.definition);
        if (!sign)
            return nullptr;
        // These three are not arguments of place_on_road(), so they are set on the sign before
        // that call.
        sign->offset = request.offset;
        sign->position = request.position;
        sign->height = request.height;
        sign->place_on_road(road, request.look, light_zone, triangles);
        return sign;
    }
    void update_sign(unit_base_t* unit) override { update(unit); }
    void draw_sign(unit_base_t* unit) override { draw(unit); }
    void release_sign(unit_base_t* unit) override { release(unit); }

    unit_base_t* place_sign(prefab_item_u&, const prefab_sign_request_t& request,
                            triangle_heap_t* triangles) override
    {
        sign_item_u* sign = new_sign(request.definition);
        // A prefab request brings a finished placement, so the prefab itself is not needed.
        if (sign)
            sign->build(request.placement, -1, 0, triangles);
        return sign;
    }
    unit_base_t* place_light(prefab_item_u&, const prefab_light_request_t& request,
                             triangle_heap_t* triangles) override
    {
        unit_system_t* system = unit_system_t::get_default();
        unit_base_t* unit = system ? tr_light_item_u::create_instance(system) : nullptr;
        if (!unit) {
            error("[game] No traffic light could be made.");
            return nullptr;
        }
        // build() returns no result. For an unknown definition the caller still gets a live light,
        // just without model or body, and drawing it shows nothing.
        static_cast<tr_light_item_u*>(unit)->build(request.definition, request.placement, request.state_slot,
                                                   request.approaches, request.groups, triangles);
        return unit;
    }
    void update(unit_base_t* unit) override
    {
        // The class is found at each call by checked casts; a unit that is neither a sign nor a
        // light is passed over.
        if (sign_item_u* sign = as_sign(unit))
            sign->update();
        else if (tr_light_item_u* light = as_tr_light(unit))
            light->update();
    }
    void draw(unit_base_t* unit) override
    {
        if (sign_item_u* sign = as_sign(unit))
            sign->draw();
        else if (tr_light_item_u* light = as_tr_light(unit))
            light->draw();
    }
    void release(unit_base_t* unit) override
    {
        // Only geometry is released. The unit itself is not deleted here, and a traffic light
        // keeps its pool until it is destroyed.
        if (sign_item_u* sign = as_sign(unit))
            sign->release_geometry();
        else if (tr_light_item_u* light = as_tr_light(unit))
            light->release_geometry();
    }
};

// Has static storage, so the pointers handed out below stay valid while the program runs.
world_object_factory_t factory;

}  // namespace

void world_objects_set_factories(bool on)
{
    // Both registrations get the same object, each through its own base class; switching off hands
    // null to both.
    road_set_sign_factory(on ? &factory : nullptr);
    prefab_set_locator_factory(on ? &factory : nullptr);
}

}  // namespace morva

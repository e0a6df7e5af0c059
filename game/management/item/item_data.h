// item definition data: the animated model, city and road name units that map items name by token
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

// An animated model that a map item places: the model, its collision and the animation
// it plays when a vehicle comes within the trigger distance of a trigger node. Items find
// it as "anim_model." and its token.
class animated_model_data_u : public unit_t {
    MV_UNIT_CLASS_CORE(animated_model_data_u, unit_t)
public:
    // Lets go of the three resources and empties the name.
    void destroy() override;

    string_dyn_t<> name;                  // shown in messages
    unit_base_t* model = nullptr;         // model descriptor (.zmd)
    unit_base_t* collision = nullptr;     // model collision (.zmc)
    unit_base_t* animation = nullptr;     // model animation (.zma)
    float trigger_distance_sq = 0.0f;     // square metres
    bool one_shot = false;                // the animation triggers only once
};

// A city: its name, its place on the interface map, its price coefficient and the shadow
// map texture of its area. Items find it as "city." and its token.
class city_data_u : public unit_t {
    MV_UNIT_CLASS_CORE(city_data_u, unit_t)
public:
    // Lets go of the shadow map, then the attributes.
    void destroy() override;
    // After the unit's own post-load: obtains the shadow map when a path is given (the
    // earlier one let go). A shadow map that cannot be had is reported and left out; the
    // answer is the base step's.
    bool _call_post_load() override;

    // The price of a garage in the city: 500000 times the price coefficient, truncated
    // towards zero (0 for a coefficient that is no number, limited to the 64-bit range).
    int64_t get_garage_price() const;
    // The shadow map's resource item, or null.
    c_item_t* get_shadow_map() const { return m_shadow_map.get(); }

    string_dyn_t<> city_name;
    string_dyn_t<> shadow_map;  // path of the shadow map texture
    float ui_x = 0.0f;          // place on the interface map
    float ui_y = 0.0f;
    float price_coef = 1.0f;

private:
    c_item_ptr_t m_shadow_map;
};

// A road name. The world keeps the road data ordered by id, and nodes name a road by its
// position in that order.
class road_data_u : public unit_t {
    MV_UNIT_CLASS(road_data_u, unit_t)
public:
    string_dyn_t<> road_name;  // its first letter goes on the road's own signs
    string_dyn_t<> ui_name;    // shown in the interface
    uint32_t id = 0;           // the ordering key
};

}  // namespace morva

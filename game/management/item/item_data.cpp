// item definition data: the animated model, city and road name units that map items name by token
#include "game/management/item/item_data.h"

#include <cmath>

#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Binds the attributes of the animated model, city and road name units to their members, and gives
// cities a shadow map and a garage price. Each resource attribute is paired with the descriptor of
// the class it refers to. A city's shadow map path is an attribute, while the resource obtained
// from it in _call_post_load is a separate member that destroy lets go itself.
const unit_attr_t<UA_RESOURCE> model_domain = {{&model_desc_u::unit_descriptor, 0}};
const unit_attr_t<UA_RESOURCE> collision_domain = {{&model_coll_u::unit_descriptor, 0}};
const unit_attr_t<UA_RESOURCE> animation_domain = {{&model_anim_u::unit_descriptor, 0}};

constexpr double GARAGE_BASE_PRICE = 500000.0;

}  // namespace

MV_UNIT_DEFINE(animated_model_data_u,
               MV_ATTR(name, UA_TEXT, nullptr),
               MV_ATTR(model, UA_RESOURCE, &model_domain),
               MV_ATTR(collision, UA_RESOURCE, &collision_domain),
               MV_ATTR(animation, UA_RESOURCE, &animation_domain),
               MV_ATTR(trigger_distance_sq, UA_REAL, nullptr),
               MV_ATTR(one_shot, UA_BOOL, nullptr))

MV_UNIT_DEFINE(city_data_u,
               MV_ATTR(city_name, UA_TEXT, nullptr),
               MV_ATTR(shadow_map, UA_TEXT, nullptr),
               MV_ATTR(ui_x, UA_REAL, nullptr),
               MV_ATTR(ui_y, UA_REAL, nullptr),
               MV_ATTR(price_coef, UA_REAL, nullptr))

MV_UNIT_DEFINE(road_data_u,
               MV_ATTR(road_name, UA_TEXT, nullptr),
               MV_ATTR(ui_name, UA_TEXT, nullptr),
               MV_ATTR(id, UA_UINT, nullptr))

void animated_model_data_u::destroy()
{
    _destroy_attributes(unit_descriptor);
    name.copy(string());
    unit_t::destroy();
}

void city_data_u::destroy()
{
    // Not in the attribute list, so _destroy_attributes does not reach it.
    m_shadow_map.clear();
    _destroy_attributes(unit_descriptor);
    unit_t::destroy();
}

bool city_data_u::_call_post_load()
{
    const bool loaded = unit_t::_call_post_load();
    if (!loaded || shadow_map.is_empty())
        return loaded;
    c_item_ptr_t item;
    item.attach(mm_obtain(MM_FIND | MM_KEEP_REF, shadow_map, nullptr, 0));
    // A missing map is only reported: the null item is still assigned below, replacing an earlier
    // map, and the post-load counts as successful.
    if (!item) {
        string_dyn_t<> name;
        get_name(&name);
        warning("[game] The shadow map '%s' of the city '%s' could not be had; the city has none.", shadow_map.c_str(),
                name.c_str());
    }
    m_shadow_map = item;
    return loaded;
}

int64_t city_data_u::get_garage_price() const
{
    // The float coefficient is widened before multiplying, and its rounding shows after
    // truncation: 1.5 gives 750000, but 0.7, stored as about 0.69999999, gives 349999.
    const double price = double(price_coef) * GARAGE_BASE_PRICE;
    // NaN would fail both range tests below and reach the cast, where converting it to an integer
    // is undefined.
    if (std::isnan(price))
        return 0;
    // The bound is 2^63, one more than INT64_MAX, so equality must be caught here too; infinity
    // also ends up at the limit.
    if (price >= 9.2233720368547758e18)
        return INT64_MAX;
    if (price <= -9.2233720368547758e18)
        return INT64_MIN;
    return static_cast<int64_t>(price);
}

}  // namespace morva

// editor city assignment: the city flags of nodes, roads and prefabs and the city tokens of the career's places, from the map's cities
#include "game/editor/edit_cities.h"

#include <vector>

#include "game/editor/edit_ctrl.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/items.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"

namespace morva {

namespace {

// Cities farther than this from a place are not its city.
constexpr float CITY_SEARCH_LIMIT = 1e9f;

// A city's ground rectangle, taken once from its item so that the later passes need not read the
// city items again. The centre is the position of the city's node, with the bounds evenly on both
// sides of it.
struct city_area_t {
    vec3 centre;
    float low_x, high_x, low_z, high_z;
    token_t token;
};

bool alive(const unit_base_t* unit) { return unit && unit->is_alive(); }

bool inside(const city_area_t& city, const vec3& at)
{
    // The half-open bounds keep a node on the shared edge of two touching rectangles from counting
    // for both; height plays no part.
    return at.x >= city.low_x && at.x < city.high_x && at.z >= city.low_z && at.z < city.high_z;
}

// The token of the city nearest to the point, or 0 when none is within the limit.
token_t nearest_city(const std::vector<city_area_t>& cities, const vec3& at)
{
    float best = CITY_SEARCH_LIMIT;
    token_t token = 0;
    for (const city_area_t& city : cities) {
        // The distance is measured in all three axes, and the strict comparison below lets the
        // earlier city in item order win a tie.
        const float distance = (at - city.centre).length();
        if (distance < best) {
            best = distance;
            token = city.token;
        }
    }
    return token;
}

// Reads the flag the node pass of assign_cities sets, so it must run after that pass; before it,
// the answer would come from the flags left by an earlier assignment.
bool any_node_in_city(const kdop_item_u* item)
{
    for (uint32_t k = 0; k < item->get_node_count(); ++k)
        if (const node_item_u* node = item->get_node(k); alive(node) && (node->flags & NF_IN_CITY))
            return true;
    return false;
}

void set_flag(uint32_t& flags, uint32_t bit, bool on)
{
    flags = on ? flags | bit : flags & ~bit;
}

}  // namespace

void assign_cities(base_ctrl_u& world)
{
    std::vector<city_area_t> cities;
    for (unsigned i = 0; i < world.items.count(); ++i) {
        city_item_u* city = as_city_item(world.items.get(i));
        const node_item_u* node = city ? city->node.get() : nullptr;
        if (!node || !city->city.get())
            continue;
        token_t token = 0;
        // A city whose token cannot be made stays in the list with token 0: it still marks nodes,
        // and a place nearest to it gets 0.
        if (!unit_to_token(&token, city->city.get()))
            token = 0;
        const vec3 at = node->position;
        // A city of width 200 whose node is at x 1000 covers x from 900 up to, but not including,
        // 1100.
        cities.push_back({at, at.x - city->width / 2.0f, at.x + city->width / 2.0f, at.z - city->height / 2.0f,
                          at.z + city->height / 2.0f, token});
    }
    for (unsigned i = 0; i < world.nodes.count(); ++i) {
        node_item_u* node = world.nodes.get(i);
        if (!node)
            continue;
        bool in_city = false;
        for (const city_area_t& city : cities)
            in_city = in_city || inside(city, node->position);
        set_flag(node->flags, NF_IN_CITY, in_city);
    }
    for (unsigned i = 0; i < world.items.count(); ++i) {
        kdop_item_u* item = world.items.get(i);
        if (!item)
            continue;
        const uint32_t type = item->get_type();
        if (type == KIT_road)
            set_flag(item->flags, ROAD_IN_CITY, any_node_in_city(item));
        else if (type == KIT_prefab)
            set_flag(item->flags, PREFAB_IN_CITY, any_node_in_city(item));
        if (type != KIT_company && type != KIT_hq && type != KIT_parking)
            continue;
        // An item without nodes, or with a null first node, gets token 0, which replaces whatever
        // token it held before.
        const node_item_u* first = item->get_node_count() > 0 ? item->get_node(0) : nullptr;
        const token_t token = first ? nearest_city(cities, first->position) : 0;
        if (company_item_u* company = as_company_item(item))
            company->city_token = token;
        else if (hq_item_u* hq = as_hq_item(item))
            hq->city_token = token;
        else if (parking_item_u* parking = as_parking_item(item))
            parking->token = token;
    }
}

void edit_ctrl_u::assign_cities()
{
    // The namespace is spelled out because the bare name would find this member, which takes no
    // argument.
    morva::assign_cities(*this);
}

}  // namespace morva

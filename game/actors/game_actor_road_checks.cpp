// player truck actor: the road checks of a frame, city arrival with its greeting, speeding and driving into a crossing against its light
#include <cstddef>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/kdop_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/light_timer_state.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "mvshared/lcl/localize.h"

namespace morva {

namespace {

// Miles per hour of one km/h.
constexpr float MPH_PER_KMH = 0.6213712f;
// The speed limits in miles per hour: in a city and on the open road.
constexpr float CITY_LIMIT_MPH = 50.0f;
constexpr float OPEN_ROAD_LIMIT_MPH = 85.0f;
// Police offences: speeding (grows by the frame time) and driving against a red light
// (grows by a fixed amount at once).
constexpr uint32_t OFFENCE_SPEEDING = 3;
constexpr uint32_t OFFENCE_RED_LIGHT = 5;
constexpr float RED_LIGHT_AMOUNT = 100.0f;
// How long the greeting stays, in seconds.
constexpr float GREETING_SECONDS = 10.0f;
// The collision group of the driving surface inside a crossing.
constexpr uint32_t CROSSING_SURFACE_GROUP = 14;

// The name of the live city item nearest to the position, or null when the world holds
// none with a node and a city.
const char* nearest_city_name(const base_ctrl_u& world, const vec3& position)
{
    const char* found = nullptr;
    float best = 0.0f;
    for (unsigned i = 0; i < world.items.count(); ++i) {
        const kdop_item_u* item = world.items.get(i);
        if (!item || !item->is_alive() || item->get_type() != KIT_city)
            continue;
        const node_item_u* node = item->get_node_count() ? item->get_node(0) : nullptr;
        const char* name = item->get_city_name();
        if (!node || !name)
            continue;
        const float d = (node->position - position).length_squared();
        if (!found || d < best) {
            found = name;
            best = d;
        }
    }
    return found;
}

// The index of the prefab's node on which the road ends, -1 when it ends elsewhere.
int32_t entry_node(const prefab_item_u& prefab, const kdop_item_u& road)
{
    const node_item_u* ends[2] = {road.get_node(0), road.get_node(1)};
    const uint32_t n = prefab.get_node_count();
    for (uint32_t k = 0; k < n; ++k) {
        const node_item_u* node = prefab.get_node(k);
        if (node && (node == ends[0] || node == ends[1]))
            return int32_t(k);
    }
    return -1;
}

}  // namespace

void game_actor_u::check_city_and_speed(float dt)
{
    physics_vehicle_4wheel_u* t = live_truck();
    if (!t)
        return;
    kdop_item_u* item = t->get_current_item();
    const node_item_u* first = item && item->is_alive() && item->get_node_count() ? item->get_node(0) : nullptr;
    if (first) {
        if (first->flags & NF_IN_CITY) {
            // Arriving from the open road: greeted with the nearest city's name, when
            // the world has a city.
            const base_ctrl_u* world = base_ctrl_current();
            const char* city = !in_city && world ? nearest_city_name(*world, t->get_placement().position) : nullptr;
            if (city && hud) {
                const char* translated = lcl_translate("@@ui_welcome_to@@");
                string_dyn_t<> text(translated ? translated : "");
                string_dyn_t<> greeting;
                text.replace(&greeting, string("$CITY$"), string(city));
                hud->show_message(greeting.c_str(), GREETING_SECONDS);
            }
            in_city = true;
        } else {
            in_city = false;
        }
    }
    const float mph = t->get_speed_kmh() * MPH_PER_KMH;
    if (mph > (in_city ? CITY_LIMIT_MPH : OPEN_ROAD_LIMIT_MPH))
        if (vehicle_police_link_t* police = vehicle_police_link())
            police->add_offence(OFFENCE_SPEEDING, dt);
}

void game_actor_u::check_red_light()
{
    physics_vehicle_4wheel_u* t = live_truck();
    kdop_item_u* item = t ? t->get_current_item() : nullptr;
    if (!item || !item->is_alive() || item == previous_item.get())
        return;
    // Only an entry into a prefab straight from a live road is checked; whatever the
    // truck is on becomes the item it came from.
    kdop_item_u* before = previous_item.get();
    const bool from_road = before && before->is_alive() && before->get_type() == KIT_road;
    previous_item = item;
    const prefab_item_u* crossing = as_prefab(item);
    if (!crossing || !from_road || !(crossing->flags & PREFAB_TRAFFIC_LIGHTS) ||
        t->get_current_item_group() != CROSSING_SURFACE_GROUP)
        return;
    // A road that does not end on the crossing faces none of its lights.
    const int32_t entry = entry_node(*crossing, *before);
    if (entry < 0)
        return;
    const uint32_t n = crossing->get_node_count();
    if (n != 3 && n != 4) {
        error("Wrong node (%zu) count on the crossing with lights.!", size_t(n));
        return;
    }
    // Without the world's light timers there is no light to run.
    const base_ctrl_u* world = base_ctrl_current();
    const light_timer_state_t* timer = world ? world->junction_light_timer(n) : nullptr;
    if (!timer)
        return;
    // The approach's phase; on three roads each approach has its own green, on four the
    // opposite approaches share one.
    const uint32_t phase = (uint32_t(int32_t(crossing->origin)) + uint32_t(entry)) % n;
    const uint32_t green = n == 3 ? 2 * phase : 2 * (phase % 2);
    const uint32_t state = timer->get_light_state();
    if (state != green && state != green + 1)
        if (vehicle_police_link_t* police = vehicle_police_link())
            police->add_offence(OFFENCE_RED_LIGHT, RED_LIGHT_AMOUNT);
}

}  // namespace morva

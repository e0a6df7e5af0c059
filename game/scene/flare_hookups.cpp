// flare hookups: attaching under a parent, watching the owner's lamp, light and blink state, and handing lit flares to the flare drawer
#include "game/scene/flare_hookups.h"

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/models/ptr_map.h"
#include "mvcore/random/random.h"

namespace morva {

namespace {

// Lets model hookups draw a flare while some condition of their owner holds. Attaching places the
// hookup's node under its parent and then reads the owner's state map, where each class looks for
// an entry under its own unit descriptor. Lamp, traffic and vehicle flares keep the address found
// there and read through it at each draw, so the owner switches a flare by changing its own
// variable. The blinking flare runs its own timer in update instead. A lit flare passes its model
// and absolute placement to the current world.
const unit_attr_t<UA_REF> flare_model_link = {{&model_template_u::unit_descriptor, 0}};

// The entry stored under the class, when the map has one.
template <class T>
void watch(ptr_map_t* map, const unit_descriptor_t& key, const T** out)
{
    // A null map or a missing key leaves the pointer as it was, so a flare that never got an entry
    // keeps null and draws nothing. Only the address is kept, so the variable must outlive its use
    // here.
    if (map && map->contains(&key))
        *out = static_cast<const T*>(map->find(&key));
}

void draw_flare(placement_node_t& node, model_template_u* model, uint32_t mode)
{
    base_ctrl_u* world = base_ctrl_current();
    if (world && model)
        world->render_flare(model, node.get_absolute(), mode, 1.0f, 0);
}

uint32_t lamp_mode(bool directional)
{
    return directional ? FLARE_MODE_DIRECTIONAL : FLARE_MODE_OMNI;
}

}  // namespace

MV_UNIT_DEFINE(flare_blink_u, MV_ATTR(directional_flare, UA_BOOL, nullptr), MV_ATTR(model, UA_REF, &flare_model_link),
               MV_ATTR(blink_delay_on, UA_REAL, nullptr), MV_ATTR(blink_delay_off, UA_REAL, nullptr),
               MV_ATTR(blink_desync, UA_REAL, nullptr))
MV_UNIT_DEFINE(flare_lamp_u, MV_ATTR(directional_flare, UA_BOOL, nullptr), MV_ATTR(model, UA_REF, &flare_model_link))
MV_UNIT_DEFINE(flare_traffic_u, MV_ATTR(active_state, UA_UINT, nullptr), MV_ATTR(model, UA_REF, &flare_model_link))
MV_UNIT_DEFINE(flare_vehicle_u, MV_ATTR(directional_flare, UA_BOOL, nullptr), MV_ATTR(active_flag, UA_UINT, nullptr),
               MV_ATTR(model, UA_REF, &flare_model_link))

bool hookup_state_add_lamp_keys(ptr_map_t* map, void* owner)
{
    if (!map)
        return false;
    // An entry already in the map wins, even a null one, so an owner can disable blinking before
    // this call.
    const auto put = [map](const void* key, void* value) { return map->contains(key) || map->insert(key, value); };
    base_ctrl_u* world = base_ctrl_current();
    const bool lamp = !world || put(&flare_lamp_u::unit_descriptor, &world->lamps_on);
    // The blink key comes first in the expression so that it is still tried when the lamp key
    // failed.
    return put(&flare_blink_u::unit_descriptor, owner) && lamp;
}

// flare_blink_u

void flare_blink_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    hookup_node_attach(&node, parent, placement);
    set_state(state_source);
}

void flare_blink_u::set_state(ptr_map_t* state_source)
{
    // Only a key present with a null value disables; no map or no key leaves the flare blinking.
    // The timer restarts but lit keeps its value.
    disabled = state_source && state_source->contains(&unit_descriptor) && !state_source->find(&unit_descriptor);
    timer = 0.0f;
}

void flare_blink_u::update()
{
    const game_proc_t* process = game_proc_t::get();
    advance(process ? float(process->get_frame_time()) : 0.0f);
}

void flare_blink_u::advance(float dt)
{
    timer += dt;
    if (lit) {
        if (timer >= blink_delay_on) {
            lit = false;
            // The overshoot carries into the unlit phase: 0.52 against a delay of 0.5 leaves 0.02.
            timer -= blink_delay_on;
        }
    } else if (timer >= blink_delay_off) {
        // The random share goes into the timer that the lit phase counts from. With blink_delay_on
        // 0.5, blink_desync 0.2 and a draw of 0.5, it starts 0.1 ahead, so the flare stays lit for
        // about 0.4 seconds.
        timer = timer - blink_delay_off + v_rand() * blink_desync;
        lit = true;
    }
}

void flare_blink_u::draw()
{
    if (!disabled && lit)
        draw_flare(node, model.get(), lamp_mode(directional_flare));
}

// flare_lamp_u

void flare_lamp_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    hookup_node_attach(&node, parent, placement);
    set_state(state_source);
}

void flare_lamp_u::set_state(ptr_map_t* state_source)
{
    watch(state_source, unit_descriptor, &lamp);
}

void flare_lamp_u::draw()
{
    if (lamp && *lamp)
        draw_flare(node, model.get(), lamp_mode(directional_flare));
}

// flare_traffic_u

void flare_traffic_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    hookup_node_attach(&node, parent, placement);
    set_state(state_source);
}

void flare_traffic_u::set_state(ptr_map_t* state_source)
{
    watch(state_source, unit_descriptor, &state);
}

void flare_traffic_u::draw()
{
    // The whole word is compared, not single bits as in flare_vehicle_u.
    if (state && *state == active_state)
        draw_flare(node, model.get(), FLARE_MODE_COSINE);
}

// flare_vehicle_u

void flare_vehicle_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    hookup_node_attach(&node, parent, placement);
    set_state(state_source);
}

void flare_vehicle_u::set_state(ptr_map_t* state_source)
{
    watch(state_source, unit_descriptor, &lights);
}

void flare_vehicle_u::draw()
{
    // One shared bit is enough: a flag of 6 lights for a word of 2 or 4, and the default flag 0
    // never lights.
    if (lights && (*lights & active_flag) != 0)
        draw_flare(node, model.get(), lamp_mode(directional_flare));
}

}  // namespace morva

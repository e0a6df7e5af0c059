// traffic lights: building a junction light, switching its lamps with its state and drawing it with its tinted light pool
#include "game/management/item/tr_light_item.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/item_draw_limits.h"
#include "game/management/resource_server.h"
#include "game/management/traffic_light_timer.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_object.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/render/decal.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/scene.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_view.h"

namespace morva {

// Builds, switches and draws one traffic light. build() looks the definition up in the current
// world, makes the model, body and light pool from it, and binds a state word of one of the
// world's timers, which is only read here. update() compares that word with the state last shown
// and swaps lamp parts when they differ, while draw() reads the same word to tint the pool. A body
// found awake in draw() sets the knocked-over flag, which ends both the lamp switching and the
// pool until the next build().
MV_UNIT_DEFINE(tr_light_item_u)

namespace {

// The body: reference point moved by (2, 7, 2); a dynamic light weighs 200 kg over a box
// 5 m wide and deep.
const vec3 BODY_OFFSET(2.0f, 7.0f, 2.0f);
constexpr float MASS = 200.0f;
constexpr float MASS_BOX_SIDE = 5.0f;
constexpr uint32_t COLLISION_GROUP = 8;
constexpr uint32_t SHAPE_MATERIAL = 3;
// The model is drawn within the class's draw limit (tested with 1.5 times its radius), its
// lamps only beyond; the pool within 200 m, at full colour within 100 m.
constexpr float SPHERE_FACTOR = 1.5f;
// Both pool limits are squared metres, since draw() compares them with a squared distance and
// takes no root: 200 * 200 and 100 * 100.
constexpr float POOL_DRAW_SQ = 40000.0f;
constexpr float POOL_FULL_SQ = 10000.0f;
// The width of the fade band in squared metres, 40000 - 10000.
constexpr float POOL_FADE = 30000.0f;
// 143 is 0x8F, the channel value of POOL_COLOURS, so the fade starts at the full colour without a
// jump at 100 m.
constexpr float POOL_LEVEL = 143.0f;

// The light pool of one, two and three lamp groups: centre offset in the light's frame,
// half extents, material.
struct pool_shape_t {
    vec3 offset;
    vec3 half;
    const char* material;
};
// Indexed by groups - 1, which build() has already limited to 0 to 2.
const pool_shape_t POOLS[TR_LIGHT_GROUPS] = {
    {vec3(7.5f, 0.0f, 0.0f), vec3(20.0f, 2.0f, 20.0f), "/material/decal/trlight1.mat"},
    {vec3(12.0f, 0.0f, 0.0f), vec3(20.0f, 2.0f, 20.0f), "/material/decal/trlight1.mat"},
    {vec3(12.0f, 0.0f, 0.0f), vec3(15.0f, 2.0f, 18.0f), "/material/decal/trlight3.mat"},
};
// The pool's colour by state (red in the low byte) and the channels a fade level fills.
constexpr uint32_t POOL_COLOURS[3] = {0xFF00008Fu, 0xFF008F00u, 0xFF008F8Fu};
// Multiplying a level below 256 by one of these copies it into each byte that holds a 1: 83 *
// 0x101 gives 0x5353, red and green alike.
constexpr uint32_t POOL_CHANNELS[3] = {0x1u, 0x100u, 0x101u};

}  // namespace

tr_light_item_u* as_tr_light(unit_base_t* unit)
{
    // The order matters: null and dead units are turned away before the descriptor is asked for,
    // and the cast is made only once the class is known.
    return unit && unit->is_alive() &&
                   unit_system_t::inherits_from(unit->get_descriptor(), &tr_light_item_u::unit_descriptor)
               ? static_cast<tr_light_item_u*>(unit)
               : nullptr;
}

tr_light_item_u::~tr_light_item_u()
{
    // destroy() may have run before. Both helpers leave null pointers and empty containers behind,
    // so a second pass finds nothing to delete.
    release_geometry();
    delete_light_pool();
}

void tr_light_item_u::destroy()
{
    release_geometry();
    delete_light_pool();
    _destroy_attributes(unit_descriptor);
    unit_base_t::destroy();
}

void tr_light_item_u::delete_light_pool()
{
    delete light_pool;
    light_pool = nullptr;
}

void tr_light_item_u::release_geometry()
{
    // The shapes go before the body they were built for. The bound state and the light pool are
    // left alone, and update() and draw() both cope with the missing model and body.
    shapes.clear();
    delete actor;
    actor = nullptr;
    model_object.clear();
}

void tr_light_item_u::build(uint32_t definition, const placement_t& placement, uint32_t state_slot,
                            uint32_t approaches, uint32_t groups, triangle_heap_t* triangles)
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const tr_light_def_t* d = server ? server->get_tr_light_def(definition) : nullptr;
    // The old model and body go first: a light whose definition is gone stands without them.
    release_geometry();
    if (!d || groups < 1 || groups > TR_LIGHT_GROUPS) {
        error("[game] Traffic light definition %u for %u lamp groups does not exist: the light is left out.",
              unsigned(definition), unsigned(groups));
        return;
    }
    knocked_over = false;
    shown_state = -1;
    // Only a three-group light switches groups 0 to 2. One with two groups switches group 0 alone,
    // though its model, collision and pool are still picked by groups - 1.
    group_count = groups == 3 ? 3 : 1;
    if (model_desc_u* descriptor = d->models[groups - 1].get())
        model_object = descriptor->create_object(0, 0, nullptr, false);

    // Three approaches have a state word each; two share theirs between opposite roads.
    const traffic_light_timer_u* timer = world->light_timer(approaches == 3 ? 3 : 2);
    // With shared words only the lowest bit of the slot counts: slots 0 and 2 read word 0, slots 1
    // and 3 read word 1.
    state = timer ? timer->state_word(approaches == 3 ? state_slot : state_slot & 1) : nullptr;

    if (model_object_u* object = model_object.get()) {
        // The lamp flares read the bound state word.
        hookup_state.remove(&flare_traffic_u::unit_descriptor);
        // The map is a member and may still hold the word of an earlier build, hence the removal
        // just before. The cast only drops const to suit the map's pointer type.
        if (!hookup_state.insert(&flare_traffic_u::unit_descriptor, const_cast<uint32_t*>(state)))
            error("[game] The lamps of a traffic light get no state.");
        object->create_hookups(&hookup_state);
        if (!model_object_use_scene_packets(object))
            error("[game] The model of a traffic light gets no packets of its own.");
    }

    if (physics_scene_t* scene = world->physics_scene) {
        // Nonzero flags make the body dynamic. The typed pointer stays null for a static body and
        // so marks, further down, the steps that only a dynamic one gets.
        physics_actor_dynamic_t* dynamic = d->flags ? scene->create_dynamic_actor() : nullptr;
        actor = d->flags ? static_cast<physics_actor_t*>(dynamic) : scene->create_static_actor();
        if (actor) {
            actor->set_centre_offset(BODY_OFFSET);
            if (model_coll_u* collision = d->collisions[groups - 1].get())
                if (!build_collision_shapes(collision, 0, 0, scene, actor, shapes))
                    warning("[game] A traffic light lacks some of its collision shapes.");
            for (unsigned i = 0; i < shapes.count(); ++i)
                if (physics_shape_t* shape = shapes[i].get()) {
                    shape->set_group(COLLISION_GROUP);
                    shape->set_material(SHAPE_MATERIAL);
                }
            // The mass box takes its height from the first shape alone. No shapes, or an empty
            // first entry, give 0 and lead to the error below instead of a flat box.
            const float h = shapes.count() && shapes[0].get() ? shapes[0]->get_dimensions()[1] : 0.0f;
            if (dynamic && h > 0.0f && std::isfinite(h))
                dynamic->body_set_mass_box(MASS, vec3(MASS_BOX_SIDE, h, MASS_BOX_SIDE) * scene->get_scale());
            else if (dynamic)
                error("[phys] A traffic light's first collision shape has no height (%g); its body gets no mass.",
                      double(h));
            actor->set_world_placement(placement);
            if (dynamic)
                dynamic->set_sleeping(true);
        } else {
            error("[game] A traffic light gets no body.");
        }
    }
    // Set apart from the body, so the model stands in place even without a physics scene.
    if (model_object_u* object = model_object.get())
        object->get_placement_node()->set_absolute(placement);

    if (!triangles)
        return;
    delete_light_pool();
    const pool_shape_t& pool = POOLS[groups - 1];
    // The offset is turned into world axes first, so the pool moves round with the light. For one
    // group and no rotation its centre lies 7.5 m along x from the light and it spans 40 by 4 by
    // 40 m.
    light_pool = decal_project(*triangles, placement.position + placement.orientation.rotate(pool.offset), pool.half,
                               placement.orientation);
    if (light_pool) {
        resource_tie_t<material_u> material = get_material(string(pool.material));
        light_pool->set_material(material.get());
        light_pool->set_params(scene_plain_set());
    }
}

void tr_light_item_u::show_state(uint32_t shown, bool lit)
{
    model_object_u* object = model_object.get();
    // Keeps a state word past the last known state from indexing the part tables, so update() can
    // pass the word on unchecked.
    if (!object || shown > TRAFFIC_LIGHT_CHANGE)
        return;
    for (uint32_t g = 0; g < group_count; ++g) {
        // Lit and unlit lamps are separate parts and always switch as a pair. Lighting state 1 on
        // three groups shows parts 3, 9 and 12 and hides 6, 15 and 18.
        object->set_part_visible(TR_LIGHT_LIT[shown][g], lit);
        object->set_part_visible(TR_LIGHT_UNLIT[shown][g], !lit);
    }
}

void tr_light_item_u::update()
{
    if (model_object_u* object = model_object.get())
        object->update();
    // The model above is still advanced when the lamps need no change. After build() shown_state
    // is -1, so the first known state differs and gets shown.
    if (knocked_over || !state || int32_t(*state) == shown_state)
        return;
    // The old lamps go out before the new ones light. From state 0 to 1 with one group, part 1
    // gives way to 4, then 6 gives way to 3.
    if (shown_state >= 0)
        show_state(uint32_t(shown_state), false);
    shown_state = int32_t(*state);
    show_state(uint32_t(shown_state), true);
}

void tr_light_item_u::draw()
{
    base_ctrl_u* world = base_ctrl_current();
    model_object_u* object = model_object.get();
    if (actor && !actor->is_sleeping()) {
        // Done once per fall: the flag stays set after the body comes to rest, and only build()
        // clears it.
        if (!knocked_over) {
            knocked_over = true;
            // The lamp flares go dark: their entry now holds nothing.
            ptr_map_t dark;
            dark.insert(&flare_traffic_u::unit_descriptor, nullptr);
            if (object)
                object->set_hookups_state(&dark);
        }
        // Runs at each draw while the body is awake. Once it sleeps again, the model keeps the
        // last placement copied here.
        if (object)
            object->get_placement_node()->set_absolute(actor->placement_to_world(actor->get_render_placement()));
    }
    const vec3* camera = world ? world->get_view_position() : nullptr;
    const vec3 at = actor ? actor->placement_to_world(actor->get_render_placement()).position
                          : object ? object->get_placement_node()->get_absolute().position : vec3(0.0f, 0.0f, 0.0f);
    // Squared distance. Without a camera it is 0, so the light counts as near and is drawn in
    // full.
    const float d = camera ? (at - *camera).length_squared() : 0.0f;
    bool drawn = false;
    if (object) {
        if (d <= tr_light_draw_limit_sq) {
            model_geom_u* geometry = object->get_geom();
            sphere_t sphere;
            if (geometry && geometry->get_bounding_sphere(-1, &sphere) &&
                gfx_sphere_visible(sphere.center, SPHERE_FACTOR * sphere.radius,
                                   &static_cast<matrix_node_t*>(object->get_placement_node())->get_matrix())) {
                object->draw();
                drawn = true;
            }
        } else if (object->is_visible()) {
            object->draw_hookups(nullptr);
            drawn = true;
        }
    }
    // The pool needs the model or its lamps to have been drawn in this call. The negated
    // comparison also turns away a distance that is not a number.
    if (knocked_over || !world || !world->lamps_on || !drawn || !light_pool || !(d < POOL_DRAW_SQ))
        return;
    // With no state word or an unknown state, the pool is queued in the colour it already has.
    if (state && *state <= TRAFFIC_LIGHT_CHANGE) {
        const uint32_t s = *state;
        if (d <= POOL_FULL_SQ) {
            light_pool->colour = POOL_COLOURS[s];
        } else {
            // The fade is linear in squared distance. At 150 m d is 22500, so 17500 / 30000 * 143
            // gives level 83, and state 0 gets 0xFF000053.
            const uint32_t level = uint32_t(int64_t((POOL_DRAW_SQ - d) / POOL_FADE * POOL_LEVEL)) & 0xFFu;
            light_pool->colour = level * POOL_CHANNELS[s] + 0xFF000000u;
        }
    }
    light_pool->queue();
}

}  // namespace morva

// road signs: the sign record, its boards, building its model, body and light pool, and drawing it
#include "game/management/item/sign_item.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/item_draw_limits.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/world_item_nodes.h"
#include "game/management/resource_server.h"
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
#include "mvshared/render/r_view.h"

namespace morva {

// Keeps a road sign as a small saved record and turns it into a model, a body and a pool of light.
// save, load and copy_from handle the record alone; build finds the definition by model index,
// then makes the model, the body and the light pool in that order. On each draw the state of the
// body decides: while it is awake the model follows it, and the first awake draw marks the sign as
// knocked over, which darkens its flares and stops the light pool until the next build. Without a
// current world there is no definition, so build makes nothing.
MV_UNIT_DEFINE(sign_item_u)

namespace {

// Boards name their road and destinations by unit name under these prefixes.
constexpr const char* ROAD_PREFIX = "road";
constexpr const char* CITY_PREFIX = "city";
// Beyond the class's draw limit a far-drawn sign shows only its lamps; the light pool is
// drawn within 300 m and fades to black from 200 m on.
constexpr float POOL_DRAW_SQ = 90000.0f;
constexpr float POOL_FADE_SQ = 40000.0f;
constexpr float POOL_FADE_FACTOR = 2e-5f;
// The body: reference point raised by 0.6 of the first shape's height and moved back
// 0.5 m; a dynamic sign's mass box is 4 m wide and deep.
constexpr float BODY_RAISE = 0.6f;
constexpr float BODY_BACK = -0.5f;
constexpr float MASS_BOX_SIDE = 4.0f;
// A light-tested sign is tested with a sphere of twice its radius.
constexpr float LIT_SPHERE_FACTOR = 2.0f;

const placement_t IDENTITY(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f));

// The fade is linear in the squared distance, which saves a square root. At 250 m, (90000 - 62500)
// * 2e-5 * 255 gives 140, so the colour is 0xFF8C8C8C. draw calls this only between 200 m and 300
// m, which keeps the value within one byte.
uint32_t faded_grey(float distance_sq)
{
    const uint32_t grey = uint32_t(int64_t((POOL_DRAW_SQ - distance_sq) * POOL_FADE_FACTOR * 255.0f)) & 0xFFu;
    return 0xFF000000u | grey | grey << 8 | grey << 16;
}

bool write_board_token(file_t& file, const ref_ptr_t<>& unit)
{
    // A board that yields no token is written as 0, so the record keeps its fixed size whatever
    // the boards hold.
    token_t token = 0;
    if (!unit_to_token(&token, unit.get()))
        token = 0;
    return record_write_token(file, token);
}

bool read_board_token(file_t& file, ref_ptr_t<>& unit, const char* prefix)
{
    uint64_t token = 0;
    const bool ok = record_read_token(file, &token);
    // Cleared before the lookup, so a failed read or a zero token leaves the board empty instead
    // of keeping the unit it named before.
    unit.clear();
    if (ok && token)
        unit.set(token_to_unit(token_t(token), string(prefix)));
    // The result covers the read alone: a token that names no unit still counts as a good read.
    return ok;
}

}  // namespace

sign_item_u* as_sign(unit_base_t* unit)
{
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &sign_item_u::unit_descriptor)
               ? static_cast<sign_item_u*>(unit)
               : nullptr;
}

sign_item_u::~sign_item_u()
{
    release_geometry();
    delete_light_pool();
}

unit_base_t* sign_item_u::clone() const
{
    // create_instance gives null when memory runs out. A copy whose base part fails to clone is
    // destroyed here, since the caller gets null and could not free it.
    sign_item_u* copy = static_cast<sign_item_u*>(create_instance(get_system()));
    if (copy && !_clone_to(copy)) {
        unit_base_t::destroy_unowned(copy);
        return nullptr;
    }
    if (copy)
        copy->copy_from(*this);
    return copy;
}

void sign_item_u::destroy()
{
    // The destructor makes these two calls again. Both leave null pointers behind, so the second
    // round finds nothing to delete.
    release_geometry();
    delete_light_pool();
    for (sign_board_t& board : boards) {
        board.road.clear();
        board.text[0].clear();
        board.text[1].clear();
    }
    _destroy_attributes(unit_descriptor);
    unit_base_t::destroy();
}

bool sign_item_u::save(file_t& file) const
{
    // Each call stands to the left of && so that it runs even after an earlier failure and the
    // later fields keep their places. load has to read in this same order: six 4-byte fields, then
    // nine 8-byte tokens, 96 bytes in all.
    bool ok = record_write_u32(file, model);
    ok = record_write_f32(file, offset) && ok;
    ok = record_write_u32(file, flags) && ok;
    ok = record_write_f32(file, position) && ok;
    ok = record_write_f32(file, height) && ok;
    ok = record_write_f32(file, rotation) && ok;
    for (const sign_board_t& board : boards) {
        ok = write_board_token(file, board.road) && ok;
        ok = write_board_token(file, board.text[0]) && ok;
        ok = write_board_token(file, board.text[1]) && ok;
    }
    return ok;
}

bool sign_item_u::load(file_t& file)
{
    bool ok = record_read_u32(file, &model);
    ok = record_read_f32(file, &offset) && ok;
    ok = record_read_u32(file, &flags) && ok;
    ok = record_read_f32(file, &position) && ok;
    ok = record_read_f32(file, &height) && ok;
    ok = record_read_f32(file, &rotation) && ok;
    for (sign_board_t& board : boards) {
        ok = read_board_token(file, board.road, ROAD_PREFIX) && ok;
        ok = read_board_token(file, board.text[0], CITY_PREFIX) && ok;
        ok = read_board_token(file, board.text[1], CITY_PREFIX) && ok;
    }
    return ok;
}

void sign_item_u::copy_from(const sign_item_u& other)
{
    // Only the record changes here; a model and body already built stay as they are until build
    // runs again.
    model = other.model;
    offset = other.offset;
    flags = other.flags;
    position = other.position;
    height = other.height;
    rotation = other.rotation;
    for (uint32_t b = 0; b < SIGN_BOARDS; ++b) {
        boards[b].road.set(other.boards[b].road.get());
        boards[b].text[0].set(other.boards[b].text[0].get());
        boards[b].text[1].set(other.boards[b].text[1].get());
    }
}

const sign_def_t* sign_item_u::definition() const
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    return server ? server->get_sign_def(model) : nullptr;
}

void sign_item_u::build(const placement_t& placement, int32_t look, uint32_t light_zone, triangle_heap_t* triangles)
{
    // The old model and body go first: a sign whose definition is gone stands without them.
    release_geometry();
    const sign_def_t* d = definition();
    if (!d) {
        error("Wrong sign model id !");
        return;
    }
    // Copied out of the definition so that draw needs no lookup.
    far_draw = d->flag_b;
    knocked_over = false;
    model_desc_u* descriptor = d->model.get();
    if (descriptor)
        model_object = descriptor->create_object(look == -1 ? d->look : look, 0, nullptr, false);
    if (model_object_u* object = model_object.get()) {
        // The overlays and blink flares read this sign, the lamp flares the world's lamp
        // switch.
        for (const void* key : {&sign_overlay_u::unit_descriptor, &flare_lamp_u::unit_descriptor,
                                &flare_blink_u::unit_descriptor})
            hookup_state.remove(key);
        // These entries must be in the map before create_hookups is given it, because an overlay
        // looks its sign up there while it attaches and shows nothing if it finds none.
        hookup_state.insert(&sign_overlay_u::unit_descriptor, this);
        if (!hookup_state_add_lamp_keys(&hookup_state, this))
            error("[game] The lamps of sign %u get no state.", unsigned(model));
        object->get_placement_node()->set_absolute(placement);
        object->create_hookups(&hookup_state);
        if (!model_object_use_scene_packets(object))
            error("[game] The model of sign %u gets no packets of its own.", unsigned(model));
        // Inside a tunnel the sign is lit by the tunnel's light.
        pp_scene_light_u* tunnel = light_zone != 0 ? scene_tunnel_light(light_zone - 1) : nullptr;
        // Zone 0 stands for no tunnel and the others count from 1, so zone 3 takes tunnel light 2.
        // The light goes into the model's own packets, so it has to follow the call that asks for
        // them.
        if (tunnel && object->get_parameter_packets())
            object->get_parameter_packets()->set(PP_SLOT_SCENE_LIGHT, tunnel);
    }
    build_body(*d, placement);
    place(placement);
    build_light_pool(*d, placement, triangles);
}

void sign_item_u::build_body(const sign_def_t& d, const placement_t& placement)
{
    (void)placement;
    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    if (!scene)
        return;
    // flag_a chooses a body that can be knocked over. Both pointers then name the same actor;
    // `dynamic` is kept because the mass call at the end needs that type, and it stays null for a
    // static sign.
    physics_actor_dynamic_t* dynamic = d.flag_a ? scene->create_dynamic_actor() : nullptr;
    actor = d.flag_a ? static_cast<physics_actor_t*>(dynamic) : scene->create_static_actor();
    if (!actor) {
        error("[game] Sign %u gets no body.", unsigned(model));
        return;
    }
    model_coll_u* collision = d.collision.get();
    // The actor stays without shapes in this case and still carries the sign's placement for
    // get_placement.
    if (!collision)
        return;
    // The first shape's height, measured on a body of its own, places the reference point.
    float h = 0.0f;
    // A throwaway body is used because the height is needed for the centre offset, which is set
    // before the real shapes are built.
    if (physics_actor_dynamic_t* probe = scene->create_dynamic_actor()) {
        array_dyn_t<auto_ptr_t<physics_shape_t>> measured;
        build_collision_shapes(collision, 0, 0, scene, probe, measured);
        if (measured.count() && measured[0].get())
            h = measured[0]->get_dimensions()[1];
        // The shapes go before the body they were built on, the same order release_geometry keeps.
        measured.clear();
        delete probe;
    }
    // A first shape 2.5 m high puts the reference point at (0, 1.5, -0.5). If nothing could be
    // measured, h is 0 and just the 0.5 m shift remains.
    actor->set_centre_offset(vec3(0.0f, BODY_RAISE * h, BODY_BACK));
    if (!build_collision_shapes(collision, 0, 0, scene, actor, shapes))
        warning("[game] Sign %u lacks some of its collision shapes.", unsigned(model));
    for (unsigned i = 0; i < shapes.count(); ++i) {
        if (physics_shape_t* shape = shapes[i].get()) {
            shape->set_group(SIGN_COLLISION_GROUP);
            shape->set_material(SIGN_SHAPE_MATERIAL);
        }
    }
    if (!dynamic)
        return;
    // The physics library stops the program on a box without size.
    if (!(h > 0.0f) || !std::isfinite(h)) {
        // The negated comparison also catches a height that is not a number. The actor and its
        // shapes are kept; only the mass is left out.
        error("[phys] Sign %u: its first collision shape has no height (%g); its body gets no mass.",
              unsigned(model), double(h));
        return;
    }
    dynamic->body_set_mass_box(SIGN_MASS, vec3(MASS_BOX_SIDE, h, MASS_BOX_SIDE));
}

// Moves body and model together. The sleep matters beyond saving work: draw takes an awake body
// for a knocked-over sign, so without it a freshly built sign would lose its lamps and light pool.
void sign_item_u::place(const placement_t& placement)
{
    if (actor) {
        actor->set_world_placement(placement);
        // A dynamic sign rests until something hits it.
        if (!actor->is_static())
            static_cast<physics_actor_dynamic_t*>(actor)->set_sleeping(true);
    }
    if (model_object_u* object = model_object.get())
        object->get_placement_node()->set_absolute(placement);
}

void sign_item_u::build_light_pool(const sign_def_t& d, const placement_t& placement, triangle_heap_t* triangles)
{
    // These returns come before the delete, so a build without triangles or without a pool
    // material leaves an existing pool standing.
    if (!triangles || !d.material.get())
        return;
    delete_light_pool();
    const vec3 forward = placement.orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    const vec3 right = forward.cross(vec3(0.0f, 1.0f, 0.0f));
    // A positive x moves the pool to the sign's left and a positive z moves it ahead. For an
    // unturned sign at the origin with offset x 2 and z 5, forward is (0, 0, -1) and right is (1,
    // 0, 0), so the centre is (-2, 0, -5). The offset's y is not used.
    const vec3 centre = placement.position + forward * d.offset.z - right * d.offset.x;
    light_pool = decal_project(*triangles, centre, d.dims, placement.orientation);
    if (light_pool) {
        light_pool->set_material(d.material.get());
        light_pool->set_params(scene_unlit_set());
    }
}

void sign_item_u::delete_light_pool()
{
    delete light_pool;
    light_pool = nullptr;
}

placement_t sign_item_u::get_placement() const
{
    return actor ? actor->placement_to_world(actor->get_render_placement()) : IDENTITY;
}

void sign_item_u::update()
{
    if (model_object_u* object = model_object.get())
        object->update();
}

void sign_item_u::release_geometry()
{
    // Shapes first, then the actor they were built on. The pointer is set to null because draw,
    // place and get_placement test it to learn whether there is a body.
    shapes.clear();
    delete actor;
    actor = nullptr;
    model_object.clear();
}

void sign_item_u::draw()
{
    base_ctrl_u* world = base_ctrl_current();
    model_object_u* object = model_object.get();
    if (actor && !actor->is_sleeping()) {
        // The flag makes this a one-time step. It stays set after the body comes to rest again,
        // and only build resets it.
        if (!knocked_over) {
            knocked_over = true;
            // The lamp and blink flares go dark: their entries now hold nothing.
            ptr_map_t dark;
            dark.insert(&flare_lamp_u::unit_descriptor, nullptr);
            dark.insert(&flare_blink_u::unit_descriptor, nullptr);
            if (object)
                object->set_hookups_state(&dark);
        }
        if (object)
            object->get_placement_node()->set_absolute(get_placement());
    }
    // All three are needed: a world, its lamps switched on and a pool to draw. A sign without a
    // pool takes the plain visibility test below even at night.
    const bool lights = world && world->lamps_on && light_pool;
    const vec3* camera = world ? world->get_view_position() : nullptr;
    const vec3 at = get_placement().position;
    // Without a camera the distance counts as 0, so the sign is drawn as a near one.
    const float distance_sq = camera ? (at - *camera).length_squared() : 0.0f;
    bool drawn = false;
    if (object) {
        if (far_draw && distance_sq > sign_draw_limit_sq) {
            // Far away only the lamps show.
            drawn = object->is_visible();
            // The lamps alone count as drawn, so the pool can still be queued below if the sign is
            // within 300 m.
            if (drawn)
                object->draw_hookups(&flare_lamp_u::unit_descriptor);
        } else if (lights) {
            // The pool is queued only when the sign counts as drawn. The doubled radius keeps a
            // sign just outside the view in play, so that its pool does not vanish while the lit
            // ground may still be seen.
            model_geom_u* geometry = object->get_geom();
            sphere_t sphere;
            if (geometry && geometry->get_bounding_sphere(-1, &sphere) &&
                gfx_sphere_visible(sphere.center, LIT_SPHERE_FACTOR * sphere.radius,
                                   &static_cast<matrix_node_t*>(object->get_placement_node())->get_matrix())) {
                object->draw();
                drawn = true;
            }
        } else if (object->is_visible()) {
            object->draw();
            drawn = true;
        }
    }
    // A fallen sign casts no pool, since the pool was projected for the upright placement and does
    // not move with the body.
    if (!drawn || knocked_over || !lights)
        return;
    if (!(distance_sq < POOL_DRAW_SQ))
        return;
    // At 200 m the formula gives full white and at 300 m black, so the fade meets both limits
    // without a jump.
    if (distance_sq > POOL_FADE_SQ)
        light_pool->colour = faded_grey(distance_sq);
    light_pool->queue();
}

}  // namespace morva

// vehicle visual models: the body, wiper, hood and wheel models with their packets, the paint, and placing them from the bodies each frame
#include <cmath>

#include "game/models/model_object.h"
#include "game/models/ptr_map.h"
#include "game/physics/physics_actor.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/particle_set.h"
#include "game/scene/scene.h"
#include "game/vehicle/physics_vehicle.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_links.h"
#include "mvcore/messages.h"
#include "mvcore/strings/token.h"

namespace morva {

namespace {

// The add-on type that shows a model part.
constexpr uint32_t PART_ADDON = 3;
// Models steer by 25° at full input (the physics by 50°), each wheel's spin is offset by
// a further 20°, and worn front tyres wobble by up to 15°.
constexpr float VISUAL_STEER_RAD = 0.43633232f;
constexpr float WHEEL_SPIN_OFFSET_RAD = 0.34906587f;
constexpr float WOBBLE_DEGREES = 15.0f;
constexpr float PI = 3.14159265f;

quat_t axis_angle(const vec3& axis, float radians)
{
    quat_t q;
    q.set_axis_angle(axis, radians);
    return q;
}

// One channel of 0..1 as a byte: round(x × 255), limited to 0..255 (not a number: 0).
uint32_t channel_byte(float x)
{
    const float v = std::round(x * 255.0f);
    // The negated test also catches a value that is not a number, whose conversion to an integer
    // would be undefined. An input of 0.5 rounds 127.5 up to 128.
    if (!(v > 0.0f))
        return 0;
    return v >= 255.0f ? 255u : uint32_t(v);
}

// Places the model's node and queues the model.
void place_and_draw(model_object_u* object, const placement_t& placement)
{
    if (!object)
        return;
    object->get_placement_node()->set_relative(placement);
    object->draw();
}

}  // namespace

// Returns an empty pointer for a missing, dead or wrong-class descriptor, so callers test the
// result instead of the descriptor. With vehicle_look the model takes the vehicle's look and
// variant; otherwise, or without a vehicle, both are 0.
owner_ptr_ret_t<model_object_u> physics_vehicle_u::make_model(unit_base_t* descriptor, bool vehicle_look) const
{
    if (!descriptor || !descriptor->is_alive() ||
        !unit_system_t::inherits_from(descriptor->get_descriptor(), &model_desc_u::unit_descriptor))
        return {};
    model_desc_u* desc = static_cast<model_desc_u*>(descriptor);
    const vehicle_u* owned = vehicle.get();
    if (vehicle_look && owned)
        return desc->create_object(owned->look, owned->variant, nullptr, false);
    return desc->create_object(0, 0, nullptr, false);
}

// The definition must be set before this call. Only a missing body model makes it fail; the wiper,
// the hood, the lamp state and the packets may be incomplete and the vehicle still gets its
// models.
bool physics_vehicle_u::create_models()
{
    const driveable_vehicle_data_u* data = definition.get();
    model = make_model(data->model, true);
    if (!model) {
        string_fixed_t<16> look, variant;
        token_to_string(&look, vehicle ? vehicle->look : 0);
        token_to_string(&variant, vehicle ? vehicle->variant : 0);
        error("[phys] Wrong vehicle model! The definition '%s' gives no body model of the look '%s' and the "
              "variant '%s'.",
              data->name.c_str(), look.c_str(), variant.c_str());
        return false;
    }
    if (data->wiper_model)
        wiper = make_model(data->wiper_model, false);
    // The part is hidden if the model has it; a negative index means there is no such part.
    if (model_geom_u* geometry = model->get_geom()) {
        const int part = geometry->find_part_by_name("traffic");
        if (part >= 0)
            model->set_part_visible(unsigned(part), false);
    }
    if (data->interior_hood_model)
        hood_model = make_model(data->interior_hood_model, true);
    // This has to follow the creation of the hood, because add-on parts are shown on the body and
    // on the hood.
    show_addon_parts();
    // The lamp and particle hookups follow the vehicle's light and particle words: every
    // flare_vehicle_u hookup keeps the address of light_flags, every vehicle_particle_u
    // hookup that of particle_flags. The hookups keep the addresses, not the map.
    ptr_map_t state;
    if (!state.insert(&flare_vehicle_u::unit_descriptor, &light_flags) ||
        !state.insert(&vehicle_particle_u::unit_descriptor, &particle_flags))
        error("[phys] No memory for the lamp state of the vehicle '%s'.", data->name.c_str());
    // The hookups read the two words through the stored addresses, so this vehicle object must
    // stay in place for as long as they are in use.
    model->create_hookups(&state);
    if (!setup_visuals())
        warning("[phys] The models of the vehicle '%s' have no packets of their own: they are drawn with the "
                "scene's.",
                data->name.c_str());
    return true;
}

// Parts are only ever switched on here; nothing hides the part of an add-on that has since been
// removed.
void physics_vehicle_u::show_addon_parts()
{
    const vehicle_u* owned = vehicle.get();
    if (!owned)
        return;
    for (unsigned i = 0; i < owned->accessories.count(); ++i) {
        unit_base_t* unit = owned->accessories.get(i);
        if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &vehicle_addon_accessory_u::unit_descriptor))
            continue;
        const auto* addon = static_cast<const vehicle_addon_accessory_u*>(unit);
        if (addon->addon_type != PART_ADDON)
            continue;
        // A part may exist in just one of the two models. The other one yields -1 and is left as
        // it is.
        for (model_object_u* object : {model.get(), hood_model.get()}) {
            model_geom_u* geometry = object ? object->get_geom() : nullptr;
            const int part = geometry ? geometry->find_part(addon->part_name) : -1;
            if (part >= 0)
                object->set_part_visible(unsigned(part), true);
        }
    }
}

// Gives a model its own set and model packet, but puts the body's paint and light packets into it,
// so one change of colour reaches every model. setup_visuals must have created those two packets
// first. A null model counts as success, since the wiper is optional.
bool physics_vehicle_u::give_shared_packets(model_object_u* object)
{
    if (!object)
        return true;
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    // A set with the wrong slot count is unusable, so it is deleted before any packet is attached
    // to it.
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        return false;
    }
    owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
    if (paint_packet)
        set->set(PP_SLOT_PAINT, paint_packet.get());
    if (light_packet)
        set->set(PP_SLOT_SCENE_LIGHT, light_packet.get());
    if (!not_player)
        set_fifth_unit_ref(set, scene_unlit_truck_light());
    // The result is taken before the move, which leaves the packet pointer empty. The set is
    // handed over even if its packet could not be made.
    const bool made = bool(packet);
    object->set_parameter_packets(set, std::move(packet));
    return made;
}

// Builds the body's packets first, because the paint and light packets made here are shared by the
// wiper, hood and wheels. False means that something is missing, but later steps still run unless
// memory for the set or the wheel lists ran out.
bool physics_vehicle_u::setup_visuals()
{
    const driveable_vehicle_data_u* data = definition.get();
    bool complete = true;
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        return false;
    }
    owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
    paint_packet = pp_array_attach_paint_packet(set);
    light_packet = pp_array_attach_scene_light(set);
    // The player's own truck is not lit by its own head lights.
    if (!not_player)
        set_fifth_unit_ref(set, scene_unlit_truck_light());
    complete = packet && paint_packet && light_packet;
    model->set_parameter_packets(set, std::move(packet));

    // The call stands to the left of && so that it runs even when complete is already false.
    complete = give_shared_packets(wiper.get()) && complete;
    if (hood_model && vehicle_player_link()) {
        complete = give_shared_packets(hood_model.get()) && complete;
        // Seen from the cabin, the hood is drawn with the cabin interior's camera.
        pp_array_t* hood_set = hood_model->get_parameter_packets();
        // Without a cabin packet the hood's camera slot is left untouched.
        if (parameter_packet_u* camera = vehicle_player_link()->cabin_camera_packet(); camera && hood_set)
            hood_set->set(PP_SLOT_CAMERA, camera);
    }

    const unsigned fronts = data->fwheel_positions.count();
    const unsigned rears = data->rwheel_positions.count();
    if (!front_wheel_models.resize(fronts) || !rear_wheel_models.resize(rears)) {
        error("[phys] No memory for the wheel models of the vehicle '%s'.", data->name.c_str());
        return false;
    }
    // One loop covers both lists, fronts first: with 2 fronts and 4 rears, j = 0 and 1 are front
    // wheels and j = 2 to 5 fill rear slots 0 to 3.
    for (unsigned j = 0; j < fronts + rears; ++j) {
        const bool front = j < fronts;
        owner_ptr_t<>& slot = front ? front_wheel_models[j] : rear_wheel_models[j - fronts];
        slot.set(make_model(front ? data->fwheel_model : data->rwheel_model, false));
        model_object_u* wheel = static_cast<model_object_u*>(slot.get());
        // The slot stays empty and the other wheels are still made; place_and_draw skips a null
        // model.
        if (!wheel) {
            error("[phys] The vehicle definition '%s' gives no %s wheel model.", data->name.c_str(),
                  front ? "front" : "rear");
            complete = false;
            continue;
        }
        complete = give_shared_packets(wheel) && complete;
    }
    return complete;
}

// Red sits in the lowest byte and alpha in the highest, the same layout set_color_rgba writes:
// 0xFF0000FF is opaque red.
void physics_vehicle_u::set_color(uint32_t packed)
{
    const float k = 1.0f / 255.0f;
    set_color_rgba(float(packed & 0xFFu) * k, float((packed >> 8) & 0xFFu) * k, float((packed >> 16) & 0xFFu) * k,
                   float((packed >> 24) & 0xFFu) * k);
}

void physics_vehicle_u::set_color_rgba(float r, float g, float b, float a)
{
    // The vehicle keeps the colour as rounded bytes while the paint packet gets the exact floats.
    // The values 1, 0.5, 0, 1 are stored as 0xFF0080FF.
    if (vehicle_u* owned = vehicle.get())
        owned->color = channel_byte(r) | channel_byte(g) << 8 | channel_byte(b) << 16 | channel_byte(a) << 24;
    if (kivqpp_paint_u* paint = paint_packet.get())
        paint->color = vec4(r, g, b, a);
    // Called for its side effect: it switches the paint colour on or off to match the model's
    // look.
    is_default_look();
}

// Not a pure query: it also writes use_color, so the paint colour is applied only to a model of
// the default look. Without a model the answer is false.
bool physics_vehicle_u::is_default_look()
{
    token_t default_look = 0;
    string_to_token(&default_look, "default");
    const bool is_default = model && model->look == default_look;
    if (kivqpp_paint_u* paint = paint_packet.get())
        paint->use_color = is_default;
    return is_default;
}

// Starts from the physical wheel's placement and adds steering, spin, wobble and the side flip in
// that order. Quaternion products do not commute, so the order matters. A wheel without an actor,
// or an index out of range, gets the body's placement.
placement_t physics_vehicle_u::get_wheel_visual_placement(unsigned i) const
{
    if (i >= VEHICLE_WHEELS || !wheel_actors[i])
        return get_placement();
    placement_t placement = wheel_actors[i]->get_world_placement();
    quat_t& q = placement.orientation;
    if (i < 2)
        q = q * axis_angle(vec3(0.0f, 1.0f, 0.0f), wheel_angle[i] * VISUAL_STEER_RAD);
    // wheel_rotation is in degrees. The offset keeps the wheels from turning in step: wheel 3 is
    // 60° ahead of wheel 0 at equal rotation.
    q = q * axis_angle(vec3(1.0f, 0.0f, 0.0f), wheel_rotation[i] * (PI / 180.0f) + float(i) * WHEEL_SPIN_OFFSET_RAD);
    const float wear = wheels ? wheels->wear : 0.0f;
    // The wobble tilt grows from 0 at wear 0.5 to 15° at wear 1; wear 0.75 gives 7.5°.
    if (wear > 0.5f && i < 2)
        q = q * axis_angle(vec3(0.0f, 0.0f, -1.0f), (wear - 0.5f) * 2.0f * WOBBLE_DEGREES * (PI / 180.0f));
    // Wheels 0 and 2 are turned by half a turn, so one wheel model serves both sides. The flip
    // must stay last: placed before the spin and the wobble, it would reverse both.
    if (i % 2 == 0)
        q = q * axis_angle(vec3(0.0f, 1.0f, 0.0f), PI);
    return placement;
}

void physics_vehicle_u::update_visual()
{
    if (!body || !model || !definition)
        return;
    const placement_t placement = get_placement();
    // The node is placed before the visibility test, so a hidden vehicle's node still follows its
    // body.
    model->get_placement_node()->set_relative(placement);
    if (!model->is_visible())
        return;
    model->draw();
    // The wiper is animated here and therefore only while the body is visible; the body's own
    // skinning is done in update_model.
    if (model_object_u* w = wiper.get()) {
        w->update_skinning();
        w->get_placement_node()->set_relative(placement);
        w->update();
        w->draw();
    }
    const driveable_vehicle_data_u* data = definition.get();
    const quat_t& turn = placement.orientation;
    // Extra axles are drawn along the body from the physical wheel of their side.
    const unsigned rears = data->rwheel_positions.count();
    // Even j follow physical wheel 2 and odd j wheel 3. The last pair sits on those wheels, and
    // earlier ones are shifted by their distance from it: with 4 rears, j = 0 moves by z[0] - z[2]
    // and j = 1 by z[1] - z[3].
    for (unsigned j = 0; j < rears && j < rear_wheel_models.count(); ++j) {
        placement_t at = get_wheel_visual_placement(2 + j % 2);
        if (j + 2 < rears) {
            const float dz = data->rwheel_positions[j].z - data->rwheel_positions[rears - 2 + j % 2].z;
            // The offset is measured along the body, so it is turned into world space before being
            // added.
            at.position += turn.rotate(vec3(0.0f, 0.0f, dz));
        }
        place_and_draw(rear_wheel_models.get(j), at);
    }
    const unsigned fronts = data->fwheel_positions.count();
    // At the front the first pair is the physical one, so later wheels are shifted from it: j = 2
    // moves by z[2] - z[0]. They also take over its steering angle.
    for (unsigned j = 0; j < fronts && j < front_wheel_models.count(); ++j) {
        placement_t at = get_wheel_visual_placement(j % 2);
        if (j >= 2) {
            const float dz = data->fwheel_positions[j].z - data->fwheel_positions[j % 2].z;
            at.position += turn.rotate(vec3(0.0f, 0.0f, dz));
        }
        place_and_draw(front_wheel_models.get(j), at);
    }
}

// Updates the body model's skinning, placement and state without drawing it and without regard to
// visibility.
void physics_vehicle_u::update_model()
{
    model_object_u* body_model = model.get();
    if (!body_model)
        return;
    body_model->update_skinning();
    body_model->get_placement_node()->set_relative(get_placement());
    body_model->update();
}

}  // namespace morva

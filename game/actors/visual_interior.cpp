// visual interior: set-up of the cabin models and channels, the glass check, the drop actors, gauges, loops, lamps and drawing
#include "game/actors/visual_interior.h"

#include <cmath>
#include <new>

#include "game/models/model_anim.h"
#include "game/models/model_desc.h"
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "game/vehicle/cabin_glass.h"
#include "game/vehicle/interior_data.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "mvcore/matrix_c/matrix_functions.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_load.h"

namespace morva {

namespace {

// Channels start without these default flags (new, fade in, fade out at the target):
// from frame 0 at once, playing on.
constexpr uint32_t CHANNEL_CLEARED = 0x23;
// A gauge's needle stops this far before the end of its animation.
constexpr float GAUGE_END_MARGIN = 0.001f;
// How far a glass wiper's duration may differ from the wiper animation.
constexpr float WIPER_MATCH = 0.01f;

// Tests that a unit can be cast to an animation; null, dead units and other types fail.
bool is_anim(const unit_base_t* unit)
{
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &model_anim_u::unit_descriptor);
}

}  // namespace

MV_UNIT_DEFINE(visual_interior_u)

visual_interior_u::visual_interior_u(unit_system_t* system) : unit_t(system) {}

visual_interior_u::~visual_interior_u()
{
    release();
}

// Lets go of the owned units before the base class is destroyed. The destructor calls release as
// well, so release has to cope with members that are already cleared.
void visual_interior_u::destroy()
{
    release();
    unit_t::destroy();
}

// Clears the owned units but not the channel numbers in gauges, loops and lamps. Those belong to
// the old animated model and mean nothing for a new one, which is why setup resets them right
// after this call.
void visual_interior_u::release()
{
    light_packet.clear();
    camera_packet.clear();
    left_drops.clear();
    right_drops.clear();
    glass.clear();
    static_model.clear();
    animated_model.clear();
}

// Creates a model from its descriptor with the look and variant of the interior, then gives it a
// set of parameter packets. The camera and light packets must exist already, as they are put into
// the set here; a packet made later would not reach the model.
owner_ptr_ret_t<model_object_u> visual_interior_u::make_object(unit_base_t* descriptor, const interior_data_u* data)
{
    // Both model links are plain units, so the type is checked before the cast. A missing or
    // unsuitable descriptor gives an empty result, and the rest of the class treats the model as
    // absent.
    if (!descriptor || !descriptor->is_alive() ||
        !unit_system_t::inherits_from(descriptor->get_descriptor(), &model_desc_u::unit_descriptor))
        return {};
    owner_ptr_ret_t<model_object_u> made =
        static_cast<model_desc_u*>(descriptor)->create_object(data->look, data->variant, nullptr, false);
    model_object_u* object = made.get();
    if (!object)
        return made;
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    // Besides a failed allocation, this catches a set that did not get its full number of slots.
    // The model is then still returned, just without packets.
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        error("[interior] No memory for the packets of a cabin model.");
        return made;
    }
    owner_ptr_ret_t<kivqpp_model_u> packet = pp_array_attach_model_packet(set);
    if (camera_packet)
        set->set(PP_SLOT_CAMERA, camera_packet.get());
    // The head-lights do not light the cabin.
    set_fifth_unit_ref(set, scene_unlit_truck_light());
    if (light_packet)
        set->set(PP_SLOT_SCENE_LIGHT, light_packet.get());
    // The packet is moved into the object, so it must not be used after this call.
    object->set_parameter_packets(set, std::move(packet));
    return made;
}

// Adds an animation to the animated model and returns its channel, or -1 when there is no model,
// the unit is no animation or the model refuses it. The setters test for -1, so an interior may
// leave out any gauge, loop or lamp.
int32_t visual_interior_u::bind(unit_base_t* animation)
{
    model_object_u* object = animated_model.get();
    if (!object || !is_anim(animation))
        return -1;
    const int channel = object->add_animation(static_cast<model_anim_u*>(animation), 0, CHANNEL_CLEARED, -1, 1.0f);
    if (channel < 0)
        return -1;
    object->clear_track_end(unsigned(channel));
    return channel;
}

// Gives the length of a channel's animation, or 0 when the object, the channel or its animation is
// missing, so callers need no check of their own.
float visual_interior_u::get_animation_length(model_object_u* object, int32_t channel)
{
    if (!object || channel < 0 || unsigned(channel) >= object->get_channel_count())
        return 0.0f;
    const model_channel_t& c = object->get_channel(unsigned(channel));
    return c.in_use && c.animation ? c.animation->get_length() : 0.0f;
}

// Rebuilds the cabin from its data. The order matters: old units go first, then the packets are
// made, then the models that take them, then the channels on the animated model, and last the
// glass check, which needs the wiper length found on the way.
void visual_interior_u::setup(const interior_data_u* data)
{
    release();
    for (interior_gauge_t& gauge : gauges)
        gauge = interior_gauge_t{};
    for (int32_t& loop : loops)
        loop = -1;
    for (int32_t& lamp : lamps)
        lamp = -1;
    wiper_length = 0.0f;
    // Null data leaves the interior empty, with the old models released and the channels unbound.
    if (!data)
        return;

    camera_packet.set(scene_create_camera_packet(get_system()));
    if (pp_camera_u* camera = camera_packet.get())
        cabin_camera_projection(&camera->projection);
    light_packet.set(get_system()->create_unit(kivqpp_scene_light_u::unit_descriptor));

    static_model.set(make_object(data->model, data));
    animated_model.set(make_object(data->animated_model, data));

    model_object_u* object = animated_model.get();
    if (object && object->is_alive()) {
        // This array and the two after it are read with the same index, which is also the gauge
        // number set_gauge takes. An entry added or moved in one must be added or moved in the
        // other two, or a needle gets another gauge's scale.
        unit_base_t* const gauge_anims[INTERIOR_GAUGES] = {
            data->wheel_anim,        data->oil_psi_anim, data->water_temp_anim, data->battery_anim,
            data->pyrometer_anim,    data->tachometer_anim, data->speedometer_anim, data->air_psi_anim,
            data->fuel_anim,         data->generic_anim, data->clock_big_anim,  data->clock_small_anim,
        };
        const float mins[INTERIOR_GAUGES] = {
            data->wheel_anim_min,     data->oil_psi_anim_min,    data->water_temp_anim_min, data->battery_anim_min,
            data->pyrometer_anim_min, data->tachometer_anim_min, data->speedometer_anim_min, data->air_psi_anim_min,
            data->fuel_anim_min,      data->generic_anim_min,    data->clock_big_anim_min,  data->clock_small_anim_min,
        };
        const unsigned range_of[INTERIOR_GAUGES] = {
            INTERIOR_RANGE_WHEEL,       INTERIOR_RANGE_OIL_PSI,   INTERIOR_RANGE_WATER_TEMP, INTERIOR_RANGE_BATTERY,
            INTERIOR_RANGE_PYROMETER,   INTERIOR_RANGE_TACHOMETER, INTERIOR_RANGE_SPEEDOMETER, INTERIOR_RANGE_AIR_PSI,
            INTERIOR_RANGE_FUEL,        INTERIOR_RANGE_GENERIC,   INTERIOR_RANGE_CLOCK_BIG,  INTERIOR_RANGE_CLOCK_SMALL,
        };
        for (unsigned k = 0; k < INTERIOR_GAUGES; ++k) {
            gauges[k].channel = bind(gauge_anims[k]);
            gauges[k].min = mins[k];
            // The range is a span and not an upper limit: a gauge with min 100 and range 200
            // reaches its end at 300.
            gauges[k].range = data->ranges[range_of[k]];
            gauges[k].length = get_animation_length(object, gauges[k].channel);
        }
        loops[LOOP_WIPER] = bind(data->wiper_anim);
        loops[LOOP_UNUSED] = bind(data->loop_1_anim);
        loops[LOOP_BLINKER] = bind(data->blinker_right_anim);
        // update skips paused channels, so the wiper stands still until set_loop resumes it.
        if (loops[LOOP_WIPER] >= 0)
            object->pause_channel(unsigned(loops[LOOP_WIPER]));
        // Stays 0 when no wiper animation is bound, in which case check_glass turns down a wiper
        // with a longer duration than its tolerance.
        wiper_length = get_animation_length(object, loops[LOOP_WIPER]);
        // The positions are the lamp numbers for set_lamp. update_addon_lamps relies on the last
        // three, 10 to 12, by number.
        unit_base_t* const lamp_anims[INTERIOR_LAMPS] = {
            data->button_left_blinker, data->button_right_blinker,    data->button_water_temp,
            data->button_lights,       data->button_high_beam_lights, data->button_low_air_psi,
            data->button_battery_warning, data->button_low_fuel,      data->button_jakebrake,
            data->button_parking_brake, data->button_abs,             data->button_bbw,
            data->button_avi,
        };
        for (unsigned k = 0; k < INTERIOR_LAMPS; ++k)
            lamps[k] = bind(lamp_anims[k]);
        // Puts the bound lamps on their dark frame, so the cabin starts with its lamps off.
        for (unsigned k = 0; k < INTERIOR_LAMPS; ++k)
            set_lamp(k, false);
    }
    check_glass(data);
}

// Loads the glass system named by the data and compares each wiper's duration with the cabin's
// wiper animation. The first mismatch is logged and drops the whole glass system; the models stay
// in place.
void visual_interior_u::check_glass(const interior_data_u* data)
{
    if (data->glass.is_empty())
        return;
    glass.set(load_unit_tree(string(data->glass.c_str()), &interior_glass_u::unit_descriptor));
    interior_glass_u* system = glass.get();
    if (!system)
        return;
    for (unsigned i = 0; i < system->wipers.count(); ++i) {
        const glass_wiper_u* wiper = system->wipers.get(i);
        if (!wiper)
            continue;
        const float duration = wiper->get_duration();
        // The tolerance absorbs small differences: lengths of 1.500 and 1.508 match, 1.500 and
        // 1.520 do not.
        if (std::fabs(wiper_length - duration) > WIPER_MATCH) {
            string_dyn_t<> name;
            wiper->get_name(&name);
            error("The length of animation of the wiper '%s' (%.3f) does not match the duration of visual animation "
                  "(%.3f).",
                  name.c_str(), duration, wiper_length);
            glass.clear();
            return;
        }
    }
    // The glass system is prepared and checked only: init always answers false, and
    // the drops on the windshield come from the two drop actors.
    if (!system->init())
        glass.clear();
}

// Finds a bone's pivot in the animated model. A missing model, an empty or unknown name and a bone
// without a matrix all give the origin, so the caller cannot tell these from a bone that lies
// there.
vec3 visual_interior_u::bone_pivot(const string& bone)
{
    model_object_u* object = animated_model.get();
    if (!object || bone.is_empty())
        return vec3(0.0f, 0.0f, 0.0f);
    const int index = object->find_bone(bone.c_str());
    mat4 m;
    if (index < 0 || !object->get_bone_matrix(&m, index))
        return vec3(0.0f, 0.0f, 0.0f);
    vec3 pivot;
    mult_zero_matrix(&pivot, m);
    return pivot;
}

// Creates the drop actors for the left and right panes around the wiper pivots. Call it after
// setup: the pivots come from the animated model, and setup's release would clear actors made
// earlier.
void visual_interior_u::create_glass_drops(const interior_data_u* data)
{
    if (!data)
        return;
    const vec3 left = bone_pivot(string(data->left_wiper_bone.c_str()));
    const vec3 right = bone_pivot(string(data->right_wiper_bone.c_str()));
    // The slot is a reference, so setting it in the loop fills left_drops and right_drops
    // themselves and not copies.
    const struct {
        owner_ptr_t<game_actor_glass_u>& slot;
        vec3 pivot;
        vec3 pane;
    } sides[] = {{left_drops, left, data->left_pane_data}, {right_drops, right, data->right_pane_data}};
    for (const auto& side : sides) {
        side.slot.set(get_system()->create_unit(game_actor_glass_u::unit_descriptor));
        if (game_actor_glass_u* drops = side.slot.get()) {
            drops->init(side.pivot, data->glass_angle, side.pane.x, side.pane.y, side.pane.z, 0.0f);
            // The drops begin at zero intensity.
            drops->set_intensity(0.0f);
        }
    }
    wiper_rest_angle = data->wiper_angle_limits.x;
    wiper_max_angle = data->wiper_angle_limits.y;
}

// Advances the running loops by dt, then updates the model once for all its channels. Gauges and
// lamps are not advanced here; their channels stay where set_gauge and set_lamp put them.
void visual_interior_u::update(float dt)
{
    model_object_u* object = animated_model.get();
    if (!object)
        return;
    for (int32_t channel : loops)
        if (channel >= 0 && !object->is_channel_paused(unsigned(channel)))
            object->advance_channel(unsigned(channel), dt);
    object->update();
}

// Places a needle by using its animation as a scale: the value's share of the range becomes a time
// in the animation. With min 0, range 120 and length 2, a value of 60 lands at 1.0, and 120 is
// held at 1.999.
void visual_interior_u::set_gauge(unsigned index, float value)
{
    model_object_u* object = animated_model.get();
    if (!object || index >= INTERIOR_GAUGES || gauges[index].channel < 0)
        return;
    const interior_gauge_t& gauge = gauges[index];
    const unsigned channel = unsigned(gauge.channel);
    // Going back to the start first makes the advance below an absolute position. Without it each
    // call would add to the last one and the needle would creep onwards.
    object->set_channel_frame(channel, 0);
    object->clear_track_end(channel);
    // A range of 0 would divide by zero: such a needle rests at the start.
    float t = gauge.range != 0.0f ? (value - gauge.min) / gauge.range * gauge.length : 0.0f;
    // Written as a negated test so that a NaN, which fails every comparison, also goes to the
    // start along with values below the minimum.
    if (!(t >= 0.0f))
        t = 0.0f;
    else if (t > gauge.length - GAUGE_END_MARGIN)
        t = gauge.length - GAUGE_END_MARGIN;
    // This also skips an animation of length 0, where the end margin makes t negative.
    if (t > 0.0f)
        object->advance_channel(channel, t);
}

// Starts a loop or lets it run out. Switching off does not freeze the channel where it is: it
// plays on to its end, so a wiper completes its sweep.
void visual_interior_u::set_loop(unsigned index, bool on)
{
    model_object_u* object = animated_model.get();
    if (!object || index >= INTERIOR_LOOPS || loops[index] < 0)
        return;
    const unsigned channel = unsigned(loops[index]);
    if (on)
        object->clear_track_end(channel);
    else
        object->play_channel_to_end(channel);
    // Needed in both cases, since update passes over a paused channel and it could then neither
    // loop nor reach its end.
    object->resume_channel(channel);
}

// A lamp's animation serves as a switch: frame 0 is dark and frame 1 is lit. Unbound lamps and
// numbers out of range are ignored.
void visual_interior_u::set_lamp(unsigned index, bool on)
{
    model_object_u* object = animated_model.get();
    if (!object || index >= INTERIOR_LAMPS || lamps[index] < 0)
        return;
    object->set_channel_frame(unsigned(lamps[index]), on ? 1 : 0);
}

// Lights lamps 10 to 12 according to the add-on accessories the vehicle carries. Without a vehicle
// all three go dark.
void visual_interior_u::update_addon_lamps(const vehicle_u* vehicle)
{
    bool carries[3] = {false, false, false};
    if (vehicle)
        for (unsigned i = 0; i < vehicle->accessories.count(); ++i) {
            const unit_base_t* unit = vehicle->accessories.get(i);
            if (!unit || !unit_system_t::inherits_from(unit->get_descriptor(), &vehicle_addon_accessory_u::unit_descriptor))
                continue;
            const uint32_t type = static_cast<const vehicle_addon_accessory_u*>(unit)->addon_type;
            // The type indexes carries, so types of 3 and above are ignored; they have no lamp
            // here.
            if (type < 3)
                carries[type] = true;
        }
    // The order is reversed: add-on type 2 belongs to lamp 10, type 1 to lamp 11 and type 0 to
    // lamp 12, following the order of lamp_anims in setup.
    set_lamp(10, carries[2]);
    set_lamp(11, carries[1]);
    set_lamp(12, carries[0]);
}

// Fills the shared camera and light packets, then draws both models. The packets have to be
// written first because the models draw with them.
void visual_interior_u::render(const placement_t& camera, const placement_t& interior,
                               const kivqpp_scene_light_u* truck_light)
{
    if (pp_camera_u* packet = camera_packet.get()) {
        // The packet carries both directions: matrix is the inverse of the camera's placement, and
        // matrix_inv is the placement itself.
        camera.compute_inverse_matrix(&packet->matrix);
        camera.compute_matrix(&packet->matrix_inv);
    }
    if (kivqpp_scene_light_u* light = light_packet.get()) {
        const pp_scene_light_u* sun = scene_sun_light();
        // The truck's own light takes precedence over the sun for the three colours, while the
        // environment colour and direction below still come from the sun. With neither light the
        // colours of the last frame remain.
        const kivqpp_scene_light_u* source = truck_light ? truck_light : sun;
        if (source) {
            light->ambient = source->ambient;
            light->diffuse = source->diffuse;
            light->specular = source->specular;
        }
        if (sun) {
            // The strongest specular channel is used for all three, giving a neutral grey: (0.2,
            // 0.6, 0.4) becomes 0.6.
            const float m = std::fmax(sun->specular.x, std::fmax(sun->specular.y, sun->specular.z));
            light->environment = vec4(m, m, m, 0.0f);
            quat_t into_truck = interior.orientation;
            into_truck.invert();
            quat_t into_view = camera.orientation;
            into_view.invert();
            // The sun's direction is turned by the inverse of the interior's orientation first and
            // by the inverse of the camera's second. Rotations do not commute, so the order must
            // stay.
            vec3 d = into_view.rotate(into_truck.rotate(sun->get_direction()));
            const float length = d.length();
            // A direction of zero length is left as it is, which avoids dividing by zero.
            if (length > 0.0f)
                d = d * (1.0f / length);
            light->es_direction = vec4(d.x, d.y, d.z, 0.0f);
        }
    }
    if (model_object_u* object = static_model.get()) {
        object->get_placement_node()->set_relative(interior);
        object->draw();
    }
    if (model_object_u* object = animated_model.get()) {
        object->get_placement_node()->set_relative(interior);
        // The skinning follows the new placement and comes before the draw, so the needles and
        // wipers appear in the pose of this frame. The static model has no such step.
        object->update_skinning();
        object->draw();
    }
}

}  // namespace morva

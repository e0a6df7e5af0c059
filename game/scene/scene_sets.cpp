// scene packet sets: the default set, creating the scene's packet classes, attaching packets to a set
#include "game/models/model_object.h"
#include "game/scene/scene.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// A unit of the class by its type name in the system, when the class is registered
// there under its own descriptor.
template <class T>
owner_ptr_ret_t<T> create_by_name(unit_system_t* system)
{
    if (!system)
        return {};
    unit_base_t* unit = system->create_unit(T::class_name);
    if (!unit)
        return {};
    // The name alone does not prove the class, so the descriptor is checked before the static_cast
    // below. A rejected unit has no owner yet and must be destroyed here.
    if (!unit->is_alive() || !unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor)) {
        unit_base_t::destroy_unowned(unit);
        return {};
    }
    return owner_ptr_ret_t<T>(static_cast<T*>(unit));
}

// The packet after putting it into the set's slot; empty (the packet dropped) when it was
// not made or the set refused it.
template <class T>
owner_ptr_ret_t<T> attach(pp_array_t* set, unsigned slot, owner_ptr_ret_t<T> packet)
{
    // On refusal the by-value parameter still owns the packet and releases it on return. On
    // success the caller becomes the owner, so the result must be kept.
    if (!packet || !set->set(slot, packet.get()))
        return {};
    return packet;
}

}  // namespace

// Fills the slots with the shared packets as they are at this moment; a set built before the
// set-up gets null for them and is not updated later.
scene_pp_array_t::scene_pp_array_t() : pp_array_t(SLOTS)
{
    // A wrong count means the base did not get its slots. Nothing is filled then, and creators
    // compare count() with SLOTS to detect it.
    if (count() != SLOTS)
        return;
    set(PP_SLOT_CAMERA, scene_camera_packet());
    set(PP_SLOT_MODEL, scene_model_packet());
    set(PP_SLOT_FOG, scene_fog_packet());
    set(PP_SLOT_SCENE_LIGHT, scene_sun_light());
    set(PP_SLOT_TRUCK_LIGHT, scene_truck_light());
    set(PP_SLOT_PAINT, scene_paint_packet());
    set(PP_SLOT_TEXCOORD, scene_texcoord_packet());
}

owner_ptr_ret_t<kivqpp_model_u> scene_create_model_packet(unit_system_t* system)
{
    return create_by_name<kivqpp_model_u>(system);
}

owner_ptr_ret_t<pp_scene_light_u> scene_create_scene_light(unit_system_t* system)
{
    return create_by_name<pp_scene_light_u>(system);
}

owner_ptr_ret_t<pp_camera_u> scene_create_camera_packet(unit_system_t* system)
{
    return create_by_name<pp_camera_u>(system);
}

owner_ptr_ret_t<pp_fog_u> scene_create_fog_packet(unit_system_t* system)
{
    return create_by_name<pp_fog_u>(system);
}

owner_ptr_ret_t<pp_truck_light_u> scene_create_truck_light(unit_system_t* system)
{
    return create_by_name<pp_truck_light_u>(system);
}

owner_ptr_ret_t<kivqpp_paint_u> scene_create_paint_packet(unit_system_t* system)
{
    return create_by_name<kivqpp_paint_u>(system);
}

owner_ptr_ret_t<kivqpp_texcoordinate_u> scene_create_texcoord_packet(unit_system_t* system)
{
    return create_by_name<kivqpp_texcoordinate_u>(system);
}

owner_ptr_ret_t<kivqpp_model_u> pp_array_attach_model_packet(pp_array_t* set)
{
    return attach(set, PP_SLOT_MODEL, scene_create_model_packet(unit_system_t::get_default()));
}

owner_ptr_ret_t<pp_scene_light_u> pp_array_attach_scene_light(pp_array_t* set)
{
    owner_ptr_ret_t<pp_scene_light_u> light = scene_create_scene_light(unit_system_t::get_default());
    // Slaving the light to the sun before it is attached gives it the sun's colours and direction
    // at once. Without a sun it simply stays its own light.
    if (light)
        light.get()->set_master(scene_sun_light());
    // An empty light passes through here too; attach turns it into an empty result.
    return attach(set, PP_SLOT_SCENE_LIGHT, std::move(light));
}

owner_ptr_ret_t<kivqpp_paint_u> pp_array_attach_paint_packet(pp_array_t* set)
{
    return attach(set, PP_SLOT_PAINT, scene_create_paint_packet(unit_system_t::get_default()));
}

bool model_object_use_scene_packets(model_object_u* object)
{
    if (!object)
        return false;
    scene_pp_array_t* set = new (std::nothrow) scene_pp_array_t();
    // Covers both a failed allocation and a set that did not get its slots; deleting null is
    // harmless.
    if (!set || set->count() != scene_pp_array_t::SLOTS) {
        delete set;
        return false;
    }
    // The object gets a model packet of its own rather than the shared one. It is made before
    // anything is handed over, so a failure leaves the object untouched.
    owner_ptr_ret_t<kivqpp_model_u> packet = scene_create_model_packet(unit_system_t::get_default());
    if (!packet) {
        delete set;
        error("[scene] Unable to create a model packet for a model object.");
        return false;
    }
    object->set_parameter_packets(set, std::move(packet));
    return true;
}

// The array must not be null. A refusal by the set is not reported to the caller.
void set_fifth_unit_ref(pp_array_t* array, parameter_packet_u* packet)
{
    array->set(PP_SLOT_TRUCK_LIGHT, packet);
}

}  // namespace morva

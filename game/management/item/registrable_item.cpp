// registrable items: the map items that join the controller's registered list and are ticked every frame
#include "game/management/item/registrable_item.h"

#include "game/scene/scene.h"
#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE_ABSTRACT(registrable_item_u)

unit_base_t* registrable_item_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class registrable_item_u.");
    return nullptr;
}

void registrable_item_u::destroy()
{
    marker.clear();
    marker_light.clear();
    kdop_item_u::destroy();
}

void registrable_item_u::create_marker(const string& model_path, const string& animation_path, uint32_t paint_colour)
{
    // Items write their paint 0xAARRGGBB; the light takes the engine's packed colour,
    // red in the low byte: red and blue change places.
    const uint32_t packed = (paint_colour & 0xFF00FF00u) | ((paint_colour >> 16) & 0xFFu) | ((paint_colour & 0xFFu) << 16);
    create_marker_object(&marker, &marker_light, model_path, animation_path, packed);
}

void create_marker_object(owner_ptr_t<model_object_u>* marker, owner_ptr_t<pp_scene_light_u>* marker_light,
                          const string& model_path, const string& animation_path, uint32_t colour)
{
    // The descriptor stays held while the marker is made.
    resource_tie_t<model_desc_u> descriptor = obtain_model_desc(model_path);
    marker->clear();
    marker_light->clear();
    if (descriptor)
        marker->set(descriptor->create_object(0, 0, nullptr, false));

    scene_pp_array_t* packets = new (std::nothrow) scene_pp_array_t();
    if (!packets || packets->count() != scene_pp_array_t::SLOTS) {
        delete packets;
        error("[item] No memory for the packets of the marker '%s'", model_path.c_str());
        marker->clear();
        return;
    }
    owner_ptr_ret_t<kivqpp_model_u> model_packet = pp_array_attach_model_packet(packets);
    marker_light->set(pp_array_attach_scene_light(packets));
    color_to_parameters(marker_light->get(), colour);
    set_fifth_unit_ref(packets, scene_truck_light());

    model_object_u* object = marker->get();
    if (!object) {
        delete packets;
        return;
    }
    object->set_parameter_packets(packets, std::move(model_packet));
    resource_tie_t<model_anim_u> animation = obtain_model_anim(animation_path);
    const int channel =
        object->add_animation(animation.get(), 0, ANIM_CH_NEW | ANIM_CH_FADE_IN | ANIM_CH_FADE_OUT_AT_TARGET, -1, 1.0f);
    if (channel != -1)
        object->clear_track_end(unsigned(channel));
}

bool registrable_item_u::tick()
{
    return false;
}

}  // namespace morva

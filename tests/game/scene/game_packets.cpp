// test support: the game's parameter packets made, listed for a proto and let go of
#include "tests/game/scene/game_packets.h"

#include <initializer_list>

#include "mvcore/units/unit_system.h"

using namespace morva;

namespace {

// The cast is sound because the unit is made from T's own descriptor. The added reference is the
// test's hold on the packet, given back by release_packets.
template <class T>
T* make(unit_system_t* system)
{
    T* unit = static_cast<T*>(system->create_unit(T::unit_descriptor));
    unit->add_ref();
    return unit;
}

}  // namespace

void game_packets_t::make_packets(unit_system_t* system, bool texture_coordinates)
{
    camera = make<pp_camera_u>(system);
    model = make<kivqpp_model_u>(system);
    fog = make<pp_fog_u>(system);
    sun = make<kivqpp_scene_light_u>(system);
    truck = make<kivqpp_truck_light_u>(system);
    paint = make<kivqpp_paint_u>(system);
    for (parameter_packet_u* unit : std::initializer_list<parameter_packet_u*>{camera, model, fog, sun, truck, paint})
        params.append(unit);
    // Goes last, so the slots of the six packets before it are the same with or without it.
    if (texture_coordinates) {
        texcoord = make<kivqpp_texcoordinate_u>(system);
        params.append(texcoord);
    }
}

// Releases through params, so a packet must be listed there to be let go. The named pointers keep
// their values and are not to be used until make_packets runs again.
void game_packets_t::release_packets()
{
    for (parameter_packet_u* unit : params)
        unit->release_owned();
    params.clear();
}

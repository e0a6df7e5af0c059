// test support: the game's parameter packets of a proto, made in a unit system and held by the test
#pragma once
#include "game/scene/effect_packets.h"
#include "mvcore/collections/arrays/arrays_dyn.h"

// The packets the game's effects read, each held by the test: camera, model, fog, sun,
// truck light and paint, then the texture coordinates when asked for; params lists them in
// that order for a proto.
struct game_packets_t {
    void make_packets(morva::unit_system_t* system, bool texture_coordinates);
    // Lets go of every packet made and empties the list.
    void release_packets();

    morva::pp_camera_u* camera = nullptr;
    morva::kivqpp_model_u* model = nullptr;
    morva::pp_fog_u* fog = nullptr;
    morva::kivqpp_scene_light_u* sun = nullptr;
    morva::kivqpp_truck_light_u* truck = nullptr;
    morva::kivqpp_paint_u* paint = nullptr;
    morva::kivqpp_texcoordinate_u* texcoord = nullptr;
    morva::array_dyn_t<morva::parameter_packet_u*> params;
};

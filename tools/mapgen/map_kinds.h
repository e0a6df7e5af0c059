// map kinds: the item kinds mapgen places, one function per item class
#pragma once
#include "tools/mapgen/map_source.h"

namespace morva::mapgen {

// Roads: placed between two nodes; keys look, material, centre_material, chain and for
// each side (right_ and left_) railing, railing_offset, model, model_offset,
// model_distance, terrain_material, quad_count, terrain_profile, profile_coef,
// vegetation, sidewalk and height_offset, as the record stores them (whole centimetres
// for offsets, spacings and heights). Fields without a key keep the road's defaults.
map_kind_t road_kind();
// Prefabs: placed from their first node (the others are found or made where the
// descriptor puts them, within 0.1 m of a source node); keys definition, look, origin,
// rot_x, rot_y, rot_z (whole degrees), light_defs, and for every node quad_count,
// terrain_profile, terrain_material, profile_coef and vegetation.
map_kind_t prefab_kind();
// Model items: on their node; keys model, look, pitch, yaw, roll (degrees), scale_x,
// scale_y and scale_z.
map_kind_t model_kind();

}  // namespace morva::mapgen

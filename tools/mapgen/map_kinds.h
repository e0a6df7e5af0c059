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

}  // namespace morva::mapgen

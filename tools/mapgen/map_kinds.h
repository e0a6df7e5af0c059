// map kinds: the item kinds mapgen places, one function per item class
#pragma once
#include "tools/mapgen/map_source.h"

namespace morva::mapgen {

// Roads: placed between two nodes; keys look, material, centre_material, chain and for
// each side (right_ and left_) railing, railing_offset, model, model_offset,
// model_distance, terrain_material, quad_count, terrain_profile, profile_coef,
// vegetation, sidewalk and height_offset, as the record stores them (whole centimetres
// for offsets, spacings and heights). Fields without a key keep the road's defaults. The
// key stamp=shader,template,step,lateral (repeatable) appends a stamp, and
// sign=model,offset,position,height,rotation,flags followed by up to three boards
// road/text1/text2 (names after "road." and "city.", "-" for none; repeatable) a sign.
map_kind_t road_kind();
// Prefabs: placed from their first node (the others are found or made where the
// descriptor puts them, within 0.1 m of a source node); keys definition, look, origin,
// rot_x, rot_y, rot_z (whole degrees), light_defs, and for every node quad_count,
// terrain_profile, terrain_material, profile_coef and vegetation.
map_kind_t prefab_kind();
// Model items: on their node; keys model, look, pitch, yaw, roll (degrees), scale_x,
// scale_y and scale_z.
map_kind_t model_kind();
// Building rows: between two nodes; keys scheme, first_building and first_look (-1 for
// none, and the generic look); seed replaces the placed row's seed and lays it out anew,
// as the editor's dialog does.
map_kind_t buildings_kind();
// Cut planes: on their two nodes A and B; no keys.
map_kind_t cut_plane_kind();
// No-weather areas: on their node; keys width and height (metres along x and z).
map_kind_t no_weather_kind();
// Animated models: on their node list (node 0 the model, the others trigger points); key
// model, the animated model's name after "anim_model." ("beacon").
map_kind_t animated_model_kind();
// Movers: on their node list, the path; keys definition (the mover.def entry), speed
// (m/s, 0 for a static mover) and end_delay (seconds); the flags give the path's kind.
map_kind_t mover_kind();
// The career's places. Cities on their node; keys city (a city defined as "city." + the
// name), width and height in metres. Companies on their node list (node 0 the reporting
// point, node 1 the unload point, further nodes trailer spots); keys company and city.
// Headquarters on their node; key city. Parkings on their node list (node 0 the anchor,
// then the places); key name. Service points on their node; key kind (0 gas, 1 service,
// 2 unused, 3 scales, 4 dealer, 5 hotel, 6 customs, 7 photo).
map_kind_t city_kind();
map_kind_t company_kind();
map_kind_t hq_kind();
map_kind_t parking_kind();
map_kind_t services_kind();

}  // namespace morva::mapgen

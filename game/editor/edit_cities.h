// editor city assignment: the city flags of nodes, roads and prefabs and the city tokens of the career's places, from the map's cities
#pragma once

namespace morva {

class base_ctrl_u;

// From the world's city items that name a city: every node gets NF_IN_CITY when it lies in
// a city's rectangle (lower bounds included, upper bounds excluded) and loses it otherwise;
// roads get ROAD_IN_CITY and prefabs PREFAB_IN_CITY when a node of theirs has it; every
// company, headquarters and parking takes the token of the city nearest to its first node
// (0 when none is within 1e9 m). The editor's save and the map writer both call it.
void assign_cities(base_ctrl_u& world);

}  // namespace morva

// world map page: the notebook's road map with five zoom levels, eleven layer switches and recentring by a click
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/math/vec_names.h"

namespace morva {
namespace ui {

class ui_map_u;

// Zoom levels 0 to 4 and the map's scale at each.
constexpr uint32_t WORLD_MAP_LEVELS = 5;
extern const float WORLD_MAP_SCALES[WORLD_MAP_LEVELS];
// The layer mask of a new window: road numbers, cities, gas stations and the unload point.
constexpr uint32_t WORLD_MAP_DEFAULT_LAYERS = 1031;
constexpr uint32_t WORLD_MAP_LAYERS = 11;

// The zoom level of every showing of the page (1 at the start of the program).
extern uint32_t zoom_level;

// The world map page "/ui/notebook/world_map.vkt": map view 100, zoom out 200, zoom in
// 210 and layer check buttons 300, 310, ... 400 for bits 0 to 10 of the map's mask.
class world_map_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_CLASS(world_map_hdl_u, notebook_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    // The map's layer mask starts as the default one.
    void on_wcreate() override;
    // The zoom of the current level, and the layer buttons set from the mask.
    void on_wshow() override;

    // Keeps a centre's x and z within the limits of the current zoom level.
    static void clamp_view(vec3* centre);
    // Forces a collection, sets the scale and the mode of the level and rebuilds the map
    // in full around the controller's view.
    void apply_zoom();
    ui_map_u* map_view();
};

}  // namespace ui
}  // namespace morva

// world map page: the zoom levels and their centre limits, the layer switches and the click that recentres the map
#include "game/economy/pages/world_map_page.h"

#include "game/management/base_ctrl.h"
#include "game/ui/views/ui_map.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/widget_common.h"
#include "mvcore/units/unit_system.h"

namespace morva {
namespace ui {

// Drives the map view from two pieces of state: the zoom level, a global that outlives the page
// and is used again at the next showing, and the layer mask, which lives in the map itself. A zoom
// button changes the level and goes through apply_zoom, which rebuilds the map; a layer button
// changes the mask and only collects the items again. Both reach the map through map_view, which
// also installs the centre limits.
MV_UNIT_DEFINE(world_map_hdl_u)

const float WORLD_MAP_SCALES[WORLD_MAP_LEVELS] = {90000.0f, 48500.0f, 28500.0f, 8500.0f, 4000.0f};
// The buttons keep this within 0 to 4. Since other code can write it too, the readers here treat
// anything larger as level 4.
uint32_t zoom_level = 1;

namespace {

constexpr uint32_t VIEW_MAP = 100;
constexpr uint32_t BUTTON_ZOOM_OUT = 200;
constexpr uint32_t BUTTON_ZOOM_IN = 210;
constexpr uint32_t BUTTON_FIRST_LAYER = 300;
constexpr uint32_t LAYER_STEP = 10;
// From level 2 on the map shows every road as it lies and no city icons.
constexpr uint32_t DETAIL_LEVEL = 2;

// Centre limits per level: x max, x min, z max, z min.
struct centre_limits_t {
    float x_max, x_min, z_max, z_min;
};
// Level 0 pins the centre to the origin. The limits widen as the map zooms in, and levels 3 and 4
// share the same ones.
const centre_limits_t LIMITS[WORLD_MAP_LEVELS] = {
    {0.0f, 0.0f, 0.0f, 0.0f},
    {24000.0f, -21000.0f, 13000.0f, -14500.0f},
    {31000.0f, -31000.0f, 21000.0f, -21000.0f},
    {58000.0f, -58000.0f, 38000.0f, -38000.0f},
    {58000.0f, -58000.0f, 38000.0f, -38000.0f},
};

// Fits clamp_view to the map's callback; the second argument is not used. The zoom level is read
// at each call, so a new level needs no new callback.
void clamp_for_map(vec3* centre, void*)
{
    world_map_hdl_u::clamp_view(centre);
}

// Null for a missing view and for one of another type, so the cast is made only after the type is
// checked.
button_u* as_button(view_u* view)
{
    return view && unit_system_t::inherits_from(view->get_descriptor(), &button_u::unit_descriptor)
               ? static_cast<button_u*>(view)
               : nullptr;
}

}  // namespace

// Leaves y alone. At level 1 a centre of x 30000, z -20000 becomes x 24000, z -14500.
void world_map_hdl_u::clamp_view(vec3* centre)
{
    const centre_limits_t& l = LIMITS[zoom_level < WORLD_MAP_LEVELS ? zoom_level : WORLD_MAP_LEVELS - 1];
    if (centre->x > l.x_max)
        centre->x = l.x_max;
    if (centre->x < l.x_min)
        centre->x = l.x_min;
    if (centre->z > l.z_max)
        centre->z = l.z_max;
    if (centre->z < l.z_min)
        centre->z = l.z_min;
}

ui_map_u* world_map_hdl_u::map_view()
{
    view_u* view = page_view(VIEW_MAP);
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &ui_map_u::unit_descriptor))
        return nullptr;
    ui_map_u* map = static_cast<ui_map_u*>(view);
    // Set on every fetch, so no caller here can work with a map that lacks the limits.
    map->clamp_centre = clamp_for_map;
    return map;
}

void world_map_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    // Done at creation and not at showing, so layers the player switches stay that way when the
    // page is shown again. The default 1031 is 1 + 2 + 4 + 1024, bits 0, 1, 2 and 10.
    if (ui_map_u* map = map_view())
        map->show_mask = WORLD_MAP_DEFAULT_LAYERS;
}

void world_map_hdl_u::apply_zoom()
{
    ui_map_u* map = map_view();
    if (!map)
        return;
    // Replaces the remembered centre first, so that the steps below collect afresh even if the
    // view has not moved.
    map->collection_centre = vec3(MAP_FORCE_COLLECT, MAP_FORCE_COLLECT, MAP_FORCE_COLLECT);
    const uint32_t level = zoom_level < WORLD_MAP_LEVELS ? zoom_level : WORLD_MAP_LEVELS - 1;
    map->set_scale(WORLD_MAP_SCALES[level], true);
    // After the scale, which puts the map back into detail mode.
    map->city_mode = level >= DETAIL_LEVEL;
    // With no controller, or one without a position, the map is built around the origin.
    const base_ctrl_u* world = base_ctrl_current();
    const vec3* position = world ? world->get_view_position() : nullptr;
    map->build_geometry(position ? *position : vec3(0.0f, 0.0f, 0.0f),
                        world ? world->get_view_orientation() : quat_t::zero, true);
}

void world_map_hdl_u::on_wshow()
{
    notebook_base_hdl_u::on_wshow();
    apply_zoom();
    ui_map_u* map = map_view();
    if (!map)
        return;
    // Bit i belongs to button 300 + 10 * i, so the default mask turns on 300, 310, 320 and 400.
    for (uint32_t i = 0; i < WORLD_MAP_LAYERS; ++i)
        if (button_u* button = as_button(page_view(BUTTON_FIRST_LAYER + LAYER_STEP * i)))
            button->set_state((map->show_mask >> i) & 1);
}

bool world_map_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (view && code == act_activated) {
        const uint32_t id = view->id;
        // At either end of the range the press is still consumed, but nothing is rebuilt. The test
        // against 0 also keeps the unsigned level from wrapping.
        if (id == BUTTON_ZOOM_OUT || id == BUTTON_ZOOM_IN) {
            if (id == BUTTON_ZOOM_OUT && zoom_level > 0)
                --zoom_level, apply_zoom();
            else if (id == BUTTON_ZOOM_IN && zoom_level + 1 < WORLD_MAP_LEVELS)
                ++zoom_level, apply_zoom();
            return true;
        }
        // Accepts 300, 310 and so on up to 400. An id in between, such as 305, falls through to
        // the base.
        if (id >= BUTTON_FIRST_LAYER && id < BUTTON_FIRST_LAYER + LAYER_STEP * WORLD_MAP_LAYERS &&
            (id - BUTTON_FIRST_LAYER) % LAYER_STEP == 0) {
            // Button 320 gives 20 / 10 = 2, so bit 2, value 4.
            const uint32_t bit = 1u << ((id - BUTTON_FIRST_LAYER) / LAYER_STEP);
            if (ui_map_u* map = map_view()) {
                // The first byte carries the button's new state; a missing parameter counts as
                // off.
                if (param && param->bytes[0])
                    map->show_mask |= bit;
                else
                    map->show_mask &= ~bit;
                map->collection_centre = vec3(MAP_FORCE_COLLECT, MAP_FORCE_COLLECT, MAP_FORCE_COLLECT);
                map->collect_items(map->scale);
            }
            return true;
        }
    }
    // Only the point and the flag are stored here; the centre itself is not moved by this page.
    if (view && code == act_mouse_down && view->id == VIEW_MAP && param) {
        if (ui_map_u* map = map_view()) {
            map->click_x = param->x;
            map->click_y = param->y;
            map->click_pending = true;
        }
        return true;
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva

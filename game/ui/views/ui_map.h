// map view: the road map seen from above around a centre, with the player's arrow, icons and city names
#pragma once
#include <cstdint>

#include "game/management/render_batch.h"
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/math/rotations.h"
#include "mvcore/strings/token.h"
#include "mvcore/strings/string.h"
#include "mvshared/resource/resource_ptr.h"
#include "mvshared/ui/view.h"
#include "mvshared/ui/zml/zml_bin_buffer.h"

namespace morva {

class kdop_item_u;
class material_u;
class node_item_u;
class road_item_u;
struct kdop_node_t;

namespace ui {

// The vertices one road batch holds (a quad goes in only while count + 4 stays below) and
// its indices.
constexpr uint32_t MAP_BATCH_VERTICES = 4852;
constexpr uint32_t MAP_BATCH_INDICES = 7278;
// Colour of every road quad.
constexpr uint32_t MAP_ROAD_COLOUR = 0xFFD5EDFAu;
// The collection centre that forces the next collection.
constexpr float MAP_FORCE_COLLECT = 666666.625f;

// Marker types and the show-mask bits that collect them.
enum map_marker_type_t : uint32_t {
    MAP_MARKER_GAS = 0,
    MAP_MARKER_SERVICE = 1,
    MAP_MARKER_WEIGH = 3,
    MAP_MARKER_DEALER = 4,
    MAP_MARKER_HOTEL = 5,
    MAP_MARKER_ROAD_NUMBER = 8,
    MAP_MARKER_COMPANY = 9,
    MAP_MARKER_CITY = 10,
    MAP_MARKER_UNLOAD = 11,
    MAP_MARKER_PARKING = 12,
    MAP_MARKER_GARAGE = 14,
};
enum map_show_bit_t : uint32_t {
    MAP_SHOW_ROAD_NUMBERS = 0x1,
    MAP_SHOW_CITIES = 0x2,
    MAP_SHOW_GAS = 0x4,
    MAP_SHOW_SERVICE = 0x8,
    MAP_SHOW_WEIGH = 0x10,
    MAP_SHOW_DEALER = 0x20,
    MAP_SHOW_HOTEL = 0x40,
    MAP_SHOW_PARKING = 0x80,
    MAP_SHOW_GARAGE = 0x100,
    MAP_SHOW_COMPANIES = 0x200,
    MAP_SHOW_UNLOAD = 0x400,
};

// One thing marked on the map: where (y 0), what, and a token or a road-number index in
// the low byte.
struct ui_map_marker_t {
    float x = 0.0f, y = 0.0f, z = 0.0f;
    uint32_t type = 0;
    uint64_t extra = 0;
};

// A city's rectangle on the map: x min, x max, z max, z min.
struct ui_map_city_rect_t {
    float x_min, x_max, z_max, z_min;
};

// What an overlay's city names keep clear of, in offsets from the view's top left (y
// down): the names placed so far, and the cities' dots in overview mode (their centres).
struct ui_map_label_room_t {
    array_dyn_t<ui_rect_t> names;
    array_dyn_t<vec_t<float, 2>> dots;
};

// The road map view (type name "ui_map"): roads as fixed-size vertex batches rebuilt only
// when the centre has moved far enough, icons and city labels as two compiled marked-up
// text buffers shifted while the map scrolls. The owning screen sets scale, mode, mask
// and centre; window files give only the base view attributes.
class ui_map_u : public view_u {
    MV_UNIT_CLASS_CORE(ui_map_u, view_u)
public:
    explicit ui_map_u(unit_system_t* system);
    ~ui_map_u() override;
    // Releases the text buffers, the material, the batches' protos and both protos, then
    // the base view.
    void destroy() override;
    // Loads the road material, then the base view's setup.
    void setup() override;
    // Roads, background, icons, labels and the arrow into the view's rectangle.
    void draw(r_queue_t* queue) override;

    // Camera height and whether the camera follows the centre; sizes follow the scale and
    // the map goes back to detail mode.
    void set_scale(float scale, bool follow);
    // Centres the map on the position, collects again when the centre moved farther than
    // the recollect distance, and places the arrow by the orientation's heading. A full
    // build (the world map) also narrows roads and arrow once and makes the background.
    void build_geometry(const vec3& position, const quat_t& orientation, bool full);
    // Road geometry and markers in the square of that half size around the centre.
    void collect_items(float half_size);

    // The overlay's texts of one marker standing at x, y of the view's reference rectangle:
    // its icon and where it goes, and a city's label; false when it shows nothing. With a
    // room, a city's name that would lie on a name placed before or on another city's dot
    // goes down by lines until clear, and is added to the room's names.
    bool marker_texts(const ui_map_marker_t& marker, float x, float y, mstring_t* icon, ui_rect_t* at,
                      mstring_t* label, ui_map_label_room_t* room = nullptr);

    // A pending click becomes the new centre (clamped by the owner) seen from the eye, and
    // the items are collected again at the next draw.
    void apply_click(const vec3& camera);
    // The camera's eye: above the centre, or above the origin when not following.
    vec3 eye() const { return follow ? centre + vec3(0.0f, scale, 0.0f) : vec3(0.0f, scale, 0.0f); }

    uint32_t batch_count() const { return m_batches_used; }
    const render_batch_t& batch(uint32_t i) const { return m_batches[i]; }
    const array_dyn_t<ui_map_marker_t>& get_markers() const { return markers; }
    const vec3& corner(unsigned i) const { return marker_corners[i]; }
    const render_batch_t& background() const { return m_background; }

    // Fields the owning screens write or read directly.
    bool city_mode = true;  // false: overview, true: detail
    vec3 marker_corners[4];
    uint32_t show_mask = 0xFFFFFFFFu;
    vec3 centre = vec3(0.0f, 0.0f, 0.0f);
    vec3 collection_centre = vec3(MAP_FORCE_COLLECT, MAP_FORCE_COLLECT, MAP_FORCE_COLLECT);
    quat_t orientation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);
    float scale = 2000.0f;
    bool follow = true;
    bool overlay_dirty = true;
    array_dyn_t<ui_map_city_rect_t> city_rects;
    array_dyn_t<ui_map_marker_t> markers;
    float recollect_distance = 100.0f;
    float marker_size = 30.0f;
    float road_width_unit = 10.0f;
    float logo_half[2] = {20.0f, 16.0f};
    float icon_half[2] = {12.0f, 12.0f};
    bool click_pending = false;
    bool recollect_pending = false;
    float click_x = 0.0f, click_y = 0.0f;
    // Clamps a centre to the owner's bounds (the world map page); none: unclamped.
    void (*clamp_centre)(vec3* centre, void* user) = nullptr;
    void* clamp_user = nullptr;

    // The last heading of the arrow, kept when the view looks straight down.
    vec3 heading = vec3(0.0f, 0.0f, -1.0f);

private:
    // The item's part of a collection, by item type.
    void collect_item(kdop_item_u* item);
    void collect_road(road_item_u* road);
    void collect_prefab(kdop_item_u* prefab);
    void add_marker(const vec3& at, uint32_t type, uint64_t extra);
    void add_unload_marker();
    // Where a road end is drawn: the node, or in overview mode the centre of the first
    // city rectangle around an in-city node.
    vec3 end_position(const node_item_u* node);
    void build_city_rects();
    // A batch with room for another quad, or null when none can be had (reported).
    render_batch_t* batch_with_room();
    void add_quad(const vec3& a, const vec3& side_a, float half_a, const vec3& b, const vec3& side_b, float half_b);
    // The overlay's two buffers built from the markers for the view's rectangle.
    void build_overlay(const vec3& camera);
    // The token text of the road data unit at the road-name index (reported once without one).
    bool road_number_name(uint32_t index, string_dyn_t<>* out);
    void release_batches();
    // A batch of one quad with the material's four corners.
    bool make_quad_batch(render_batch_t* batch, const char* material);
    void make_background();
    void update_arrow();

    array_dyn_t<render_batch_t> m_batches;
    uint32_t m_batches_used = 0;
    resource_tie_t<material_u> m_road_material;
    // The player's arrow and the country picture (made by the first full build).
    render_batch_t m_arrow = {};
    render_batch_t m_background = {};
    zml_bin_buffer_t* m_icons = nullptr;
    zml_bin_buffer_t* m_labels = nullptr;
    vec_t<float, 2> m_origin_on_screen = vec_t<float, 2>(0.0f, 0.0f);
    bool m_rects_built = false;
    bool m_reported_batches = false;
    bool m_reported_road_name = false;
};

}  // namespace ui
}  // namespace morva

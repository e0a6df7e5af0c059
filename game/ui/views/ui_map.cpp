// map view: scale, centring, the item collection and the road and junction quads of the road map
#include "game/ui/views/ui_map.h"

#include <cmath>

#include "game/management/base_ctrl.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/services_item.h"
#include "game/management/world_defs.h"
#include "game/scene/scene.h"
#include "mvcore/messages.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"

namespace morva {
namespace ui {

namespace {

// Turns the world's items around a centre into flat road quads and a list of markers.
// build_geometry places the centre and the arrow's corners and starts a collection once the centre
// has moved far enough. The collection queries the world's two item trees with a box and sends
// each item found to the road, prefab or marker code. Quads gather in fixed-size batches that are
// kept and refilled by later collections. set_scale has to come before build_geometry, since it
// sets the sizes and the recollect distance used there.
constexpr float PI = 3.14159265f;
constexpr const char* ROAD_MATERIAL = "/material/ui/map/road.mat";
// A four-lane two-way road is this much wider than an ordinary one.
constexpr float WIDE_ROAD = 2.125f;
// The sizes of a full (world map) build.
constexpr float FULL_ROAD_WIDTH = 0.2f;
constexpr float FULL_MARKER = 0.8f;
// The collection's reach beyond the scale in a full build.
constexpr float FULL_REACH = 1.3f;
// Indexed by a service's kind; a 0 means that kind gets no marker. The filled places 0, 1, 3, 4
// and 5 equal the marker types of the same services, which lets collect_item pass the kind on as
// the marker type.
constexpr uint32_t SERVICE_KIND_BITS[] = {MAP_SHOW_GAS, MAP_SHOW_SERVICE, 0, MAP_SHOW_WEIGH, MAP_SHOW_DEALER,
                                          MAP_SHOW_HOTEL, 0, 0};

// Checks life and type before the cast, so callers can hand in whatever item a node refers to,
// null included.
road_item_u* live_road(kdop_item_u* item)
{
    return item && item->is_alive() && item->get_type() == KIT_road ? static_cast<road_item_u*>(item) : nullptr;
}

bool is_live(const kdop_item_u* item)
{
    return item && item->is_alive();
}

}  // namespace

MV_UNIT_DEFINE(ui_map_u)

ui_map_u::ui_map_u(unit_system_t* system) : view_u(system)
{
    // The view owns both buffers for its whole life: destroy empties them and the destructor
    // deletes them.
    m_icons = new zml_bin_buffer_t();
    m_labels = new zml_bin_buffer_t();
}

ui_map_u::~ui_map_u()
{
    release_batches();
    render_batch_release(&m_arrow);
    render_batch_release(&m_background);
    delete m_icons;
    delete m_labels;
}

void ui_map_u::release_batches()
{
    for (render_batch_t& batch : m_batches)
        render_batch_release(&batch);
    m_batches.clear();
    // The used count must fall with the list, because batch_with_room looks at the batch just
    // below it.
    m_batches_used = 0;
}

void ui_map_u::destroy()
{
    if (m_icons)
        m_icons->clear();
    if (m_labels)
        m_labels->clear();
    m_road_material.clear();
    release_batches();
    render_batch_release(&m_arrow);
    render_batch_release(&m_background);
    view_u::destroy();
}

void ui_map_u::setup()
{
    m_road_material = get_material(string(ROAD_MATERIAL));
    // A failure is reported but does not stop the setup; batch_with_room asks for the material
    // again when it makes a batch.
    if (!m_road_material)
        error("[map] The road material '%s' cannot be had: the roads are not drawn.", ROAD_MATERIAL);
    view_u::setup();
}

void ui_map_u::set_scale(float value, bool follow_centre)
{
    scale = value;
    follow = follow_centre;
    // This is a squared distance, to be compared with length_squared. A scale of 2000 gives 400,
    // so the centre may move 20 units before the items are collected again. The road unit becomes
    // 20 and the marker size about 76.9.
    recollect_distance = (value * 0.01f) * (value * 0.01f);
    road_width_unit = value * 0.01f;
    marker_size = value / 26.0f;
    const bool close = value < 1000.0f;
    logo_half[0] = close ? 20.0f : 10.0f;
    logo_half[1] = close ? 16.0f : 8.0f;
    icon_half[0] = icon_half[1] = close ? 16.0f : 10.0f;
    // A screen that wants the overview has to clear city_mode after this call, not before.
    city_mode = true;
}

void ui_map_u::build_geometry(const vec3& position, const quat_t& view_orientation, bool full)
{
    // Height is dropped, so that climbing or descending does not count as movement of the centre.
    centre = vec3(position.x, 0.0f, position.z);
    if (full) {
        // The factors multiply the current sizes, so a full build needs a fresh set_scale before
        // it. At a scale of 2000 the road unit goes from 20 to 4; a second full build without
        // set_scale would take it to 0.8.
        road_width_unit *= FULL_ROAD_WIDTH;
        marker_size *= FULL_MARKER;
        if (!m_background.proto)
            make_background();
    }
    const vec3 moved = centre - collection_centre;
    // The test looks at distance alone, so a changed mask or mode reaches the quads and markers
    // with the next collection. The initial collection_centre lies so far off that a normal first
    // build always collects.
    if (moved.length_squared() > recollect_distance) {
        collect_items(full ? scale * FULL_REACH : scale);
        collection_centre = centre;
    }
    // Clamping comes after the collection, so items are gathered around the unclamped centre.
    // collection_centre keeps that point too, and the next distance test compares two unclamped
    // positions.
    if (full && clamp_centre)
        clamp_centre(&centre, clamp_user);
    // A quarter turn about the x axis; a quaternion is built from half the angle, hence PI / 4.
    orientation = quat_t(std::cos(PI / 4.0f), std::sin(PI / 4.0f), 0.0f, 0.0f);

    // The heading on the map plane; looking straight down leaves no horizontal part, and
    // the last heading stays.
    vec3 forward = view_orientation.rotate(vec3(0.0f, 0.0f, -1.0f));
    forward.y = 0.0f;
    if (forward.normalize() && std::isfinite(forward.x) && std::isfinite(forward.z))
        heading = forward;
    const vec3 side = heading.cross(vec3(0.0f, 1.0f, 0.0f));
    const float m = marker_size;
    // The order is front left, front right, back left, back right. With the centre at the origin,
    // heading (0, 0, -1) and m = 10, the front left corner is at x -8, z -10 and the back right
    // one at x 8, z 10.
    marker_corners[0] = centre - side * (0.8f * m) + heading * m;
    marker_corners[1] = centre + side * (0.8f * m) + heading * m;
    marker_corners[2] = centre - heading * m - side * (0.8f * m);
    marker_corners[3] = centre - heading * m + side * (0.8f * m);
    // Lifts the arrow above the roads, whose quads lie at y 0.
    for (vec3& corner : marker_corners)
        corner.y = 1.0f;
    update_arrow();
}

void ui_map_u::collect_items(float half_size)
{
    const vec3 h(half_size, half_size, half_size);
    const kdop_node_t query = kdop_box(centre - h, centre + h);

    // The batches are emptied but not released, so their protos and storage serve the new
    // collection. This has to run before the used count is reset, as the count bounds the loop.
    for (uint32_t i = 0; i < m_batches_used; ++i) {
        m_batches[i].vertex_count = 0;
        m_batches[i].index_count = 0;
    }
    m_batches_used = 0;
    markers.clear();
    if (base_ctrl_u* world = base_ctrl_current()) {
        // The lambda captures nothing, so it can serve as a plain callback; the view travels
        // through the user pointer.
        auto visit = [](kdop_item_u* item, void* user) { static_cast<ui_map_u*>(user)->collect_item(item); };
        world->visit_tree_items(world->item_trees[0].root, query, visit, this);
        world->visit_tree_items(world->item_trees[1].root, query, visit, this);
    }
    add_unload_marker();
    // The markers were replaced, so overlay texts made from the old list no longer fit.
    overlay_dirty = true;
}

// The marker's y stays 0. The meaning of extra depends on the type: a company token, a city's name
// suffix, a road-name index, or 0 where nothing is needed.
void ui_map_u::add_marker(const vec3& at, uint32_t type, uint64_t extra)
{
    ui_map_marker_t marker;
    marker.x = at.x;
    marker.z = at.z;
    marker.type = type;
    marker.extra = extra;
    markers.append(marker);
}

void ui_map_u::collect_item(kdop_item_u* item)
{
    if (!is_live(item))
        return;
    // Markers stand at the item's first node; an item without nodes gets none.
    node_item_u* first = item->get_node_count() ? item->get_node(0) : nullptr;
    switch (item->get_type()) {
    case KIT_road: {
        road_item_u* road = static_cast<road_item_u*>(item);
        // The hidden flag alone does not remove a road: it is left out only when it also carries
        // no traffic. Terrain roads are always left out.
        if ((road->flags & ROAD_TERRAIN) ||
            ((road->flags & ROAD_HIDDEN_ON_MAP) && (road->flags & ROAD_NO_TRAFFIC)))
            return;
        collect_road(road);
        return;
    }
    case KIT_prefab:
        // For a prefab the hidden flag is enough. In overview mode those inside a city go too,
        // since road ends there are drawn at the city's centre.
        if ((item->flags & PREFAB_HIDDEN_ON_MAP) || (!city_mode && (item->flags & PREFAB_IN_CITY)))
            return;
        collect_prefab(item);
        return;
    case KIT_company:
        if (company_item_u* company = as_company_item(item);
            company && first && (show_mask & MAP_SHOW_COMPANIES) && company->company != 0)
            add_marker(first->position, MAP_MARKER_COMPANY, company->company);
        return;
    case KIT_services:
        if (services_item_u* services = as_services_item(item); services && first) {
            const uint32_t kind = services->service_kind;
            // The bound keeps an unknown kind from reading past the table; such a service simply
            // gets no marker.
            const uint32_t bit = kind < 8 ? SERVICE_KIND_BITS[kind] : 0;
            if (bit && (show_mask & bit))
                add_marker(first->position, kind, 0);
        }
        return;
    case KIT_city:
        if (city_item_u* city = as_city_item(item); city && first && (show_mask & MAP_SHOW_CITIES) && city->city)
            add_marker(first->position, MAP_MARKER_CITY, city->city->get_name_suffix());
        return;
    case KIT_parking:
        if (first && (show_mask & MAP_SHOW_PARKING))
            add_marker(first->position, MAP_MARKER_PARKING, 0);
        return;
    case KIT_hq:
        if (first && (show_mask & MAP_SHOW_GARAGE))
            add_marker(first->position, MAP_MARKER_GARAGE, 0);
        return;
    default:
        return;
    }
}

void ui_map_u::build_city_rects()
{
    // Set before the world is looked up, so an empty result also counts as built and end_position
    // does not start the walk over all items again.
    m_rects_built = true;
    city_rects.clear();
    base_ctrl_u* world = base_ctrl_current();
    if (!world)
        return;
    for (unsigned i = 0; i < world->items.count(); ++i) {
        city_item_u* city = as_city_item(world->items.get(i));
        const node_item_u* node = city ? city->node.get() : nullptr;
        if (!node)
            continue;
        // The rectangle is centred on the city's node. A city 200 wide and 100 high at x 1000, z
        // 500 covers x 900 to 1100 and z 450 to 550.
        const float hw = city->width * 0.5f, hd = city->height * 0.5f;
        city_rects.append({node->position.x - hw, node->position.x + hw, node->position.z + hd, node->position.z - hd});
    }
}

vec3 ui_map_u::end_position(const node_item_u* node)
{
    vec3 at = node->position;
    if (city_mode || !(node->flags & NF_IN_CITY))
        return at;
    if (!m_rects_built)
        build_city_rects();
    // Edges count as inside and the first match wins. With a rectangle of x 900 to 1100 and z 450
    // to 550, a node at 1080, 520 is drawn at 1000, 500, so the roads entering a city meet in one
    // point. A node outside the rectangles keeps its place.
    for (const ui_map_city_rect_t& r : city_rects)
        if (r.x_min <= at.x && at.x <= r.x_max && r.z_min <= at.z && at.z <= r.z_max)
            return vec3((r.x_min + r.x_max) * 0.5f, at.y, (r.z_min + r.z_max) * 0.5f);
    return at;
}

// The half width of a road: the unit, or wider for a road of more than two lanes in all
// that is not one-way (the look keeps the lanes of one direction).
static float road_half_width(const road_item_u* road, float unit)
{
    const base_ctrl_u* world = base_ctrl_current();
    const road_look_t* look = world && road ? world->road_record_of(road) : nullptr;
    if (!look || (look->flags & ROAD_LOOK_ONE_WAY))
        return unit;
    // One lane each way gives 2, which is not above 2, so the unit stays. Two lanes each way give
    // 4, and a unit of 20 becomes 42.5.
    return look->ints[2] * 2 > 2 ? unit * WIDE_ROAD : unit;
}

void ui_map_u::collect_road(road_item_u* road)
{
    node_item_u* a = road->nodes[0].get();
    node_item_u* b = road->nodes[1].get();
    if (!a || !b)
        return;
    // A road must be marked as in the city and have both nodes there to be dropped. One that
    // leaves the city is kept and leads to its centre.
    if (!city_mode && (road->flags & ROAD_IN_CITY) && (a->flags & NF_IN_CITY) && (b->flags & NF_IN_CITY))
        return;
    // Road numbers are added before the neighbour test below, so a road that is not drawn can
    // still show its number.
    for (node_item_u* node : {a, b})
        if ((show_mask & MAP_SHOW_ROAD_NUMBERS) && (node->flags & NF_SHOW_ROAD_NAME))
            add_marker(node->position, MAP_MARKER_ROAD_NUMBER, node->road_name_index);
    if (!is_live(a->backward_item.get()) || !is_live(b->forward_item.get()))
        return;
    const float half_a = road_half_width(road, road_width_unit);
    road_item_u* next = live_road(b->forward_item.get());
    // The far end takes the next road's width so that the edges meet at the shared node. A road of
    // 20 before one of 42.5 widens along its length; before a prefab it keeps its own width.
    const float half_b = next ? road_half_width(next, road_width_unit) : half_a;
    const vec3 up(0.0f, 1.0f, 0.0f);
    const vec3 pa = end_position(a), pb = end_position(b);
    const vec3 side_a = a->unit_direction().cross(up), side_b = b->unit_direction().cross(up);
    // Such a road is drawn as two quads bent at its middle point. The first keeps the road's own
    // width, and any change of width falls in the second.
    if (road->flags & ROAD_HALF_STEP) {
        vec3 middle, direction;
        road->get_middle_point(&middle, &direction);
        const vec3 side_m = direction.cross(up);
        add_quad(pa, side_a, half_a, middle, side_m, half_a);
        add_quad(middle, side_m, half_a, pb, side_b, half_b);
        return;
    }
    add_quad(pa, side_a, half_a, pb, side_b, half_b);
}

void ui_map_u::collect_prefab(kdop_item_u* prefab)
{
    static const uint8_t PAIRS_2[] = {0, 1};
    static const uint8_t PAIRS_3[] = {0, 2, 1, 2, 1, 0};
    // Two nodes give one link and three nodes link each pair. Otherwise 0 is joined to 2 and 1 to
    // 3, so nodes beyond the fourth are not looked at.
    static const uint8_t PAIRS_OTHER[] = {0, 2, 1, 3};
    const uint32_t nodes = prefab->get_node_count();
    const uint8_t* pairs = nodes == 2 ? PAIRS_2 : nodes == 3 ? PAIRS_3 : PAIRS_OTHER;
    const unsigned count = nodes == 2 ? 1 : nodes == 3 ? 3 : 2;
    const vec3 up(0.0f, 1.0f, 0.0f);
    for (unsigned p = 0; p < count; ++p) {
        vec3 at[2], side[2];
        float half[2];
        for (unsigned e = 0; e < 2; ++e) {
            const uint32_t index = pairs[2 * p + e];
            node_item_u* node = index < nodes ? prefab->get_node(index) : nullptr;
            // A missing node, or below a missing road, ends the whole prefab; quads already added
            // for earlier pairs stay. Prefabs with fewer than two nodes end here as well.
            if (!node)
                return;
            // The road lies on the side of the node away from the prefab: forward when the prefab
            // is the node's backward item, backward otherwise.
            const bool backward = node->backward_item.get() == prefab;
            road_item_u* road = live_road(backward ? node->forward_item.get() : node->backward_item.get());
            if (!road)
                return;
            const vec3 direction = backward ? -node->unit_direction() : node->unit_direction();
            at[e] = end_position(node);
            side[e] = direction.cross(up);
            half[e] = road_half_width(road, road_width_unit);
        }
        add_quad(at[0], side[0], half[0], at[1], side[1], half[1]);
    }
}

render_batch_t* ui_map_u::batch_with_room()
{
    // The strict test stops a batch at 4848 vertices, because 4848 + 4 is not below 4852. That
    // makes 1212 quads with 7272 indices, which fits MAP_BATCH_INDICES and keeps vertex numbers
    // within 16 bits.
    if (m_batches_used > 0 && m_batches[m_batches_used - 1].vertex_count + 4 < MAP_BATCH_VERTICES)
        return &m_batches[m_batches_used - 1];
    // A new batch is made only when no emptied one from an earlier collection is left to reuse.
    if (m_batches_used == m_batches.count()) {
        render_batch_t fresh = {};
        if (!m_batches.append(fresh)) {
            if (!m_reported_batches)
                error("[map] No room for another road batch: the map lacks roads.");
            m_reported_batches = true;
            return nullptr;
        }
        render_batch_t* batch = &m_batches.last();
        // A view used before its setup takes the material here.
        if (!m_road_material)
            m_road_material = get_material(string(ROAD_MATERIAL));
        render_proto_batch_init(batch, m_road_material.get_item());
        // Without the scene's packet set (its camera above all) the queue refuses the proto.
        if (batch->proto)
            batch->proto->params = scene_plain_set();
        batch->vertex_capacity = MAP_BATCH_VERTICES;
        batch->index_capacity = MAP_BATCH_INDICES;
        if (!render_batch_prepare(batch)) {
            // A batch that could not be prepared is taken off the list again, or the next call
            // would hand it out as a spare one.
            render_batch_release(batch);
            m_batches.resize(m_batches.count() - 1);
            return nullptr;
        }
    }
    render_batch_t* batch = &m_batches[m_batches_used++];
    batch->vertex_count = 0;
    batch->index_count = 0;
    return batch;
}

void ui_map_u::add_quad(const vec3& a, const vec3& side_a, float half_a, const vec3& b, const vec3& side_b,
                        float half_b)
{
    render_batch_t* batch = batch_with_room();
    if (!batch)
        return;
    // The first of the quad's four vertices. The count is raised only at the end, so positions and
    // indices both build on the same base.
    const uint32_t base = batch->vertex_count;
    // Wound as the arrow is, so that the quad faces the camera above the map.
    const vec3 corners[4] = {a + side_a * half_a, a - side_a * half_a, b + side_b * half_b, b - side_b * half_b};
    for (unsigned i = 0; i < 4; ++i) {
        batch->positions[base + i] = vec3(corners[i].x, 0.0f, corners[i].z);
        batch->second[base + i] = vec3(0.0f, 1.0f, 0.0f);
        // All four corners share one texture point, so the picture does not vary across the road.
        batch->texcoords[2 * (base + i)] = 0.5f;
        batch->texcoords[2 * (base + i) + 1] = 0.5f;
        batch->colours[base + i] = MAP_ROAD_COLOUR;
    }
    static const uint16_t ORDER[6] = {0, 1, 2, 2, 1, 3};
    // Indices count from the batch's start: with base 8 the quad adds 8, 9, 10, 10, 9, 11.
    for (uint16_t o : ORDER)
        batch->indices[batch->index_count++] = uint16_t(base + o);
    batch->vertex_count += 4;
}

}  // namespace ui
}  // namespace morva

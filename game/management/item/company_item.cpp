// company and headquarters items: a company's depot and the player's garage in a city, with their links, markers and service hints
#include "game/management/item/company_item.h"

#include "game/actors/service_display.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/career_access.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/render/debug_lines.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Runs the two depot items of the career, a company's and the player's headquarters, on shared
// helpers. Loading makes a named link back to the item, and update_bounds or update_visibility
// creates the marker. update then waits for a truck to stop at node 0, shows the service hint and
// registers the item; from then on tick answers whether the truck is still near and takes the hint
// away when it is not. In a single delivery no marker is made or drawn and no update is requested.
MV_UNIT_DEFINE(company_item_u)
MV_UNIT_DEFINE(hq_item_u)

const char* const GENERIC_MARKER_MODEL = "/model/point/generic.zmd";
const char* const GENERIC_MARKER_ANIMATION = "/model/point/generic.zma";

namespace {

// Debug line colours: node 0 to the unload point, node 0 to further nodes, directions.
constexpr uint32_t UNLOAD_LINE_COLOUR = 0xFF777777u;
constexpr uint32_t SPOT_LINE_COLOUR = 0xFF77FF77u;
constexpr uint32_t DIRECTION_LINE_COLOUR = 0xFF77F77Fu;

// The same margin goes on both sides of every axis, the diagonal ones included. This gives bounds
// around a single node some volume.
void widen(kdop_node_t* bounds, float margin)
{
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds->minimum[axis] -= margin;
        bounds->maximum[axis] += margin;
    }
}

void draw_direction(const node_item_u* node)
{
    if (node)
        debug_lines_add_line(node->position, node->position + node->unit_direction() * 10.0f,
                             DIRECTION_LINE_COLOUR, nullptr);
}

// A live marker is kept, so this can be called repeatedly. A new one is not placed yet; the
// callers follow up with place_marker.
void make_marker(registrable_item_u& item)
{
    if (!item.marker.get() || !item.marker->is_alive())
        item.create_marker(string(GENERIC_MARKER_MODEL), string(GENERIC_MARKER_ANIMATION), GENERIC_MARKER_COLOUR);
}

// The update of a company or headquarters: the marker turns; while unregistered a truck
// standing within 6 m of the node registers the item and gets the hint.
void update_depot(registrable_item_u& item, const node_item_u* node, uint32_t hint_kind, uint8_t* truck_here)
{
    // The marker is animated before the registration check, so it keeps turning while the truck is
    // served.
    animate_marker(item.marker.get());
    if (item.registered)
        return;
    *truck_here = 0;
    // truck_here was cleared just above, so leaving early, for want of a node or a truck, lets the
    // marker show again. While the item is registered the flag is left alone.
    career_truck_t truck;
    if (!node || !career_truck(&truck))
        return;
    if (distance_sq(truck.position, node->position) < DEPOT_RADIUS_SQ && truck.speed < CAREER_STANDSTILL_SPEED) {
        if (service_display_t* display = career_service_display())
            display->show_service_hint(hint_kind);
        // The controller needs no check here: career_truck returned true, which it does only with
        // a current controller.
        base_ctrl_current()->register_item(&item);
        *truck_here = 1;
    }
}

// The tick of a company or headquarters: registered while the truck stays within 6 m. A
// truck that has gone counts as gone away.
bool tick_depot(const node_item_u* node)
{
    career_truck_t truck;
    // Speed is left out on purpose of the test: a truck has to stop to be registered, but may then
    // move about inside the radius without losing the item.
    if (node && career_truck(&truck) && distance_sq(truck.position, node->position) < DEPOT_RADIUS_SQ)
        return true;
    if (service_display_t* display = career_service_display())
        display->hide_service_hint();
    return false;
}

void show_depot(registrable_item_u& item, const vec3& at)
{
    if (career_single_delivery())
        return;
    // Requested on each call, even when the marker already exists, because update has to go on
    // watching for the truck.
    item.request_update();
    if (!item.marker.get() || !item.marker->is_alive()) {
        make_marker(item);
        // Only a new marker is placed here; a live one stays where it was last put.
        place_marker(item.marker.get(), at);
    }
}

}  // namespace

// The caller owns the returned link, while the link points back to the item. name_failure is used
// as a format string and must take exactly one string, the name; make_failure is printed as plain
// text.
owner_ptr_ret_t<kdop_link_u> create_item_link(kdop_item_u* item, const string& name, const char* make_failure,
                                              const char* name_failure)
{
    unit_system_t* system = unit_system_t::get_default();
    unit_base_t* made = system ? system->create_unit(kdop_link_u::unit_descriptor) : nullptr;
    if (!made) {
        error("%s", make_failure);
        return nullptr;
    }
    owner_ptr_ret_t<kdop_link_u> link(static_cast<kdop_link_u*>(made));
    // A name that cannot be set is reported, but the link is still tied to the item and returned
    // without it.
    if (!link.get()->set_name(name))
        error(name_failure, name.c_str());
    link.get()->item = item;
    return link;
}

// Null, dead items and other types give null, so the result can be tested in one step.
company_item_u* as_company_item(kdop_item_u* item)
{
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &company_item_u::unit_descriptor)
               ? static_cast<company_item_u*>(item)
               : nullptr;
}

hq_item_u* as_hq_item(kdop_item_u* item)
{
    return item && item->is_alive() && unit_system_t::inherits_from(item->get_descriptor(), &hq_item_u::unit_descriptor)
               ? static_cast<hq_item_u*>(item)
               : nullptr;
}

// --- company ---------------------------------------------------------------

void company_item_u::destroy()
{
    link.clear();
    node_list_registrable_t::destroy();
}

// Both tokens come before the nodes, in the order load expects. The later fields are written even
// after a failure, which still shows in the result.
bool company_item_u::save(file_t& file)
{
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_token(file, company) && ok;
    ok = record_write_token(file, city_token) && ok;
    ok = write_nodes(file) && ok;
    return ok;
}

bool company_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_token(file, &company) && ok;
    ok = record_read_token(file, &city_token) && ok;
    // The link needs both names, so it is left out when a read failed or a token is zero. Tokens
    // for "abc" and "xyz" give "kdop_link.abc.xyz". The nodes are read afterwards either way, to
    // keep the file position right.
    if (ok && company && city_token) {
        string_dyn_t<> company_name, city_name, name;
        token_to_string(&company_name, company);
        token_to_string(&city_name, city_token);
        name.printf("kdop_link.%s.%s", company_name.c_str(), city_name.c_str());
        link.set(create_item_link(this, name, "Cannot create company kdop link !", "Unable to set the company link name: %s"));
    }
    ok = read_nodes(file, node_base) && ok;
    return ok;
}

// A non-zero mode is refused with -1, while 0 also stands for no dialogs being offered.
int32_t company_item_u::edit_properties(uint32_t mode)
{
    if (mode != 0)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->item_dialog(*this, false) : 0;
}

// The box is emptied first so that nodes which have moved or gone leave no trace in it; gaps in
// the node list are skipped.
void company_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (const node_item_u* node = nodes.get(i))
            kdop_add_point(&bounds, node->position);
    widen(&bounds, COMPANY_BOUNDS_MARGIN);
    if (career_single_delivery())
        return;
    make_marker(*this);
    // The position is stored in the placement as well as given to the marker, because
    // update_visibility uses it later to place a marker made anew. Without node 0 the last
    // position is kept.
    if (const node_item_u* first = get_node(0))
        placement.position = first->position;
    place_marker(marker.get(), placement.position);
}

void company_item_u::debug_draw()
{
    const node_item_u* first = get_node(0);
    if (!first)
        return;
    // Starts at 1 since the lines run from node 0; the direction loop below includes node 0.
    for (unsigned i = 1; i < nodes.count(); ++i)
        if (const node_item_u* node = nodes.get(i))
            debug_lines_add_line(first->position, node->position, i == 1 ? UNLOAD_LINE_COLOUR : SPOT_LINE_COLOUR,
                                 nullptr);
    for (unsigned i = 0; i < nodes.count(); ++i)
        draw_direction(nodes.get(i));
}

void company_item_u::update()
{
    update_depot(*this, get_node(0), COMPANY_HINT_KIND, &truck_here);
}

void company_item_u::update_visibility(bool)
{
    show_depot(*this, placement.position);
}

// The marker goes when the item is released; update_visibility makes it again at the stored
// placement.
void company_item_u::release_segment()
{
    marker.clear();
}

void company_item_u::draw_extras()
{
    // The marker is hidden while a truck is being served, so it does not stand in the truck's
    // place.
    if (!truck_here && !career_single_delivery())
        draw_marker(marker.get());
}

void company_item_u::copy_settings_from(kdop_item_u* item)
{
    company_item_u* other = item != this ? as_company_item(item) : nullptr;
    if (!other)
        return;
    company = other->company;
    city_token = other->city_token;
}

// Sets the position ahead of the first update_visibility, which would otherwise place a new marker
// at a stale point if update_bounds has not run.
void company_item_u::post_load()
{
    if (const node_item_u* first = get_node(0))
        placement.position = first->position;
}

bool company_item_u::get_placement(uint32_t index, vec3* position, vec3* direction) const
{
    return node_placement(get_node(index), position, direction);
}

// True while the truck stays near. False also takes the hint off the panel, so this is more than a
// query.
bool company_item_u::tick()
{
    return tick_depot(get_node(0));
}

// --- headquarters ------------------------------------------------------------

void hq_item_u::destroy()
{
    // The link points to this item, so it is dropped before the node and the base class.
    link.clear();
    node.clear();
    registrable_item_u::destroy();
}

bool hq_item_u::save(file_t& file)
{
    base_ctrl_u* world = base_ctrl_current();
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_token(file, city_token) && ok;
    ok = record_write_i32(file, world ? world->get_node_index(node.get()) : -1) && ok;
    return ok;
}

bool hq_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_token(file, &city_token) && ok;
    // One name is enough here: a city token for "xyz" gives "kdop_link.hq.xyz". As with companies,
    // a failed read or a zero token means no link.
    if (ok && city_token) {
        string_dyn_t<> city_name, name;
        token_to_string(&city_name, city_token);
        name.printf("kdop_link.hq.%s", city_name.c_str());
        link.set(create_item_link(this, name, "Cannot create hq kdop link !", "Unable to set the HQ link name: %s"));
    }
    ok = item_read_node(file, &node, node_base) && ok;
    return ok;
}

node_item_u* hq_item_u::get_node(uint32_t) const
{
    return node.get();
}

void hq_item_u::set_node(uint32_t, node_item_u* n)
{
    node = n;
}

void hq_item_u::link_nodes(node_item_u* a, node_item_u*)
{
    node = a;
    item_mark_start_node(this, a);
}

// The x part of the delta is taken as the yaw in degrees, and a node that is not this item's own
// is left alone.
void hq_item_u::rotate(const vec3& delta, node_item_u* n)
{
    if (n && n == node.get())
        turn_node_yaw(n, delta.x);
}

// Follows the company's steps with a single node: the box is emptied, grown around the node and
// widened, and then the marker is made and placed unless the career is a single delivery.
void hq_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    if (const node_item_u* at = node.get())
        kdop_add_point(&bounds, at->position);
    widen(&bounds, HQ_BOUNDS_MARGIN);
    if (career_single_delivery())
        return;
    make_marker(*this);
    if (const node_item_u* at = node.get())
        placement.position = at->position;
    place_marker(marker.get(), placement.position);
}

void hq_item_u::debug_draw()
{
    draw_direction(node.get());
}

void hq_item_u::update()
{
    update_depot(*this, node.get(), HQ_HINT_KIND, &truck_here);
}

void hq_item_u::update_visibility(bool)
{
    show_depot(*this, placement.position);
}

void hq_item_u::release_segment()
{
    marker.clear();
}

void hq_item_u::draw_extras()
{
    if (!truck_here && !career_single_delivery())
        draw_marker(marker.get());
}

void hq_item_u::copy_settings_from(kdop_item_u* item)
{
    hq_item_u* other = item != this ? as_hq_item(item) : nullptr;
    if (other)
        city_token = other->city_token;
}

void hq_item_u::post_load()
{
    if (const node_item_u* at = node.get())
        placement.position = at->position;
}

bool hq_item_u::get_placement(uint32_t index, vec3* position, vec3* direction) const
{
    // The index is tested here because the item has one node; further indices answer false instead
    // of repeating its placement.
    return index == 0 && node_placement(node.get(), position, direction);
}

bool hq_item_u::tick()
{
    return tick_depot(node.get());
}

}  // namespace morva

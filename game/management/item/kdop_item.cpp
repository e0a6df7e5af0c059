// map item base: the abstract map item with its bounds, flags, view class, index and state, and its record
#include "game/management/item/kdop_item.h"

#include "game/management/base_ctrl.h"
#include "game/management/item/item_records.h"
#include "game/management/item/node_item.h"
#include "mvcore/math/curves.h"
#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE_ABSTRACT(kdop_item_u)

namespace {

uint32_t item_counter = 0;

[[noreturn]] void pure_virtual_method()
{
    V_ABORT("Pure virtual method!");
}

// The chords an edge curve is measured with, and the parameter step between them.
constexpr unsigned EDGE_CHORDS = 300;
constexpr float EDGE_STEP = 0.0033333334f;
constexpr float EDGE_START_LENGTH = 3.0f;
constexpr unsigned EDGE_REFINEMENTS = 4;
constexpr float ONE_THIRD = 0.33333334f;

// The sum of two unit directions, normalised; the first when they cancel out.
vec3 averaged(const vec3& direction, const vec3& towards)
{
    vec3 sum = direction + towards;
    return sum.normalize() ? sum : direction;
}

}  // namespace

uint32_t kdop_item_u::next_serial()
{
    return item_counter++;
}

unit_base_t* kdop_item_u::clone() const
{
    V_ABORT("Can not clone instance of abstract class kdop_item_u.");
    return nullptr;
}

bool kdop_item_u::save(file_t& file)
{
    bool ok = bounds.write(file);
    ok = record_write_u32(file, flags) && ok;
    ok = record_write_u8(file, view_class) && ok;
    return ok;
}

bool kdop_item_u::load(file_t& file, uint32_t)
{
    bool ok = bounds.read(file);
    ok = record_read_u32(file, &flags) && ok;
    ok = record_read_u8(file, &view_class) && ok;
    if (view_class > KVC_FAR)
        view_class = KVC_FAR;
    return ok;
}

uint32_t kdop_item_u::get_view_distance() const
{
    return view_class == KVC_DEFAULT ? 0u : uint32_t(view_class) - 1u;
}

void kdop_item_u::set_node(uint32_t, node_item_u*) {}

void kdop_item_u::link_nodes(node_item_u*, node_item_u*) {}

segment_t* kdop_item_u::get_segment() const
{
    return nullptr;
}

void kdop_item_u::draw_preview() {}

void kdop_item_u::cycle_variant(bool) {}

int32_t kdop_item_u::edit_properties(uint32_t)
{
    return 0;
}

void kdop_item_u::rotate(const vec3&, node_item_u*) {}

void kdop_item_u::update_bounds() {}

void kdop_item_u::debug_draw() {}

void kdop_item_u::set_node_selected(bool, node_item_u*) {}

void kdop_item_u::update() {}

void kdop_item_u::update_visibility(bool) {}

void kdop_item_u::build_segment(segment_t*) {}

void kdop_item_u::create_segment() {}

void kdop_item_u::release_segment() {}

void kdop_item_u::draw_extras() {}

void kdop_item_u::on_segment_active(bool) {}

bool kdop_item_u::is_active() const
{
    return true;
}

float kdop_item_u::get_shade_factor(const vec3&) const
{
    return 1.0f;
}

bool kdop_item_u::get_placement(uint32_t, vec3*, vec3*) const
{
    return false;
}

bool kdop_item_u::cuts_away(const vec3&) const
{
    return false;
}

void kdop_item_u::copy_settings_from(kdop_item_u*) {}

void kdop_item_u::post_load() {}

void kdop_item_u::ai_advance_vehicle(traffic_vehicle_t*, float)
{
    pure_virtual_method();
}

void kdop_item_u::ai_precache_vehicle(traffic_vehicle_t*)
{
    pure_virtual_method();
}

void kdop_item_u::ai_set_lane_offsets(traffic_vehicle_t*)
{
    pure_virtual_method();
}

void kdop_item_u::ai_plan_route(traffic_vehicle_t*)
{
    pure_virtual_method();
}

void kdop_item_u::ai_change_lane(traffic_vehicle_t*, int32_t)
{
    pure_virtual_method();
}

void kdop_item_u::request_update()
{
    if (state & KIS_UPDATE_QUEUED)
        return;
    base_ctrl_u* controller = base_ctrl_current();
    // The bit is set only when the item is listed, so that an item the list could not
    // take asks again next time.
    if (controller && controller->add_active_item(this))
        state |= KIS_UPDATE_QUEUED;
}

bool kdop_item_u::is_special(const kdop_item_u* item)
{
    return item && item->is_alive() && item->get_type() > KIT_road;
}

float kdop_item_u::link_edge(node_item_u* a, node_item_u* b)
{
    if (!a || !b)
        return edge_length(a, b);
    a->flags |= NF_ITEM_START;
    vec3 d = b->position - a->position;
    d.normalize();

    // Nodes that join a prefab or another special item, and handle nodes, keep their direction.
    if (!is_special(a->forward_item.get()) && !is_special(a->backward_item.get()) && !(a->flags & NF_HANDLE))
        a->direction = averaged(a->unit_direction(), d);
    if (!is_special(b->forward_item.get()) && !is_special(b->backward_item.get()) && !(b->flags & NF_HANDLE))
        b->direction = averaged(b->unit_direction(), d);

    // The start node: a special item leaving it turns round to arrive there.
    if (is_special(a->forward_item.get())) {
        a->backward_item = a->forward_item.get();
        a->forward_item = this;
        a->direction = -a->direction;
    } else {
        if (a->flags & NF_HANDLE)
            a->backward_item = a->forward_item.get();
        a->forward_item = this;
    }

    // The end node: a special item arriving there turns round to leave it.
    if (is_special(b->backward_item.get())) {
        b->forward_item = b->backward_item.get();
        b->backward_item = this;
        b->direction = -b->direction;
    } else {
        b->backward_item = this;
    }
    return edge_length(a, b);
}

float edge_curve_length(const vec3& p0, const vec3& t, const vec3& p1)
{
    float length = 0.0f;
    float parameter = 0.0f;
    vec3 previous = p0;
    for (unsigned k = 1; k <= EDGE_CHORDS; ++k) {
        parameter += EDGE_STEP;
        vec3 point;
        smooth_curve(p0, t, p1, t, parameter, &point, nullptr);
        length += (point - previous).length();
        previous = point;
    }
    return length;
}

float edge_length(const node_item_u* a, const node_item_u* b)
{
    if (!a || !b) {
        error("One of the node pointers is NULL !");
        return EDGE_START_LENGTH;
    }
    float length = EDGE_START_LENGTH;
    for (unsigned i = 0; i < EDGE_REFINEMENTS; ++i) {
        const vec3 t = a->unit_direction() * length * ONE_THIRD;
        length = edge_curve_length(a->position, t, b->position);
    }
    return length;
}

}  // namespace morva

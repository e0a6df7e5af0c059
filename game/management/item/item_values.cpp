// map item values: the numbers of item records that place, turn or scale what an item builds, and the bounds the world holds them to
#include "game/management/item/item_values.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstdio>

#include "game/management/base_ctrl.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/sign_item.h"
#include "game/management/resource_server.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/segments/road_build.h"
#include "game/segments/segment.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

// The fault described; false always, so that a check can answer with it.
[[gnu::format(printf, 2, 3)]] bool describe(item_value_fault_t* fault, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(fault->text, sizeof fault->text, format, arguments);
    va_end(arguments);
    return false;
}

// Whether the value is a number from low to high; when not, described as "has <what> <value>,
// ..." (what names the value with its article, or a part of the item: "sign 2 with the offset").
bool within(item_value_fault_t* fault, const char* what, float value, float low, float high)
{
    if (!std::isfinite(value))
        return describe(fault, "has %s %g, which is no number", what, double(value));
    if (!(value >= low && value <= high))
        return describe(fault, "has %s %g, outside %g to %g", what, double(value), double(low), double(high));
    return true;
}

// An angle turns what it places whatever its size: it only has to be a number.
bool is_angle(item_value_fault_t* fault, const char* what, float value)
{
    if (!std::isfinite(value))
        return describe(fault, "has %s %g, which is no number", what, double(value));
    return true;
}

// The length of an edge between nodes a and b (either may be missing: then there is no curve
// that the length could swing).
bool edge_length_holds(item_value_fault_t* fault, const char* what, float length, const node_item_u* a,
                       const node_item_u* b)
{
    if (!(std::isfinite(length) && length >= 0.0f))
        return describe(fault, "has %s %g, which is no length", what, double(length));
    if (!a || !b)
        return true;
    const float limit = edge_length_limit(*a, *b);
    if (!(length <= limit))
        return describe(fault, "has %s %g, more than the %g m allowed for a curve between nodes %g m apart", what,
                        double(length), double(limit), double((b->position - a->position).length()));
    return true;
}

// The node's place along the k-DOP's axes: x, y, z, (x + z) / 2 and (x - z) / 2.
void node_on_axes(const vec3& p, float (&out)[KDOP_AXES])
{
    const float along[] = {p.x, p.y, p.z, (p.x + p.z) * 0.5f, (p.x - p.z) * 0.5f};
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis)
        out[axis] = along[axis];
}

// How far a node of the item may lie outside its bounds beside (along the horizontal axes)
// and above or below it (along y): what the item's values move its build away from its
// nodes, and the tolerance. False when that cannot be known (a model item whose model the
// world does not hold): its nodes are then not held.
struct node_margin_t {
    float beside = ITEM_NODE_TOLERANCE;
    float above = ITEM_NODE_TOLERANCE;
};

const resource_server_u* current_server()
{
    const base_ctrl_u* world = base_ctrl_current();
    return world ? world->resource_server.get() : nullptr;
}

bool node_margin(const kdop_item_u& item, node_margin_t* margin)
{
    if (const road_item_u* road = as_road(&item)) {
        const int32_t up = std::max(std::abs(road->right.height_offset), std::abs(road->left.height_offset));
        margin->above += float(up) * 0.01f;
        const resource_server_u* server = current_server();
        if (const road_look_t* look = server ? server->get_road_look(road->look) : nullptr) {
            const float widest = std::max(std::fabs(look->reals[0]), std::fabs(look->reals[1]));
            if (std::isfinite(widest) && std::isfinite(look->reals[2]))
                margin->beside += widest + std::fabs(look->reals[2]);
        }
        return true;
    }
    if (const model_item_u* model = as_model_item(&const_cast<kdop_item_u&>(item))) {
        const model_def_t* record = model->definition_record();
        const model_desc_u* descriptor = record ? record->model.get() : nullptr;
        const model_geom_u* geometry = descriptor ? descriptor->get_geometry() : nullptr;
        sphere_t sphere;
        if (!geometry || !geometry->get_bounding_sphere(-1, &sphere))
            return false;
        const float scale =
            std::max(std::fabs(model->scale.x), std::max(std::fabs(model->scale.y), std::fabs(model->scale.z)));
        const float reach = (sphere.center.length() + sphere.radius) * scale;
        if (!std::isfinite(reach))
            return false;
        margin->beside += reach;
        margin->above += reach;
        return true;
    }
    return true;
}

// Whether the bounds are those the world gives an item whose build held nothing: a box of
// SEGMENT_EMPTY_BOUNDS_MARGIN around its first node along every axis.
bool empty_build_bounds(const kdop_item_u& item)
{
    const node_item_u* first = item.get_node(0);
    if (!first)
        return false;
    float at[KDOP_AXES];
    node_on_axes(first->position, at);
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        const float low = item.bounds.minimum[axis] + SEGMENT_EMPTY_BOUNDS_MARGIN;
        const float high = item.bounds.maximum[axis] - SEGMENT_EMPTY_BOUNDS_MARGIN;
        if (!(std::fabs(low - at[axis]) <= ITEM_NODE_TOLERANCE && std::fabs(high - at[axis]) <= ITEM_NODE_TOLERANCE))
            return false;
    }
    return true;
}

// Whether the item's build may hold nothing, so that the world bounds it around its first
// node alone: a road of no steps a segment holds, or whose look the world lacks; a row
// without buildings; any item the world cannot tell of without its definitions.
bool may_build_nothing(const kdop_item_u& item)
{
    const resource_server_u* server = current_server();
    if (!server)
        return true;
    if (const road_item_u* road = as_road(&item)) {
        const uint32_t steps = road->get_build_step_count();
        if (steps == 0 || steps > ROAD_MAX_STEPS)
            return true;
        return !road->is_terrain_only() && !server->get_road_look(road->look);
    }
    if (const buildings_item_u* row = as_buildings_item(&const_cast<kdop_item_u&>(item)))
        return row->slots.count() == 0;
    return true;
}

bool bounds_hold(item_value_fault_t* fault, const kdop_item_u& item)
{
    const kdop_node_t& bounds = item.bounds;
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        const float low = bounds.minimum[axis], high = bounds.maximum[axis];
        if (std::isnan(low) || std::isnan(high))
            return describe(fault, "has bounds from %g to %g on axis %u, which are no numbers", double(low),
                            double(high), axis);
        // An axis without extent (an item that built nothing) is met by no search.
        if (low > high)
            continue;
        if (!(std::fabs(low) <= ITEM_BOUNDS_REACH && std::fabs(high) <= ITEM_BOUNDS_REACH))
            return describe(fault, "has bounds from %g to %g on axis %u, reaching more than %.0f m from the map's origin",
                            double(low), double(high), axis, double(ITEM_BOUNDS_REACH));
    }
    // The bounds hold the item's nodes (every node of an item built into segments, the
    // first of any other), but for what its values move its build away from them. An item
    // whose build held nothing (a road whose look the world lacks) keeps bounds around its
    // first node alone: its other nodes stand on nothing to be found.
    node_margin_t margin;
    if (!node_margin(item, &margin))
        return true;
    const bool built_nothing = empty_build_bounds(item) && may_build_nothing(item);
    const uint32_t nodes = item.get_tree_index() == 0 && !built_nothing ? item.get_node_count() : 1;
    for (uint32_t i = 0; i < nodes; ++i) {
        const node_item_u* node = item.get_node(i);
        if (!node)
            continue;
        float at[KDOP_AXES];
        node_on_axes(node->position, at);
        for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
            const float low = bounds.minimum[axis], high = bounds.maximum[axis];
            if (low > high)
                continue;
            const float reach = axis == 1 ? margin.above : margin.beside;
            if (!(at[axis] >= low - reach && at[axis] <= high + reach))
                return describe(fault, "has bounds from %g to %g on axis %u, more than %g m from its node %u at (%g, %g, %g)",
                                double(low), double(high), axis, double(reach), i, double(node->position.x),
                                double(node->position.y), double(node->position.z));
        }
    }
    return true;
}

// A road side's height offset and the roadside models it asks for.
bool road_side_holds(item_value_fault_t* fault, const road_item_u& road, const road_side_t& side, const char* name)
{
    if (side.height_offset < -ROAD_HEIGHT_OFFSET_MAX || side.height_offset > ROAD_HEIGHT_OFFSET_MAX)
        return describe(fault, "has the %s height offset %d cm, outside %d to %d", name, int(side.height_offset),
                        int(-ROAD_HEIGHT_OFFSET_MAX), int(ROAD_HEIGHT_OFFSET_MAX));
    // A spacing of nothing or less stands no row (the road's build says so).
    if (side.model != ROAD_NONE16 && side.model_distance > 0 && side.model_distance < ROAD_MIN_MODEL_DISTANCE)
        return describe(fault, "has the %s roadside models %d cm apart, closer than the %d cm a roadside model needs",
                        name, int(side.model_distance), int(ROAD_MIN_MODEL_DISTANCE));
    const double models = road.row_model_count(side);
    if (!(models <= double(ROAD_MAX_ROW_MODELS)))
        return describe(fault, "has the %s roadside models %d cm apart: %.0f of them along the road, more than the %u a "
                        "side holds",
                        name, int(side.model_distance), models, ROAD_MAX_ROW_MODELS);
    return true;
}

bool road_values_hold(item_value_fault_t* fault, const road_item_u& road)
{
    if (!edge_length_holds(fault, "the length", road.length, road.nodes[0].get(), road.nodes[1].get()) ||
        !within(fault, "the right profile coefficient", road.right.profile_coef, -MAP_SCALE_MAX, MAP_SCALE_MAX) ||
        !within(fault, "the left profile coefficient", road.left.profile_coef, -MAP_SCALE_MAX, MAP_SCALE_MAX) ||
        !road_side_holds(fault, road, road.right, "right") || !road_side_holds(fault, road, road.left, "left"))
        return false;
    for (unsigned i = 0; i < road.signs.count(); ++i) {
        const sign_item_u* sign = as_sign(road.signs.get(i));
        if (!sign)
            continue;
        char what[4][48];
        const char* fields[4] = {"position", "offset", "height", "rotation"};
        for (unsigned k = 0; k < 4; ++k)
            std::snprintf(what[k], sizeof what[k], "sign %u with the %s", i, fields[k]);
        if (!within(fault, what[0], sign->position, SIGN_POSITION_MIN, SIGN_POSITION_MAX) ||
            !within(fault, what[1], sign->offset, -SIGN_REACH, SIGN_REACH) ||
            !within(fault, what[2], sign->height, -SIGN_REACH, SIGN_REACH) || !is_angle(fault, what[3], sign->rotation))
            return false;
    }
    return true;
}

bool buildings_values_hold(item_value_fault_t* fault, const buildings_item_u& row)
{
    if (!edge_length_holds(fault, "the length", row.length, row.nodes[0].get(), row.nodes[1].get()))
        return false;
    // The layout stretches the row's buildings to its length: by a factor above 0.
    if (!within(fault, "the stretch", row.stretch, 0.0f, MAP_SCALE_MAX))
        return false;
    if (!(row.stretch > 0.0f))
        return describe(fault, "has the stretch 0, which leaves its buildings no width");
    return true;
}

bool model_values_hold(item_value_fault_t* fault, const model_item_u& model)
{
    return is_angle(fault, "the pitch", model.pitch) && is_angle(fault, "the yaw", model.yaw) &&
           is_angle(fault, "the roll", model.roll) &&
           within(fault, "the x scale", model.scale.x, -MAP_SCALE_MAX, MAP_SCALE_MAX) &&
           within(fault, "the y scale", model.scale.y, -MAP_SCALE_MAX, MAP_SCALE_MAX) &&
           within(fault, "the z scale", model.scale.z, -MAP_SCALE_MAX, MAP_SCALE_MAX);
}

bool mover_values_hold(item_value_fault_t* fault, const mover_item_u& mover)
{
    if (!within(fault, "the speed", mover.speed, -MOVER_SPEED_MAX, MOVER_SPEED_MAX))
        return false;
    // Lengths that do not match the nodes are measured again once the map is read.
    const unsigned segments = mover.segment_lengths.count();
    if (segments + 1 != mover.get_node_count())
        return true;
    for (unsigned i = 0; i < segments; ++i) {
        char what[40];
        std::snprintf(what, sizeof what, "segment %u with the length", i);
        if (!edge_length_holds(fault, what, mover.segment_lengths[i], mover.get_node(i), mover.get_node(i + 1)))
            return false;
    }
    return true;
}

bool prefab_values_hold(item_value_fault_t* fault, const prefab_item_u& prefab)
{
    const uint32_t count = prefab.get_node_count();
    for (uint32_t i = 0; i < count && i < PREFAB_MAX_NODES; ++i) {
        char what[48];
        std::snprintf(what, sizeof what, "node %u with the profile coefficient", i);
        if (!within(fault, what, prefab.profile_coef[i], -MAP_SCALE_MAX, MAP_SCALE_MAX))
            return false;
    }
    return true;
}

// The values of the item's kind. They come before its bounds, which the editor builds from
// them: a value past its bound is named rather than the bounds it swells.
bool kind_values_hold(const kdop_item_u& item, item_value_fault_t* fault)
{
    kdop_item_u& any = const_cast<kdop_item_u&>(item);
    if (const road_item_u* road = as_road(&item))
        return road_values_hold(fault, *road);
    if (const buildings_item_u* row = as_buildings_item(&any))
        return buildings_values_hold(fault, *row);
    if (const model_item_u* model = as_model_item(&any))
        return model_values_hold(fault, *model);
    if (const prefab_item_u* prefab = as_prefab(&item))
        return prefab_values_hold(fault, *prefab);
    if (item.is_alive() && unit_system_t::inherits_from(item.get_descriptor(), &mover_item_u::unit_descriptor))
        return mover_values_hold(fault, static_cast<const mover_item_u&>(item));
    return true;
}

}  // namespace

float edge_length_limit(const node_item_u& a, const node_item_u& b)
{
    return EDGE_LENGTH_CHORDS * (b.position - a.position).length() + EDGE_LENGTH_SLACK;
}

bool item_values_hold(const kdop_item_u& item, item_value_fault_t* fault)
{
    fault->text[0] = '\0';
    return kind_values_hold(item, fault) && bounds_hold(fault, item);
}

}  // namespace morva

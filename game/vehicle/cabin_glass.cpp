// cabin glass: the glass system of a truck's interior, its panes and wipers, and the checks a loaded glass file passes
#include "game/vehicle/cabin_glass.h"

#include <cmath>

#include "mvcore/messages.h"
#include "mvcore/strings/string.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

namespace {

// Defines the units of a truck's cabin glass and rejects data that breaks their rules when it is
// loaded. The glass system owns its panes and wipers, while a pane only refers to the wipers that
// sweep it. A wiper needs keyframes with rising times; a pane derives its triangle weights and
// area from its vertices, then its normal, up and right vectors. Clones of panes and wipers pass
// through the same steps as loaded ones, but a whole glass system cannot be cloned.
const unit_attr_t<UA_REF> wiper_domain = {{&glass_wiper_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> owned_wiper_domain = {{&glass_wiper_u::unit_descriptor, 0}};
const unit_attr_t<UA_OWNED> owned_pane_domain = {{&glass_pane_u::unit_descriptor, 0}};

// The first two limits are checked on the glass system, the third on each pane, which may thus
// name both wipers of a full system.
constexpr unsigned MAX_PANES = 8;
constexpr unsigned MAX_WIPERS = 2;
constexpr unsigned MAX_PANE_WIPERS = 2;
// The engine's float epsilon: areas and normals shorter than this count as none.
constexpr float GLASS_EPSILON = 1e-5f;

// The unit's name for the messages.
string_dyn_t<> name_of(const unit_base_t* unit)
{
    string_dyn_t<> name;
    unit->get_name(&name);
    return name;
}

// The vector at unit length; one shorter than the epsilon stays the zero vector.
vec3 unit_or_zero(const vec3& v)
{
    const float length = v.length();
    return length < GLASS_EPSILON ? vec3(0.0f, 0.0f, 0.0f) : v * (1.0f / length);
}

}  // namespace

MV_UNIT_DEFINE(glass_wiper_u,
               MV_ATTR(keyframes, UA_VEC2_ARRAY, nullptr),
               MV_ATTR(origin, UA_VEC3, nullptr),
               MV_ATTR(inner_radius, UA_REAL, nullptr),
               MV_ATTR(outer_radius, UA_REAL, nullptr))

MV_UNIT_DEFINE(glass_pane_u,
               MV_ATTR(vertices, UA_VEC3_ARRAY, nullptr),
               MV_ATTR(wipers, UA_REF_ARRAY, &wiper_domain))

MV_UNIT_DEFINE(interior_glass_u,
               MV_ATTR(glass_panes, UA_OWNED_ARRAY, &owned_pane_domain),
               MV_ATTR(wipers, UA_OWNED_ARRAY, &owned_wiper_domain))

bool glass_wiper_u::_call_post_load()
{
    return unit_t::_call_post_load() && check_keyframes();
}

unit_base_t* glass_wiper_u::clone() const
{
    // The copy must pass the keyframe check as well; one that fails is destroyed here, since
    // nothing owns it yet, and the caller gets null.
    glass_wiper_u* copy = static_cast<glass_wiper_u*>(create_instance(get_system()));
    if (copy && !(_clone_to(copy) && copy->check_keyframes())) {
        destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

bool glass_wiper_u::check_keyframes() const
{
    const string_dyn_t<> name = name_of(this);
    // Has to come first: the checks below read keyframe 0 without testing the count again.
    if (keyframes.count() < 3) {
        error("[glass] Wiper '%s' has animation with less than three keyframes.", name.c_str());
        return false;
    }
    if (keyframes[0].x != 0.0f) {
        error("[glass] Wiper '%s' has animation with first keyframe at time %.3f instead of zero.", name.c_str(),
              double(keyframes[0].x));
        return false;
    }
    // The loop goes on after a bad keyframe so that one load reports them all. Times 0, 0.5, 0.5
    // fail at keyframe 2.
    bool sound = true;
    for (unsigned i = 1; i < keyframes.count(); ++i)
        if (!(keyframes[i].x > keyframes[i - 1].x)) {
            error("[glass] Wiper '%s' has animation with malformed keyframe %u - its time is not later than its "
                  "predecessor.",
                  name.c_str(), i);
            sound = false;
        }
    return sound;
}

float glass_wiper_u::get_duration() const
{
    // The times start at zero and rise, so the last one is the length of the whole animation.
    return keyframes.is_empty() ? 0.0f : keyframes[keyframes.count() - 1].x;
}

bool glass_pane_u::_call_post_load()
{
    if (!unit_t::_call_post_load())
        return false;
    if (wipers.count() > MAX_PANE_WIPERS) {
        // The temporary name lives until the call ends, which keeps the pointer from c_str()
        // valid.
        error("[glass] Glass pane '%s' names %u wipers; a pane takes at most %u.", name_of(this).c_str(),
              wipers.count(), MAX_PANE_WIPERS);
        return false;
    }
    // The area comes first because it ensures the three vertices that compute_frame relies on.
    return setup_area() && compute_frame();
}

unit_base_t* glass_pane_u::clone() const
{
    glass_pane_u* copy = static_cast<glass_pane_u*>(create_instance(get_system()));
    if (copy && !(_clone_to(copy) && copy->setup_area() && copy->compute_frame())) {
        destroy_unowned(copy);
        return nullptr;
    }
    return copy;
}

// Splits the pane into a fan of triangles around vertex 0, two fewer than it has vertices, and
// stores each one's share of the area. A 2 by 2 square gives two cross products of length 4, a
// total of 8, weights of 0.5 each and an area of 4. Cross lengths carry no sign, so the area is
// exact for a flat, convex outline.
bool glass_pane_u::setup_area()
{
    if (vertices.count() < 3) {
        error("[glass] Glass pane '%s' has less than three vertices.", name_of(this).c_str());
        return false;
    }
    const unsigned n = vertices.count() - 2;
    // Weights left from an earlier setup would otherwise stay in front of the new ones and enter
    // the division.
    weights.clear();
    weights.request_capacity(n);
    // The request returns nothing that is looked at here, so a failed allocation is noticed by the
    // capacity.
    if (weights.get_capacity() < n) {
        error("[glass] Failed to allocate storage for glass pane '%s'.", name_of(this).c_str());
        return false;
    }
    float total = 0.0f;
    for (unsigned i = 1; i <= n; ++i) {
        const vec3 a = vertices[i] - vertices[0];
        const vec3 b = vertices[i + 1] - vertices[0];
        const float weight = a.cross(b).length();
        weights.append(weight);
        total += weight;
    }
    // Must precede the division by total below, which turns the weights into shares that add up to
    // 1.
    if (total < GLASS_EPSILON) {
        error("[glass] Glass pane '%s' has zero area.", name_of(this).c_str());
        return false;
    }
    for (unsigned i = 0; i < weights.count(); ++i)
        weights[i] /= total;
    // A cross product's length is twice its triangle's area, hence the half.
    area = total * 0.5f;
    return true;
}

// Sums over the outline's edges (Newell's method), so no single corner decides the normal and
// slightly uneven vertices still give a sensible one. The normal points to the side from which the
// vertices run counterclockwise; reversing their order flips it.
bool glass_pane_u::compute_frame()
{
    vec3 n(0.0f, 0.0f, 0.0f);
    for (unsigned i = 0; i < vertices.count(); ++i) {
        // The first round pairs the last vertex with the first, which closes the outline.
        const vec3& p = vertices[i == 0 ? vertices.count() - 1 : i - 1];
        const vec3& c = vertices[i];
        const vec3 s = p + c;
        const vec3 d = p - c;
        n.x += s.z * d.y;
        n.y += s.x * d.z;
        n.z += s.y * d.x;
    }
    // Can fail even after setup_area succeeded: in an outline that crosses itself like a bow tie
    // the two halves cancel here, while their unsigned areas add up there.
    if (n.length() < GLASS_EPSILON) {
        error("[glass] Glass pane '%s' has malformed geometry, could not compute the normal of it.",
              name_of(this).c_str());
        return false;
    }
    normal = n * (1.0f / n.length());
    // A pane facing along the world's y (or x) axis has no projection of it: the axis stays
    // zero rather than becoming NaN.
    up = unit_or_zero(normal.cross(vec3(0.0f, 1.0f, 0.0f).cross(normal)));
    // For a unit normal this double cross product is the part of the x axis that lies in the pane,
    // as up is for the y axis. The two need not be perpendicular to each other when the pane is
    // tilted against both axes.
    right = unit_or_zero(normal.cross(vec3(1.0f, 0.0f, 0.0f).cross(normal)));
    return true;
}

bool interior_glass_u::_call_post_load()
{
    if (!unit_t::_call_post_load())
        return false;
    if (glass_panes.count() > MAX_PANES || wipers.count() > MAX_WIPERS) {
        error("[glass] A glass system holds at most %u panes and %u wipers (%u and %u given).", MAX_PANES, MAX_WIPERS,
              glass_panes.count(), wipers.count());
        return false;
    }
    return true;
}

// Returns null in every case: even a copy that succeeded is reported and destroyed.
unit_base_t* interior_glass_u::clone() const
{
    interior_glass_u* copy = static_cast<interior_glass_u*>(create_instance(get_system()));
    if (copy) {
        if (_clone_to(copy))
            error("[glass] Sorry, we do not support cloning of glass systems.");
        destroy_unowned(copy);
    }
    return nullptr;
}

// The same calls serve registering and unregistering, as the bindery's phase decides; the glass
// system goes before the panes and wipers it owns.
bool register_glass_units(bindery_t& bindery)
{
    bindery.update_unit(interior_glass_u::unit_descriptor, nullptr);
    bindery.update_unit(glass_pane_u::unit_descriptor, nullptr);
    bindery.update_unit(glass_wiper_u::unit_descriptor, nullptr);
    return true;
}

}  // namespace morva

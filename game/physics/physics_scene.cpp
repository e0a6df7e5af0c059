// physics scene: one simulated world with its fixed step, materials, collision groups, unit conversions and ray queries
#include "game/physics/physics_scene.h"

#include <new>

#include "game/physics/ode_values.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_listener.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"
#include "mvcore/messages.h"
#include "mvcore/timers/profiler.h"

namespace morva {

namespace {

// Keeps a simulated world's bookkeeping apart from the engine that solves it: the fixed-step
// clock, the object lists, the material and group tables, and the conversion between world and
// scene units. Objects come from factories that a derived scene supplies, are put on a list, and
// only then are told their scene; they leave the list through the matching remove call. Time
// enters through step, which hands whole steps to step_engine and blends the remainder into the
// actors' render placements. The collision tables set here are read back during contact making and
// ray tests.
constexpr unsigned LIST_NODES_PER_PAGE = 256;

const char* const STEP_SAMPLE = "physics_scene_t::step";

}  // namespace

// The three lists draw their nodes from pools that are members declared before them, so the pools
// outlive the lists during destruction. The group matrix has no initializer of its own, so the
// loop is what gives it a value: until told otherwise, every group collides with every other and
// with itself.
physics_scene_t::physics_scene_t()
{
    m_actors.init_mm(LIST_NODES_PER_PAGE, &m_actor_pool);
    m_shapes.init_mm(LIST_NODES_PER_PAGE, &m_shape_pool);
    m_joints.init_mm(LIST_NODES_PER_PAGE, &m_joint_pool);
    for (uint32_t a = 0; a < PHYSICS_GROUPS; ++a)
        for (uint32_t b = 0; b < PHYSICS_GROUPS; ++b)
            m_groups[a][b] = true;
}

// The derived part is already destroyed when this body runs, so nothing here may call the engine.
// The counts are reported before remove_all, which would leave nothing to count.
physics_scene_t::~physics_scene_t()
{
    if (m_shapes.get_count() != 0)
        error("[phys] There are %u unremoved shapes!", m_shapes.get_count());
    if (m_actors.get_count() != 0)
        error("[phys] There are %u unremoved actors!", m_actors.get_count());
    if (m_joints.get_count() != 0)
        error("[phys] There are %u unremoved joints!", m_joints.get_count());
    // A scene on which init was never called has no server to leave.
    if (m_server)
        m_server->remove_scene(this);
    m_actors.remove_all();
    m_shapes.remove_all();
    m_joints.remove_all();
}

// Must run while the engine's world still exists, which is why a derived destructor calls it and
// the base destructor cannot. Each walk reads node->next after the detach call, so detaching must
// leave the list itself alone. Shapes and joints go first, then the actors they may refer to.
void physics_scene_t::detach_objects()
{
    for (vptrlist_node_t* node = m_shapes.get_first(); node; node = node->next)
        static_cast<physics_shape_t*>(node->ptr)->detach_from_scene();
    for (vptrlist_node_t* node = m_joints.get_first(); node; node = node->next)
        static_cast<physics_joint_t*>(node->ptr)->detach_from_scene();
    for (vptrlist_node_t* node = m_actors.get_first(); node; node = node->next)
        static_cast<physics_actor_t*>(node->ptr)->detach_from_scene();
}

// The scale must not be 0, since its reciprocal is stored so that conversions to scene units can
// multiply. A scale of 0.5 stores an inverse of 2, so 3 world units become 6 scene units.
void physics_scene_t::init(physics_server_t* server, float scale)
{
    m_server = server;
    m_scale = scale;
    m_inverse_scale = 1.0f / scale;
}

// A count of 0 would make the step time infinite, so the old rate stays in force. Time already in
// the accumulator is kept and is measured against the new step time at the next step call.
void physics_scene_t::set_step_count(uint32_t n)
{
    if (n == 0) {
        error("[phys] Refusing a step count of 0");
        return;
    }
    m_step_count = n;
    m_step_time = 1.0f / float(n);
}

// Contacts look their materials up again for each colliding pair, so a change takes effect from
// the next collision pass without touching any shape.
void physics_scene_t::set_material(uint32_t index, const physics_material_t& material)
{
    if (index >= PHYSICS_MATERIALS) {
        error("[phys] Surface material %u is out of range", index);
        return;
    }
    m_materials[index] = material;
}

const physics_material_t& physics_scene_t::get_material(uint32_t index) const
{
    // A shape's material index is checked when it is set; the first material stands in
    // for anything else.
    return m_materials[index < PHYSICS_MATERIALS ? index : 0];
}

// Both cells are written because the engine may report a pair of shapes in either order, and
// groups_collide reads just one cell.
void physics_scene_t::set_group_collision(uint32_t a, uint32_t b, bool on)
{
    if (a >= PHYSICS_GROUPS || b >= PHYSICS_GROUPS) {
        error("[phys] Collision group pair (%u, %u) is out of range", a, b);
        return;
    }
    m_groups[a][b] = on;
    m_groups[b][a] = on;
}

// Overwrites whatever was set before for single pairs of this group, so exceptions have to be set
// afterwards. When i equals group, both writes hit the diagonal cell.
void physics_scene_t::set_group_collision_all(uint32_t group, bool on)
{
    if (group >= PHYSICS_GROUPS) {
        error("[phys] Collision group %u is out of range", group);
        return;
    }
    for (uint32_t i = 0; i < PHYSICS_GROUPS; ++i) {
        m_groups[group][i] = on;
        m_groups[i][group] = on;
    }
}

// The range tests come first so that the matrix is never indexed outside its bounds.
bool physics_scene_t::groups_collide(uint32_t a, uint32_t b) const
{
    return a < PHYSICS_GROUPS && b < PHYSICS_GROUPS && m_groups[a][b];
}

void physics_scene_t::step(float dt)
{
    profiler_sample_t sample(STEP_SAMPLE, nullptr);
    m_accumulator += dt;
    // With 4 steps per second the step time is 0.25: an empty accumulator given 0.6 runs two steps
    // and keeps about 0.1. Given exactly 0.25 it runs none, and the full step waits for the next
    // call.
    while (m_accumulator > m_step_time) {
        m_accumulator -= m_step_time;
        step_engine(m_step_time);
        // Capture comes before the listener, so the listener sees the actor after this step's
        // state was taken. The node is read again for its next link once the listener returns, so
        // the walk relies on the actor still being listed.
        for (vptrlist_node_t* node = m_actors.get_first(); node; node = node->next) {
            physics_actor_t* actor = static_cast<physics_actor_t*>(node->ptr);
            actor->capture();
            if (physics_listener_t* listener = actor->get_listener())
                listener->notify(actor);
        }
    }
    // The fraction of a step not yet simulated, about 0.4 in the case of 0.1 left from a step time
    // of 0.25. It reaches 1 when exactly one step time is left over.
    const float f = m_accumulator / m_step_time;
    for (vptrlist_node_t* node = m_actors.get_first(); node; node = node->next)
        static_cast<physics_actor_t*>(node->ptr)->interpolate(f);
}

void physics_scene_t::draw()
{
    if (m_draw_mode != 1)
        return;
    for (vptrlist_node_t* node = m_shapes.get_first(); node; node = node->next)
        static_cast<physics_shape_t*>(node->ptr)->draw(m_draw_mode);
    for (vptrlist_node_t* node = m_actors.get_first(); node; node = node->next)
        static_cast<physics_actor_t*>(node->ptr)->draw(m_draw_mode);
}

// Covers both failures in one path: a factory that returned null, and a list that gave no node.
// Deleting a null item does nothing, so the caller has only a null result to handle.
template <class T>
T* physics_scene_t::enlist(vptrlist_t& list, T* item, const char* what)
{
    if (item)
        item->m_scene_node = list.append(item);
    if (!item || !item->m_scene_node) {
        error("[phys2](scene) Unable to create %s!", what);
        delete item;
        return nullptr;
    }
    return item;
}

// The stored node makes removal possible without a search. Checking that the node still points
// back at the item guards against a stale link, and clearing the link afterwards makes a second
// removal end in the error instead of touching the list.
template <class T>
void physics_scene_t::delist(vptrlist_t& list, T* item, const char* what)
{
    vptrlist_node_t* node = item ? item->m_scene_node : nullptr;
    if (!node || node->ptr != item) {
        error("[phys2](scene) Deleting %s that is not in %s list!", what, what);
        return;
    }
    list.remove_pos(node);
    item->m_scene_node = nullptr;
}

physics_actor_dynamic_t* physics_scene_t::create_dynamic_actor()
{
    // The scene is set only after the item is listed, so an item that enlist deletes was never
    // given this scene. The other create methods keep the same order.
    physics_actor_dynamic_t* actor = enlist(m_actors, new_dynamic_actor(), "dynamic actor");
    if (actor)
        actor->set_scene(this);
    return actor;
}

physics_actor_static_t* physics_scene_t::create_static_actor()
{
    physics_actor_static_t* actor = enlist(m_actors, new (std::nothrow) physics_actor_static_t(), "static actor");
    if (actor)
        actor->set_scene(this);
    return actor;
}

physics_shape_t* physics_scene_t::create_shape()
{
    physics_shape_t* shape = enlist(m_shapes, new_shape(), "shape");
    if (shape)
        shape->m_scene = this;
    return shape;
}

physics_joint_t* physics_scene_t::create_joint()
{
    physics_joint_t* joint = enlist(m_joints, new_joint(), "joint");
    if (joint)
        joint->set_scene(this);
    return joint;
}

void physics_scene_t::remove_actor(physics_actor_t* actor)
{
    delist(m_actors, actor, "actor");
}

void physics_scene_t::remove_shape(physics_shape_t* shape)
{
    delist(m_shapes, shape, "shape");
}

void physics_scene_t::remove_joint(physics_joint_t* joint)
{
    delist(m_joints, joint, "joint");
}

// Walks the whole shape list on each call. A null actor counts the shapes that belong to no actor.
uint32_t physics_scene_t::count_shapes_of(const physics_actor_t* actor) const
{
    uint32_t count = 0;
    for (vptrlist_node_t* node = m_shapes.get_first(); node; node = node->next)
        if (static_cast<const physics_shape_t*>(node->ptr)->get_actor() == actor)
            ++count;
    return count;
}

// Only the position converts: the scale is the same on all axes and the origin only shifts, so the
// orientation is equal in both units.
placement_t physics_scene_t::placement_to_world(const placement_t& local) const
{
    return placement_t(to_world(local.position), local.orientation);
}

placement_t physics_scene_t::placement_to_local(const placement_t& world) const
{
    return placement_t(to_local(world.position), world.orientation);
}

void physics_scene_t::set_origin(const vec3& origin)
{
    const vec3 old_origin = m_origin;
    // Goes to world units by the old origin and back by the new one. With scale 2, old origin 0
    // and new origin 10, a local 8 is world 16 and becomes (16 - 10) * 0.5 = 3, which the new
    // origin maps back to 16.
    auto moved = [&](const vec3& local) { return (local * m_scale + old_origin - origin) * m_inverse_scale; };
    for (vptrlist_node_t* node = m_shapes.get_first(); node; node = node->next) {
        physics_shape_t* shape = static_cast<physics_shape_t*>(node->ptr);
        // A plane cannot be placed: it stays where the scene has it.
        if (shape->get_actor() || shape->get_kind() == physics_shape_t::KIND_NONE ||
            shape->get_kind() == physics_shape_t::KIND_PLANE)
            continue;
        shape->set_static_position(moved(shape->get_static_position()));
    }
    for (vptrlist_node_t* node = m_actors.get_first(); node; node = node->next) {
        physics_actor_t* actor = static_cast<physics_actor_t*>(node->ptr);
        // The render and previous placements are worked out before set_position and written back
        // after it, so they keep their own offsets from the current position whatever that call
        // does to them. Interpolation then runs on without a jump.
        const vec3 render = moved(actor->m_render.position);
        const vec3 previous = moved(actor->m_previous.position);
        actor->set_position(moved(actor->m_current.position));
        actor->m_render.position = render;
        actor->m_previous.position = previous;
    }
    m_origin = origin;
}

bool physics_scene_t::ray_cast(uint32_t group, const vec3& start, const vec3& direction, float length,
                               physics_ray_hit_t* hit)
{
    // The query reads its group from this member, and the value stays set after the call for later
    // scene-unit queries.
    m_ray_group = group;
    const bool found = ray_cast_nearest(group, to_local(start), direction, length * m_inverse_scale, hit);
    // On a miss the hit is left unconverted: scaling the no-hit depth by 2, for example, would
    // overflow a float.
    if (!found)
        return false;
    hit->position = to_world(hit->position);
    hit->depth = hit->depth * m_scale;
    return true;
}

void physics_scene_t::print_info() const
{
    uint32_t dynamic = 0, awake = 0, enabled = 0;
    for (vptrlist_node_t* node = m_actors.get_first(); node; node = node->next) {
        const physics_actor_t* actor = static_cast<const physics_actor_t*>(node->ptr);
        dynamic += actor->is_static() ? 0 : 1;
        // Static actors are asked as well, so the awake count is not limited to the dynamic ones.
        awake += actor->is_sleeping() ? 0 : 1;
    }
    for (vptrlist_node_t* node = m_shapes.get_first(); node; node = node->next)
        enabled += static_cast<const physics_shape_t*>(node->ptr)->is_enabled() ? 1 : 0;
    message("Physics scene info :");
    message("Actors count %u .", m_actors.get_count());
    message("Actors dynamic count %u .", dynamic);
    message("Actors not sleeping count %u .", awake);
    message("Shapes count %u .", m_shapes.get_count());
    message("Shapes enabled count %u .", enabled);
}

}  // namespace morva

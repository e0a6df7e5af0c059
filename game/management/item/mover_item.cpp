// mover items: the record, nodes, registration, objects and path of an animated model carried along a path of nodes
#include "game/management/item/mover_item.h"
#include "game/management/item/items.h"

#include <vector>

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/world_item_nodes.h"
#include "game/management/resource_server.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/physics/physics_actor.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_shape.h"
#include "game/render/debug_lines.h"
#include "game/scene/flare_hookups.h"
#include "game/scene/scene.h"
#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/math/curves.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Carries an animated model, with its sound and hookups, along a path of nodes, or stands it still
// with collision when its speed is 0. The base record, speed, delay, segment lengths and nodes are
// loaded first; post_load then mends the lengths and sets the starting pose. update_bounds and
// update_visibility build the model, sound and static actor when no live model exists, and update
// advances the animation and then the motion. Movement keeps its state in progress and param,
// writes position and orientation, and place_objects hands that pose to whatever objects exist.
// The segment lengths must match the nodes, so they are measured again whenever the bounds are
// updated.
MV_UNIT_DEFINE(mover_item_u)

namespace {

constexpr float NEW_SEGMENT_LENGTH = 10.0f;
// Margin in use while no model geometry gives a bounding sphere.
constexpr float NODE_MARGIN = 5.0f;
// add_animation: nothing set; new, fade-in and fade-out-at-target cleared.
constexpr uint32_t ANIMATION_CLEAR_FLAGS = 0x23;
// The mover's sound: 3D and looping, its tag, and where it is heard.
constexpr uint32_t MOVER_SOUND_FLAGS = 3;
constexpr int32_t MOVER_SOUND_TAG = 10;
constexpr float MOVER_SOUND_MIN_DISTANCE = 30.0f;
constexpr float MOVER_SOUND_MAX_DISTANCE = 300.0f;
// The static actor's collision: group and surface material, and its offset from the
// first shape's second dimension.
constexpr uint32_t MOVER_COLLISION_GROUP = 8;
constexpr uint32_t MOVER_SURFACE_MATERIAL = 3;
constexpr float STATIC_OFFSET_HEIGHT = 0.6f;
constexpr float STATIC_OFFSET_DEPTH = -0.5f;
// The editor's curve pieces and direction line.
constexpr unsigned CURVE_PIECES = 16;
constexpr float DIRECTION_LINE = 3.0f;

// Without a game process the frame lasts 0 seconds, so animation and motion stand still.
float frame_time()
{
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

quat_t facing(const vec3& direction, const quat_t& otherwise)
{
    // Written as a negated comparison so that a NaN length also falls back to the given rotation,
    // as a zero direction does.
    if (!(direction.length_squared() > 0.0f))
        return otherwise;
    quat_t q;
    q.set_cartes(direction);
    return q;
}

}  // namespace

void mover_item_u::destroy()
{
    // The objects go before the base class is destroyed; release_objects still uses members of a
    // live item.
    release_objects();
    segment_lengths.clear();
    node_list_registrable_t::destroy();
}

bool mover_item_u::save(file_t& file)
{
    // The type id comes first and load does not read it: load starts at the base record. From
    // there both methods must keep the same field order.
    bool ok = record_write_u32(file, get_type());
    // The call stands left of && so that each field is still written after an earlier failure, and
    // the failure is kept in ok.
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_u16(file, definition) && ok;
    ok = record_write_f32(file, speed) && ok;
    ok = record_write_f32(file, end_delay) && ok;
    ok = record_write_u32(file, segment_lengths.count()) && ok;
    for (unsigned i = 0; i < segment_lengths.count(); ++i)
        ok = record_write_f32(file, segment_lengths[i]) && ok;
    ok = write_nodes(file) && ok;
    return ok;
}

bool mover_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    ok = record_read_u16(file, &definition) && ok;
    ok = record_read_f32(file, &speed) && ok;
    ok = record_read_f32(file, &end_delay) && ok;
    uint32_t count = 0;
    // The count is checked against the file before the array grows, so a damaged record cannot ask
    // for a huge allocation. Each length takes 4 bytes.
    if (!record_read_u32(file, &count) || !item_record_count_fits(file, count, 4, "Mover", *this) ||
        !segment_lengths.resize(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        ok = record_read_f32(file, &segment_lengths[i]) && ok;
    const uint32_t length_count = count;
    if (!read_nodes(file, node_base))
        return false;
    // An empty node list has no segments; subtracting 1 from an unsigned 0 would wrap to a huge
    // number.
    const uint32_t segments = nodes.count() ? nodes.count() - 1 : 0;
    // A mismatch does not fail the load, because post_load compares the same counts and measures
    // the lengths again.
    if (length_count != segments)
        warning("[game] Mover item %u keeps %u segment lengths for its %u segments; they are measured again.",
                get_item_index(), length_count, segments);
    return ok;
}

node_item_u* mover_item_u::append_node()
{
    node_item_u* node = node_list_registrable_t::append_node();
    // Each node brings a length, a first node included, so the array can hold one more length than
    // the path has segments until measure_segments resizes it. The motion accepts such a surplus
    // but not a shortage.
    if (node && !segment_lengths.append(NEW_SEGMENT_LENGTH))
        error("[game] No room for a segment of mover item %u.", get_item_index());
    return node;
}

bool mover_item_u::remove_last_node()
{
    // The base class decides whether a node may go; when it refuses, the lengths must stay as they
    // are.
    if (!node_list_registrable_t::remove_last_node())
        return false;
    if (segment_lengths.count())
        segment_lengths.resize(segment_lengths.count() - 1);
    return true;
}

int32_t mover_item_u::edit_properties(uint32_t mode)
{
    if (mode != 0)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    // -1 is also the answer when no dialogs are available.
    return dialogs ? dialogs->item_dialog(*this, false) : -1;
}

const mover_def_t* mover_item_u::definition_record()
{
    base_ctrl_u* world = base_ctrl_current();
    const resource_server_u* server = world ? world->resource_server.get() : nullptr;
    const mover_def_t* record = server ? server->get_mover_def(definition) : nullptr;
    // The definition is looked up at every build and bounds update, so the flag keeps a bad index
    // from filling the log.
    if (!record && !definition_reported) {
        error("[game] Mover item %u names mover definition %u, which /def/world/mover.def does not hold; it shows "
              "nothing.",
              get_item_index(), unsigned(definition));
        definition_reported = true;
    }
    return record;
}

void mover_item_u::release_objects()
{
    // The sound is stopped while the pointer still reaches it. The shapes are let go before the
    // actor they were built on, and actor is set to null because place_objects and later builds
    // test it.
    if (sound_u* playing = sound.get())
        playing->stop();
    sound.clear();
    shapes.clear();
    delete actor;
    actor = nullptr;
    model_object.clear();
}

void mover_item_u::build_objects()
{
    const mover_def_t* d = definition_record();
    if (!d)
        return;
    // A definition without a model still gets its sound and, when standing, its collision: each
    // part is built independently.
    model_desc_u* descriptor = d->model.get();
    model_object.clear();
    if (descriptor)
        model_object = descriptor->create_object(0, 0, nullptr, false);
    if (model_object_u* object = model_object.get()) {
        if (!model_object_use_scene_packets(object))
            error("[game] The model of mover item %u gets no packets of its own.", get_item_index());
        if (model_anim_u* animation = d->animation.get()) {
            const int channel = object->add_animation(animation, 0, ANIMATION_CLEAR_FLAGS, -1, 1.0f);
            // Channel -1 means no animation was added, and it must not be turned into an unsigned
            // index.
            if (channel != -1)
                object->clear_track_end(unsigned(channel));
        }
        object->get_placement_node()->set_absolute(placement_t(position, orientation));
        // Lamp flares read the world's lamp switch and blink flares the mover through this
        // map.
        if (!hookup_state_add_lamp_keys(&hookup_state, this))
            error("[game] No memory for the lamp state of mover item %u.", get_item_index());
        object->create_hookups(&hookup_state);
    }

    // The sound function is a pointer that can be null, in which case the mover stays silent.
    if (!d->sound.is_empty() && _snd_create) {
        if (sound_u* old = sound.get())
            old->stop();
        sound.clear();
        sound_u* made = _snd_create(d->sound, MOVER_SOUND_FLAGS, MOVER_SOUND_TAG);
        // If the owning pointer does not take the new sound, nothing else owns it, so it is
        // destroyed here.
        if (made && !sound.set(made))
            unit_base_t::destroy_unowned(made);
        if (sound_u* s = sound.get()) {
            s->attributes.min_distance = MOVER_SOUND_MIN_DISTANCE;
            s->attributes.max_distance = MOVER_SOUND_MAX_DISTANCE;
            for (unsigned k = 0; k < 3; ++k)
                s->attributes.position[k] = position[k];
            s->play();
        }
    }

    base_ctrl_u* world = base_ctrl_current();
    physics_scene_t* scene = world ? world->physics_scene : nullptr;
    model_coll_u* collision = d->collision.get();
    // Only a speed of exactly 0 gives the mover a static actor; a moving one has no collision from
    // here on.
    if (speed != 0.0f || !collision || !scene)
        return;
    shapes.clear();
    delete actor;
    actor = nullptr;
    // The first shape's size, measured on a body of its own, sets the actor's offset.
    vec3 offset(0.0f, 0.0f, STATIC_OFFSET_DEPTH);
    // The offset must be known before the real shapes are built, hence the temporary body. With a
    // first shape whose second dimension is 2, y becomes 0.6 * 2 = 1.2 while z stays -0.5; without
    // a measured shape y stays 0.
    if (physics_actor_dynamic_t* probe = scene->create_dynamic_actor()) {
        array_dyn_t<auto_ptr_t<physics_shape_t>> measured;
        build_collision_shapes(collision, 0, 0, scene, probe, measured);
        if (measured.count() && measured[0].get())
            offset.y = STATIC_OFFSET_HEIGHT * measured[0]->get_dimensions()[1];
        // The measured shapes belong to the probe's body and are let go before it is deleted.
        measured.clear();
        delete probe;
    }
    actor = scene->create_static_actor();
    if (!actor) {
        error("[game] Mover item %u gets no static actor.", get_item_index());
        return;
    }
    actor->set_centre_offset(offset);
    if (!build_collision_shapes(collision, 0, 0, scene, actor, shapes))
        warning("[game] Mover item %u lacks some of its collision shapes.", get_item_index());
    for (unsigned i = 0; i < shapes.count(); ++i) {
        if (physics_shape_t* shape = shapes[i].get()) {
            shape->set_group(MOVER_COLLISION_GROUP);
            shape->set_material(MOVER_SURFACE_MATERIAL);
        }
    }
    actor->set_world_placement(placement_t(position, orientation));
}

void mover_item_u::place_objects()
{
    if (model_object_u* object = model_object.get())
        object->get_placement_node()->set_absolute(placement_t(position, orientation));
    if (sound_u* s = sound.get()) {
        for (unsigned k = 0; k < 3; ++k)
            s->attributes.position[k] = position[k];
        // Writing the position alone changes only the stored attributes; the flag marks them to be
        // sent.
        s->flags |= SOUND_SEND_ATTRIBUTES;
    }
    // The static actor stands where the model stands.
    if (actor)
        actor->set_world_placement(placement_t(position, orientation));
}

void mover_item_u::reset()
{
    const node_item_u* first = get_node(0);
    if (!first)
        return;
    // Only the pose changes. progress and param keep their values, so a moving mover goes on from
    // the segment they name.
    position = first->position;
    const node_item_u* second = get_node(1);
    if ((flags & MOVER_FOLLOW_DIR) && second)
        orientation = facing(second->position - first->position, orientation);
}

void mover_item_u::measure_segments()
{
    const unsigned segments = nodes.count() ? nodes.count() - 1 : 0;
    // After this resize there is exactly one length per pair of neighbouring nodes, and none for
    // an empty or single-node path.
    if (!segment_lengths.resize(segments)) {
        error("[game] No room for the segments of mover item %u.", get_item_index());
        return;
    }
    for (unsigned i = 0; i < segments; ++i) {
        const node_item_u* a = nodes.get(i);
        const node_item_u* b = nodes.get(i + 1);
        // Nodes on one spot make a segment without length, which the mover passes over
        // (their curve would only loop on the spot along the first node's direction).
        segment_lengths[i] = a && b && a->position == b->position ? 0.0f : edge_length(a, b);
    }
}

void mover_item_u::post_load()
{
    // Four nodes need three lengths. Adding 1 to the length count, instead of taking 1 from the
    // node count, avoids wrapping when there are no nodes.
    if (segment_lengths.count() + 1 != nodes.count() && nodes.count() > 0)
        measure_segments();
    else if (nodes.count() == 0)
        segment_lengths.clear();
    reset();
}

void mover_item_u::update_bounds()
{
    kdop_set_empty(&bounds);
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (const node_item_u* node = nodes.get(i))
            kdop_add_point(&bounds, node->position);
    // The build comes before the margin is chosen, because the margin is taken from the model's
    // bounding sphere.
    if (!model_object || !model_object->is_alive())
        build_objects();

    float margin = NODE_MARGIN;
    sphere_t sphere;
    model_geom_u* geometry = model_object ? model_object->get_geom() : nullptr;
    // Twice the radius leaves room for the model around any node: a radius of 3 widens each axis
    // by 6 on both sides.
    if (geometry && geometry->get_bounding_sphere(-1, &sphere))
        margin = 2.0f * sphere.radius;
    for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
        bounds.minimum[axis] -= margin;
        bounds.maximum[axis] += margin;
    }

    // A node's direction is the mean of the directions of its segments. A node no segment
    // gives one (the node of a mover of one node, nodes on one spot) keeps its own: a map
    // node without a direction is refused when the map is read.
    std::vector<vec3> sums(nodes.count(), vec3(0.0f, 0.0f, 0.0f));
    for (unsigned i = 0; i + 1 < nodes.count(); ++i) {
        const node_item_u* a = nodes.get(i);
        const node_item_u* b = nodes.get(i + 1);
        if (!a || !b)
            continue;
        // Each direction is normalized before it is added, so a long segment weighs no more than a
        // short one. For nodes at (0,0,0), (10,0,0) and (10,0,10) the middle sum is (1,0,1), about
        // (0.71,0,0.71) once normalized, while each end takes the direction of its only segment.
        vec3 d = b->position - a->position;
        if (!d.normalize())
            continue;
        sums[i] += d;
        sums[i + 1] += d;
    }
    // Two opposite segments cancel to a zero sum, which cannot be normalized, so that node keeps
    // its direction too.
    for (unsigned i = 0; i < nodes.count(); ++i)
        if (node_item_u* node = nodes.get(i); node && sums[i].normalize())
            node->direction = sums[i];
    // Measured only now, so that edge_length gets the nodes with their new directions, which also
    // shape the curved path.
    measure_segments();

    // Without "Follow dir" nothing else sets the rotation, so one left from an earlier setting is
    // cleared here.
    if (!(flags & MOVER_FOLLOW_DIR))
        orientation = quat_t(1.0f, 0.0f, 0.0f, 0.0f);
    const mover_def_t* d = definition_record();
    // Reached when the build above gave no live model. The build is tried again, and the position
    // is set to the first node because a sound or static actor can exist without a model and needs
    // a place.
    if (!model_object || !model_object->is_alive()) {
        build_objects();
        if (const node_item_u* first = get_node(0))
            position = first->position;
        place_objects();
    } else if (d && model_object->get_desc() != d->model.get()) {
        // The definition now names another model, for instance after copy_settings_from, so all
        // objects are replaced together.
        release_objects();
        build_objects();
    }
    // A standing mover is never placed by move, so moved nodes take effect here.
    if (speed == 0.0f) {
        reset();
        place_objects();
    }
}

bool mover_item_u::tick()
{
    base_ctrl_u* world = base_ctrl_current();
    const vec3* view = world ? world->get_view_position() : nullptr;
    // Both sides are squared, so no root is needed: 90000 is 300 m squared, and exactly 300 m
    // still counts as near. Without a view the mover counts as far away.
    if (view && (position - *view).length_squared() <= MOVER_REGISTER_DISTANCE_SQ)
        return true;
    // Undoes the flag that update sets when it registers the mover.
    state &= ~uint32_t(KIS_ALWAYS_EXTRAS);
    return false;
}

void mover_item_u::update()
{
    base_ctrl_u* world = base_ctrl_current();
    // Registration comes before the model check, so a mover without a live model can still
    // register.
    if (!registered && world) {
        const vec3* view = world->get_view_position();
        if (view && (position - *view).length_squared() <= MOVER_REGISTER_DISTANCE_SQ) {
            state |= KIS_ALWAYS_EXTRAS;
            world->register_item(this);
        }
    }
    model_object_u* object = model_object.get();
    if (!object || !object->is_alive())
        return;
    const float dt = frame_time();
    object->advance_animations(dt);
    object->update_skinning();
    object->update();
    if (speed == 0.0f)
        return;
    // Motion comes last and uses the same frame time as the animation; without a live model the
    // mover does not travel at all.
    move(dt);
}

void mover_item_u::update_visibility(bool)
{
    // The over-budget argument is ignored: the update is requested and a lost model rebuilt either
    // way.
    request_update();
    if (!model_object || !model_object->is_alive())
        build_objects();
}

void mover_item_u::release_segment()
{
    // The objects stand in for a segment here; the next visibility or bounds update builds them
    // again.
    release_objects();
}

void mover_item_u::draw_extras()
{
    // A registered mover is drawn every frame, in view or not: its motion goes on with it.
    if (!(state & KIS_UPDATE_QUEUED))
        request_update();
    model_object_u* object = model_object.get();
    if (object && object->is_visible())
        object->draw();
}

void mover_item_u::copy_settings_from(kdop_item_u* item)
{
    // The class is checked besides the type id because the static cast below relies on it.
    if (!item || item == this || !item->is_alive() || item->get_type() != KIT_mover ||
        !unit_system_t::inherits_from(item->get_descriptor(), &mover_item_u::unit_descriptor))
        return;
    const mover_item_u* other = static_cast<const mover_item_u*>(item);
    // Objects already built stay as they are; update_bounds swaps them when the definition's model
    // differs.
    definition = other->definition;
    speed = other->speed;
    end_delay = other->end_delay;
    flags = other->flags;
    view_class = other->view_class;
}

void mover_item_u::move(float dt)
{
    const unsigned node_count = nodes.count();
    // A path needs two nodes and a length for every segment, since the lengths are indexed below
    // without another check.
    if (node_count < 2 || segment_lengths.count() + 1 < node_count)
        return;
    // While waiting, param holds the seconds left; otherwise it is the fraction of the segment
    // covered, from 0 at its first node to 1 at its second. When the wait ends it must become a
    // fraction again: 1 at the last node for the way back, 0 for the way forward.
    if (progress & MOVER_WAITING) {
        param -= dt;
        if (param > 0.0f)
            return;
        param = (progress & MOVER_BACKWARD) ? 1.0f : 0.0f;
        progress &= ~MOVER_WAITING;
    }
    const uint32_t last = node_count - 2;
    uint32_t s = progress & MOVER_SEGMENT_MASK;
    // The stored segment can lie beyond a path that has since lost nodes, so it is held to the
    // last one.
    if (s > last)
        s = last;
    const float length = segment_lengths[s];
    // A segment without length is passed over at once, never divided by.
    const bool passed = !(length > 0.0f);
    // The step is a fraction of the segment: speed 5 on 20 m for 0.1 s gives 0.025.
    const float step = passed ? 0.0f : speed / length * dt;
    bool wait = false;
    if (!(progress & MOVER_BACKWARD)) {
        param = passed ? 1.0f : param + step;
        if (passed || param > 1.0f) {
            // The excess past the node is carried over. At 1.03 the next segment starts at 0.03;
            // at the path's end a bouncing mover turns to 0.97 on the same segment, and any other
            // restarts at 0.03 on segment 0.
            param -= 1.0f;
            if (s >= last) {
                if (flags & MOVER_BOUNCE) {
                    progress |= MOVER_BACKWARD;
                    param = 1.0f - param;
                } else {
                    s = 0;
                }
                wait = end_delay > 0.0f;
            } else {
                ++s;
            }
        }
    } else {
        param = passed ? 0.0f : param - step;
        if (passed || param < 0.0f) {
            // The mirror case: -0.03 becomes 0.97 on the segment before, or, at the path's start,
            // 0.03 forward on segment 0.
            param += 1.0f;
            if (s == 0) {
                progress &= ~MOVER_BACKWARD;
                param = 1.0f - param;
                wait = end_delay > 0.0f;
            } else {
                --s;
            }
        }
    }
    // Only the segment bits are replaced; the direction bit set or cleared above must survive.
    progress = (progress & ~MOVER_SEGMENT_MASK) | (s & MOVER_SEGMENT_MASK);
    // Returning before the placement leaves the mover where it last stood, just short of the end,
    // while progress already names the segment and direction to continue with.
    if (wait) {
        progress |= MOVER_WAITING;
        param = end_delay;
        return;
    }

    const node_item_u* a = nodes.get(s);
    const node_item_u* b = nodes.get(s + 1);
    if (!a || !b)
        return;
    vec3 direction;
    if (flags & MOVER_CURVED) {
        // The length is read again because s may have moved on since it was first read.
        const float third = segment_lengths[s] / 3.0f;
        smooth_curve(a->position, a->unit_direction() * third, b->position, b->unit_direction() * third, param,
                     &position, &direction);
    } else {
        position = a->position + (b->position - a->position) * param;
        direction = b->position - a->position;
    }
    if (flags & MOVER_FOLLOW_DIR) {
        // The direction runs from a to b, so it is reversed on the way back for the model to face
        // its travel.
        if (progress & MOVER_BACKWARD)
            direction = -direction;
        orientation = facing(direction, orientation);
    }
    place_objects();
}

void mover_item_u::debug_draw()
{
    mat4 identity;
    // Node positions are already in world space, so the lines need no transform.
    fptr_matrix_set_identity(&identity);
    const bool curved = (flags & MOVER_CURVED) != 0;
    for (unsigned i = 0; i + 1 < nodes.count(); ++i) {
        const node_item_u* a = nodes.get(i);
        const node_item_u* b = nodes.get(i + 1);
        if (!a || !b)
            continue;
        if (!curved) {
            debug_lines_add_line(a->position, b->position, MOVER_PATH_COLOUR, &identity);
            continue;
        }
        debug_lines_add_line(a->position, a->position + a->unit_direction() * DIRECTION_LINE,
                             MOVER_DIRECTION_COLOUR, &identity);
        // The same third of the length as in move, so the drawn curve is the one travelled. A
        // segment with no stored length counts as 0.
        const float third = (i < segment_lengths.count() ? segment_lengths[i] : 0.0f) / 3.0f;
        vec3 previous = a->position;
        // Starting at 1 and ending at 16/16 makes the last piece finish at the second node.
        for (unsigned k = 1; k <= CURVE_PIECES; ++k) {
            vec3 point;
            smooth_curve(a->position, a->unit_direction() * third, b->position, b->unit_direction() * third,
                         float(k) / float(CURVE_PIECES), &point, nullptr);
            debug_lines_add_line(previous, point, MOVER_PATH_COLOUR, &identity);
            previous = point;
        }
    }
    // The loop draws a direction only for the node that starts each segment, so the last node's is
    // added here.
    if (curved && nodes.count())
        if (const node_item_u* last = nodes.get(nodes.count() - 1))
            debug_lines_add_line(last->position, last->position + last->unit_direction() * DIRECTION_LINE,
                                 MOVER_DIRECTION_COLOUR, &identity);
}

}  // namespace morva

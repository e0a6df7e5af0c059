// animated model items: a model on the first node whose animation plays when the player's truck comes near a further node
#include "game/management/item/animated_model_item.h"

#include "game/actors/game_actor.h"
#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/management/item/item_data.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/item_records.h"
#include "game/management/item/items.h"
#include "game/management/item/kdop_bounds.h"
#include "game/management/item/world_item_nodes.h"
#include "game/models/model_anim.h"
#include "game/models/model_desc.h"
#include "game/render/debug_lines.h"
#include "game/scene/scene.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"

namespace morva {

// Holds a model at the first node of a node list and starts its animation when the player's truck
// gets near a later node. A record keeps the definition's token and the nodes, while the model,
// its light and the animation channel are built on demand by create_model and dropped again by
// release_segment. update_visibility drives the item: it requests the update that advances the
// animation, builds a missing model, and otherwise hands the truck's position to check_triggers.
MV_UNIT_DEFINE(animated_model_item_u)

namespace {

constexpr float NODE_MARGIN = 5.0f;
constexpr float DIRECTION_LINE = 10.0f;
// add_animation: nothing set; new, fade-in and fade-out-at-target cleared.
constexpr uint32_t ANIMATION_CLEAR_FLAGS = 35;

float frame_time()
{
    // With no game process the step is 0, so animations stand still.
    const game_proc_t* process = game_proc_t::get();
    return process ? float(process->get_frame_time()) : 0.0f;
}

template <class T>
T* live_as(unit_base_t* unit)
{
    // The descriptor test is what makes the static_cast valid; a null, dead or differently typed
    // unit gives null.
    return unit && unit->is_alive() && unit_system_t::inherits_from(unit->get_descriptor(), &T::unit_descriptor)
               ? static_cast<T*>(unit)
               : nullptr;
}

quat_t facing(const vec3& direction)
{
    quat_t q(1.0f, 0.0f, 0.0f, 0.0f);
    // A zero direction has no heading, so the identity rotation stays.
    if (direction.length_squared() > 0.0f)
        q.set_cartes(direction);
    return q;
}

}  // namespace

void animated_model_item_u::destroy()
{
    model.clear();
    light.clear();
    data.clear();
    node_list_kdop_t::destroy();
}

bool animated_model_item_u::save(file_t& file)
{
    token_t token = 0;
    unit_to_token(&token, data.get());
    // load does not read this type word back, so its caller must already have consumed it. Each
    // later call stands before "&& ok", so it still runs after an earlier failure.
    bool ok = record_write_u32(file, get_type());
    ok = kdop_item_u::save(file) && ok;
    ok = record_write_token(file, token) && ok;
    ok = write_nodes(file) && ok;
    return ok;
}

bool animated_model_item_u::load(file_t& file, uint32_t node_base)
{
    bool ok = kdop_item_u::load(file, node_base);
    uint64_t token = 0;
    if (record_read_token(file, &token)) {
        data.clear();
        if (token != 0) {
            // A token that resolves to no live definition is reported but does not fail the load:
            // data stays null, the nodes are still read, and create_model then builds nothing.
            data = live_as<animated_model_data_u>(token_to_unit(token, string("anim_model")));
            if (!data) {
                string_dyn_t<> text;
                token_to_string(&text, token);
                error("Cannot find given model %s", text.c_str());
            }
        }
    } else {
        ok = false;
    }
    return read_nodes(file, node_base) && ok;
}

int32_t animated_model_item_u::edit_properties(uint32_t mode)
{
    if (mode != 0)
        return -1;
    item_dialogs_t* dialogs = item_dialogs();
    return dialogs ? dialogs->item_dialog(*this, false) : -1;
}

void animated_model_item_u::place_model()
{
    const node_item_u* first = get_node(0);
    model_object_u* object = model.get();
    if (!first || !object)
        return;
    object->get_placement_node()->set_absolute(placement_t(first->position, facing(first->unit_direction())));
}

void animated_model_item_u::create_model()
{
    model.clear();
    light.clear();
    // Channel -1 means there is nothing to play, and check_triggers stops on it.
    channel = -1;
    animated_model_data_u* definition = data.get();
    model_desc_u* descriptor = definition ? live_as<model_desc_u>(definition->model) : nullptr;
    if (!descriptor || !get_node(0))
        return;
    model = descriptor->create_object(0, 0, nullptr, false);
    model_object_u* object = model.get();
    if (!object) {
        error("Unable to create the model object for the %s", definition->name.c_str());
        return;
    }
    scene_pp_array_t* packets = new (std::nothrow) scene_pp_array_t();
    // An array with fewer slots than expected counts as failed too. The model is dropped with it,
    // so no object without packets is left behind.
    if (!packets || packets->count() != scene_pp_array_t::SLOTS) {
        delete packets;
        error("[game] No memory for the packets of the animated model %s.", definition->name.c_str());
        model.clear();
        return;
    }
    owner_ptr_ret_t<kivqpp_model_u> model_packet = pp_array_attach_model_packet(packets);
    // The item keeps the light itself, while the packet array and the model packet are handed to
    // the object.
    light = pp_array_attach_scene_light(packets);
    object->set_parameter_packets(packets, std::move(model_packet));
    place_model();
    if (model_anim_u* animation = live_as<model_anim_u>(definition->animation)) {
        channel = object->add_animation(animation, 0, ANIMATION_CLEAR_FLAGS, -1, 1.0f);
        if (channel != -1)
            object->set_channel_frame(unsigned(channel), 0);
    }
}

void animated_model_item_u::check_triggers(const vec3& truck)
{
    model_object_u* object = model.get();
    const animated_model_data_u* definition = data.get();
    // A running channel is not paused, so a truck that stays near a node does not restart the
    // animation on every check.
    if (done || !object || !object->is_alive() || !definition || channel == -1 ||
        !object->is_channel_paused(unsigned(channel)))
        return;
    // Node 0 carries the model, so triggers start at node 1. Distances are compared squared and
    // strictly: with trigger_distance_sq at 400, a truck 12 m and 16 m off along two axes (144 +
    // 256 = 400) does not trigger, but 12 m and 15 m (369) does.
    for (unsigned i = 1; i < nodes.count(); ++i) {
        const node_item_u* node = nodes.get(i);
        if (!node || (node->position - truck).length_squared() >= definition->trigger_distance_sq)
            continue;
        // An earlier run may have left the channel at a later frame, so it is rewound before it
        // resumes.
        object->set_channel_frame(unsigned(channel), 0);
        object->set_channel_target(unsigned(channel), -1);
        object->resume_channel(unsigned(channel));
        // save does not write this mark and release_segment leaves it set, so a rebuilt model
        // stays at frame 0 while the item lives.
        if (definition->one_shot)
            done = 1;
        return;
    }
}

void animated_model_item_u::update()
{
    if (model_object_u* object = model.get()) {
        object->advance_animations(frame_time());
        object->update_skinning();
    }
}

void animated_model_item_u::update_visibility(bool)
{
    // Requested ahead of the early returns, so a finished one-shot item still gets its updates.
    request_update();
    model_object_u* object = model.get();
    if (!object || !object->is_alive()) {
        // Triggers wait for the next call; a failed creation is tried again then.
        create_model();
        return;
    }
    if (done)
        return;
    base_ctrl_u* world = base_ctrl_current();
    const game_actor_u* actor = world ? world->get_player_actor() : nullptr;
    if (actor && actor->is_alive())
        check_triggers(actor->get_vehicle_placement().position);
}

void animated_model_item_u::release_segment()
{
    model.clear();
    light.clear();
    // The index belongs to the object just released and must not be used on its successor.
    channel = -1;
}

void animated_model_item_u::draw_extras()
{
    model_object_u* object = model.get();
    if (object && object->is_visible())
        object->draw();
}

void animated_model_item_u::update_bounds()
{
    // Only node 0 shapes the bounds: a projection of 100 on an axis becomes 95 to 105, and without
    // nodes the bounds stay empty. Trigger nodes do not widen them.
    kdop_set_empty(&bounds);
    const node_item_u* first = get_node(0);
    if (first) {
        kdop_add_point(&bounds, first->position);
        for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
            bounds.minimum[axis] -= NODE_MARGIN;
            bounds.maximum[axis] += NODE_MARGIN;
        }
    }
    // An existing model follows a moved node 0 without losing its animation state, which
    // create_model would reset.
    if (model && model->is_alive())
        place_model();
    else
        create_model();
}

void animated_model_item_u::debug_draw()
{
    mat4 identity;
    fptr_matrix_set_identity(&identity);
    for (unsigned i = 0; i < nodes.count(); ++i) {
        const node_item_u* node = nodes.get(i);
        if (!node)
            continue;
        if (i + 1 < nodes.count())
            if (const node_item_u* next = nodes.get(i + 1))
                debug_lines_add_line(node->position, next->position, ANIMATED_MODEL_COLOUR, &identity);
        debug_lines_add_line(node->position, node->position + node->unit_direction() * DIRECTION_LINE,
                             ANIMATED_MODEL_COLOUR, &identity);
    }
}

void animated_model_item_u::set_node_selected(bool selected, node_item_u*)
{
    if (selected)
        state |= KIS_ALWAYS_EXTRAS;
    else
        state &= ~uint32_t(KIS_ALWAYS_EXTRAS);
}

void animated_model_item_u::copy_settings_from(kdop_item_u* item)
{
    // Only the flags are taken over; the definition and the nodes stay this item's own.
    if (!item || item == this || !item->is_alive() || item->get_type() != KIT_animated_model)
        return;
    flags = item->flags;
}

}  // namespace morva

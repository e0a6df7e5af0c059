// render queues: queueing protos by their materials' effects, drawing them pass by pass, flushing
#include "mvshared/render/r_queue.h"

#include <new>

#include "mvcore/messages.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"

namespace morva {

namespace {

// Reports a refusal of the proto once.
void refuse(r_proto_t* proto, const char* message)
{
    if (proto->flags & R_PROTO_REPORTED)
        return;
    proto->flags |= R_PROTO_REPORTED;
    error("%s", message);
}

// Draws one proto while holding a use of its material data for the whole call. A missing material,
// missing data or a material without an effect ends in no drawing and no message.
void draw_proto(r_context_t* context, r_proto_t* proto)
{
    c_item_ptr_t item(proto->material);
    if (!item)
        return;
    material_t* material = static_cast<material_t*>(item_use_data(item.get()));
    if (!material)
        return;
    // The data is read as a material_t only when it is large enough to be one. Shorter data skips
    // the drawing but still reaches the drop at the end, because the use has already been taken.
    if (item->data_size >= sizeof(material_t)) {
        if (effect_u* effect = material->get_effect()) {
            // The packet uses span the whole pass loop, so they are taken once per proto, not once
            // per pass.
            shd_lock_proto(proto);
            for (unsigned i = 0; i < effect->get_passes().count(); ++i) {
                effect_pass_u* pass = effect->get_passes().get(i);
                // An empty pass slot is skipped before prepare_state, which keeps every prepare
                // matched by a commit and a draw.
                if (!pass)
                    continue;
                context->prepare_state();
                pass->pre_parametrize(context, proto);
                pass->vertex_state_set(context, proto);
                pass->vertex_state_parametrize(context, proto);
                pass->fragment_state_set(context, proto);
                pass->fragment_state_parametrize(context, proto);
                pass->render_state_set(context, proto);
                pass->render_state_parametrize(context, proto);
                pass->texture_state_set(context, proto);
                pass->texture_state_parametrize(context, proto);
                context->commit_state();
                context->draw(proto->primitive);
            }
            shd_unlock_proto(proto);
        }
    }
    item_drop_data(item.get());
}

// Slots 0 and 1 are the vertex packets and slot 2 is the index packet. The lock and unlock loops
// both go through here, so they visit the same packets in the same order.
r_packet_t* proto_packet(r_proto_t* proto, int slot)
{
    return slot < 2 ? proto->vpacket[slot] : proto->ipacket;
}

}  // namespace

r_queue_t::~r_queue_t()
{
    flush();
}

void r_queue_t::append(r_proto_t* proto)
{
    // A failed append returns before the count is taken, so flush releases exactly what the array
    // holds.
    if (!proto || !m_protos.append(proto))
        return;
    proto->add_ref();
    proto->flags |= R_PROTO_QUEUED;
}

void r_queue_t::render(r_context_t* context)
{
    for (unsigned i = 0; i < m_protos.count(); ++i)
        draw_proto(context, m_protos[i]);
}

void r_queue_t::flush()
{
    for (r_proto_t* proto : m_protos) {
        // The flag is cleared before the release, because the queue has no claim on the proto once
        // its count is gone.
        proto->flags &= ~R_PROTO_QUEUED;
        proto->release();
    }
    m_protos.clear();
}

r_queue_t* gfx_queue_alloc()
{
    return new (std::nothrow) r_queue_t;
}

void gfx_queue_free(r_queue_t* queue)
{
    delete queue;
}

array_dyn_t<r_proto_t*>& gfx_queue_get_array(r_queue_t* queue)
{
    return queue->get_array();
}

void gfx_queue_insert(r_queue_t* queue, r_proto_t* proto)
{
    queue->append(proto);
}

void gfx_queue_proto(r_proto_t* proto)
{
    if (!proto) {
        error("[gfx] Attempt to queue NULL proto.");
        return;
    }
    c_item_t* item = proto->material;
    material_t* material = static_cast<material_t*>(item_use_data(item));
    if (!material || item->data_size < sizeof(material_t)) {
        // Data that is too short was still taken into use, and this early return bypasses the drop
        // at the end of the function.
        if (material)
            item_drop_data(item);
        refuse(proto, "[gfx] The proto misses material.");
        return;
    }
    effect_u* effect = material->get_effect();
    if (!proto->params) {
        refuse(proto, "[gfx] The proto misses parameter packets.");
    } else if (!effect) {
        refuse(proto, "[gfx] The proto has no effect assigned.");
    } else if (!effect->get_queue()) {
        if (effect->get_passes().count())
            refuse(proto, "[gfx] The proto has effect without a rendering queue.");
    } else {
        effect->get_queue()->append(proto);
    }
    // The use lasts until here because the effect was reached through the material's data. All the
    // branches above fall through to this drop.
    item_drop_data(item);
}

void gfx_queue_render(r_context_t* context, r_queue_t* queue)
{
    queue->render(context);
}

void gfx_queue_flush(r_queue_t* queue)
{
    queue->flush();
}

void shd_lock_proto(r_proto_t* proto)
{
    for (int slot = 0; slot < 3; ++slot) {
        r_packet_t* packet = proto_packet(proto, slot);
        if (packet && packet->item)
            item_use_data(packet->item);
    }
}

void shd_unlock_proto(r_proto_t* proto)
{
    for (int slot = 0; slot < 3; ++slot) {
        r_packet_t* packet = proto_packet(proto, slot);
        // shd_lock_proto keeps no record of which items gave data, so the item's own state decides
        // whether there is a use to drop.
        if (packet && packet->item && packet->item->has(CI_MEM_VALID) && packet->item->is_locked())
            item_drop_data(packet->item);
    }
}

}  // namespace morva

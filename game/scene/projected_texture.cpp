// projected textures: choosing the receiving pieces by segment type, ageing the receivers, their bounds and drawing the shared-geometry protos
#include "game/scene/projected_texture.h"

#include "game/management/item/kdop_bounds.h"
#include "game/management/item/kdop_item.h"
#include "game/scene/scene.h"
#include "game/segments/segment.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// Pieces drawn see-through (effect flag 0x10) take no projection.
constexpr uint32_t EFFECT_SEE_THROUGH = 0x10;
// A road whose last piece holds its cracks.
constexpr uint32_t ITEM_ROAD_CRACKS = 0x4000;

// Tells whether a piece may take the projection. A piece without a material or an effect counts as
// plain; otherwise the see-through bit decides, so flags of 0x30 fail and 0x20 pass. The tie stays
// in scope while the material is read through it.
bool plain(const r_proto_t* proto)
{
    resource_tie_t<material_u> tie = proto->get_material();
    const material_t* material = tie ? tie->get_material() : nullptr;
    const effect_u* effect = material ? material->get_effect() : nullptr;
    return !effect || (effect->get_flags() & EFFECT_SEE_THROUGH) == 0;
}

// Gives null for an index past the segment's pieces, so callers can ask for fixed piece numbers on
// segments that have fewer.
r_proto_t* piece_proto(const segment_t* segment, uint32_t piece)
{
    return segment->protos && piece < segment->piece_count ? segment->protos[piece] : nullptr;
}

}  // namespace

MV_UNIT_DEFINE(projected_texture)

projected_texture::projected_texture(unit_system_t* system) : unit_t(system), m_bounds(kdop_empty())
{
    if (unit_system_t* units = system ? system : unit_system_t::get_default())
        m_projection.set(units->create_unit(pp_projection_u::unit_descriptor));
    if (!m_projection)
        error("[game] A projected texture gets no projection packet.");
    // The four slots are shared by the protos of all records; only slot 3 belongs to this
    // projection, the others come from the scene.
    m_packets.set(0, scene_camera_packet());
    m_packets.set(1, scene_model_packet());
    m_packets.set(2, scene_fog_packet());
    m_packets.set(3, m_projection.get());
}

void projected_texture::destroy()
{
    // Emptying the slots gives back the counts now instead of when the array itself is destroyed.
    for (unsigned i = 0; i < m_packets.count(); ++i)
        m_packets.set(i, nullptr);
    m_projection.clear();
    // Records hold bare proto pointers, so each proto is released by hand before the list is
    // cleared.
    for (record_t& record : m_records)
        if (record.proto)
            record.proto->release();
    m_records.clear();
    m_receivers.clear();
    m_ages.clear();
    unit_t::destroy();
}

kdop_item_u* projected_texture::get_receiver(unsigned i) const
{
    return i < m_receivers.count() ? m_receivers.get(i) : nullptr;
}

kdop_item_u* projected_texture::get_record_item(unsigned i) const
{
    return i < m_records.count() ? m_records[i].item : nullptr;
}

void projected_texture::set_material(const string& path)
{
    m_material.copy(path);
}

bool projected_texture::make_record(r_proto_t* piece, kdop_item_u* item)
{
    r_proto_t* proto = gfx_alloc_proto ? gfx_alloc_proto() : nullptr;
    if (!proto) {
        error("[game] Out of render protos for a projected texture.");
        return false;
    }
    // The new proto draws the piece's own vertex and index packets, so no geometry is copied; just
    // the material and the parameters differ.
    proto->set_vpacket(0, piece->vpacket[0]);
    if (piece->ipacket)
        proto->set_ipacket(piece->ipacket);
    proto->primitive = piece->primitive;
    // The proto points at this object's member array, so it must not be drawn after the projected
    // texture is gone.
    proto->params = &m_packets;
    if (!m_material.is_empty())
        if (material_u* material = unit_get_material(m_material))
            proto->set_material(material);
    record_t record;
    record.proto = proto;
    record.item = item;
    if (!m_records.append(record)) {
        // No record took the proto, so it has to be released here.
        proto->release();
        error("[game] No memory for the records of a projected texture.");
        return false;
    }
    return true;
}

void projected_texture::add_receiver(segment_t* segment)
{
    if (!segment)
        return;
    kdop_item_u* owner = segment->owner.raw();
    // A dead owner joins as a null receiver, with its records keyed alike.
    kdop_item_u* item = owner && owner->is_alive() ? owner : nullptr;
    // Matching goes by owner: a repeated add only restarts the age and makes no new records.
    // Callers keep a receiver alive by adding it again before its life runs out.
    for (unsigned i = 0; i < m_receivers.count(); ++i)
        if (m_receivers[i].raw() == item) {
            m_ages[i] = 0.0f;
            return;
        }
    // Marks where this segment's records begin, so that a failure further down can take back
    // exactly those.
    const unsigned first_record = m_records.count();
    const auto offer = [&](uint32_t piece, bool plain_only, bool with_indices) {
        r_proto_t* proto = piece_proto(segment, piece);
        if (!proto || (plain_only && !plain(proto)))
            return;
        // The count can be indexed here because piece_proto has already returned null for a piece
        // outside the segment.
        if (with_indices && (!segment->index_counts || segment->index_counts[piece] == 0))
            return;
        make_record(proto, item);
    };
    const auto detail_pieces = [&](bool drop_last) {
        // The test for 0 keeps the unsigned count from wrapping. With 15 pieces and drop_last the
        // end is 14, so pieces 12 and 13 are offered.
        const uint32_t end = drop_last && segment->piece_count > 0 ? segment->piece_count - 1 : segment->piece_count;
        for (uint32_t piece = 12; piece < end; ++piece)
            offer(piece, false, true);
    };
    switch (segment->type) {
    case SEGMENT_ROAD:
        // Pieces 0 to 3 are taken whatever their effect, 5 to 8 only when plain; 4 and 9 to 11 are
        // passed over.
        for (uint32_t piece = 0; piece <= 3; ++piece)
            offer(piece, false, false);
        for (uint32_t piece = 5; piece <= 8; ++piece)
            offer(piece, true, false);
        if (segment->extra_proto)
            make_record(segment->extra_proto, item);
        // On a road with cracks the last piece is left out. A null item counts as a road without
        // them.
        detail_pieces(item && (item->flags & ITEM_ROAD_CRACKS));
        break;
    case SEGMENT_ROAD_TERRAIN:
        detail_pieces(false);
        break;
    case SEGMENT_PREFAB:
    case SEGMENT_MODEL:
        // A segment with this flag gives no records but still becomes a receiver, unlike the
        // default case, which returns before that.
        if (!(segment->flags & SEG_NO_PROJECTION))
            for (uint32_t piece = 0; piece < segment->piece_count; ++piece)
                offer(piece, true, false);
        break;
    default:
        return;
    }
    const unsigned slot = m_receivers.count();
    // Receivers and ages are parallel arrays and must stay equally long. If the second one cannot
    // grow, the first shrinks back and the new records go: with first_record 10 and 14 records, 13
    // down to 10 are released.
    if (!m_receivers.resize(slot + 1) || !m_ages.append(0.0f)) {
        if (m_receivers.count() > slot)
            m_receivers.resize(slot);
        while (m_records.count() > first_record) {
            m_records.last().proto->release();
            m_records.remove(m_records.count() - 1);
        }
        error("[game] No memory for the receivers of a projected texture.");
        return;
    }
    // For a dead owner the new slot is left unset, and the next update drops it.
    if (item)
        m_receivers[slot].set(item);
}

// Releases the receiver's records, then removes its entry from both parallel arrays. Records are
// matched by the stored address, so a null receiver takes the records with a null item. The walk
// runs from the end because a removal must not disturb indexes still to be visited.
void projected_texture::forget(unsigned receiver)
{
    const unit_base_t* item = m_receivers[receiver].raw();
    for (unsigned i = m_records.count(); i-- > 0;)
        if (m_records[i].item == item) {
            if (m_records[i].proto)
                m_records[i].proto->release();
            m_records.remove(i);
        }
    m_receivers.remove(receiver);
    m_ages.remove(receiver);
}

void projected_texture::remove_receiver(segment_t* segment)
{
    if (!segment)
        return;
    // Null receivers are skipped, so a segment without an owner does not match one by accident.
    for (unsigned i = 0; i < m_receivers.count(); ++i)
        if (m_receivers[i].raw() && m_receivers[i].raw() == segment->owner.raw()) {
            forget(i);
            return;
        }
}

void projected_texture::update(float dt)
{
    // Indexes are gathered first and removed afterwards, so the loop does not change the arrays it
    // walks.
    array_dyn_t<unsigned> stale;
    for (unsigned i = 0; i < m_receivers.count(); ++i) {
        m_ages[i] += dt;
        kdop_item_u* item = m_receivers.get(i);
        if (m_ages[i] > PROJECTION_RECEIVER_LIFE || !item || !item->get_segment())
            stale.append(i);
    }
    // Highest index first: with 1 and 3 stale, removing 3 leaves 1 still pointing at the right
    // receiver.
    for (unsigned i = stale.count(); i-- > 0;)
        forget(stale[i]);
}

const kdop_node_t& projected_texture::update_bounds()
{
    // Rebuilt from the empty bounds on each call, so receivers that left no longer count; with
    // none left the result stays empty.
    m_bounds = kdop_empty();
    for (unsigned i = 0; i < m_receivers.count(); ++i) {
        const kdop_item_u* item = m_receivers.get(i);
        if (!item)
            continue;
        // The union widens each of the five axes on its own, taking the lowest minimum and the
        // highest maximum.
        for (unsigned axis = 0; axis < 5; ++axis) {
            if (item->bounds.minimum[axis] < m_bounds.minimum[axis])
                m_bounds.minimum[axis] = item->bounds.minimum[axis];
            if (item->bounds.maximum[axis] > m_bounds.maximum[axis])
                m_bounds.maximum[axis] = item->bounds.maximum[axis];
        }
    }
    return m_bounds;
}

void projected_texture::draw(const mat4& projector)
{
    // One write serves all the records, since their protos read the same packet array.
    if (pp_projection_u* projection = m_projection.get())
        projection->set_projection(projector);
    for (const record_t& record : m_records)
        if (record.proto)
            gfx_queue_proto(record.proto);
}

}  // namespace morva

// model duplicates: a hookup that draws the pieces of another model object at its own placement
#include "game/models/model_duplicate.h"

#include "mvcore/messages.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"

namespace morva {

// Draws another object's visible parts by queueing this unit's own protos, which are indexed by
// the source geometry's piece numbers. The source supplies skinning, visibility and piece ranges;
// the model packet, when there is one, supplies the placement.
MV_UNIT_DEFINE(model_duplicate_u)

namespace {

const char* const no_hookup_support = "FIXME: model_duplicate_u support for hookups is not done yet.";

}  // namespace

void model_duplicate_u::destroy()
{
    // Entries may be null; each other one gives back its count before the array forgets it.
    for (r_proto_t* proto : m_protos)
        if (proto)
            proto->release();
    m_protos.clear();
    m_source.clear();
    m_params.clear();
    m_model_packet.clear();
    _destroy_attributes(unit_descriptor);
    model_hookup_u::destroy();
}

unit_base_t* model_duplicate_u::clone() const
{
    error("FIXME: The cloning on model_duplicate_u is not done yet.");
    return nullptr;
}

void model_duplicate_u::attach(model_hookup_u*, const placement_t&, ptr_map_t*)
{
    error("%s", no_hookup_support);
}

void model_duplicate_u::set_state(ptr_map_t*)
{
    error("%s", no_hookup_support);
}

void model_duplicate_u::update()
{
    error("%s", no_hookup_support);
}

void model_duplicate_u::draw()
{
    model_object_u* source = m_source.get();
    if (!source)
        return;
    source->update_skinning();
    if (pp_model_u* packet = m_model_packet.get())
        packet->set_placement(m_node.get_absolute());
    model_geom_u* geometry = source->get_geom();
    for (unsigned part = 0; geometry && part < source->get_part_count(); ++part) {
        if (!source->is_part_visible(part))
            continue;
        // Both start at zero because get_part_pieces leaves them alone for a part the geometry
        // lacks, which then draws nothing.
        uint32_t count = 0, first = 0;
        geometry->get_part_pieces(part, &count, &first);
        // The proto count also bounds the range: pieces 4 to 6 with six protos stop after 5.
        for (uint32_t piece = first; piece < first + count && piece < m_protos.count(); ++piece)
            if (m_protos[piece])
                gfx_queue_proto(m_protos[piece]);
    }
}

}  // namespace morva

// model duplicates: a hookup that draws the pieces of another model object at its own placement
#include "game/models/model_duplicate.h"

#include "mvcore/messages.h"
#include "mvshared/render/r_proto.h"

namespace morva {

MV_UNIT_DEFINE(model_duplicate_u)

namespace {

const char* const no_hookup_support = "FIXME: model_duplicate_u support for hookups is not done yet.";

}  // namespace

void model_duplicate_u::destroy()
{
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
    // Drawing belongs to model objects, which a duplicate's source is: it brings the
    // source's skinning up to date, hands the model packet the node's absolute placement
    // and queues this duplicate's proto of every piece of each visible part of the source.
    // Those steps come with the object class; until then no duplicate has a source and
    // there is nothing to draw.
}

}  // namespace morva

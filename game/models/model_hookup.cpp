// model hookups: the abstract interface of everything that hangs on a model's locator
#include "game/models/model_hookup.h"

#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE_ABSTRACT(model_hookup_u)

unit_base_t* model_hookup_u::clone() const
{
    error("Can not clone instance of abstract class model_hookup_u.");
    return nullptr;
}

void hookup_node_attach(placement_node_t* node, model_hookup_u* parent, const placement_t& placement)
{
    if (parent)
        node->set_parent(parent->get_placement_node());
    node->set_relative(placement);
}

}  // namespace morva

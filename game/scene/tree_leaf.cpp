// tree leaf hookups: attaching under the tree and asking the world's leaf renderer for the leaves
#include "game/scene/tree_leaf.h"

#include "game/management/base_ctrl.h"

namespace morva {

namespace {

const unit_attr_t<UA_REF> leaf_model_link = {{&model_template_u::unit_descriptor, 0}};

}  // namespace

MV_UNIT_DEFINE(tree_leaf_base_u, MV_ATTR(model, UA_REF, &leaf_model_link))
MV_UNIT_DEFINE(tree_leaf_u)

void tree_leaf_base_u::attach(model_hookup_u* parent, const placement_t& placement, ptr_map_t* state_source)
{
    hookup_node_attach(&node, parent, placement);
    set_state(state_source);
}

void tree_leaf_u::draw()
{
    base_ctrl_u* world = base_ctrl_current();
    if (world && model.get())
        world->render_tree_leaves(model.get(), node.get_absolute(), parameter);
}

}  // namespace morva

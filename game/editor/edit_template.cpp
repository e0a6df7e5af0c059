// editor templates' property dialogs: the new-item templates edited through their items' dialogs
#include "game/editor/edit_ctrl.h"
#include "game/management/item/kdop_item.h"

namespace morva {

void edit_ctrl_u::edit_template(kdop_item_u* held)
{
    // Argument 1: the template form (the prefab's small dialog).
    if (held)
        held->edit_properties(1);
}

void edit_ctrl_u::edit_template_properties(bool partial)
{
    kdop_item_u* held = template_item(new_item_type);
    if (!held)
        return;
    held->state &= ~KIS_COPY_MASK_ACTIVE;
    if (partial && held->get_type() == KIT_road)
        held->state = KIS_COPY_MASK_ACTIVE;
    edit_template(held);
}

}  // namespace morva

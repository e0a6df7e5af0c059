// item dialog runner: the map editor's dialogs behind the map items' edit_properties
#include "game/editor/dialogs/item_dialog_runner.h"

#include "game/editor/dialogs/prefab_edge_dialog.h"
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"

namespace morva {

namespace {

// The dialog of type D on the item, run modally; its result.
template <class D, class I>
int32_t run(kdop_item_u& item)
{
    D dialog(static_cast<I*>(&item));
    return dialog.do_modal();
}

class editor_item_dialogs_t : public item_dialogs_t {
public:
    int32_t item_dialog(kdop_item_u& item, bool small) override
    {
        switch (item.get_type()) {
        case KIT_road: return run<road_edge_dialog_t, road_item_u>(item);
        case KIT_prefab:
            return small ? run<prefab_edge_small_dialog_t, prefab_item_u>(item)
                         : run<prefab_edge_dialog_t, prefab_item_u>(item);
        default: return 0;
        }
    }

    int32_t signs_dialog(road_item_u& road) override
    {
        signs_dialog_t dialog(&road);
        return dialog.do_modal();
    }

    int32_t node_dialog(node_item_u& node) override
    {
        (void)node;
        return 0;
    }
};

editor_item_dialogs_t dialogs;

}  // namespace

void editor_install_item_dialogs()
{
    set_item_dialogs(&dialogs);
}

}  // namespace morva

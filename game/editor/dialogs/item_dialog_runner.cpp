// item dialog runner: the map editor's dialogs behind the map items' edit_properties
#include "game/editor/dialogs/item_dialog_runner.h"

#include "game/editor/dialogs/item_dialogs.h"
#include "game/editor/dialogs/prefab_edge_dialog.h"
#include "game/editor/dialogs/road_edge_dialog.h"
#include "game/editor/dialogs/signs_dialog.h"
#include "game/editor/edit_ctrl.h"
#include "game/management/item/animated_model_item.h"
#include "game/management/item/buildings_item.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_dialogs.h"
#include "game/management/item/model_item.h"
#include "game/management/item/mover_item.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/item/node_item.h"
#include "game/management/item/parking_item.h"
#include "game/management/item/prefab_item.h"
#include "game/management/item/road_item.h"
#include "game/management/item/services_item.h"

namespace morva {

namespace {

// The dialog of type D on the item, run modally; its result.
template <class D, class I>
int32_t run(kdop_item_u& item)
{
    D dialog(static_cast<I*>(&item));
    return dialog.do_modal();
}

// The count of changes the current editor's dialogs made at once.
uint32_t dialog_changes()
{
    const edit_ctrl_u* editor = edit_ctrl_current();
    return editor ? editor->dialog_changes : 0;
}

// Gives map items their dialogs through the item_dialogs_t interface. The item's type picks the
// dialog class, while signs and nodes have entries of their own.
class editor_item_dialogs_t : public item_dialogs_t {
public:
    int32_t item_dialog(kdop_item_u& item, bool small) override
    {
        // The counter is compared across the modal run, so changes made at once are noticed
        // whatever the dialog returns. If it goes from 7 to 9, m_changed becomes true even after a
        // cancel.
        const uint32_t before = dialog_changes();
        const int32_t result = run_item_dialog(item, small);
        m_changed = dialog_changes() != before;
        return result;
    }

    // Speaks of the latest item_dialog call; signs_dialog and node_dialog leave the flag as it
    // was.
    bool changed_at_once() const override { return m_changed; }

    int32_t signs_dialog(road_item_u& road) override
    {
        signs_dialog_t dialog(&road);
        return dialog.do_modal();
    }

    int32_t node_dialog(node_item_u& node) override
    {
        // Remembered before the dialog opens, because picking a road name writes it to the node
        // immediately. Comparing the index afterwards, rather than testing the result, also passes
        // on a name picked before a cancel.
        const uint8_t road_name = node.road_name_index;
        node_dialog_t dialog(&node);
        const int32_t result = dialog.do_modal();
        if (node.road_name_index != road_name)
            pass_road_name(node);
        return result;
    }

private:
    static int32_t run_item_dialog(kdop_item_u& item, bool small)
    {
        // Each case must pair the dialog with the class belonging to that type, as run casts
        // without a check. The small flag matters for prefabs alone.
        switch (item.get_type()) {
        case KIT_road: return run<road_edge_dialog_t, road_item_u>(item);
        case KIT_prefab:
            return small ? run<prefab_edge_small_dialog_t, prefab_item_u>(item)
                         : run<prefab_edge_dialog_t, prefab_item_u>(item);
        case KIT_buildings: return run<buildings_edge_dialog_t, buildings_item_u>(item);
        case KIT_model: return run<model_item_dialog_t, model_item_u>(item);
        case KIT_company: return run<company_dialog_t, company_item_u>(item);
        case KIT_services: return run<misc_item_dialog_t, services_item_u>(item);
        case KIT_mover: return run<mover_dialog_t, mover_item_u>(item);
        case KIT_no_weather: return run<no_weather_item_dialog_t, no_weather_item_u>(item);
        case KIT_city: return run<city_item_dialog_t, city_item_u>(item);
        case KIT_parking: return run<parking_place_dialog_t, parking_item_u>(item);
        case KIT_animated_model: return run<animated_model_item_dialog_t, animated_model_item_u>(item);
        // Other types open nothing and give 0.
        default: return 0;
        }
    }

    // The node's new road name goes along its road, both ways, to the border prefabs.
    static void pass_road_name(node_item_u& node)
    {
        // With no current editor the name stays on this node and is not passed along.
        if (edit_ctrl_u* editor = edit_ctrl_current())
            editor->update_road_names(&node);
    }

    bool m_changed = false;
};

// Needs static lifetime, as set_item_dialogs receives its address and items call it later.
editor_item_dialogs_t dialogs;

}  // namespace

void editor_install_item_dialogs()
{
    set_item_dialogs(&dialogs);
}

}  // namespace morva

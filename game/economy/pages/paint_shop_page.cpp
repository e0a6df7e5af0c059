// paint shop page: a notebook page that previews a truck and paints it from the paint list or the colour picker
#include "game/economy/pages/paint_shop_page.h"

#include "game/economy/pages/truck_shop.h"
#include "game/ui/views/ui_color_picker.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"

namespace morva {
namespace ui {

// Ties one page's preview, paint list and colour picker to the truck that the derived page returns
// from painted_vehicle(). Each handler() call hands all of them to follow_picker, while handle()
// answers the scroll buttons and a choice in the list and leaves the rest to the notebook base.
MV_UNIT_DEFINE_ABSTRACT(paint_shop_hdl_u)

namespace {

enum : uint32_t {
    VIEW_PREVIEW = 100,
    VIEW_MODEL_NAME = 101,
    BUTTON_PAINT_BACK = 251,
    BUTTON_PAINT_NEXT = 252,
    VIEW_PICKER = 260,
};

}  // namespace

ui_vehicle_u* paint_shop_hdl_u::preview()
{
    return page_view_as<ui_vehicle_u>(this, VIEW_PREVIEW);
}

ui_color_picker_u* paint_shop_hdl_u::picker()
{
    return page_view_as<ui_color_picker_u>(this, VIEW_PICKER);
}

void paint_shop_hdl_u::refresh_preview()
{
    preview_vehicle(this, VIEW_PREVIEW, VIEW_MODEL_NAME, painted_vehicle());
}

void paint_shop_hdl_u::handler()
{
    notebook_base_hdl_u::handler();
    follow_picker(picker(), page_list(VIEW_PAINTS), preview(), painted_vehicle());
}

bool paint_shop_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    const uint32_t id = view ? view->id : 0;
    if (code == act_activated && (id == BUTTON_PAINT_BACK || id == BUTTON_PAINT_NEXT)) {
        // The flag is true for button 252 and false for 251, so one call serves both directions.
        scroll_paint_list(page_list(VIEW_PAINTS), id == BUTTON_PAINT_NEXT);
        return true;
    }
    // The cast comes before the action is known, so item may be read only once the code and the
    // view id show that the paint list sent it.
    const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
    if (code == act_item_selected && item && id == VIEW_PAINTS) {
        choose_paint(preview(), painted_vehicle(), picker(), uint32_t(item->value), item->text);
        return true;
    }
    return notebook_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva

// paint shop page: a notebook page that previews a truck and paints it from the paint list or the colour picker
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"

namespace morva {

class ui_color_picker_u;
class ui_vehicle_u;
class vehicle_u;

namespace ui {

// The truck dealer's and the upgrade page's shared views: the preview 100 with the model's
// name 101, the paints 250 scrolled by 251 and 252, and the colour picker 260. A paint chosen
// in the list or with the picker goes onto the page's truck and its preview.
class paint_shop_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(paint_shop_hdl_u, notebook_base_hdl_u)
public:
    // The base's frame, then the picker's colour followed onto the truck.
    void handler() override;
    // The paint list's scroll buttons and its choice, then what the base handles.
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;

protected:
    // The truck the page works on, null while it has none.
    virtual vehicle_u* painted_vehicle() const = 0;
    ui_vehicle_u* preview();
    ui_color_picker_u* picker();
    // The preview shows the truck again and view 101 takes its name.
    void refresh_preview();

    static constexpr uint32_t VIEW_PAINTS = 250;
};

}  // namespace ui
}  // namespace morva

// widget classes: handing the game's interface widget classes to a bindery
#include "game/ui/widgets/widget_registration.h"

#include "game/ui/widgets/button.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/frame.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/logview.h"
#include "game/ui/widgets/portal.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/tooltip.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

// Passes the descriptors of the interface's widget, template and templated classes to the bindery,
// one after another in array order. Window files rely on that order, so existing entries must keep
// their places. The bindery's phase decides whether a call registers or unregisters, which is why
// one loop serves both and runs in the same direction each time.
bool register_ui_widget_units(bindery_t& bindery)
{
    // The classes in their fixed order.
    const unit_descriptor_t* const classes[] = {
        &ui::text_u::unit_descriptor,
        &ui::tooltip_u::unit_descriptor,
        &ui::inputline_u::unit_descriptor,
        &ui::historyline_u::unit_descriptor,
        &ui::logview_u::unit_descriptor,
        &ui::button_u::unit_descriptor,
        &ui::slider_u::unit_descriptor,
        &ui::list_u::unit_descriptor,
        &ui::droplist_u::unit_descriptor,
        &ui::frame_u::unit_descriptor,
        &ui::portal_u::unit_descriptor,
        &ui::text_template_u::unit_descriptor,
        &ui::text_common_u::unit_descriptor,
        &ui::button_template_u::unit_descriptor,
        &ui::button_common_u::unit_descriptor,
        &ui::frame_template_u::unit_descriptor,
        &ui::frame_common_u::unit_descriptor,
        &ui::slider_template_u::unit_descriptor,
        &ui::slider_common_u::unit_descriptor,
        &ui::inputline_template_u::unit_descriptor,
        &ui::inputline_common_u::unit_descriptor,
        &ui::list_common_u::unit_descriptor,
        &ui::droplist_common_u::unit_descriptor,
    };
    // The order comes from the array alone, so a class belongs in it and not in a separate call
    // before or after the loop.
    for (const unit_descriptor_t* descriptor : classes)
        bindery.update_unit(*descriptor, nullptr);
    return true;
}

}  // namespace morva

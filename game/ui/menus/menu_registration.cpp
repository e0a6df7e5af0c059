// menu classes: handing the game's window handler and game view classes to a bindery
#include "game/ui/menus/menu_registration.h"

#include "game/ui/menus/base_menu.h"
#include "game/ui/menus/bug_report.h"
#include "game/ui/menus/control_pages.h"
#include "game/ui/menus/display_page.h"
#include "game/ui/menus/load_save.h"
#include "game/ui/menus/main_menu.h"
#include "game/economy/pages/advance_time_page.h"
#include "game/economy/pages/bank_page.h"
#include "game/economy/pages/company_page.h"
#include "game/economy/pages/driver_page.h"
#include "game/economy/pages/event_log_page.h"
#include "game/economy/pages/job_offer_page.h"
#include "game/economy/pages/parking_lot_page.h"
#include "game/economy/pages/parking_man_page.h"
#include "game/economy/pages/service_page.h"
#include "game/economy/pages/trailer_dealer_page.h"
#include "game/economy/pages/trailer_page.h"
#include "game/economy/pages/truck_dealer_page.h"
#include "game/economy/pages/truck_page.h"
#include "game/economy/pages/upgrade_truck_page.h"
#include "game/economy/pages/used_trucks_page.h"
#include "game/economy/pages/world_map_page.h"
#include "game/ui/menus/new_game.h"
#include "game/ui/menus/notebook.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/menus/radio_window.h"
#include "game/ui/menus/truck_picker.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/views/ui_color_picker.h"
#include "game/ui/views/ui_gauge.h"
#include "game/ui/views/ui_pip.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/views/ui_map.h"
#include "game/ui/views/ui_vehicle.h"
#include "mvcore/messages.h"
#include "mvshared/bindery/bindery.h"

namespace morva {

// Passes the descriptors of the window handler and view classes one by one to the bindery. The
// bindery's own unit_action decides whether update_unit adds or removes a class, so one list
// serves both directions and a new class needs a single entry. The array holds pointers to the
// classes' static descriptors and owns nothing. The order is not base before derived:
// new_game_hdl_u stands ahead of truck_list_hdl_u, which it extends. A refused class leads to a
// warning, and the loop moves on to the next one.
bool register_menu_units(bindery_t& bindery)
{
    // The classes in their fixed order.
    const unit_descriptor_t* const classes[] = {
        &ui::bug_report_hdl_u::unit_descriptor,
        &ui::msgbox_hdl_u::unit_descriptor,
        &ui::base_menu_hdl_u::unit_descriptor,
        &ui::main_menu_hdl_u::unit_descriptor,
        &ui::pause_menu_hdl_u::unit_descriptor,
        &ui::load_game_hdl_u::unit_descriptor,
        &ui::save_game_hdl_u::unit_descriptor,
        &ui::new_game_hdl_u::unit_descriptor,
        &ui::options_menu_hdl_u::unit_descriptor,
        &ui::showroom_hdl_u::unit_descriptor,
        &ui::truck_list_hdl_u::unit_descriptor,
        &ui::notebook_hdl_u::unit_descriptor,
        &ui::credits_hdl_u::unit_descriptor,
        &ui::radio_hdl_u::unit_descriptor,
        &ui::display_hdl_u::unit_descriptor,
        &ui::gfx_test_hdl_u::unit_descriptor,
        &ui::controls_kbd_hdl_u::unit_descriptor,
        &ui::controls_joy_hdl_u::unit_descriptor,
        &ui::audio_hdl_u::unit_descriptor,
        &ui::gameplay_hdl_u::unit_descriptor,
        &ui::company_hdl_u::unit_descriptor,
        &ui::driver_hdl_u::unit_descriptor,
        &ui::service_hdl_u::unit_descriptor,
        &ui::trailer_hdl_u::unit_descriptor,
        &ui::truck_hdl_u::unit_descriptor,
        &ui::parking_man_hdl_u::unit_descriptor,
        &ui::parking_lot_hdl_u::unit_descriptor,
        &ui::truck_dealer_hdl_u::unit_descriptor,
        &ui::trailer_dealer_hdl_u::unit_descriptor,
        &ui::event_log_hdl_u::unit_descriptor,
        &ui::job_offer_hdl_u::unit_descriptor,
        &ui::world_map_hdl_u::unit_descriptor,
        &ui::advance_time_hdl_u::unit_descriptor,
        &ui::used_trucks_hdl_u::unit_descriptor,
        &ui::upgrade_truck_hdl_u::unit_descriptor,
        &ui::bank_hdl_u::unit_descriptor,
        &ui_vehicle_u::unit_descriptor,
        &ui_gauge_u::unit_descriptor,
        &ui_pip_u::unit_descriptor,
        &ui::ui_map_u::unit_descriptor,
        &ui_color_picker_u::unit_descriptor,
        &ui::map_pins_u::unit_descriptor,
    };
    // A class the bank refuses is named here; the others still go on, and the call answers
    // true, so a window file naming it later reports it as an unknown class.
    for (const unit_descriptor_t* descriptor : classes)
        if (!bindery.update_unit(*descriptor, nullptr))
            warning("[ui] The interface class '%s' could not be %s.",
                    descriptor->class_name ? descriptor->class_name->c_str() : "",
                    bindery.unit_action == BINDERY_DO_UNREGISTER ? "unregistered" : "registered");
    // The result is the same for both actions, so the warnings are where a refused class can be
    // noticed. Their verb follows unit_action: BINDERY_DO_UNREGISTER reads "unregistered", and any
    // other value reads "registered". A descriptor without a class_name is printed with an empty
    // name, which keeps the null pointer away from c_str. Nothing is rolled back after a refusal:
    // the classes handled before it stay as the bindery left them, and those after it still get
    // their turn.
    return true;
}

}  // namespace morva

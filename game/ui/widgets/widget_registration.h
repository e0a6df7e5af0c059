// widget classes: handing the game's interface widget classes to a bindery
#pragma once

namespace morva {

class bindery_t;

// Registers (the bindery's phase 0) or unregisters (phase 1) the widget, template and
// templated widget classes, in the order window files rely on. True.
bool register_ui_widget_units(bindery_t& bindery);

}  // namespace morva

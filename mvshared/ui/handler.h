// window handlers: the unit that receives a window's actions and life events
#pragma once
#include "mvshared/ui/view.h"

namespace morva {
namespace ui {

class window_u;

class handler_u : public unit_t {
    MV_UNIT_CLASS(handler_u, unit_t)
public:
    ref_ptr_t<window_u> window_link;

    virtual void handler() {}
    // Every action that is not a window life event; true consumes the event behind it.
    virtual bool handle(view_u*, action_type_t, act_param_t*) { return false; }
    // Asked first by the window's focus order; a view overrides it.
    virtual view_u* next_focus(view_u*) { return nullptr; }
    virtual view_u* prev_focus(view_u*) { return nullptr; }
    virtual void on_wcreate() {}
    virtual void on_wdestroy() {}
    virtual void on_wshow() {}
    virtual void on_whide() {}
    virtual void pre_wdraw() {}
    virtual void post_wdraw() {}
    virtual void on_wfocus() {}
    virtual void on_wunfocus() {}
};

// Registers (phase 0) or unregisters (phase 1) the framework's view, group, window and
// handler classes with a bank.
bool register_ui_units(unit_bank_t& bank, int phase);

}  // namespace ui
}  // namespace morva

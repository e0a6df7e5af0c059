// menu handler base: the Escape guard, yes/no confirmations and the web page buttons
#include "game/ui/menus/base_menu.h"

#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "host_api/oswindow.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "platform/shell/shell_open.h"
#include "platform/window/window_inject_native.h"

namespace morva {
namespace ui {

namespace {

// The host's main window.
constexpr int32_t MAIN_WINDOW = 3;

}  // namespace

MV_UNIT_DEFINE(base_menu_hdl_u)

void base_menu_hdl_u::handler()
{
    handler_u::handler();
    if (escape_guard > 0.0f) {
        escape_guard -= sys_get_lastdelta ? sys_get_lastdelta() : 0.0f;
        if (escape_guard <= 0.0f)
            escape_guard = 0.0f;
    }
    if (!confirm_pending)
        return;
    game_proc_t* proc = game_proc_t::get();
    // Without a game process the answer counts as idle, so a pending question ends with no instead
    // of staying open.
    const uint32_t answer = proc ? proc->is_message_box_open() : MSGBOX_IDLE;
    if (answer == MSGBOX_OPEN)
        return;
    // Cleared before the callback, so that the callback can ask a follow-up question;
    // ask_confirmation ignores requests while this is set.
    confirm_pending = false;
    if (answer == MSGBOX_FIRST)
        on_confirm_yes(confirm_id);
    else
        on_confirm_no(confirm_id);
}

bool base_menu_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_activated && view && (view->id == WEB_PAGE_BUTTON_1 || view->id == WEB_PAGE_BUTTON_2)) {
        const cvar_t& page = view->id == WEB_PAGE_BUTTON_1 ? game_vars::g_web_page_1 : game_vars::g_web_page_2;
        open_web_page(string(page.get_text()));
        return true;
    }
    return handler_u::handle(view, code, param);
}

void base_menu_hdl_u::on_wshow()
{
    handler_u::on_wshow();
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
}

// The guard runs down only in handler(), so that must be called each frame. At 0.016 s per frame a
// press is taken again after seven frames (0.112 s).
bool base_menu_hdl_u::take_escape()
{
    if (escape_guard > 0.0f)
        return false;
    escape_guard = ESCAPE_GUARD_SECONDS;
    return true;
}

// A call while a question is pending is dropped without a callback, and confirm_id keeps naming
// the first question.
void base_menu_hdl_u::ask_confirmation(const string& text, uint32_t id)
{
    if (confirm_pending)
        return;
    game_proc_t* proc = game_proc_t::get();
    confirm_id = id;
    // The box is refused while another request waits or shows: this question then has no
    // box of its own and must not read that box's answer.
    if (!proc || !proc->show_message_box(string("@@ui_confirmation@@"), text, MSGBOX_YES_NO, MSGBOX_THIRD, -1)) {
        // confirm_pending is still false here, so handler() does not answer a second time, and the
        // callback itself may ask again.
        on_confirm_no(id);
        return;
    }
    confirm_pending = true;
}

void base_menu_hdl_u::move_list_selection(uint32_t list_id, bool up)
{
    view_u* view = m_views.find(this, list_id);
    // The id may belong to another kind of view; the descriptor check is what makes the cast below
    // valid.
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &list_u::unit_descriptor))
        return;
    list_u* list = static_cast<list_u*>(view);
    const int32_t s = list->selected;
    if (s < 0)
        return;
    // The selection stops at the ends and does not wrap: in a list of three, down from index 2
    // fails 3 < 3 and changes nothing.
    if (up && s > 0)
        list->select(unsigned(s - 1), true);
    else if (!up && unsigned(s) + 1 < list->count())
        list->select(unsigned(s + 1), true);
}

void open_web_page(const string& address)
{
    // Checked before the focus is given up, so a refused address leaves the window as it is.
    if (!plat::shell_url_allowed(address.c_str())) {
        warning("[ui] Refusing to open the web address '%s': only http and https addresses open.", address.c_str());
        return;
    }
    // The game gives up the foreground first, as when the player switches programs.
    const oswindow_t* window = oswindow_get_window ? oswindow_get_window(MAIN_WINDOW) : nullptr;
    if (window && window->native)
        plat::window_inject_focus_lost_native(window->native);
    if (!plat::shell_open_url(address.c_str()))
        warning("[ui] The web address '%s' could not be handed to the browser.", address.c_str());
}

}  // namespace ui
}  // namespace morva

// message box: the handler of the game's one modal box with a title, a text and up to three buttons
#include "game/ui/views/msgbox.h"

#include "game/game_proc.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "host_api/host_api_binder.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"

namespace morva {
namespace ui {

namespace {

// Fills the message box window, turns button presses and Escape into an answer word, and holds the
// world while the box shows. setup writes the texts and picks the buttons, and on_wshow marks the
// state as open. handle passes a choice to answer, which stores it and hides the window; on_whide
// then lowers the counters and clears the open bit, so the choice is what remains in state.
// Showing and hiding both test the pointer field, so it must not change in between.
constexpr uint16_t KEY_ESCAPE = 1;
// Sound tags: the world's sounds, and those of an open interface window.
constexpr int32_t SOUND_TAG_WORLD = 10;
constexpr int32_t SOUND_TAG_INTERFACE = 20;

// The three counters that hold the world while a dialog shows (those "pause" moves).
void change_suspend_counters(bool raise)
{
    game_proc_t* proc = game_proc_t::get();
    if (!proc)
        return;
    // These are counts, not flags, so holds from several places can overlap as long as each raise
    // gets one lowering. The test against 0 keeps an unmatched hide from wrapping an unsigned
    // count.
    for (uint32_t* count : {&proc->update_suspend, &proc->physics_suspend, &proc->visibility_suspend}) {
        if (raise)
            ++*count;
        else if (*count > 0)
            --*count;
    }
}

void set_sound_tag(int32_t tag)
{
    if (snd_set_current_tag)
        snd_set_current_tag(tag);
}

}  // namespace

const char* const MSGBOX_WINDOW_FILE = "/ui/dialog/msgbox.vkt";

MV_UNIT_DEFINE(msgbox_hdl_u)

void msgbox_hdl_u::setup(const string& title, const string& text, uint32_t buttons, uint32_t default_answer)
{
    if (auto* view = static_cast<text_common_u*>(m_views.find(this, MSGBOX_TITLE, MSGBOX_WINDOW_FILE)))
        view->set_text(title);
    if (auto* view = static_cast<text_common_u*>(m_views.find(this, MSGBOX_TEXT, MSGBOX_WINDOW_FILE)))
        view->set_text(text);
    // Title and text are already written at this point, so an unknown set still changes those two.
    if (buttons < MSGBOX_OK_CANCEL || buttons > MSGBOX_YES_NO)
        return;
    auto* first = static_cast<button_common_u*>(m_views.find(this, MSGBOX_BUTTON_FIRST, MSGBOX_WINDOW_FILE));
    auto* close = static_cast<button_common_u*>(m_views.find(this, MSGBOX_BUTTON_CLOSE, MSGBOX_WINDOW_FILE));
    auto* third = static_cast<button_common_u*>(m_views.find(this, MSGBOX_BUTTON_THIRD, MSGBOX_WINDOW_FILE));
    const string empty;
    if (buttons == MSGBOX_CLOSE_ONLY) {
        if (close)
            close->set_label(string("@@ui_close@@"), empty);
    } else {
        const bool yes_no = buttons == MSGBOX_YES_NO;
        if (first)
            first->set_label(string(yes_no ? "@@ui_yes@@" : "@@ui_ok@@"), empty);
        if (third)
            third->set_label(string(yes_no ? "@@ui_no@@" : "@@ui_cancel@@"), empty);
    }
    const bool two = buttons != MSGBOX_CLOSE_ONLY;
    if (first)
        first->show(two);
    if (close)
        close->show(!two);
    if (third)
        third->show(two);
    // A close-only box ignores default_answer. With two buttons any value but 2 picks the third,
    // so yes/no with default 0 focuses "no".
    button_common_u* focused = !two ? close : (default_answer == MSGBOX_FIRST ? first : third);
    for (button_common_u* button : {first, close, third})
        if (button && button != focused)
            button->focus(false);
    if (focused)
        focused->focus(true);
}

bool msgbox_hdl_u::button_visible(uint32_t id)
{
    view_u* view = m_views.find(this, id, MSGBOX_WINDOW_FILE);
    return view && view->is_visible();
}

void msgbox_hdl_u::answer(uint32_t value)
{
    // The answer can be stored before hiding because on_whide clears only bit 0: 2, 4 and 8
    // survive it, while a box hidden without an answer goes from 1 to 0.
    state = value;
    if (window_u* window = window_link.get())
        whide(window);
}

bool msgbox_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    handler_u::handle(view, code, param);
    if (code == act_activated && view) {
        switch (view->id) {
        case MSGBOX_BUTTON_FIRST:
            answer(MSGBOX_FIRST);
            return true;
        case MSGBOX_BUTTON_CLOSE:
            answer(MSGBOX_CLOSE);
            return true;
        case MSGBOX_BUTTON_THIRD:
            answer(MSGBOX_THIRD);
            return true;
        default:
            return false;
        }
    }
    // The key code is the low 16 bits of the value; the upper bits are masked off before
    // comparing.
    if (code == act_key_down && param && uint16_t(param->value & 0xFFFF) == KEY_ESCAPE) {
        // A box that asks (ok/cancel, yes/no) wants one of its buttons.
        if (!button_visible(MSGBOX_BUTTON_FIRST) && !button_visible(MSGBOX_BUTTON_THIRD))
            answer(MSGBOX_CLOSE);
        // Escape counts as handled even when the box stays open.
        return true;
    }
    return false;
}

void msgbox_hdl_u::on_wshow()
{
    change_suspend_counters(true);
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
    handler_u::on_wshow();
    // This wipes the answer of the previous showing, so it has to be read before the box shows
    // again.
    state = MSGBOX_OPEN;
    if (pointer != -1) {
        saved_pointer = pindex();
        pshow(pointer);
        set_sound_tag(SOUND_TAG_INTERFACE);
    }
}

void msgbox_hdl_u::on_whide()
{
    change_suspend_counters(false);
    handler_u::on_whide();
    state &= ~uint32_t(MSGBOX_OPEN);
    if (pointer != -1) {
        pshow(saved_pointer);
        // The request lasts for one showing; the next box must set its pointer again.
        pointer = -1;
        set_sound_tag(SOUND_TAG_WORLD);
    }
}

}  // namespace ui
}  // namespace morva

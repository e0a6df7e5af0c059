// message box: the handler of the game's one modal box with a title, a text and up to three buttons
#pragma once
#include <cstdint>

#include "game/ui/menus/handler_views.h"
#include "mvshared/ui/handler.h"

namespace morva {
namespace ui {

// The window file of the message box.
extern const char* const MSGBOX_WINDOW_FILE;

// Answer words of the box (its state).
enum msgbox_answer_t : uint32_t {
    MSGBOX_IDLE = 0,    // never answered, or hidden by other code
    MSGBOX_OPEN = 1,    // showing (bit 0)
    MSGBOX_FIRST = 2,   // "ok" or "yes"
    MSGBOX_THIRD = 4,   // "cancel" or "no"
    MSGBOX_CLOSE = 8,   // "close", or Escape on a box with that button alone
};

// Button sets of setup.
enum msgbox_buttons_t : uint32_t {
    MSGBOX_OK_CANCEL = 1,
    MSGBOX_CLOSE_ONLY = 2,
    MSGBOX_YES_NO = 3,
};

// The views of the message box window.
enum msgbox_view_t : uint32_t {
    MSGBOX_BUTTON_FIRST = 10,
    MSGBOX_BUTTON_CLOSE = 20,
    MSGBOX_BUTTON_THIRD = 30,
    MSGBOX_TITLE = 100,
    MSGBOX_TEXT = 110,
};

// The handler of the message box window. The game process fills it (setup), shows it on
// its next frame and reads its answer; while it shows, the world is held, the pointer the
// caller asked for shows and only sounds of the interface play.
class msgbox_hdl_u : public handler_u {
    MV_UNIT_CLASS(msgbox_hdl_u, handler_u)
public:
    // Title and text; the button set's labels, visibility and focus (the first button
    // focused for the default answer 2, else the third). A set outside 1 to 3 leaves the
    // buttons and the focus as they are.
    void setup(const string& title, const string& text, uint32_t buttons, uint32_t default_answer);

    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    int32_t pointer = -1;          // the pointer shown while open; -1 leaves it alone
    uint32_t state = MSGBOX_IDLE;  // the answer word
    int32_t saved_pointer = -1;    // the pointer shown before, given back on hiding

private:
    // Hides the window with an answer.
    void answer(uint32_t value);
    bool button_visible(uint32_t id);

    handler_views_t m_views;
};

}  // namespace ui
}  // namespace morva

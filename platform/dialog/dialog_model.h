// platform dialog model: the state of one open dialog, kept without a display
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog/dialog_template.h"

namespace plat {

// Notification codes a control sends with its id.
constexpr int DIALOG_NOTIFY_CLICK = 0;
constexpr int DIALOG_NOTIFY_SELECTION = 1;
constexpr int DIALOG_NOTIFY_SELECT_END = 9;
constexpr int DIALOG_NOTIFY_TEXT = 0x300;
// The scroll code a scroll bar sends with its new position when the user moved it.
constexpr int DIALOG_SCROLL_POSITION = 4;

// The ids of the confirming and cancelling buttons.
constexpr int DIALOG_ID_OK = 1;
constexpr int DIALOG_ID_CANCEL = 2;

struct dialog_item_t {
    std::string text;
    uint32_t datum = 0;
};

struct dialog_image_t {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // width * height * 3 bytes, rows top to bottom
};

struct dialog_control_state_t {
    const dialog_control_t* control = nullptr;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::vector<dialog_item_t> items;
    int selection = -1;
    int progress = 0, progress_max = 100;
    dialog_image_t image;
    int position = 0, range_min = 0, range_max = 100;  // scroll bars
};

// Programmatic changes (the setters) never notify; the user_* operations are what a user
// does and return the notification the dialog's handler then receives.
class dialog_model_t {
public:
    explicit dialog_model_t(const dialog_template_t& dialog);

    const dialog_template_t& dialog_template() const { return *m_template; }
    dialog_control_state_t* find(int id);
    const dialog_control_state_t* find(int id) const;
    std::vector<dialog_control_state_t>& controls() { return m_controls; }

    std::string caption;
    int focus = 0;  // id of the control with the focus, 0 for the dialog itself
    dialog_image_t icon;  // the window's icon, set before the window shows; empty: none

    bool set_text(int id, const char* text);
    const char* text(int id) const;  // null when there is no such control
    bool enable(int id, bool enabled);
    // Checks or clears that check box or radio alone.
    bool set_checked(int id, bool checked);
    bool checked(int id) const;
    bool clear_items(int id);
    bool add_item(int id, const char* text, uint32_t datum);
    // Selects an index (-1 for none); false when out of range.
    bool select(int id, int index);
    int selection(int id) const;  // -1 when none or no such control
    // Selects the item whose datum equals the value; false when none.
    bool select_datum(int id, uint32_t datum);
    bool selected_datum(int id, uint32_t* datum) const;
    bool set_progress(int id, int value, int max);
    bool set_image(int id, dialog_image_t image);
    // A scroll bar's range and position (kept within the range); false for another
    // control or a range whose end lies before its start.
    bool set_scroll(int id, int position, int low, int high);
    int scroll_position(int id) const;  // 0 when there is no such control

    // What a user does: typing a whole text (0x300), picking an item of a combo box (1; the
    // select end 9 follows) or list box (1), clicking a button, check box or radio (0). A
    // clicked radio clears the others of its group; a clicked check box flips. False when
    // the control is missing, disabled or of another kind.
    bool user_type(int id, const char* text);
    bool user_pick(int id, int index);
    bool user_click(int id);
    // Moving a scroll bar's thumb to a position (kept within the range); the handler then
    // receives it through on_scroll with DIALOG_SCROLL_POSITION.
    bool user_scroll(int id, int position);

    // Set whenever the model changes; the display backend clears it once it has caught up.
    bool changed = true;

private:
    const dialog_template_t* m_template;
    std::vector<dialog_control_state_t> m_controls;
};

}  // namespace plat

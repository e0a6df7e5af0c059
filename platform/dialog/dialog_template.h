// platform dialog templates: compiled-in tables of a dialog's caption, size and controls
#pragma once

#include <cstdint>

namespace plat {

enum class dialog_control_kind_t : uint8_t {
    static_text, edit, combo, list_box, button, radio, check, progress, image, scroll_bar
};

// A control's place in dialog units (1.5 x 1.625 pixels). All zero: laid out in rows.
struct dialog_rect_t {
    int16_t x = 0, y = 0, width = 0, height = 0;
    bool is_set() const { return width > 0 && height > 0; }
};

struct dialog_control_t {
    int id = 0;
    dialog_control_kind_t kind = dialog_control_kind_t::static_text;
    const char* label = "";
    int radio_group = 0;      // radios of one group clear each other when clicked
    bool read_only = false;   // edit fields only
    bool is_default = false;  // the button Enter presses
    dialog_rect_t rect;
    bool vertical = false;    // scroll bars: up and down, else left and right
    bool centred = false;     // static texts: centred, else from the left
};

struct dialog_template_t {
    int id = 0;
    const char* caption = "";  // empty: a window without a caption
    int width = 0, height = 0; // dialog units; zero: worked out from the rows
    const dialog_control_t* controls = nullptr;
    int control_count = 0;
};

// Dialog units to pixels.
constexpr int dialog_units_x(int units) { return units * 3 / 2; }
constexpr int dialog_units_y(int units) { return units * 13 / 8; }

// The control with that id, null when the template has none.
const dialog_control_t* dialog_template_control(const dialog_template_t& dialog, int id);

}  // namespace plat

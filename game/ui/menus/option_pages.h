// option pages: the base every option page shares (Escape, stored configuration, variable setters) and the audio and gameplay pages
#pragma once
#include <cstdint>

#include "game/ui/menus/handler_views.h"
#include "mvshared/ui/handler.h"

namespace morva {

class cvar_t;

namespace ui {

class droplist_u;

// The file the whole variable configuration is stored in when a page hides.
extern const char* const OPTIONS_CONFIG_FILE;

// The console variable of the name, or null.
cvar_t* option_cvar(const char* name);
// Its integer value (base detection) and float value; the fallback for a missing variable.
int32_t option_int(const char* name, int32_t fallback = 0);
float option_float(const char* name, float fallback = 0.0f);
// Its text; "" for a missing variable.
const char* option_text(const char* name);
// Writers: "%g", "%d", and the boolean setter that writes only when the integer value
// differs from the asked one. A missing variable is ignored.
void set_option_float(const char* name, float value);
void set_option_int(const char* name, int32_t value);
void set_option_bool(const char* name, bool value);
// The variable set to the default text of the last variable of its link chain.
void reset_option(const char* name);
// The player's truck actor sets up its joystick again, when there is one.
void reinit_joystick();

// The base of the option pages: Escape leaves the page for the menu that opened the
// options (unless on_escape keeps it), and the page's tools for views and variables.
class options_base_hdl_u : public handler_u {
    MV_UNIT_CLASS(options_base_hdl_u, handler_u)
public:
    // The framework's handling first; then Escape (action 7, key code 1).
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    // Whether Escape may close the page now.
    virtual bool on_escape() { return true; }

protected:
    // The views of the page's window, a missing one reported once.
    view_u* find(uint32_t id);
    // A slider's range and value (without notification); a check button's state.
    void show_slider(uint32_t id, int32_t min, int32_t max, int32_t value);
    void show_button(uint32_t id, bool state);
    droplist_u* drop_list(uint32_t id);
    // Clears a drop list's items.
    void clear_drop(uint32_t id);
    // Adds an item (zml, text, data) to a drop list.
    void add_drop_item(uint32_t id, const char* zml, const char* text, uint32_t data);
    // Selects, without notification, the first item whose data is the value; false when none.
    bool select_drop_data(uint32_t id, uint32_t data);
    // A drop list of the joysticks: keyboard only (-1), then each joystick by name.
    void fill_joystick_list(uint32_t id);
    // The page hides and the variable configuration is stored.
    void store_config_on_hide();
    // The page hides, the bindings are saved to the player's file, then the variable
    // configuration is stored.
    void store_controls_on_hide();

    handler_views_t m_views;
};

// The audio page: sound and music volumes and switches.
class audio_hdl_u : public options_base_hdl_u {
    MV_UNIT_CLASS(audio_hdl_u, options_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

private:
    void show_values();
};

// The gameplay page: language, clock, transmission, speed unit and subtitles.
class gameplay_hdl_u : public options_base_hdl_u {
    MV_UNIT_CLASS(gameplay_hdl_u, options_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

private:
    void fill_languages();
    void fill_two_items(uint32_t id, const char* first, const char* second, const char* variable);
    void fill_unit_lists();

    // A language folder left out is reported once a page.
    bool m_reported_folder = false;
};

}  // namespace ui
}  // namespace morva

// display option page and mode test: resolution, refresh, full screen and detail settings, and the dialog that keeps or reverts a new mode
#pragma once
#include <cstdint>

#include "game/ui/menus/option_pages.h"
#include "mvshared/ui/window.h"

namespace morva {

struct r_display_mode_t;

namespace ui {

// Mode texts: width, height, bits and refresh joined by "x", at most 31 characters.
constexpr unsigned MODE_TEXT_SIZE = 32;
// Seconds the test dialog waits before it reverts.
constexpr float MODE_TEST_SECONDS = 20.0f;

// Width, height, bits and refresh of a mode text; a missing field is 0.
void parse_mode_text(const char* text, int32_t fields[4]);

// The display page: the resolution and refresh lists from the render device's modes,
// full screen, gamma, reflections, texture detail and anisotropy. A new mode is applied at
// once and kept only when the test dialog confirms it.
class display_hdl_u : public options_base_hdl_u {
    MV_UNIT_CLASS(display_hdl_u, options_base_hdl_u)
public:
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;

    // The resolution and refresh lists of the modes for the chosen mode: resolutions of at
    // least 480 lines and 32 bits, each once, smallest first, with the size in use and the
    // chosen size among them; the refresh rates of the chosen resolution. With a desktop
    // (a window), the usual window sizes that fit it are offered as well (a window can take
    // them whatever modes the display offers), and the sizes in use and chosen only when
    // they fit it.
    void fill_mode_lists(const r_display_mode_t* modes, uint32_t count, const r_display_mode_t* desktop = nullptr);
    // The same from the current render device's modes, with the desktop while the chosen
    // mode is a window.
    void fill_mode_lists();
    // The test dialog's answer.
    void keep_mode();
    void revert_mode();

    char current_mode[MODE_TEXT_SIZE] = "";
    char chosen_mode[MODE_TEXT_SIZE] = "";
    uint8_t current_fullscreen = 0;
    uint8_t chosen_fullscreen = 0;
    owner_ptr_t<window_u> test_window;

private:
    // current_mode: r_mode, or the game's own size where it runs at another.
    void read_mode_in_use();
    void apply();
    void run_mode_command(const char* mode, bool fullscreen);
    void fill_detail_views();
    void renew_gamma_activity();
    void set_gamma(int32_t value);
};

// The mode test dialog: counts down from 20 seconds, keeps the mode on its keep button and
// reverts it on the revert button, Escape or the end of the countdown.
class gfx_test_hdl_u : public options_base_hdl_u {
    MV_UNIT_CLASS(gfx_test_hdl_u, options_base_hdl_u)
public:
    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

    ref_ptr_t<window_u> display_window;
    float countdown = 0.0f;

private:
    void close(bool keep);
};

}  // namespace ui
}  // namespace morva

// display option page and mode test: resolution, refresh, full screen and detail settings, and the dialog that keeps or reverts a new mode
#include "game/ui/menus/display_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "drivers/gfxcommon/r_device.h"
#include "game/commands/game_bindings.h"
#include "game/game_proc.h"
#include "game/ui/widgets/droplist.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/text.h"
#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

namespace {

// Keeps two copies of the display mode, the one in use and the one chosen in the lists, and moves
// between them through a timed test dialog. Showing the page reads the mode in use and copies it
// to the chosen one; the lists and the full-screen tick then change the chosen copy alone.
// Applying runs the chosen mode as a console command and shows the dialog, whose close() calls
// keep_mode() or revert_mode() on the page. The page writes the mode variables only in
// keep_mode(), while gamma, texture, reflection and anisotropy changes go to their variables at
// once, without a test.
constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr uint32_t BUTTON_DEFAULTS = 1100;
constexpr int KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_PAD_ENTER = 156, KEY_LEFT = 203, KEY_RIGHT = 205;
// The test dialog is inserted with these window flags and shown with this show flag.
constexpr unsigned TEST_WINDOW_FLAGS = 9;
constexpr unsigned TEST_SHOW_FLAGS = 536870912u;
// Parks a countdown that has run out: more than eleven days in seconds, so later ticks do not
// close the dialog a second time. The next on_wshow() sets the real time again.
constexpr float COUNTDOWN_DONE = 999999.0f;
constexpr const char* TEST_FILE = "/ui/options/gfxtest.vkt";

// View ids of two windows: 10 to 21 belong to the test dialog, the rest to the display page. They
// have to match the ids in the window files, because find() looks the views up by these numbers.
enum : uint32_t {
    DISPLAY_RESOLUTION = 100,
    DISPLAY_REFRESH = 110,
    DISPLAY_FULLSCREEN = 120,
    DISPLAY_GAMMA = 140,
    DISPLAY_REFLECTIONS = 150,
    DISPLAY_TEXTURES = 160,
    DISPLAY_ANISOTROPY = 170,
    DISPLAY_APPLY = 1000,
    TEST_COUNTDOWN = 10,
    TEST_KEEP = 20,
    TEST_REVERT = 21,
};

enum : uint32_t { MIN_LINES = 480, MODE_BITS = 32 };

// The usual window sizes: a window can take any of them, whatever modes the display offers
// for full screen (a virtual or remote display may offer its own size alone).
const struct {
    uint32_t width, height;
} WINDOW_SIZES[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},  {1280, 720},  {1280, 960},
                    {1280, 1024}, {1600, 900},  {1600, 1200}, {1920, 1080}, {1920, 1200}, {2560, 1440}};

// A size in the sorted list that fill_mode_lists() builds before it fills the drop list.
struct resolution_t {
    uint32_t width, height;
};

// The device the game renders on. Without a running game's, the one the variables name;
// the game itself falls back to the driver's first device when r_device names none.
r_device_t* current_device()
{
    if (const game_proc_t* proc = game_proc_t::get(); proc && proc->device)
        return proc->device;
    // The driver functions are pointers that may be unset; without them there is no device, and
    // callers go on with an empty mode list.
    if (!gfx_driver_enum || !gfx_device_enum)
        return nullptr;
    r_driver_t* driver = gfx_driver_enum(string(option_text("r_driver")));
    return driver ? gfx_device_enum(driver, string(option_text("r_device"))) : nullptr;
}

// Without the time function the step is 0, so the test countdown stands still.
float last_delta() { return sys_get_lastdelta ? sys_get_lastdelta() : 0.0f; }

}  // namespace

// Reads up to four numbers split by "x": "1280x720x32x60" gives 1280, 720, 32, 60, and "640x480"
// gives 640, 480, 0, 0. A null text gives four zeros.
void parse_mode_text(const char* text, int32_t fields[4])
{
    const char* p = text ? text : "";
    for (int i = 0; i < 4; ++i) {
        fields[i] = 0;
        if (!*p)
            continue;
        // Where no digits stand, strtol leaves end at p and returns 0, so the field is 0 and the
        // scan goes on from the same place.
        char* end = nullptr;
        fields[i] = int32_t(strtol(p, &end, 10));
        p = end;
        // Skips whatever trails the number up to the next "x", so stray characters cannot shift
        // the later fields.
        while (*p && *p != 'x')
            ++p;
        if (*p == 'x')
            ++p;
    }
}

MV_UNIT_DEFINE(display_hdl_u)
MV_UNIT_DEFINE(gfx_test_hdl_u)

void display_hdl_u::on_wcreate()
{
    options_base_hdl_u::on_wcreate();
    // The dialog is created hidden from the player's flow and reused for each test; the old one is
    // released before the new one is inserted.
    test_window.clear();
    test_window.set(winsert(string("dialog"), string("gfx_test"), TEST_WINDOW_FLAGS, string(TEST_FILE)));
    handler_u* handler = test_window ? test_window->get_handler() : nullptr;
    // The dialog gets a link back to this page's window, which close() needs to deliver the
    // answer. The class is checked first because the handler comes from the window file and the
    // cast itself checks nothing.
    if (handler && unit_system_t::inherits_from(handler->get_descriptor(), &gfx_test_hdl_u::unit_descriptor))
        static_cast<gfx_test_hdl_u*>(handler)->display_window.set(window_link.get());
}

void display_hdl_u::on_wdestroy()
{
    test_window.clear();
    options_base_hdl_u::on_wdestroy();
}

void display_hdl_u::read_mode_in_use()
{
    const char* configured = option_text("r_mode");
    snprintf(current_mode, sizeof current_mode, "%s", configured);
    // A full-screen mode the display lacks falls back to another size (640 x 480): the
    // game's own size is the one in use, with the configured bits and refresh.
    const game_proc_t* proc = game_proc_t::get();
    // Without a running game, or before it has a size, the configured text stands as it was copied
    // above.
    if (!proc || !proc->mode.width || !proc->mode.height)
        return;
    int32_t fields[4];
    parse_mode_text(configured, fields);
    if (int64_t(fields[0]) == int64_t(proc->mode.width) && int64_t(fields[1]) == int64_t(proc->mode.height))
        return;
    // With r_mode "1920x1080x32x60" and a game running at 640 x 480, current_mode becomes
    // "640x480x32x60". Reverting then returns to the size really in use, not to the configured
    // one.
    snprintf(current_mode, sizeof current_mode, "%ux%ux%dx%d", proc->mode.width, proc->mode.height, fields[2],
             fields[3]);
}

void display_hdl_u::on_wshow()
{
    read_mode_in_use();
    if (option_cvar("r_fullscreen"))
        current_fullscreen = option_int("r_fullscreen") != 0;
    // The chosen mode has to be set before the lists are filled, since they take their selection,
    // and the choice between window and full-screen sizes, from it.
    snprintf(chosen_mode, sizeof chosen_mode, "%s", current_mode);
    chosen_fullscreen = current_fullscreen;
    fill_mode_lists();
    show_button(DISPLAY_FULLSCREEN, chosen_fullscreen != 0);
    fill_detail_views();
    options_base_hdl_u::on_wshow();
}

void display_hdl_u::on_whide() { store_config_on_hide(); }

void display_hdl_u::fill_mode_lists()
{
    r_device_t* device = current_device();
    const uint32_t count = device && gfx_mode_count ? gfx_mode_count(device) : 0;
    array_dyn_t<r_display_mode_t> modes;
    // When the array cannot grow, the lists are left as they were; nothing has been cleared yet.
    if (count && !modes.resize(count))
        return;
    uint32_t n = 0;
    // n moves on only after a successful read, so a mode that cannot be read leaves no gap: its
    // slot is reused by the next one and the first n entries are all filled.
    for (uint32_t i = 0; i < count; ++i)
        if (gfx_mode_get && gfx_mode_get(device, i, &modes[n]))
            ++n;
    // In a window the usual window sizes that fit the desktop are offered too.
    const r_display_mode_t* desktop = !chosen_fullscreen && gfx_get_desktop_mode ? gfx_get_desktop_mode() : nullptr;
    // With n at 0 the lists are still rebuilt, from the sizes in use and chosen and, in a window,
    // the usual window sizes.
    fill_mode_lists(n ? &modes[0] : nullptr, n, desktop);
}

void display_hdl_u::fill_mode_lists(const r_display_mode_t* modes, uint32_t count, const r_display_mode_t* desktop)
{
    int32_t chosen[4];
    parse_mode_text(chosen_mode, chosen);
    clear_drop(DISPLAY_RESOLUTION);
    clear_drop(DISPLAY_REFRESH);
    droplist_u* drop = drop_list(DISPLAY_RESOLUTION);
    list_u* resolutions = drop ? drop->inner_list.get() : nullptr;

    // The resolutions offered, smallest first: the modes of 480 lines or more at 32 bits,
    // and with a desktop the window sizes that fit it, the size in use among them.
    array_dyn_t<resolution_t> offered;
    // Inserts a size in order of width, then height. With 800x600 and 1280x720 present, 1024x768
    // stops at index 1, the array grows to three, 1280x720 moves to index 2 and the new size takes
    // index 1. A size already present ends the search on itself and is dropped, so the calls below
    // may offer the same size repeatedly.
    auto offer = [&offered](uint32_t width, uint32_t height) {
        if (height < MIN_LINES)
            return;
        unsigned at = 0;
        while (at < offered.count() &&
               (offered[at].width < width || (offered[at].width == width && offered[at].height < height)))
            ++at;
        if (at < offered.count() && offered[at].width == width && offered[at].height == height)
            return;
        if (offered.resize(offered.count() + 1)) {
            // Shifts from the back, so no entry is overwritten before it has been copied.
            for (unsigned k = offered.count() - 1; k > at; --k)
                offered[k] = offered[k - 1];
            offered[at] = {width, height};
        }
    };
    // A null desktop means full screen or an unknown desktop size, and then no size is held back.
    auto fits = [desktop](uint32_t width, uint32_t height) {
        return !desktop || (width <= desktop->width && height <= desktop->height);
    };
    for (uint32_t i = 0; i < count; ++i)
        if (modes[i].bits_per_pixel == MODE_BITS)
            offer(modes[i].width, modes[i].height);
    if (desktop)
        for (const auto& size : WINDOW_SIZES)
            if (fits(size.width, size.height))
                offer(size.width, size.height);
    // The size in use and the one chosen, which the display's own modes may lack (a virtual
    // display offers its own size alone, and full screen may run at another): the box
    // names them and the list takes the player back to them. In a window when they fit.
    int32_t in_use[4];
    parse_mode_text(current_mode, in_use);
    // A text without a size parses to zeros, and the test above 0 keeps those, and negative
    // numbers, from being cast to huge unsigned sizes. offer() still drops sizes below 480 lines.
    for (const int32_t* size : {in_use, chosen})
        if (size[0] > 0 && size[1] > 0 && fits(uint32_t(size[0]), uint32_t(size[1])))
            offer(uint32_t(size[0]), uint32_t(size[1]));

    int32_t selected = -1;
    for (unsigned i = 0; i < offered.count() && resolutions; ++i) {
        const resolution_t& r = offered[i];
        // The item carries two texts: "1280x720" is what handle() puts into the mode text, "1280 x
        // 720" is what the player sees.
        char text[MODE_TEXT_SIZE], zml[MODE_TEXT_SIZE + 4];
        snprintf(text, sizeof text, "%ux%u", r.width, r.height);
        snprintf(zml, sizeof zml, "%u x %u", r.width, r.height);
        // The row count before the item is added is the index the item will get.
        if (int32_t(r.width) == chosen[0] && int32_t(r.height) == chosen[1])
            selected = int32_t(resolutions->count());
        add_drop_item(DISPLAY_RESOLUTION, zml, text, resolutions->count());
    }
    // selected can leave -1 only when the inner list exists, so drop is not null here. When the
    // chosen size does not fit the desktop, nothing is selected.
    if (selected >= 0)
        drop->select(unsigned(selected));

    // Data 0 stands for the default rate, the same value a mode text without a refresh field
    // parses to, so "1280x720x32" selects this row.
    add_drop_item(DISPLAY_REFRESH, "@@ui_default_refresh@@", "", 0);
    for (uint32_t i = 0; i < count; ++i) {
        const r_display_mode_t& m = modes[i];
        if (int32_t(m.width) != chosen[0] || int32_t(m.height) != chosen[1] || m.bits_per_pixel != MODE_BITS)
            continue;
        char zml[MODE_TEXT_SIZE];
        snprintf(zml, sizeof zml, "%u @@ui_hz@@", m.refresh);
        add_drop_item(DISPLAY_REFRESH, zml, "", m.refresh);
    }
    select_drop_data(DISPLAY_REFRESH, uint32_t(chosen[3]));
}

void display_hdl_u::fill_detail_views()
{
    clear_drop(DISPLAY_REFLECTIONS);
    add_drop_item(DISPLAY_REFLECTIONS, "@@ui_low@@", "", 0);
    add_drop_item(DISPLAY_REFLECTIONS, "@@ui_high@@", "", 1);
    select_drop_data(DISPLAY_REFLECTIONS, option_int("g_reflection") != 0 ? 1 : 0);
    clear_drop(DISPLAY_TEXTURES);
    // The data runs against the labels: r_texture_detail 0 is the highest detail and 2 the lowest.
    // The clamp below keeps an odd value of the variable on one of these three rows.
    add_drop_item(DISPLAY_TEXTURES, "@@ui_low@@", "", 2);
    add_drop_item(DISPLAY_TEXTURES, "@@ui_medium@@", "", 1);
    add_drop_item(DISPLAY_TEXTURES, "@@ui_high@@", "", 0);
    select_drop_data(DISPLAY_TEXTURES, uint32_t(std::clamp(option_int("r_texture_detail"), 0, 2)));
    // The variable holds a fraction and the slider sixteenths of it: 0.5 shows as 8, and handle()
    // turns 8 back into 8 * 0.0625 = 0.5.
    show_slider(DISPLAY_ANISOTROPY, 0, 16, int32_t(16.0f * option_float("r_anisotropy_factor")));
    show_slider(DISPLAY_GAMMA, 20, 200, int32_t(100.0f * option_float("r_gamma", 1.0f)));
    renew_gamma_activity();
}

// Goes by the r_fullscreen variable, not by the chosen tick, so the slider follows the kept mode.
// keep_mode() therefore calls it after writing the variable.
void display_hdl_u::renew_gamma_activity()
{
    if (view_u* gamma = find(DISPLAY_GAMMA))
        gamma->activate(option_int("r_fullscreen") != 0);
}

void display_hdl_u::set_gamma(int32_t value)
{
    // Slider units are hundredths: 100 gives gamma 1.0. The lower bound of 1 keeps gamma above
    // zero even if a caller passes 0.
    const float gamma = float(std::clamp(value, 1, 200)) * 0.01f;
    set_option_float("r_gamma", gamma);
    if (r_device_t* device = current_device())
        if (gfx_set_gamma)
            gfx_set_gamma(device, gamma);
}

// Builds a line such as g_mode "driver" "device" "1280x720x32x60" 1, where the last word is 1 for
// full screen and 0 for a window.
void display_hdl_u::run_mode_command(const char* mode, bool fullscreen)
{
    // The driver's and device's names may hold blanks: each word is quoted.
    string_dyn_t<> command;
    command.copy(string("g_mode "));
    // The chain stops at the first append that fails, and a command cut short is not run.
    bool built = cmd_append_quoted(&command, option_text("r_driver")) && command.append(' ') &&
                 cmd_append_quoted(&command, option_text("r_device")) && command.append(' ') &&
                 cmd_append_quoted(&command, mode) && command.append(string(fullscreen ? " 1" : " 0"));
    if (built && _cmd_execute)
        _cmd_execute(command, CMD_IMMEDIATE);
}

void display_hdl_u::apply()
{
    // Without a change there is nothing to test, so neither the command nor the dialog is started.
    if (strcmp(chosen_mode, current_mode) == 0 && chosen_fullscreen == current_fullscreen)
        return;
    run_mode_command(chosen_mode, chosen_fullscreen != 0);
    wshow(test_window.get(), TEST_SHOW_FLAGS);
}

void display_hdl_u::keep_mode()
{
    snprintf(current_mode, sizeof current_mode, "%s", chosen_mode);
    current_fullscreen = chosen_fullscreen;
    if (cvar_t* mode = option_cvar("r_mode"))
        mode->set(chosen_mode);
    // The variable is written only if it exists, as in on_wshow(), which otherwise leaves
    // current_fullscreen as it was.
    if (option_cvar("r_fullscreen"))
        set_option_int("r_fullscreen", chosen_fullscreen);
    renew_gamma_activity();
}

void display_hdl_u::revert_mode()
{
    // The chosen copy goes back first, because fill_mode_lists() and the tick below read it. The
    // mode variables need no undoing, as the test did not write them from here.
    snprintf(chosen_mode, sizeof chosen_mode, "%s", current_mode);
    chosen_fullscreen = current_fullscreen;
    run_mode_command(current_mode, current_fullscreen != 0);
    fill_mode_lists();
    show_button(DISPLAY_FULLSCREEN, chosen_fullscreen != 0);
    renew_gamma_activity();
}

bool display_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (options_base_hdl_u::handle(view, code, param))
        return true;
    if (!view || !param)
        return false;
    if (code == ACTION_ACTIVATED) {
        switch (view->id) {
        case DISPLAY_ANISOTROPY:
            set_option_float("r_anisotropy_factor", float(std::clamp(param->value, 0, 16)) * 0.0625f);
            return true;
        case DISPLAY_FULLSCREEN:
            // A window and full screen offer different sizes: the lists follow the tick.
            chosen_fullscreen = param->bytes[0] != 0;
            fill_mode_lists();
            return true;
        case DISPLAY_GAMMA: set_gamma(param->value); return true;
        case DISPLAY_APPLY: apply(); return true;
        case BUTTON_DEFAULTS: {
            for (const char* name : {"r_texture_detail", "r_gamma", "r_anisotropy_factor", "g_reflection"})
                reset_option(name);
            // The variables are reset first and the sliders refilled from them; gamma is then read
            // back from its slider and set, so that the device gets the default too and not just
            // the variable.
            fill_detail_views();
            view_u* gamma = find(DISPLAY_GAMMA);
            if (gamma && unit_system_t::inherits_from(gamma->get_descriptor(), &slider_u::unit_descriptor))
                set_gamma(static_cast<slider_u*>(gamma)->get_value());
            return true;
        }
        default: return false;
        }
    }
    if (code != act_item_selected)
        return false;
    const list_item_param_t* item = static_cast<const list_item_param_t*>(param);
    int32_t fields[4];
    parse_mode_text(chosen_mode, fields);
    switch (view->id) {
    case DISPLAY_RESOLUTION:
        // The item's text replaces width and height, and bits and refresh stay: "1024x768x32x60"
        // with "1280x720" becomes "1280x720x32x60".
        snprintf(chosen_mode, sizeof chosen_mode, "%sx%dx%d", item->text, fields[2], fields[3]);
        return true;
    case DISPLAY_REFRESH:
        snprintf(chosen_mode, sizeof chosen_mode, "%dx%dx%dx%d", fields[0], fields[1], fields[2], param->value);
        return true;
    case DISPLAY_REFLECTIONS:
        set_option_int("g_reflection", param->value != 0 ? 1 : 0);
        // A detail changed by hand sets g_quality to -1. Texture detail does so only on a real
        // change, so choosing the same row again leaves g_quality alone.
        set_option_int("g_quality", -1);
        return true;
    case DISPLAY_TEXTURES: {
        const int32_t detail = std::clamp(param->value, 0, 2);
        if (detail != option_int("r_texture_detail")) {
            set_option_int("r_texture_detail", detail);
            set_option_int("g_quality", -1);
        }
        return true;
    }
    default: return false;
    }
}

void gfx_test_hdl_u::on_wshow()
{
    // Key presses queued before the dialog appeared are dropped, so they cannot answer it.
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
    options_base_hdl_u::on_wshow();
    countdown = MODE_TEST_SECONDS;
    // Focus starts on the revert button, so Enter pressed without looking goes back to the old
    // mode; keeping takes a deliberate move.
    if (view_u* revert = find(TEST_REVERT))
        if (window_link)
            window_link->focus(revert);
}

void gfx_test_hdl_u::on_whide()
{
    options_base_hdl_u::on_whide();
    if (inp_reset_keycode_queue)
        inp_reset_keycode_queue();
}

void gfx_test_hdl_u::handler()
{
    options_base_hdl_u::handler();
    countdown -= last_delta();
    if (countdown <= 0.0f) {
        // Set before close(), so the end of the countdown is acted on once per showing.
        countdown = COUNTDOWN_DONE;
        close(false);
        return;
    }
    view_u* text = find(TEST_COUNTDOWN);
    if (text && unit_system_t::inherits_from(text->get_descriptor(), &text_common_u::unit_descriptor)) {
        char line[96];
        // Rounds to the nearest second: 19.6 shows 20, 0.4 shows 0.
        snprintf(line, sizeof line, "@@ui_reverting_in@@ : %d @@ui_sec@@.", int(std::lround(countdown)));
        static_cast<text_common_u*>(text)->set_text(string(line));
    }
}

// Hides the dialog first, then passes the answer on. If the page's window is gone or has another
// handler, the answer goes nowhere and just the dialog is hidden.
void gfx_test_hdl_u::close(bool keep)
{
    whide(window_link.get());
    window_u* display = display_window.get();
    handler_u* handler = display ? display->get_handler() : nullptr;
    if (!handler || !unit_system_t::inherits_from(handler->get_descriptor(), &display_hdl_u::unit_descriptor))
        return;
    if (keep)
        static_cast<display_hdl_u*>(handler)->keep_mode();
    else
        static_cast<display_hdl_u*>(handler)->revert_mode();
}

bool gfx_test_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == ACTION_ACTIVATED && view && (view->id == TEST_KEEP || view->id == TEST_REVERT)) {
        close(view->id == TEST_KEEP);
        return true;
    }
    if (code == act_key_down && param) {
        // The key code is in the low 16 bits of the value; the rest is masked off before
        // comparing.
        const int key = int(param->value & 0xFFFF);
        view_u* focused = window_link ? window_link->focus_view() : nullptr;
        switch (key) {
        case KEY_ESCAPE: close(false); return true;
        case KEY_ENTER:
        // Enter keeps the mode only with the focus on the keep button; with the focus elsewhere,
        // or nowhere, it reverts.
        case KEY_PAD_ENTER: close(focused && focused->id == TEST_KEEP); return true;
        case KEY_LEFT:
            if (view_u* keep = find(TEST_KEEP))
                window_link->focus(keep);
            return true;
        case KEY_RIGHT:
            if (view_u* revert = find(TEST_REVERT))
                window_link->focus(revert);
            return true;
        default: break;
        }
    }
    return options_base_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva

// main menu and credits: the first window of the game with its logo intro, truck previews and buttons, and the scrolling credits
#include "game/ui/menus/main_menu.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "game/game_proc.h"
#include "game/management/base_ctrl.h"
#include "game/ui/menus/load_save.h"
#include "game/ui/views/ui_vehicle.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_binder.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {
namespace ui {

// Runs the main menu window and the credits window reached from it. Creation inserts the five
// pages and sets up overlay and logo; handler then fades the overlay and moves the logo while
// intro_active holds. A show draws new trucks and a new slide, and a hide empties the previews.
// Button activations reach handle, which hides this window and shows the chosen page; the credits
// return by looking up the window "main" of "menu". The flag g_first_main_menu outlives the
// windows and decides where the logo starts.
const char* const GAME_VERSION_TEXT = "1.02";

namespace {

// Cleared by on_wcreate, so a menu created later in the same run starts its logo 100 units higher
// (top 740 instead of 640).
bool g_first_main_menu = true;

// Indexed by truck index, so index 24 gets look 5. The length must match the bound of 32 in
// main_menu_truck_look.
constexpr uint32_t TRUCK_LOOKS[32] = {0, 3, 3, 1, 4, 1, 4, 1, 3, 2, 2, 4, 3, 3, 2, 1,
                                      3, 2, 4, 3, 1, 2, 3, 3, 5, 1, 1, 4, 1, 2, 3, 1};
constexpr uint32_t SLIDE_COUNT = 7;

// The value 100 occurs twice: the new game button in main_menu.vkt and the text in credits.vkt.
// They don't clash, as each handler looks in its own window.
enum : uint32_t {
    BUTTON_NEW_GAME = 100,
    BUTTON_LOAD_GAME = 110,
    BUTTON_OPTIONS = 120,
    BUTTON_SHOWROOM = 130,
    BUTTON_CREDITS = 140,
    BUTTON_QUIT = 150,
    VIEW_VERSION = 10,
    VIEW_MODDED = 11,
    VIEW_LARGE_TRUCK = 300,
    VIEW_SMALL_TRUCK = 301,
    VIEW_SLIDE = 400,
    VIEW_OVERLAY = 1000,
    VIEW_LOGO = 1010,
    VIEW_CREDITS_TEXT = 100,
};

constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;
// The credits rise this many reference units a second and start again past this height.
constexpr float CREDITS_SPEED = 60.0f;
constexpr float CREDITS_TOP = 1030.0f;
constexpr float SMALL_TRUCK_ANGLE = -90.0f;
constexpr float INTRO_END_REST = 1e-6f;
// The world's truck definitions.
constexpr unsigned TRUCK_STORAGE = 0;

bool excluded(uint32_t index)
{
    for (uint32_t e : MAIN_MENU_EXCLUDED_TRUCKS)
        if (e == index)
            return true;
    return false;
}

// The host function is a pointer that may be unset; then no time passes and both the intro and the
// credits stand still.
float last_delta() { return sys_get_lastdelta ? sys_get_lastdelta() : 0.0f; }

// The window file decides which class stands behind an id, so the descriptor is checked before the
// cast. Null covers a missing view and one of another class.
ui_vehicle_u* as_vehicle(view_u* view)
{
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &ui_vehicle_u::unit_descriptor))
        return nullptr;
    return static_cast<ui_vehicle_u*>(view);
}

}  // namespace

uint32_t main_menu_truck_look(uint32_t index) { return index < 32 ? TRUCK_LOOKS[index] : 0; }

// Writes a and b, and takes numbers from rng, only when it answers true.
bool main_menu_draw_trucks(random_mt_t& rng, uint32_t n, uint32_t* a, uint32_t* b)
{
    // Drawing is only tried when it ends: two trucks at least, one of them allowed.
    if (n < 2)
        return false;
    uint32_t allowed = 0;
    // With n = 2 only index 1 is allowed, since 0 is excluded: a becomes 1 and b 0.
    for (uint32_t i = 0; i < n; ++i)
        if (!excluded(i))
            ++allowed;
    if (allowed == 0)
        return false;
    uint32_t first = rng.rand_u(n);
    while (excluded(first))
        first = rng.rand_u(n);
    // The second truck is compared with the first only, so the small preview may show an excluded
    // index.
    uint32_t second = rng.rand_u(n);
    // A clash adds a new draw to the old index and wraps. With n = 5 and both at 3, a draw of 4
    // gives (4 + 3) % 5 = 2, while a draw of 0 stays at 3 and the loop goes round again.
    while (second == first)
        second = (rng.rand_u(n) + second) % n;
    *a = first;
    *b = second;
    return true;
}

bool main_menu_is_first() { return g_first_main_menu; }
void main_menu_reset_first() { g_first_main_menu = true; }

MV_UNIT_DEFINE(main_menu_hdl_u)
MV_UNIT_DEFINE(credits_hdl_u)

main_menu_hdl_u::main_menu_hdl_u(unit_system_t* system) : base_menu_hdl_u(system)
{
    // The clock counts whole seconds here, so two menus made within one second start from the same
    // random sequence.
    rng.seed(static_cast<unsigned>(time(nullptr)));
}

void main_menu_hdl_u::set_view_zml(uint32_t id, const char* zml, bool notify)
{
    // A missing view, or one that is not a text_u, is passed over silently.
    view_u* view = m_views.find(this, id, "/ui/main_menu.vkt");
    if (view && unit_system_t::inherits_from(view->get_descriptor(), &text_u::unit_descriptor))
        static_cast<text_u*>(view)->set_zml(string(zml), notify);
}

void main_menu_hdl_u::on_wcreate()
{
    base_menu_hdl_u::on_wcreate();
    struct sub_window_t {
        owner_ptr_t<window_u>* field;
        const char* name;
        const char* file;
    };
    // Each field owns the window inserted for it. A further page needs an entry here and in the
    // button table below, and a clear in on_wdestroy.
    const sub_window_t windows[] = {
        {&new_game_window, "new_game", "/ui/new_game.vkt"}, {&load_game_window, "load_game", "/ui/load_game.vkt"},
        {&options_window, "options", "/ui/options.vkt"},    {&showroom_window, "showroom", "/ui/showroom.vkt"},
        {&credits_window, "credits", "/ui/credits.vkt"},
    };
    for (const sub_window_t& w : windows)
        w.field->set(winsert(string("menu"), string(w.name), 0, string(w.file)));
    set_load_page_from_pause(load_game_window.get(), false);
    // A page whose window file is missing cannot be opened: its button stays inactive.
    const struct {
        const owner_ptr_t<window_u>* window;
        uint32_t button;
    } buttons[] = {{&new_game_window, BUTTON_NEW_GAME},  {&load_game_window, BUTTON_LOAD_GAME},
                   {&options_window, BUTTON_OPTIONS},    {&showroom_window, BUTTON_SHOWROOM},
                   {&credits_window, BUTTON_CREDITS}};
    for (const auto& b : buttons)
        if (!b.window->get())
            if (view_u* button = m_views.find(this, b.button, "/ui/main_menu.vkt"))
                button->activate(false);

    // The starting state equals what handler computes for s = 1: overlay alpha FF and the logo on
    // its start rectangle.
    intro_active = true;
    intro_time = MAIN_MENU_INTRO_SECONDS;
    set_view_zml(VIEW_OVERLAY, "<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=FF2E2E2E>", true);
    if (view_u* overlay = m_views.find(this, VIEW_OVERLAY, "/ui/main_menu.vkt"))
        overlay->show(true);
    // Must be read before the flag is cleared below. The handler needs the answer on later frames,
    // when the global no longer holds it.
    returning = !g_first_main_menu;
    set_view_zml(VIEW_LOGO, "<img src=/material/ui/logo/kiv.mat xscale=stretch yscale=stretch>", true);
    if (view_u* logo = m_views.find(this, VIEW_LOGO, "/ui/main_menu.vkt"))
        logo->set_coords(returning ? MAIN_MENU_LOGO_LATER_START : MAIN_MENU_LOGO_FIRST_START, true);
    g_first_main_menu = false;
}

void main_menu_hdl_u::on_wdestroy()
{
    new_game_window.clear();
    load_game_window.clear();
    options_window.clear();
    showroom_window.clear();
    credits_window.clear();
    base_menu_hdl_u::on_wdestroy();
}

void main_menu_hdl_u::on_wshow()
{
    // The menu turns reflections on whatever the setting says; on_whide applies the setting again.
    if (game_proc_t* proc = game_proc_t::get())
        proc->set_reflections(true);
    base_menu_hdl_u::on_wshow();
    if (view_u* version = m_views.find(this, VIEW_VERSION, "/ui/main_menu.vkt")) {
        // The version view may be plain text or markup; set_view_zml covers the second case.
        if (unit_system_t::inherits_from(version->get_descriptor(), &text_common_u::unit_descriptor))
            static_cast<text_common_u*>(version)->set_text(string(GAME_VERSION_TEXT));
        else
            set_view_zml(VIEW_VERSION, GAME_VERSION_TEXT, true);
    }

    base_ctrl_u* world = base_ctrl_current();
    // Without a world or a truck storage the count is 0, the draw fails and both previews are left
    // alone.
    vehicle_storage_u* trucks = world ? world->vehicle_storages[TRUCK_STORAGE].get() : nullptr;
    uint32_t a = 0, b = 0;
    if (main_menu_draw_trucks(rng, trucks ? trucks->count() : 0, &a, &b)) {
        if (ui_vehicle_u* large = as_vehicle(m_views.find(this, VIEW_LARGE_TRUCK, "/ui/main_menu.vkt"))) {
            large->blink = true;
            large->auto_rotate = true;
            large->show_definition(a);
            large->apply_truck_look(main_menu_truck_look(a));
        }
        if (ui_vehicle_u* small = as_vehicle(m_views.find(this, VIEW_SMALL_TRUCK, "/ui/main_menu.vkt"))) {
            small->blink = false;
            small->angle = SMALL_TRUCK_ANGLE;
            small->show_definition(b);
            small->apply_truck_look(main_menu_truck_look(b));
        }
    }

    char slide[96];
    // The images are numbered from 1, so a draw of 0 to 6 picks screen1 to screen7.
    snprintf(slide, sizeof slide, "<img src=/material/ui/screen%u.mat xscale=stretch yscale=stretch>",
             rng.rand_u(SLIDE_COUNT) + 1);
    set_view_zml(VIEW_SLIDE, slide, true);
    if (view_u* modded = m_views.find(this, VIEW_MODDED, "/ui/main_menu.vkt")) {
        game_proc_t* proc = game_proc_t::get();
        modded->show(proc && proc->has_mods());
    }
}

void main_menu_hdl_u::on_whide()
{
    if (game_proc_t* proc = game_proc_t::get())
        proc->apply_reflection_setting();
    base_menu_hdl_u::on_whide();
    // Both previews are emptied while the menu is hidden; the next on_wshow fills them again.
    for (uint32_t id : {uint32_t(VIEW_LARGE_TRUCK), uint32_t(VIEW_SMALL_TRUCK)})
        if (ui_vehicle_u* preview = as_vehicle(m_views.find(this, id, "/ui/main_menu.vkt")))
            preview->show_vehicle(nullptr);
}

void main_menu_hdl_u::handler()
{
    base_menu_hdl_u::handler();
    if (!intro_active)
        return;
    intro_time -= last_delta();
    // Maps the remaining 0.75 to 0 seconds onto 1 to 0. The factor is the reciprocal of
    // MAIN_MENU_INTRO_SECONDS and has to change with it.
    float s = intro_time * (4.0f / 3.0f);
    // Frames that add up to the intro's length leave a rounding rest far below the host
    // clock's microsecond: that rest counts as the end.
    if (intro_time <= INTRO_END_REST) {
        // There is no return here: with s = 0 the code below still runs once, giving the overlay
        // alpha 0 and putting the logo exactly on its end rectangle.
        intro_active = false;
        s = 0.0f;
        if (view_u* overlay = m_views.find(this, VIEW_OVERLAY, "/ui/main_menu.vkt"))
            overlay->show(false);
        set_view_zml(VIEW_LOGO, "<img src=/material/ui/logo/kiv_small.mat>", true);
    }
    // A smooth step that starts and ends gently. s = 0.5 gives h = 0.5, and s = 0.25 gives 0.1875
    // - 0.03125 = 0.15625, which makes the overlay's alpha 39, written as 27 in hex.
    const float h = 3.0f * s * s - 2.0f * s * s * s;
    char overlay[112];
    snprintf(overlay, sizeof overlay, "<img src=/material/ui/white.mat xscale=stretch yscale=stretch color=%02x2E2E2E>",
             unsigned(int(255.0f * h)) & 0xFF);
    set_view_zml(VIEW_OVERLAY, overlay, true);
    if (view_u* logo = m_views.find(this, VIEW_LOGO, "/ui/main_menu.vkt")) {
        // Halfway through a first intro (h = 0.5) the left edge is at (369 + 256) / 2 = 312.5 and
        // the top at (754 + 640) / 2 = 697.
        const ui_rect_t& start = returning ? MAIN_MENU_LOGO_LATER_START : MAIN_MENU_LOGO_FIRST_START;
        const ui_rect_t& end = MAIN_MENU_LOGO_END;
        const ui_rect_t r = {(1.0f - h) * end.left + h * start.left, (1.0f - h) * end.right + h * start.right,
                             (1.0f - h) * end.top + h * start.top, (1.0f - h) * end.bottom + h * start.bottom};
        logo->set_coords(r, true);
    }
}

void main_menu_hdl_u::open_sub_window(owner_ptr_t<window_u>& window)
{
    whide(window_link.get());
    wshow(window.get(), 0);
}

bool main_menu_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == ACTION_ACTIVATED && view) {
        switch (view->id) {
        case BUTTON_NEW_GAME: open_sub_window(new_game_window); break;
        case BUTTON_LOAD_GAME: open_sub_window(load_game_window); break;
        case BUTTON_OPTIONS: open_sub_window(options_window); break;
        case BUTTON_SHOWROOM: open_sub_window(showroom_window); break;
        case BUTTON_CREDITS: open_sub_window(credits_window); break;
        case BUTTON_QUIT:
            // The menu is hidden before the command runs; without a command function hiding is all
            // that happens.
            whide(window_link.get());
            if (_cmd_execute)
                _cmd_execute(string("quit"), CMD_IMMEDIATE);
            break;
        default: break;
        }
    }
    return base_menu_hdl_u::handle(view, code, param);
}

void credits_hdl_u::restart_text()
{
    view_u* text = m_views.find(this, VIEW_CREDITS_TEXT, "/ui/credits.vkt");
    if (!text)
        return;
    // The text starts at minus its own height, so one 800 units high goes to y = -800. The
    // absolute value makes the order of the two edges irrelevant.
    const ui_rect_t r = text->get_coords();
    text->move_to(0.0f, -std::fabs(r.top - r.bottom));
}

void credits_hdl_u::on_wshow()
{
    // Comes before the base class here, while on_whide calls pshow(2) after it, so the two calls
    // enclose the page's time on screen.
    pshow(-1);
    base_menu_hdl_u::on_wshow();
    restart_text();
}

void credits_hdl_u::handler()
{
    base_menu_hdl_u::handler();
    view_u* text = m_views.find(this, VIEW_CREDITS_TEXT, "/ui/credits.vkt");
    if (!text)
        return;
    // Scaled by the frame time, so the speed does not depend on the frame rate: a frame of 0.02
    // seconds moves the text 1.2 units.
    text->offset(0.0f, CREDITS_SPEED * last_delta(), 3);
    const ui_rect_t r = text->get_coords();
    // The lower edge decides, so the whole text has passed the limit first. A lower edge starting
    // at -800 travels 1830 units, about 30.5 seconds.
    if (std::fmin(r.top, r.bottom) > CREDITS_TOP)
        restart_text();
}

bool credits_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    // The key is in the low 16 bits of the value; the bits above are masked off before comparing.
    const bool escape = code == act_key_down && param && (param->value & 0xFFFF) == KEY_ESCAPE;
    if (escape || code == act_mouse_down) {
        whide(window_link.get());
        wshow(wget("menu", "main", false), 0);
        return true;
    }
    return base_menu_hdl_u::handle(view, code, param);
}

void credits_hdl_u::on_whide()
{
    base_menu_hdl_u::on_whide();
    pshow(2);
}

}  // namespace ui
}  // namespace morva

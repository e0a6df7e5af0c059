// widget display test support: the real host with the OpenGL driver and the input driver, a 1024 x 768 window read back each frame, injected input and a recording handler
#include "tests/game/ui/widgets/widget_display_fixture.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include "game/scene/shaderlib.h"
#include "game/ui/widgets/widget_registration.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/host.h"
#include "morvane/inp_host.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml.h"
#include "platform/dl/dl.h"
#include "platform/keys/keys.h"
#include "platform/window/window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_inject.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/test_paths.h"

using namespace morva;

namespace display_test {

// Global, so it outlives each test's fixture; SetUp empties it as its last step, which also drops
// whatever was recorded during start-up.
std::vector<act_t> g_actions;
// Must agree with the clear colour in frame(): 0.1 * 255 = 25.5 and 0.2 * 255 = 51. The default
// tolerance of near() absorbs rounding of 25.5 either way.
const rgb_t BACKGROUND = {25, 25, 51};

MV_UNIT_DEFINE(gallery_log_u)

bool gallery_log_u::handle(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param)
{
    // Codes up to 1 and 12 to 19 are dropped: 2, 11 and 20 are recorded, 12 is not. An action
    // without a view is stored under id 0, and one without a parameter with zeros.
    if (code > 1 && (code < 12 || code > 19))
        g_actions.push_back({view ? view->id : 0, int(code), param ? param->value : 0, param ? param->bytes[0] : 0,
                             param ? param->extra : 0});
    return false;
}

bool near(const rgb_t& a, const rgb_t& b, int tolerance)
{
    // Each channel is compared by itself and the limit is inclusive: with tolerance 3, 25 is near
    // 28 but not 29.
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string text(const rgb_t& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

void display_fixture_t::SetUp()
{
    gfx_host_test_t::SetUp();
    matrix_kernels_set_generic();
    // The last argument 0 keeps a value already present in the environment.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    for (const char* variable : {"MORVA_DATA_DIR", "MORVA_GEN_DIR", "MORVA_GAME_TEST_DATA"}) {
        // The device joins the vector before its size is read, so the three mounts get 51, 52 and
        // 53. The vector keeps ownership; the mount receives a bare pointer.
        mounts.push_back(std::make_unique<dir_device_t>(test_path(variable), false));
        ASSERT_TRUE(ufs_mount_device(mounts.back().get(), "", 50 + int(mounts.size())));
    }
    mvshared_startup();
    gfx_startup();
    inp_setup();
    ASSERT_TRUE(oswindow_init(string("widget display tests"), "", 0));
    for (const char* plugin : {"../run/lib/ogldrv", "../run/lib/loaders", "../run/lib/didrv"})
        ASSERT_NE(dll_register(string(plugin)), nullptr) << plugin << "\n" << m_messages.all();
    gfx_init_devices();
    window = oswindow_create(OSWINDOW_MAIN, string(""), 0, WIDTH, HEIGHT, false);
    ASSERT_NE(window, nullptr);
    oswindow_activate_main_window();

    // Input through the input driver, as the game selects it.
    inp_init_devices();
    cvar_get("i_device")->set("didrv");
    inp_init_input(nullptr);
    // Reactions are let through just long enough for the injected activation to be processed, then
    // held again.
    oswindow_hold_reactions(false);
    plat::window_inject_state(platform(), plat::window_event_kind_t::activated);
    oswindow_process_message_queue();
    // The X server is shared: another window's focus must not switch input off.
    oswindow_hold_reactions(true);
    if (!inp_is_active())
        inp_set_active(true);
    // Motion is injected relative to the last place, so move_to() needs a starting point: the
    // middle of the window.
    cursor_x = WIDTH / 2, cursor_y = HEIGHT / 2;

    open_render_context("ogldrv", window, &device, &context);
    // A fatal failure inside the helper returns from the helper alone; without this check SetUp
    // would go on with a device or context that was not opened.
    if (HasFatalFailure())
        return;
    path = gfx_available_path(device, 0);
    // The first available of 1, 3 and 5 wins; path 0 stays as the fallback when none is available.
    for (gfx_path_t wanted : {1, 3, 5})
        if (gfx_is_path_available(device, wanted)) {
            path = wanted;
            break;
        }

    game_bind_host(plat::dl_program());
    ASSERT_TRUE(common_create_usystem());
    ASSERT_TRUE(shaderlib_alloc_queues());
    ASSERT_TRUE(shaderlib_init());
    r_effect_init(context, path);
    zml_init();
    unit_system_t* system = unit_system_t::get_default();
    gallery_log_u::register_class(system->get_bank());
    ui::common_template_u::register_class(system->get_bank());
    bindery_t bindery(BINDERY_REGISTER);
    register_ui_widget_units(bindery);
    templates.set(system->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    ASSERT_TRUE(ui::init());
    g_actions.clear();
}

void display_fixture_t::TearDown()
{
    // Window and templates are released first, while their classes are still registered and the
    // render context is still open.
    shown.clear();
    ui::pshow(-1);
    templates.clear();
    process_terminate_all();
    run_until_empty();
    unit_system_t::clean_garbage();
    // gtest runs TearDown even when SetUp stopped at a fatal failure, so the unit system may not
    // exist here.
    if (unit_system_t* system = unit_system_t::get_default()) {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_ui_widget_units(bindery);
        system->get_bank().unregister_class(gallery_log_u::unit_descriptor);
        system->get_bank().unregister_class(ui::common_template_u::unit_descriptor);
    }
    zml_shutdown();
    r_effect_shutdown();
    shaderlib_free_queues();
    close_render_context(device, context);
    mvshared_shutdown();
    oswindow_shutdown();
    inp_teardown();
    gfx_teardown();
    common_destroy_usystem();
    for (auto& mount : mounts)
        ufs_unmount_device(mount.get());
    gfx_host_test_t::TearDown();
}

plat::window_t* display_fixture_t::platform()
{
    return static_cast<plat::window_t*>(window->platform);
}

void display_fixture_t::frame()
{
    // The host runs first, so input injected since the last frame can reach the interface before
    // it is drawn.
    host_frame();
    context->make_current();
    gfx_begin_frame(device);
    context->begin_scene(path);
    context->clear_color(vec_t<float, 4>(0.1f, 0.1f, 0.2f, 1.0f));
    context->clear(true, true, false);
    ui::process(context);
    context->end_scene();
    pixels.assign(size_t(WIDTH) * HEIGHT * 3, 0);
    rect_t all{0.0f, float(WIDTH), float(HEIGHT), 0.0f};
    // Read back before the swap, since OpenGL leaves the back buffer's contents undefined after
    // it.
    EXPECT_TRUE(gfx_get_image(device, &all, pixels.data()));
    gfx_end_frame(device);
    gfx_swapbuffers(context);
}

rgb_t display_fixture_t::at(int x, int y) const
{
    // Reference y runs up while rows run down, three bytes per pixel: (2, 766) is row 1, so i =
    // (1024 + 2) * 3 = 3078. Nothing checks the range: x must be 0 to 1023, y 0 to 767, and a
    // frame must have been drawn.
    const size_t i = (size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)) * 3;
    return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

int display_fixture_t::count_near(int left, int right, int top, int bottom, const rgb_t& colour,
                                       int tolerance) const
{
    int n = 0;
    // The top and right edges are excluded: left 100, right 300, top 120, bottom 100 visits 200 *
    // 20 = 4000 pixels.
    for (int y = bottom; y < top; ++y)
        for (int x = left; x < right; ++x)
            n += near(at(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

void display_fixture_t::move_to(int x, int y)
{
    // Window y runs down. From the starting point (512, 384), reference (600, 400) becomes (600,
    // 368), a motion of 88, -16.
    const int px = x, py = HEIGHT - y;
    ASSERT_TRUE(plat::window_inject_mouse_motion(platform(), px, py, px - cursor_x, py - cursor_y));
    // Reached only when the injection succeeded, so the remembered place stays the one last
    // injected.
    cursor_x = px, cursor_y = py;
}

void display_fixture_t::button(bool down)
{
    ASSERT_TRUE(plat::window_inject_mouse_button(platform(), 0, down));
}

void display_fixture_t::click_at(int x, int y)
{
    move_to(x, y);
    frame();
    button(true);
    frame();
    button(false);
    frame();
}

void display_fixture_t::settle()
{
    for (int i = 0; i < 3; ++i) {
        // The pause comes before the frame, so that frame can pick up events that arrived
        // meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        frame();
    }
}

void display_fixture_t::click_entering(int x, int y)
{
    move_to(x, y);
    settle();
    // The one-unit step gives the view a second motion after the one that entered it, before the
    // button goes down.
    move_to(x + 1, y);
    settle();
    button(true);
    settle();
    button(false);
    settle();
}

void display_fixture_t::key(uint8_t code, bool down, const char* typed)
{
    ASSERT_TRUE(plat::window_inject_key(platform(), plat::keys_to_native(code), down, typed));
}

void display_fixture_t::wheel(int steps)
{
    ASSERT_TRUE(plat::window_inject_mouse_wheel(platform(), steps));
}

std::vector<act_t> display_fixture_t::actions_of(unsigned id, int code) const
{
    std::vector<act_t> out;
    // Matches keep the order in which the handler saw them; id 0 also finds actions that came
    // without a view.
    for (const act_t& a : g_actions)
        if (a.id == id && a.code == code)
            out.push_back(a);
    return out;
}

ui::window_u* display_fixture_t::open_window(const char* file, int probe_x, int probe_y)
{
    shown.set(ui::winsert(string("display"), string("display"), 0, string(file)));
    if (!shown)
        return nullptr;
    ui::wshow(shown.get(), 0);
    // The window is returned even if the probe never changed colour, so a non-null result does not
    // prove that it was drawn.
    frames_until_drawn(probe_x, probe_y);
    return shown.get();
}

void display_fixture_t::frames_until_drawn(int x, int y)
{
    for (int i = 0; i < 1000; ++i) {
        frame();
        // The probe must lie where the window paints a colour more than 3 away from the background
        // in some channel; otherwise all 1000 frames run, with at least 10 seconds of pauses.
        if (!near(at(x, y), BACKGROUND))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace display_test

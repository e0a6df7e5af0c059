// interface widgets on a display: a gallery window drawn through the OpenGL driver plug-in and read back, driven by input injected into the window and read by the input driver plug-in
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/scene/shaderlib.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/frame.h"
#include "game/ui/widgets/portal.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/widget_registration.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/gfx_frontend.h"
#include "morvane/host.h"
#include "morvane/inp_host.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/app/common_usystem.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/zml/zml.h"
#include "platform/dl/dl.h"
#include "platform/keys/keys.h"
#include "platform/window/window.h"
#include "platform/window/window_events.h"
#include "platform/window/window_inject.h"
#include "tests/game/game_host_binding.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

constexpr int WIDTH = 1024, HEIGHT = 768;
constexpr uint8_t KEY_TAB = 0x0F;
constexpr uint8_t KEY_ENTER = 0x1C;

// One action the gallery's handler saw.
struct act_t {
    unsigned id;
    int code;
    int value;
    int byte0;
};
std::vector<act_t> g_actions;

using ui::handler_u;

// The gallery's handler: records every action but focus and pointer traffic.
class gallery_log_u : public handler_u {
    MV_UNIT_CLASS(gallery_log_u, handler_u)
public:
    bool handle(ui::view_u* view, ui::action_type_t code, ui::act_param_t* param) override
    {
        if (code > 1 && (code < 12 || code > 19))
            g_actions.push_back({view ? view->id : 0, int(code), param ? param->value : 0, param ? param->bytes[0] : 0});
        return false;
    }
};
MV_UNIT_DEFINE(gallery_log_u)

struct rgb_t {
    int r, g, b;
};

bool near(const rgb_t& a, const rgb_t& b, int tolerance = 3)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string text(const rgb_t& c)
{
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}

const rgb_t BACKGROUND = {25, 25, 51};

// The real host with the OpenGL driver, image loader and input driver plug-ins, the sample
// data and the gallery's window files mounted, a 1024 x 768 main window (reference units
// are pixels) with its input through the input driver, the shader library as the game
// starts it, the widget classes and the interface manager with the sample templates.
class widget_display_test_t : public gfx_host_test_t {
protected:
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        matrix_kernels_set_generic();
        setenv("SDL_VIDEODRIVER", "x11", 0);
        for (const char* variable : {"MORVA_DATA_DIR", "MORVA_GEN_DIR", "MORVA_GAME_TEST_DATA"}) {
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
        oswindow_hold_reactions(false);
        plat::window_inject_state(platform(), plat::window_event_kind_t::activated);
        oswindow_process_message_queue();
        // The X server is shared: another window's focus must not switch input off.
        oswindow_hold_reactions(true);
        if (!inp_is_active())
            inp_set_active(true);
        cursor_x = WIDTH / 2, cursor_y = HEIGHT / 2;

        r_driver_t* driver = gfx_driver_enum(string("ogldrv"));
        ASSERT_NE(driver, nullptr);
        device = gfx_device_get(driver, 0);
        ASSERT_TRUE(device && gfx_device_init(device)) << m_messages.all();
        gfx_set_rendering_device(device);
        r_pixelformat_request_t request{};
        request.color_bits = 32;
        request.depth_bits = 24;
        request.draw_to_window = true;
        request.double_buffer = true;
        int32_t format = 0;
        ASSERT_TRUE(gfx_pixelformat_choose(device, &request, &format));
        context = gfx_fbuffer_create(device, window, format);
        ASSERT_NE(context, nullptr);
        path = gfx_available_path(device, 0);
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

    void TearDown() override
    {
        gallery.clear();
        ui::pshow(-1);
        templates.clear();
        process_terminate_all();
        run_until_empty();
        unit_system_t::clean_garbage();
        if (unit_system_t* system = unit_system_t::get_default()) {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_ui_widget_units(bindery);
            system->get_bank().unregister_class(gallery_log_u::unit_descriptor);
            system->get_bank().unregister_class(ui::common_template_u::unit_descriptor);
        }
        zml_shutdown();
        r_effect_shutdown();
        shaderlib_free_queues();
        if (context)
            gfx_fbuffer_destroy(context);
        if (device) {
            gfx_set_rendering_device(nullptr);
            gfx_device_shutdown(device);
        }
        gfx_shutdown_devices();
        mvshared_shutdown();
        oswindow_shutdown();
        inp_teardown();
        gfx_teardown();
        common_destroy_usystem();
        for (auto& mount : mounts)
            ufs_unmount_device(mount.get());
        gfx_host_test_t::TearDown();
    }

    plat::window_t* platform() { return static_cast<plat::window_t*>(window->platform); }

    // One frame of the host, then the interface drawn over a cleared picture and read back.
    void frame()
    {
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
        EXPECT_TRUE(gfx_get_image(device, &all, pixels.data()));
        gfx_end_frame(device);
        gfx_swapbuffers(context);
    }
    // The colour at reference (x, y); the picture's rows run from the top.
    rgb_t at(int x, int y) const
    {
        const size_t i = (size_t(HEIGHT - 1 - y) * WIDTH + size_t(x)) * 3;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    // The pointer moved to reference (x, y): the input driver sees the motion relative to
    // the last place.
    void move_to(int x, int y)
    {
        const int px = x, py = HEIGHT - y;
        ASSERT_TRUE(plat::window_inject_mouse_motion(platform(), px, py, px - cursor_x, py - cursor_y));
        cursor_x = px, cursor_y = py;
    }
    void button(bool down) { ASSERT_TRUE(plat::window_inject_mouse_button(platform(), 0, down)); }
    void key(uint8_t code, bool down) { ASSERT_TRUE(plat::window_inject_key(platform(), plat::keys_to_native(code), down)); }

    std::vector<act_t> actions_of(unsigned id, int code) const
    {
        std::vector<act_t> out;
        for (const act_t& a : g_actions)
            if (a.id == id && a.code == code)
                out.push_back(a);
        return out;
    }

    // Inserts and shows the gallery, then draws until the X server shows the window: until
    // then its pixels are not the picture's.
    ui::window_u* open_gallery()
    {
        gallery.set(ui::winsert(string("gallery"), string("gallery"), 0, string("/ui/gallery.vkt")));
        if (!gallery)
            return nullptr;
        ui::wshow(gallery.get(), 0);
        for (int i = 0; i < 100; ++i) {
            frame();
            if (!near(at(90, 720), BACKGROUND))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return gallery.get();
    }

    std::vector<std::unique_ptr<dir_device_t>> mounts;
    oswindow_t* window = nullptr;
    r_device_t* device = nullptr;
    r_context_t* context = nullptr;
    gfx_path_t path = 0;
    std::vector<uint8_t> pixels;
    int cursor_x = 0, cursor_y = 0;
    owner_ptr_t<ui::template_manager_u> templates;
    owner_ptr_t<ui::window_u> gallery;
};

TEST_F(widget_display_test_t, the_gallery_shows_every_widget_with_the_frame_corners_and_the_portal_child_clipped)
{
    ASSERT_TRUE(open_gallery()) << m_messages.all();
    frame();
    frame();
    // The sample templates load; only the input line's file is still missing.
    EXPECT_FALSE(m_messages.has("[unit]")) << m_messages.all();
    EXPECT_TRUE(m_messages.has("Failed to open file (/ui/template/inputline.vkt)")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[material] Can not open")) << m_messages.all();

    EXPECT_TRUE(near(at(90, 720), {255, 0, 0})) << "text " << text(at(90, 720));
    EXPECT_TRUE(near(at(90, 640), {64, 64, 64})) << "check button " << text(at(90, 640));
    EXPECT_TRUE(near(at(90, 560), {255, 255, 0})) << "push button " << text(at(90, 560));
    EXPECT_TRUE(near(at(210, 710), {0, 255, 0})) << "slider thumb " << text(at(210, 710));
    EXPECT_TRUE(near(at(400, 710), {128, 128, 128})) << "slider track " << text(at(400, 710));

    // The panel frame of the sample template: its corners in the corner colour, its
    // edges between them, its inside see-through over the background.
    auto* panel = static_cast<ui::frame_u*>(gallery->get(5, false));
    ASSERT_TRUE(panel->corner_piece.present && panel->vline_piece.present && panel->hline_piece.present);
    const rgb_t corner = {0x8c, 0x96, 0xaa};
    for (auto [x, y] : {std::pair{604, 736}, std::pair{604, 644}, std::pair{796, 736}, std::pair{796, 644}})
        EXPECT_TRUE(near(at(x, y), corner)) << x << "," << y << " " << text(at(x, y));
    const rgb_t inside = at(700, 680);
    EXPECT_FALSE(near(inside, BACKGROUND)) << text(inside);
    EXPECT_FALSE(near(inside, corner)) << text(inside);

    // The portal's child (magenta, 300 x 200) hangs from the portal's top: inside the
    // portal it shows, beyond the portal's right and bottom edges it is cut off.
    EXPECT_TRUE(near(at(300, 550), {255, 0, 255})) << text(at(300, 550));
    EXPECT_TRUE(near(at(395, 505), {255, 0, 255})) << text(at(395, 505));
    EXPECT_TRUE(near(at(450, 550), BACKGROUND)) << text(at(450, 550));
    EXPECT_TRUE(near(at(300, 450), BACKGROUND)) << text(at(300, 450));
    EXPECT_TRUE(near(at(300, 405), BACKGROUND)) << text(at(300, 405));
}

TEST_F(widget_display_test_t, injected_input_checks_a_button_drags_the_slider_and_tab_enter_clicks)
{
    ASSERT_TRUE(open_gallery()) << m_messages.all();
    frame();

    // Tab focuses the first view of the focus order, the push button; Enter clicks it.
    key(KEY_TAB, true);
    key(KEY_TAB, false);
    frame();
    frame();
    EXPECT_TRUE(gallery->get(3, false)->is_focused());
    key(KEY_ENTER, true);
    frame();
    key(KEY_ENTER, false);
    frame();
    std::vector<act_t> pushes = actions_of(3, 2);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].byte0, 0);

    // A click on the check button checks it: its checked colour and a report of state 1.
    move_to(90, 640);
    frame();
    button(true);
    frame();
    button(false);
    frame();
    frame();
    std::vector<act_t> checks = actions_of(2, 2);
    ASSERT_EQ(checks.size(), 1u) << m_messages.all();
    EXPECT_EQ(checks[0].byte0, 1);
    EXPECT_TRUE(near(at(90, 640), {0, 0, 255})) << text(at(90, 640));

    // The slider's thumb dragged from its start: it follows the pointer while held, then
    // reports its value and the end of the drag.
    auto* slider = static_cast<ui::slider_u*>(gallery->get(4, false));
    move_to(210, 710);
    frame();
    button(true);
    frame();
    EXPECT_TRUE(slider->dragging);
    move_to(360, 710);
    frame();
    frame();
    EXPECT_TRUE(near(at(360, 710), {0, 255, 0})) << "thumb while dragged " << text(at(360, 710));
    EXPECT_TRUE(actions_of(4, 2).empty());
    button(false);
    frame();
    frame();
    EXPECT_FALSE(slider->dragging);
    std::vector<int> codes;
    for (const act_t& a : g_actions)
        if (a.id == 4)
            codes.push_back(a.code);
    EXPECT_EQ(codes, (std::vector<int>{2, 6}));
    ASSERT_EQ(actions_of(4, 2).size(), 1u);
    // 150 of 280 units of travel: 54 of 100.
    EXPECT_EQ(actions_of(4, 2)[0].value, 54);
    EXPECT_TRUE(near(at(360, 710), {0, 255, 0})) << "thumb after the drag " << text(at(360, 710));
    EXPECT_TRUE(near(at(210, 710), {128, 128, 128})) << "track where the thumb was " << text(at(210, 710));
}

}  // namespace

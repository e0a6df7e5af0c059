// widget display test support: the real host with the OpenGL driver and the input driver, a 1024 x 768 window read back each frame, injected input and a recording handler
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "mvshared/render/r_context.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/window.h"
#include "host_api/oswindow.h"
#include "tests/gfxcommon/gfx_test_support.h"

namespace plat {
struct window_t;
}

namespace display_test {

constexpr int WIDTH = 1024, HEIGHT = 768;

// One action the window's handler saw.
struct act_t {
    unsigned id;
    int code;
    int value;
    int byte0;
    int extra;
};
extern std::vector<act_t> g_actions;

// The handler of the test windows ("gallery_log"): records every action but focus and
// pointer traffic.
using morva::ui::handler_u;
class gallery_log_u : public handler_u {
    MV_UNIT_CLASS(gallery_log_u, handler_u)
public:
    bool handle(morva::ui::view_u* view, morva::ui::action_type_t code, morva::ui::act_param_t* param) override;
};

struct rgb_t {
    int r, g, b;
};
bool near(const rgb_t& a, const rgb_t& b, int tolerance = 3);
std::string text(const rgb_t& c);

// The clear colour of every frame.
extern const rgb_t BACKGROUND;

// The real host with the OpenGL driver, image loader and input driver plug-ins, the sample
// data and the test window files (tests/game/data) mounted, a 1024 x 768 main window
// (reference units are pixels) with its input through the input driver, the shader library
// as the game starts it, the widget classes and the interface manager with the sample
// templates.
class display_fixture_t : public gfx_host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    plat::window_t* platform();

    // One frame of the host, then the interface drawn over a cleared picture and read back.
    void frame();
    // The colour at reference (x, y); the picture's rows run from the top.
    rgb_t at(int x, int y) const;
    // How many pixels of the rectangle (reference units, y up) are near the colour.
    int count_near(int left, int right, int top, int bottom, const rgb_t& colour, int tolerance = 3) const;

    // The pointer moved to reference (x, y): the input driver sees the motion relative to
    // the last place.
    void move_to(int x, int y);
    void button(bool down);
    // A click at reference (x, y): the pointer moved there, the primary button pressed and
    // released, a frame after each step.
    void click_at(int x, int y);
    // A few frames with pauses, so the X server's events of one step arrive before the next.
    void settle();
    // A click at reference (x, y) on a view that takes the focus a click needs as the pointer
    // enters it: the pointer enters, moves on by one, then the button goes down and up, the
    // frames settling after each step.
    void click_entering(int x, int y);
    // A key by its set-1 code; text, when given, is what the press typed.
    void key(uint8_t code, bool down, const char* text = nullptr);
    // Steps of the wheel: negative turn it backward (toward the user).
    void wheel(int steps);

    std::vector<act_t> actions_of(unsigned id, int code) const;

    // Frames until the pixel at reference (x, y) is no longer the background: until the
    // X server shows a new window its pixels are not the picture's. Gives up after a
    // thousand frames; the caller's checks then fail.
    void frames_until_drawn(int x, int y);
    // Inserts and shows the window of the file, then draws until the X server shows the
    // window (the pixel at probe is no longer the background): until then its pixels are
    // not the picture's.
    morva::ui::window_u* open_window(const char* path, int probe_x, int probe_y);

    std::vector<std::unique_ptr<morva::dir_device_t>> mounts;
    morva::oswindow_t* window = nullptr;
    morva::r_device_t* device = nullptr;
    morva::r_context_t* context = nullptr;
    morva::gfx_path_t path = 0;
    std::vector<uint8_t> pixels;
    int cursor_x = 0, cursor_y = 0;
    morva::owner_ptr_t<morva::ui::template_manager_u> templates;
    morva::owner_ptr_t<morva::ui::window_u> shown;
};

}  // namespace display_test

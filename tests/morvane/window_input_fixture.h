// window and input test support: a host with its input set up, a main window and injected events
#pragma once
#include "drivers/inpcommon/inp_device.h"
#include "host_api/host_api_exports.h"
#include "host_api/oswindow.h"
#include "morvane/host.h"
#include "platform/window/window.h"
#include "tests/morvane/host_test_support.h"

// Impulse codes named for the tests.
constexpr int32_t IMP_STEER = 0;
constexpr int32_t IMP_BRAKE = 1;

// The host of host_test_t with the input set-up, the window manager, a 400 x 300 main
// window, the input process and input selected with i_device "os" and activated through
// the focus path. TearDown ends the processes and takes windows and input down.
class window_input_test_t : public host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // Selects input again with the device name (i_device).
    void select_input(const char* device);
    // Injects a key of the set-1 key code into the main window.
    void key(uint8_t key_code, bool down, const char* text = nullptr);
    // Activates or deactivates the main window as a focus change does, and pumps; the
    // window's reactions to activation are no longer held afterwards.
    void focus(bool activated);
    // One frame of the main loop.
    void frame() { morva::host_frame(); }
    // Runs a console line at once.
    void run(const char* line);
    morva::inp_trigger_t* trigger(const char* name) { return _inp_get_trigger_name(name); }
    plat::window_t* platform() { return static_cast<plat::window_t*>(m_window->platform); }

    morva::oswindow_t* m_window = nullptr;
};

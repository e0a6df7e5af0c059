// window and input test support: a host with its input set up, a main window and injected events
#include <cstdlib>

#include "tests/morvane/window_input_fixture.h"

#include "morvane/host.h"
#include "morvane/inp_host.h"
#include "mvcore/strings/string.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "platform/keys/keys.h"
#include "platform/window/window_events.h"
#include "platform/window/window_inject.h"

using namespace morva;

namespace {
const inp_impulse_name_t IMPULSES[] = {{IMP_STEER, "steer"}, {IMP_BRAKE, "brake"}, {0, nullptr}};
}

void window_input_test_t::SetUp()
{
    host_test_t::SetUp();
    // The X server of the tests only: no probing for other display servers, whose
    // client libraries leave allocations behind when they are unloaded again.
    setenv("SDL_VIDEODRIVER", "x11", 0);
    inp_setup();
    ASSERT_TRUE(oswindow_init(string("input tests"), "", 0));
    m_window = oswindow_create(OSWINDOW_MAIN, string(""), 0, 400, 300, false);
    ASSERT_NE(m_window, nullptr);
    oswindow_activate_main_window();
    inp_init_devices();
    select_input("os");
    focus(true);
    // The X server is shared: focus changes of other windows must not switch input off
    // under the tests. A real focus change in the same pump may have done so already.
    oswindow_hold_reactions(true);
    if (!inp_is_active())
        inp_set_active(true);
}

void window_input_test_t::TearDown()
{
    process_terminate_all();
    run_until_empty();
    oswindow_shutdown();
    inp_teardown();
    host_test_t::TearDown();
}

void window_input_test_t::select_input(const char* device)
{
    cvar_get("i_device")->set(device);
    inp_init_input(IMPULSES);
}

void window_input_test_t::key(uint8_t key_code, bool down, const char* text)
{
    ASSERT_TRUE(plat::window_inject_key(platform(), plat::keys_to_native(key_code), down, text));
}

void window_input_test_t::focus(bool activated)
{
    oswindow_hold_reactions(false);
    plat::window_inject_state(platform(), activated ? plat::window_event_kind_t::activated
                                                    : plat::window_event_kind_t::deactivated);
    oswindow_process_message_queue();
}

void window_input_test_t::run(const char* line)
{
    _cmd_execute(string(line), CMD_IMMEDIATE);
}

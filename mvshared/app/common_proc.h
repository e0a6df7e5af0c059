// application process: the base of a game's main process, owning the render driver, the main window and its context
#pragma once
#include <cstdint>

#include "host_api/host_api_types.h"
#include "mvcore/mvutils/ufs/std_mount.h"
#include "mvshared/app/gfx_mode.h"
#include "mvshared/process/vprocess.h"

namespace morva {

// The main process of an application. Beside the process it holds the graphics: the
// render driver and device chosen by name, the video mode, the main window with its
// framebuffer context, and a small placeholder window that stands in for the main window
// while a full-screen application is in the background with its graphics released
// ("frozen"). It also runs the start-up command file and keeps the application's mounts.
// Messages about the video set-up carry the tag "[vid]".
class common_proc_t : public vprocess_t {
public:
    // Graphics down, active, not frozen, main window kind 2; named "[common_proc]".
    explicit common_proc_t(int32_t priority);
    ~common_proc_t() override {}

    // Takes the mode and the main window kind (true: kind 2, false: kind 3), sets the
    // video up, then makes the placeholder window (kind 5, 1 by 1, also when the set-up
    // failed). The result is the set-up's.
    virtual bool init_gfx2(const gfx_mode_t& wanted, bool kind_flag);
    // Destroys the placeholder and takes the video down for good.
    virtual void shutdown_gfx2();
    // Takes the mode and sets the video up again after a freeze.
    virtual bool thaw_gfx2(const gfx_mode_t& wanted);
    // Takes the video down, keeping the placeholder.
    virtual void freeze_gfx2();
    // The application gained (true) or lost the foreground. Losing it in full screen
    // releases the graphics and shows the placeholder; regaining it brings them back.
    // Input, sound, drawing and the host's idling follow the flag. False only when the
    // graphics could not be brought back: the active flag then stays as it was.
    virtual bool change_application_active(bool now_active);

    // Runs "/autoexec.cfg" of the union file system line by line as console commands;
    // problems are reported with this process's name and never stop it.
    void run_autoexec();

    r_driver_t* driver = nullptr;    // null while the graphics are down
    r_device_t* device = nullptr;    // null while the graphics are down
    r_context_t* context = nullptr;  // the main window's framebuffer context
    gfx_mode_t mode;                 // the mode asked for, changed by the fall-backs
    bool active = true;              // the application has the foreground
    bool frozen = false;             // graphics released while in the background
    oswindow_t* placeholder = nullptr;
    bool main_window_kind = true;    // true: the main window is of kind 2, else 3
    std_mount_t mounts;

protected:
    // Chooses driver, device, display mode and pixel format, makes the main window and its
    // context current with its initial state, and shows the window. On any failure the
    // device is shut down again and driver and device are forgotten.
    bool setup_video();
    // Frees the hardware copies of every resource, destroys the context and the main
    // window and shuts mode and device down; nothing without a device.
    void shutdown_video();

private:
    // The index of the device's display mode for the current width, height and depth
    // whose refresh rate the desktop (or, without one, 85 Hz) allows, with the fall-backs
    // to 640 x 480 at 16 bits and then to mode 0; -1 when there is none.
    int32_t find_video_mode();
    int32_t match_video_mode();
    // Sets the mode index, retrying at the default refresh rate and, in a window, in full
    // screen.
    bool init_video_mode(int32_t index);
    // Undoes a set-up that failed after the device was initialised.
    void abandon_video(bool mode_set);
};

}  // namespace morva

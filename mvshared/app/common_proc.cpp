// application process: graphics up and down, freezing in the background, and the start-up command file
#include "mvshared/app/common_proc.h"

#include <cinttypes>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/string.h"

namespace morva {

namespace {

// The placeholder window: shown minimised, never activated.
constexpr int32_t WINDOW_KIND_PLACEHOLDER = 5;
// The command executor takes the block's size as a signed 32-bit count.
constexpr uint64_t AUTOEXEC_SIZE_LIMIT = 0x7FFFFFFFu;

}  // namespace

common_proc_t::common_proc_t(int32_t priority) : vprocess_t(priority)
{
    set_name("[common_proc]");
}

bool common_proc_t::init_gfx2(const gfx_mode_t& wanted, bool kind_flag)
{
    mode = wanted;
    main_window_kind = kind_flag;
    const bool result = setup_video();
    placeholder = oswindow_create(WINDOW_KIND_PLACEHOLDER, string(""), 0, 1, 1, false);
    return result;
}

void common_proc_t::shutdown_gfx2()
{
    if (placeholder) {
        oswindow_destroy(placeholder);
        placeholder = nullptr;
    }
    shutdown_video();
}

bool common_proc_t::thaw_gfx2(const gfx_mode_t& wanted)
{
    mode = wanted;
    return setup_video();
}

void common_proc_t::freeze_gfx2()
{
    shutdown_video();
}

bool common_proc_t::change_application_active(bool now_active)
{
    if (now_active) {
        if (frozen) {
            const gfx_mode_t remembered = mode;
            if (!thaw_gfx2(remembered))
                return false;
            if (placeholder)
                oswindow_hide(placeholder);
            frozen = false;
        }
        inp_set_active(true);
        snd_device_revive();
    } else {
        if (mode.full_screen) {
            // The placeholder stands in for the main window while it is gone; activation
            // messages caused by the teardown itself are ignored.
            if (placeholder)
                oswindow_show(placeholder);
            frozen = true;
            oswindow_hide(nullptr);
            oswindow_hold_reactions(true);
            freeze_gfx2();
            oswindow_hold_reactions(false);
        }
        snd_device_suspend();
    }
    active = now_active;
    gfx_set_active(!frozen);
    sys_pause(!active);
    return true;
}

void common_proc_t::run_autoexec()
{
    auto_ptr_t<file_t> file(fs_open(string("/autoexec.cfg"), FS_REALM_UFS));
    if (!file) {
        error("Failed to open /autoexec.cfg");
        return;
    }
    const uint64_t size = file->size();
    if (size >= AUTOEXEC_SIZE_LIMIT) {
        error("Failed to open /autoexec.cfg. Too big! (%" PRIu64 ")", size);
        return;
    }
    char* text = new (std::nothrow) char[size + 1];
    if (!text) {
        error("Failed to read /autoexec.cfg");
        return;
    }
    if (file->read(text, uint32_t(size))) {
        text[size] = 0;
        _cmd_execute_block(text, int32_t(size));
    } else {
        error("Failed to read /autoexec.cfg");
    }
    delete[] text;
}

}  // namespace morva

// test plug-in: selects the sound device, plays "/play.ogg" of the folder named by t_sound_dir through a sound unit, then quits
#include <new>

#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

// The longest the sound may take, in seconds of the process clock.
constexpr double PLAY_TIME_MAX = 20.0;

// The handler polls a sound through to its end. The first call runs start(), which mounts the
// folder, opens the sound devices and requests the sound; later calls advance the sound state and
// look at the unit's flags. Success, failure and timeout all leave through finish(), which sets
// m_done so that further calls do nothing.
class play_proc_t : public vprocess_t {
public:
    play_proc_t() : vprocess_t(-10) { set_name("sndmod"); }
    ~play_proc_t() override
    {
        // m_folder is still null if start() found no t_sound_dir. The device is unmounted before
        // it is deleted, so the file system is not left with a dead pointer.
        if (m_folder) {
            ufs_unmount_device(m_folder);
            delete m_folder;
        }
    }

    void handler() override
    {
        if (m_done)
            return;
        if (!m_unit && !start())
            return;
        snd_update_state();
        // start() sets this flag, and its disappearance is taken as the end of the sound. It is
        // tested before the clock, so a sound that ends just as the limit passes still counts as
        // finished.
        if (!(m_unit->flags & SOUND_REQUESTED)) {
            message("sound finished");
            finish();
        } else if (accumulated_time > PLAY_TIME_MAX) {
            error("the sound did not end in time");
            finish();
        }
    }

private:
    bool start()
    {
        cvar_t* folder = cvar_get("t_sound_dir");
        if (!folder) {
            error("no t_sound_dir");
            finish();
            return false;
        }
        m_folder = new dir_device_t(string(folder->get_text()), true);
        if (!ufs_mount_device(m_folder, "", 100)) {
            finish();
            return false;
        }
        if (!snd_init_devices()) {
            error("no sound device");
            finish();
            return false;
        }
        m_unit = _snd_create("/play.ogg", 0, -1);
        if (!m_unit) {
            finish();
            return false;
        }
        // This reference is the process's own; finish() gives it back with release_owned().
        m_unit->add_ref();
        m_unit->flags |= SOUND_REQUESTED;
        return true;
    }

    void finish()
    {
        m_done = true;
        // The unit is let go while the sound devices are still open. It is null when start()
        // failed before creating it.
        if (m_unit) {
            m_unit->release_owned();
            m_unit = nullptr;
        }
        snd_shutdown_devices();
        process_terminate_all();
    }

    dir_device_t* m_folder = nullptr;
    sound_u* m_unit = nullptr;
    bool m_done = false;
};

class sndmod_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_process(host);
        host_api_bind_snd(host);
        return true;
    }

    bool dl_execute(void*, void*, unsigned code, void*) override
    {
        if (code != 0)
            return false;
        // A failed allocation gives null instead of an exception, and the && then skips
        // process_add, so the caller gets false.
        play_proc_t* process = new (std::nothrow) play_proc_t;
        return process && process_add(process, nullptr) != nullptr;
    }
};

sndmod_ops_t sndmod_ops;

}  // namespace

extern "C" __attribute__((visibility("default"))) dl_ops_t* sndmod_get_dl_ops()
{
    return &sndmod_ops;
}

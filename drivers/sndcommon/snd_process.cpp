// the sound process: "__snd_proc", whose end destroys the sound units left over
#include "drivers/sndcommon/snd_process.h"

#include <new>

#include "host_api/host_api_binder.h"
#include "mvshared/process/vprocess.h"

namespace morva {

namespace {

class snd_proc_t : public vprocess_t {
public:
    snd_proc_t() : vprocess_t(0) { set_name("__snd_proc"); }

    // On reaching the terminating state the host's sound units are finished, once.
    void system() override
    {
        if (state == VPROCESS_TERMINATING && !m_finished) {
            m_finished = true;
            if (snd_finish)
                snd_finish();
        }
        vprocess_t::system();
    }

private:
    bool m_finished = false;
};

}  // namespace

void snd_proc_init()
{
    snd_proc_t* process = new (std::nothrow) snd_proc_t;
    if (process_add && !process_add(process, nullptr))
        delete process;
}

}  // namespace morva

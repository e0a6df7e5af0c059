// the sound driver's device: the mixer's output, its primary format from the cvars, the listener
#include "drivers/dsdrv/dsdrv_device.h"

#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"

namespace morva {

// Opens the mixer through the platform's audio layer, sets its primary format from the cvars
// below, passes it the listener and creates buffers on it. init links the host's variables, opens
// the mixer, sets the format and then locks the guard. shutdown undoes whichever of these steps
// took place, going by m_audio, m_holding and m_linked, so the failure paths of init can call it
// too. apply_listener, commit_deferred and create_buffer return early while m_audio is null.
cvar_t dsdrv_reverse_stereo = {"dsdrv_reverse_stereo", "0", CVAR_INT, nullptr, 1, 0};
cvar_t dsdrv_mix_rate = {"dsdrv_mix_rate", "44100", CVAR_INT, nullptr, 1, 0};
cvar_t dsdrv_mix_depth = {"dsdrv_mix_depth", "16", CVAR_INT, nullptr, 1, 0};
cvar_t dsdrv_mix_channels = {"dsdrv_mix_channels", "2", CVAR_INT, nullptr, 1, 0};

namespace {

// The host's variables that forward to the module's while the device is initialised.
struct cvar_pair_t {
    const char* host_name;
    cvar_t* module_cvar;
};
const cvar_pair_t linked_cvars[] = {{"s_reverse_stereo", &dsdrv_reverse_stereo},
                                    {"s_mix_rate", &dsdrv_mix_rate},
                                    {"s_mix_depth", &dsdrv_mix_depth},
                                    {"s_mix_channels", &dsdrv_mix_channels}};

void link_cvars(bool on)
{
    // The host functions are tested before use, and a variable the host does not have is skipped,
    // so linking is optional: without it the driver runs on its own cvars.
    if (!cvar_get)
        return;
    for (const cvar_pair_t& pair : linked_cvars) {
        cvar_t* host = cvar_get(pair.host_name);
        if (!host)
            continue;
        if (on && cvar_link)
            cvar_link(host, pair.module_cvar);
        else if (!on && cvar_unlink)
            cvar_unlink(host);
    }
}

// A cvar's value at the end of its chain, read as a C integer (decimal, 0x hex, 0 octal).
int32_t cvar_number(const cvar_t& cvar)
{
    // With registry_hash 0 the value is parsed from the default text, so the mix rate then reads
    // as 44100 and the depth as 16.
    return cvar.registry_hash != 0 ? cvar.get_int() : static_cast<int32_t>(strtol(cvar.default_text, nullptr, 0));
}

void list_device(const char* description, const char* module, void*)
{
    message("[dsdrv] Available device : %s (%s).", description, module);
}

plat::audio_vector_t to_mixer_space(const float* v)
{
    plat::audio_vector_t out;
    out.x = v[0];
    out.y = v[1];
    // The mixer's z axis points the other way: (1, 2, -3) becomes (1, 2, 3). Positions, velocities
    // and directions all have to pass through here, or they would disagree about front and back.
    out.z = -v[2];
    return out;
}

plat::audio_vector_t to_mixer_space(const vec3& v)
{
    return to_mixer_space(v.data());
}

}  // namespace

dsdrv_device_t::dsdrv_device_t(vprocess_t* guard, bool headless) : m_guard(guard), m_headless(headless)
{
    name = "dsdrv";
}

dsdrv_device_t::~dsdrv_device_t()
{
    // After a failed init m_audio is already null and nothing is left to undo. Otherwise shutdown
    // may unlock m_guard, so the guard must outlive the device.
    if (m_audio)
        shutdown();
}

plat::audio_result_t dsdrv_device_t::open_audio(plat::audio_device_t** out) const
{
    if (!m_headless)
        return plat::audio_open_device(out);
    plat::audio_format_t format;
    return plat::audio_open_headless(format, out);
}

bool dsdrv_device_t::detect()
{
    // The trial open uses a local pointer and releases it at once, so detection leaves m_audio and
    // the device's state as they were.
    plat::audio_device_t* audio = nullptr;
    plat::audio_result_t result = open_audio(&audio);
    if (result != plat::audio_result_t::ok) {
        error("[dsdrv] Error creating DirectSound [%s].", plat::audio_result_text(result));
        return false;
    }
    audio->release();
    return true;
}

bool dsdrv_device_t::init()
{
    sound::device_t::init();
    if (!m_headless)
        plat::audio_list_devices(list_device, nullptr);
    link_cvars(true);
    // Set before the mixer is opened, so that shutdown also unlinks the variables when the open
    // fails.
    m_linked = true;

    plat::audio_result_t result = open_audio(&m_audio);
    if (result != plat::audio_result_t::ok) {
        error("[dsdrv] Error creating DirectSound [%s].", plat::audio_result_text(result));
        // Cleared so that shutdown does not release whatever the failed open may have left in the
        // pointer.
        m_audio = nullptr;
        shutdown();
        return false;
    }
    plat::audio_format_t format;
    // The values go to the mixer as read, apart from the narrowing casts; a format that
    // set_primary_format refuses ends init with the mixer released again.
    format.channels = static_cast<uint16_t>(cvar_number(dsdrv_mix_channels));
    format.rate = static_cast<uint32_t>(cvar_number(dsdrv_mix_rate));
    format.bits = static_cast<uint16_t>(cvar_number(dsdrv_mix_depth));
    result = m_audio->set_primary_format(format);
    if (result != plat::audio_result_t::ok) {
        error("[dsdrv] Error setting primary buffer format [%s].", plat::audio_result_text(result));
        shutdown();
        return false;
    }
    message("[dsdrv] Initialization OK.");
    state = HW_DEVICE_RUNNING;
    // The lock is taken only once everything has succeeded, and m_holding keeps it to one lock per
    // shutdown.
    if (m_guard && !m_holding) {
        m_guard->lock();
        m_holding = true;
    }
    return true;
}

void dsdrv_device_t::shutdown()
{
    if (m_audio) {
        m_audio->release();
        m_audio = nullptr;
    }
    state = HW_DEVICE_NOT_INITIALISED;
    if (m_holding) {
        // Cleared before the unlock, so a shutdown entered again from there would not unlock
        // twice.
        m_holding = false;
        m_guard->unlock();
    }
    if (m_linked) {
        link_cvars(false);
        m_linked = false;
    }
    sound::device_t::shutdown();
}

void dsdrv_device_t::apply_listener()
{
    if (!m_audio)
        return;
    const sound::listener_t& l = listener;
    quat_t orientation(l.orientation[0], l.orientation[1], l.orientation[2], l.orientation[3]);
    bool reversed = snd_is_stereo_reversed && snd_is_stereo_reversed();
    plat::audio_listener_t out;
    out.position = to_mixer_space(l.position);
    out.velocity = to_mixer_space(l.velocity);
    // With no rotation the listener faces (0, 0, -1), which reaches the mixer as (0, 0, 1).
    out.front = to_mixer_space(orientation.rotate(vec3(0, 0, -1)));
    // Turning the top vector over while the front stays the same swaps left and right, which is
    // how reversed stereo is done.
    out.top = to_mixer_space(orientation.rotate(vec3(0, reversed ? -1.0f : 1.0f, 0)));
    out.distance_factor = l.distance_factor;
    out.rolloff_factor = l.rolloff_factor;
    out.doppler_factor = l.doppler_factor;
    plat::audio_result_t result = m_audio->set_listener(out, true);
    if (result != plat::audio_result_t::ok)
        error("[dsdrv] Setting of listener data failed [%s].", plat::audio_result_text(result));
}

void dsdrv_device_t::commit_deferred()
{
    if (m_audio)
        m_audio->commit_deferred();
}

sound::buffer_t* dsdrv_device_t::create_buffer(const string& file, uint32_t flags)
{
    if (!m_audio)
        return nullptr;
    dsdrv_buffer_t* buffer = new (std::nothrow) dsdrv_buffer_t(flags, m_audio);
    if (!buffer)
        return nullptr;
    if (!buffer->bind(file, flags)) {
        delete buffer;
        return nullptr;
    }
    // Linked only after a successful bind, so the device's list does not receive a buffer that is
    // about to be deleted.
    link_buffer(buffer);
    return buffer;
}

void dsdrv_device_t::destroy_buffer(sound::buffer_t* buffer)
{
    if (!buffer)
        return;
    // Unlinked first, while the object still exists, so that the list is not left pointing at
    // freed memory.
    unlink_buffer(buffer);
    delete buffer;
}

}  // namespace morva

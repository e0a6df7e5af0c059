// audio device: output format, buffer creation and duplication, the listener and deferred commits
#include "platform/audio/audio_objects.h"

#include <cmath>
#include <new>

namespace plat::audio_detail {

namespace {

// The largest buffer the mixer accepts (256 MB less one byte).
constexpr uint32_t max_buffer_bytes = 0x0FFFFFFF;

// The limits match the mixer: its accumulator holds two channels per frame, its output is 8 or 16
// bits wide, and mix_voice divides by the rate, which must not be zero.
bool valid_output_format(const audio_format_t& f)
{
    return (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) && f.rate >= 8000 &&
           f.rate <= 192000;
}

bool finite(const audio_vector_t& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The rolloff and doppler factors need no isfinite test, since a NaN fails the comparisons and
// infinity exceeds 10.
bool valid_listener(const audio_listener_t& l)
{
    return finite(l.position) && finite(l.velocity) && finite(l.front) && finite(l.top) &&
           std::isfinite(l.distance_factor) && l.distance_factor > 0 && l.rolloff_factor >= 0 &&
           l.rolloff_factor <= 10 && l.doppler_factor >= 0 && l.doppler_factor <= 10;
}

}  // namespace

void release_store(sample_store_t* store)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last user.
    if (store->refs.fetch_sub(1) == 1) {
        delete[] store->frames;
        delete store;
    }
}

device_impl_t::device_impl_t(const audio_format_t& format, bool headless) : headless_(headless)
{
    mixer.format = format;
}

device_impl_t::~device_impl_t()
{
    // output_ is null for a headless device or after a failed opening, and output_close ignores
    // null.
    output_close(output_);
}

void device_impl_t::release() { drop_ref(); }
void device_impl_t::add_ref() { refs_.fetch_add(1); }

// The count starts at 1 for the caller, and each buffer adds one. A device released before its
// buffers therefore lives until the last of them goes.
void device_impl_t::drop_ref()
{
    if (refs_.fetch_sub(1) == 1)
        delete this;
}

audio_result_t device_impl_t::open_output()
{
    return output_open(&mixer, &output_);
}

// Switches the format in steps: close the output, change the format and gains under the lock, then
// reopen. If reopening fails, the old format is put back and opened again. A headless device only
// changes the format and gains.
audio_result_t device_impl_t::set_primary_format(const audio_format_t& format)
{
    if (!valid_output_format(format))
        return audio_result_t::invalid_param;
    // primary_format takes the lock itself, and the mutex is not recursive, so this must run
    // before the lock is held here.
    audio_format_t old = primary_format();
    if (old.rate == format.rate && old.channels == format.channels && old.bits == format.bits)
        return audio_result_t::ok;
    // Closing waits for the output thread, which needs the lock: close before taking it.
    if (!headless_) {
        output_close(output_);
        // The closed output is already freed; clearing the pointer keeps the destructor from
        // closing it again.
        output_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> hold(mixer.lock);
        mixer.format = format;
        for (voice_t* voice : mixer.voices)
            mixer.update_gains(*voice);  // panning depends on the channel count
    }
    if (headless_)
        return audio_result_t::ok;
    // Called without the lock, because the callback thread starts pulling frames and needs it.
    audio_result_t result = open_output();
    if (result != audio_result_t::ok) {
        // Go back to the format that worked, so the device keeps sounding.
        {
            std::lock_guard<std::mutex> hold(mixer.lock);
            mixer.format = old;
            for (voice_t* voice : mixer.voices)
                mixer.update_gains(*voice);
        }
        // The caller still gets the error for the requested format, even when the old one opens
        // again.
        open_output();
    }
    return result;
}

audio_format_t device_impl_t::primary_format() const
{
    std::lock_guard<std::mutex> hold(mixer.lock);
    return mixer.format;
}

// Takes over one store reference in every outcome: the new buffer keeps it, or a failed allocation
// releases it here. Callers must not release the store afterwards.
audio_result_t device_impl_t::new_buffer(sample_store_t* store, const voice_t& model, audio_buffer_t** out)
{
    buffer_impl_t* buffer = new (std::nothrow) buffer_impl_t(this, store, model);
    if (!buffer) {
        release_store(store);
        return audio_result_t::out_of_memory;
    }
    // The buffer's hold on the device, given back by drop_ref in the buffer's release.
    add_ref();
    std::lock_guard<std::mutex> hold(mixer.lock);
    // The gains are computed before the voice is listed, since a copied model may carry gains from
    // an older state.
    mixer.update_gains(buffer->voice);
    mixer.voices.push_back(&buffer->voice);
    *out = buffer;
    return audio_result_t::ok;
}

audio_result_t device_impl_t::create_buffer(const audio_format_t& format, uint32_t bytes, uint32_t flags,
                                            audio_buffer_t** out)
{
    if (!out)
        return audio_result_t::invalid_param;
    *out = nullptr;
    // Buffers are 16-bit only, because the mixer reads the store as int16_t; 8 bits is possible
    // only for the output.
    if ((format.channels != 1 && format.channels != 2) || format.bits != 16 ||
        format.rate < audio_frequency_min || format.rate > audio_frequency_max)
        return audio_result_t::invalid_param;
    // Whole frames only, so the ring wraps on a frame boundary. Zero is refused because mix_voice
    // needs at least one frame to read.
    if (bytes == 0 || bytes > max_buffer_bytes || bytes % format.block_align() != 0)
        return audio_result_t::invalid_param;
    // No flag other than the 3D one is accepted, and a 3D buffer must be mono.
    if ((flags & ~audio_buffer_3d) != 0 || ((flags & audio_buffer_3d) && format.channels != 1))
        return audio_result_t::invalid_param;

    // The store starts with one reference, which new_buffer passes to the buffer.
    sample_store_t* store = new (std::nothrow) sample_store_t;
    if (!store)
        return audio_result_t::out_of_memory;
    // The trailing parentheses zero the samples, so a buffer played before it is filled is silent.
    store->frames = new (std::nothrow) int16_t[bytes / 2]();
    if (!store->frames) {
        delete store;
        return audio_result_t::out_of_memory;
    }
    store->bytes = bytes;

    voice_t model;
    model.format = format;
    model.frames = bytes / format.block_align();
    model.flags = flags;
    model.frequency = format.rate;
    return new_buffer(store, model, out);
}

// Makes a second voice on the same frames: samples written through either buffer are heard in
// both, while position, volume, frequency and 3D settings are separate from then on.
audio_result_t device_impl_t::duplicate_buffer(audio_buffer_t* source, audio_buffer_t** out)
{
    if (!out)
        return audio_result_t::invalid_param;
    *out = nullptr;
    // Every audio_buffer_t is a buffer_impl_t; one of another device is refused.
    buffer_impl_t* original = static_cast<buffer_impl_t*>(source);
    // The copy below is made under this device's lock, which does not guard the voice of another
    // device.
    if (!original || original->device != this)
        return audio_result_t::invalid_param;
    voice_t model;
    {
        // Held only for the copy, because new_buffer takes the same lock.
        std::lock_guard<std::mutex> hold(mixer.lock);
        model = original->voice;
    }
    // The duplicate starts stopped at the first frame; volume, frequency and 3D settings,
    // including ones still pending, carry over.
    model.position = 0;
    model.playing = model.looping = false;
    // Counted before new_buffer, which owns this reference and drops it on failure.
    model.store->refs.fetch_add(1);
    return new_buffer(model.store, model, out);
}

audio_result_t device_impl_t::set_listener(const audio_listener_t& listener, bool deferred)
{
    if (!valid_listener(listener))
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(mixer.lock);
    // The listener in force and the gains stay as they are until commit_deferred, so several
    // changes can take effect in one mix.
    if (deferred) {
        mixer.pending_listener = listener;
        mixer.listener_pending = true;
        return audio_result_t::ok;
    }
    mixer.listener = listener;
    // An immediate listener replaces a waiting one, so a later commit cannot bring the old one
    // back.
    mixer.listener_pending = false;
    // Every voice is refreshed because the gains of 3D voices depend on the listener; for the
    // others the result is unchanged.
    for (voice_t* voice : mixer.voices)
        mixer.update_gains(*voice);
    return audio_result_t::ok;
}

// Returns a pending listener ahead of the one in force, as get_source does for a buffer.
audio_listener_t device_impl_t::listener() const
{
    std::lock_guard<std::mutex> hold(mixer.lock);
    return mixer.listener_pending ? mixer.pending_listener : mixer.listener;
}

audio_result_t device_impl_t::commit_deferred()
{
    std::lock_guard<std::mutex> hold(mixer.lock);
    // The lock spans the whole commit, so no mix hears some voices updated and others not.
    mixer.commit();
    return audio_result_t::ok;
}

audio_result_t device_impl_t::mix(void* out, uint32_t frames)
{
    // Only a headless device is pulled by its caller; out must have room for the given number of
    // frames in the primary format.
    if (!headless_)
        return audio_result_t::bad_call;  // the sound card pulls its own frames
    if (!out)
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(mixer.lock);
    mixer.mix(out, frames);
    return audio_result_t::ok;
}

}  // namespace plat::audio_detail

namespace plat {

const char* audio_result_text(audio_result_t result)
{
    // There is no default case; a value outside the enumerators falls through to the unknown text.
    switch (result) {
    case audio_result_t::ok: return "AUDIO_OK";
    case audio_result_t::no_device: return "AUDIO_E_NODEVICE";
    case audio_result_t::invalid_param: return "AUDIO_E_INVALIDPARAM";
    case audio_result_t::bad_call: return "AUDIO_E_INVALIDCALL";
    case audio_result_t::no_3d: return "AUDIO_E_NO3D";
    case audio_result_t::out_of_memory: return "AUDIO_E_OUTOFMEMORY";
    }
    return "AUDIO_E_UNKNOWN";
}

audio_result_t audio_list_devices(void (*fn)(const char*, const char*, void*), void* user)
{
    if (!fn)
        return audio_result_t::invalid_param;
    return audio_detail::output_list_devices(fn, user);
}

audio_result_t audio_open_device(audio_device_t** out)
{
    if (!out)
        return audio_result_t::invalid_param;
    *out = nullptr;
    auto* device = new (std::nothrow) audio_detail::device_impl_t(audio_format_t{}, false);
    if (!device)
        return audio_result_t::out_of_memory;
    audio_result_t result = device->open_output();
    if (result != audio_result_t::ok) {
        // Drops the only reference, which deletes the device; the caller's pointer stays null.
        device->release();
        return result;
    }
    *out = device;
    return audio_result_t::ok;
}

audio_result_t audio_open_headless(const audio_format_t& format, audio_device_t** out)
{
    if (!out)
        return audio_result_t::invalid_param;
    *out = nullptr;
    if (!audio_detail::valid_output_format(format))
        return audio_result_t::invalid_param;
    // No output is opened, so time advances only when the caller asks for frames through mix.
    auto* device = new (std::nothrow) audio_detail::device_impl_t(format, true);
    if (!device)
        return audio_result_t::out_of_memory;
    *out = device;
    return audio_result_t::ok;
}

}  // namespace plat

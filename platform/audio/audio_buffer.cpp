// audio buffer: locking regions of the ring, playing, cursors, volume, frequency and 3D settings
#include "platform/audio/audio_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace plat::audio_detail {

namespace {

// Implements a buffer as a ring of 16-bit frames that the mixer plays as one voice. Playback state
// and settings change under the mixer's lock, which is also held while mixing, so a change lands
// between two mixes. Sample data travels through a private copy: lock copies a region out, the
// caller edits it, and unlock writes it back, so unlock needs a successful lock before it. A new
// volume or an immediate 3D change ends in update_gains, which stores the gains that the mix
// applies. Release unlists the voice before its frames can be freed.
bool valid_source(const audio_source_t& s)
{
    auto finite = [](const audio_vector_t& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    };
    return finite(s.position) && finite(s.velocity) && std::isfinite(s.min_distance) &&
           std::isfinite(s.max_distance) && s.min_distance > 0 && s.max_distance >= s.min_distance;
}

}  // namespace

// Takes over one reference to the store, which release gives back. The voice stays unheard until
// new_buffer lists it in the mixer.
buffer_impl_t::buffer_impl_t(device_impl_t* owner, sample_store_t* store, const voice_t& model)
    : device(owner), voice(model)
{
    // The store in the model is replaced, so create_buffer can pass a model without one.
    voice.store = store;
}

buffer_impl_t::~buffer_impl_t()
{
    // A region still locked at release is dropped without being written back.
    delete[] staging_;
}

void buffer_impl_t::release()
{
    {
        // Once the voice is unlisted under the lock, no mix can reach it, and the frames can go.
        std::lock_guard<std::mutex> hold(device->mixer.lock);
        auto& voices = device->mixer.voices;
        voices.erase(std::find(voices.begin(), voices.end(), &voice));
    }
    release_store(voice.store);
    // Kept in a local because the member dies with this object. drop_ref comes last and outside
    // the lock, since it may delete the device and the mutex with it.
    device_impl_t* owner = device;
    delete this;
    owner->drop_ref();
}

// These three getters take no lock because the store, format and flags stay fixed after
// construction.
uint32_t buffer_impl_t::bytes() const { return voice.store->bytes; }
audio_format_t buffer_impl_t::format() const { return voice.format; }
uint32_t buffer_impl_t::flags() const { return voice.flags; }

audio_result_t buffer_impl_t::lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                                   uint32_t* bytes2)
{
    if (!part1 || !bytes1)
        return audio_result_t::invalid_param;
    *part1 = nullptr;
    *bytes1 = 0;
    if (part2)
        *part2 = nullptr;
    if (bytes2)
        *bytes2 = 0;
    if (staging_)
        return audio_result_t::bad_call;  // already locked
    const uint32_t size = voice.store->bytes;
    if (offset >= size || bytes == 0 || bytes > size)
        return audio_result_t::invalid_param;
    // A region running past the end continues at the start of the ring. With size 1000, offset 900
    // and 300 bytes, first is 100 and second is 200.
    uint32_t first = std::min(bytes, size - offset);
    uint32_t second = bytes - first;
    if (second && (!part2 || !bytes2))
        return audio_result_t::invalid_param;  // the region wraps and the caller takes one part

    staging_ = new (std::nothrow) uint8_t[bytes];
    if (!staging_)
        return audio_result_t::out_of_memory;
    {
        // The copy starts with the current samples, so bytes the caller leaves untouched go back
        // as they were read.
        std::lock_guard<std::mutex> hold(device->mixer.lock);
        const uint8_t* ring = reinterpret_cast<const uint8_t*>(voice.store->frames);
        memcpy(staging_, ring + offset, first);
        memcpy(staging_ + first, ring, second);
    }
    lock_offset_ = offset;
    lock_bytes1_ = first;
    lock_bytes2_ = second;
    *part1 = staging_;
    *bytes1 = first;
    if (second) {
        *part2 = staging_ + first;
        *bytes2 = second;
    }
    return audio_result_t::ok;
}

audio_result_t buffer_impl_t::unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2)
{
    if (!staging_)
        return audio_result_t::bad_call;
    // Both parts lie in one allocation, the second directly after the first; without a wrap only a
    // null part2 is accepted.
    uint8_t* expected2 = lock_bytes2_ ? staging_ + lock_bytes1_ : nullptr;
    // A rejected call leaves the region locked, so the caller can unlock again with correct
    // arguments.
    if (part1 != staging_ || bytes1 > lock_bytes1_ || (part2 && part2 != expected2) || (!part2 && bytes2) ||
        bytes2 > lock_bytes2_)
        return audio_result_t::invalid_param;
    {
        std::lock_guard<std::mutex> hold(device->mixer.lock);
        uint8_t* ring = reinterpret_cast<uint8_t*>(voice.store->frames);
        // Counts smaller than the locked ones write back only the start of each part.
        memcpy(ring + lock_offset_, staging_, bytes1);
        memcpy(ring, staging_ + lock_bytes1_, bytes2);
    }
    delete[] staging_;
    staging_ = nullptr;
    lock_offset_ = lock_bytes1_ = lock_bytes2_ = 0;
    return audio_result_t::ok;
}

audio_result_t buffer_impl_t::play(bool loop)
{
    // Playing starts from the current position; on a voice already playing, this changes only the
    // looping flag.
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    voice.playing = true;
    voice.looping = loop;
    return audio_result_t::ok;
}

audio_result_t buffer_impl_t::stop()
{
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    // The position is kept, so a later play resumes here.
    voice.playing = false;
    return audio_result_t::ok;
}

uint32_t buffer_impl_t::status() const
{
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    if (!voice.playing)
        return 0;
    return audio_status_playing | (voice.looping ? audio_status_looping : 0);
}

audio_result_t buffer_impl_t::get_cursors(uint32_t* play, uint32_t* write) const
{
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    // The upper 32 bits are the whole frame; the fraction is dropped. Both cursors report this
    // same byte offset.
    uint32_t cursor = static_cast<uint32_t>(voice.position >> 32) * voice.format.block_align();
    if (play)
        *play = cursor;
    if (write)
        *write = cursor;
    return audio_result_t::ok;
}

audio_result_t buffer_impl_t::set_cursor(uint32_t play)
{
    if (play >= voice.store->bytes)
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    // Rounds down to a whole frame: with 4-byte frames, byte 7 becomes frame 1, which get_cursors
    // reports as 4. The range check above keeps the position inside the ring, as mix_voice needs.
    voice.position = static_cast<uint64_t>(play / voice.format.block_align()) << 32;
    return audio_result_t::ok;
}

audio_result_t buffer_impl_t::set_volume(int32_t volume)
{
    if (volume < audio_volume_min || volume > audio_volume_max)
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    voice.volume = volume;
    device->mixer.update_gains(voice);
    return audio_result_t::ok;
}

int32_t buffer_impl_t::volume() const
{
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    return voice.volume;
}

audio_result_t buffer_impl_t::set_frequency(uint32_t hz)
{
    // Zero restores the rate of the buffer's own format.
    if (hz == 0)
        hz = voice.format.rate;
    if (hz < audio_frequency_min || hz > audio_frequency_max)
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    voice.frequency = hz;
    return audio_result_t::ok;
}

uint32_t buffer_impl_t::frequency() const
{
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    return voice.frequency;
}

audio_result_t buffer_impl_t::set_source(const audio_source_t& source, bool deferred)
{
    if (!(voice.flags & audio_buffer_3d))
        return audio_result_t::no_3d;
    if (!valid_source(source))
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    if (deferred) {
        voice.pending_source = source;
        voice.source_pending = true;
        return audio_result_t::ok;
    }
    voice.source = source;
    // Drops an earlier deferred change, which the next commit would otherwise put over this one.
    voice.source_pending = false;
    device->mixer.update_gains(voice);
    return audio_result_t::ok;
}

// Returns the settings last given, even while they still wait for a commit.
audio_result_t buffer_impl_t::get_source(audio_source_t* source) const
{
    if (!(voice.flags & audio_buffer_3d))
        return audio_result_t::no_3d;
    if (!source)
        return audio_result_t::invalid_param;
    std::lock_guard<std::mutex> hold(device->mixer.lock);
    *source = voice.source_pending ? voice.pending_source : voice.source;
    return audio_result_t::ok;
}

}  // namespace plat::audio_detail

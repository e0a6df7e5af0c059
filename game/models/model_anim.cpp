// model animations: the .zma resource with keyframes for some bones of a skeleton, read in place
#include "game/models/model_anim.h"

#include <cmath>

namespace morva {

using namespace model_format;

MV_UNIT_DEFINE(model_anim_u)

bool model_anim_u::load_memory()
{
    return load_versioned("animation", ANIM_VERSION, model_anim_check);
}

const uint8_t* model_anim_u::array_at(uint32_t header_offset) const
{
    model_bytes_t file = bytes();
    return file.at(file.u32(header_offset), 0);
}

const float* model_anim_u::get_frame_durations() const
{
    return reinterpret_cast<const float*>(array_at(ANIM_DURATIONS_AT));
}

const vec3* model_anim_u::get_root_translations() const
{
    if (!(get_flags() & ANIM_ROOT_TRANSLATIONS))
        return nullptr;
    return reinterpret_cast<const vec3*>(array_at(ANIM_ROOT_TRANSLATIONS_AT));
}

const quat_t* model_anim_u::get_root_rotations() const
{
    if (!(get_flags() & ANIM_ROOT_ROTATIONS))
        return nullptr;
    return reinterpret_cast<const quat_t*>(array_at(ANIM_ROOT_ROTATIONS_AT));
}

const uint8_t* model_anim_u::get_bone_table() const
{
    return array_at(ANIM_BONES_AT);
}

const model_anim_key_t* model_anim_u::get_keys() const
{
    return reinterpret_cast<const model_anim_key_t*>(array_at(ANIM_KEYS_AT));
}

uint32_t model_anim_u::get_channel_count() const
{
    return bytes().u32(ANIM_CHANNELS);
}

uint32_t model_anim_u::get_frame_count() const
{
    return bytes().u16(ANIM_FRAMES);
}

float model_anim_u::get_length() const
{
    return bytes().f32(ANIM_LENGTH);
}

uint16_t model_anim_u::get_flags() const
{
    return bytes().u16(ANIM_FLAGS);
}

token_t model_anim_u::get_anim_name() const
{
    return bytes().u64(ANIM_NAME);
}

namespace {

// An array of count elements at the offset in a header field: inside the file and, for
// arrays of floats, on a 4-byte boundary.
bool array(const model_bytes_t& f, const model_check_t& check, uint32_t field, uint64_t count, uint32_t element,
           bool floats, const char* name)
{
    const uint32_t at = f.u32(field);
    if (!f.holds(at, count, element))
        return check.fail(field, "the %s lie outside the file", name);
    if (floats && at % 4)
        return check.fail(field, "the %s do not start on a 4-byte boundary", name);
    return true;
}

}  // namespace

bool model_anim_check(const model_bytes_t& f, const char* path)
{
    const model_check_t check{"animation", path};
    if (f.size() < ANIM_HEADER_SIZE)
        return check.fail(f.size(), "the header of %u bytes is cut short", ANIM_HEADER_SIZE);
    const uint32_t frames = f.u16(ANIM_FRAMES);
    const uint16_t flags = f.u16(ANIM_FLAGS);
    const uint32_t channels = f.u32(ANIM_CHANNELS);
    // A key is played for its duration: without a key or with a duration of 0 the player
    // would divide by zero or never leave the key, with a tiny one step without end.
    if (frames == 0)
        return check.fail(ANIM_FRAMES, "the animation has no frame");
    if (!array(f, check, ANIM_DURATIONS_AT, frames, 4, true, "frame durations") ||
        !array(f, check, ANIM_BONES_AT, channels, 1, false, "channel bones") ||
        !array(f, check, ANIM_KEYS_AT, uint64_t(frames) * channels, ANIM_KEY_SIZE, true, "keys"))
        return false;
    if ((flags & ANIM_ROOT_TRANSLATIONS) && !array(f, check, ANIM_ROOT_TRANSLATIONS_AT, frames, 12, true, "root translations"))
        return false;
    if ((flags & ANIM_ROOT_ROTATIONS) && !array(f, check, ANIM_ROOT_ROTATIONS_AT, frames, 16, true, "root rotations"))
        return false;
    const uint64_t durations = f.u32(ANIM_DURATIONS_AT);
    for (uint32_t i = 0; i < frames; ++i) {
        const float duration = f.f32(durations + 4 * uint64_t(i));
        if (!(duration > 0.0f) || !std::isfinite(duration))
            return check.fail(durations + 4 * uint64_t(i), "the duration %g of frame %u is not above 0", double(duration), i);
        if (duration < ANIM_MIN_DURATION)
            return check.fail(durations + 4 * uint64_t(i), "the duration %g of frame %u is shorter than %g seconds",
                              double(duration), i, double(ANIM_MIN_DURATION));
    }
    return true;
}

}  // namespace morva

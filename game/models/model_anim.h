// model animations: the .zma resource with keyframes for some bones of a skeleton, read in place
#pragma once
#include <cstdint>

#include "game/models/model_format.h"
#include "game/models/model_resource.h"
#include "mvcore/math/rotations.h"
#include "mvcore/math/vec_names.h"
#include "mvcore/strings/token.h"

namespace morva {

// One key of one channel: it replaces the rest values of the channel's bone.
struct model_anim_key_t {
    quat_t stretch;
    quat_t rotation;
    vec3 translation;
    vec3 scale;
};
static_assert(sizeof(model_anim_key_t) == model_format::ANIM_KEY_SIZE);

// An animation file: F keys for each of C channels (frame-major), the seconds from each
// key to the next, the bone each channel drives and optional root motion per key. The
// loader checks that every array lies inside the file, that there is at least one frame
// and that every duration is above 0, so that playing always advances.
class model_anim_u : public model_resource_u {
    MV_UNIT_CLASS(model_anim_u, model_resource_u)
public:
    bool load_memory() override;

    virtual const float* get_frame_durations() const;
    // Null when the flags say the file has none.
    virtual const vec3* get_root_translations() const;
    virtual const quat_t* get_root_rotations() const;
    // Entry c is the bone index channel c drives.
    virtual const uint8_t* get_bone_table() const;
    // The key of frame i and channel c is entry i x C + c.
    virtual const model_anim_key_t* get_keys() const;
    virtual uint32_t get_channel_count() const;
    virtual uint32_t get_frame_count() const;
    virtual float get_length() const;
    virtual uint16_t get_flags() const;
    virtual token_t get_anim_name() const;

private:
    const uint8_t* array_at(uint32_t header_offset) const;
};

// Checks a loaded animation past its version word. False after reporting the first fault.
bool model_anim_check(const model_bytes_t& file, const char* path);

}  // namespace morva

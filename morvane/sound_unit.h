// sound units: a sound file with its playback attributes, flags and tag, heard while the host gives it a channel
#pragma once
#include <cstdint>

#include "drivers/sndcommon/sound_types.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

namespace sound {
class channel_t;
}

// Flags of a sound unit; the first three bits are also the sound flags of the drivers
// (3D, loop, streamed) when the unit's creator sets them.
constexpr uint32_t SOUND_POSITIONAL = 0x1;       // heard only within the maximum distance of the listener
constexpr uint32_t SOUND_PERSISTENT = 0x2;       // keeps its play request while it cannot be heard
constexpr uint32_t SOUND_MUSIC = 0x8;            // music volume and s_music_enabled; else effects
constexpr uint32_t SOUND_CHANNEL_OPEN = 0x10;
constexpr uint32_t SOUND_REQUESTED = 0x20;       // play requested
constexpr uint32_t SOUND_PLAYING = 0x40;
constexpr uint32_t SOUND_SEND_ATTRIBUTES = 0x80;
constexpr uint32_t SOUND_RELEASED = 0x100;       // the host drops it once it stops
constexpr uint32_t SOUND_TAG_MUTED = 0x200;

// A sound of the game. Its owner sets the attributes and the request; the host's sound
// update opens a channel while it should be heard. Destroying it stops it, closes its
// channel and takes it off the host's list.
class sound_u : public unit_t {
    MV_UNIT_CLASS_CORE(sound_u, unit_t)
public:
    void destroy() override;

    // Asks for the sound to be heard; its attributes go to the channel with it.
    void play() { flags |= SOUND_SEND_ATTRIBUTES | SOUND_REQUESTED; }
    // Withdraws the request: the host stops the sound at its next update.
    void stop() { flags &= ~SOUND_REQUESTED; }
    bool is_playing() const { return (flags & SOUND_REQUESTED) != 0; }

    uint32_t flags = SOUND_SEND_ATTRIBUTES;
    sound::attributes_t attributes;
    int32_t tag = -1;  // heard only while it equals the current tag, or always when -1
    string_dyn_t<> file_name;
    sound::channel_t* channel = nullptr;

    // The host's lists.
    sound_u* list_prev = nullptr;
    sound_u* list_next = nullptr;
    bool listed = false;
    sound_u* released_prev = nullptr;
    sound_u* released_next = nullptr;
    bool released_listed = false;
    // The last channel open failed: retries stay quiet until one succeeds.
    bool open_failed = false;
};

}  // namespace morva

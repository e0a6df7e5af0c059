// menu music: the one piece of music of the menus and its three-second fade when a world starts
#pragma once
#include "mvcore/units/unit_ptr.h"

namespace morva {

class sound_u;

// Seconds the music takes to fade out.
constexpr float MUSIC_FADE_SECONDS = 3.0f;

class menu_music_t {
public:
    // Creates the music of the sound file and starts it, unless music exists already.
    void start(const char* file_name);
    // While the music exists, is alive and plays: the first call starts the fade, a call
    // during the fade ends it (the music stops at full volume and is released).
    void fade_out();
    // The fade's step of one frame: the volume falls with the time faded; after the fade
    // time the fade ends, music or not.
    void advance(double seconds);
    // Drops the music and any fade.
    void release();

    sound_u* get() const;
    bool is_fading() const { return m_fading; }
    float fade_time() const { return m_fade_time; }

private:
    void end_fade();

    owner_ptr_t<sound_u> m_music;
    bool m_fading = false;
    float m_fade_time = 0.0f;
};

}  // namespace morva

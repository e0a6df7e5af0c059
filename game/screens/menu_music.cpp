// menu music: the music unit made through the host, started once, faded by the frame time and released at the end
#include "game/screens/menu_music.h"

#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"

namespace morva {

namespace {

// Music that keeps its request while it cannot be heard.
constexpr uint32_t MUSIC_FLAGS = SOUND_MUSIC | SOUND_PERSISTENT;
constexpr int32_t EVERY_TAG = -1;

}  // namespace

sound_u* menu_music_t::get() const
{
    return m_music.get();
}

void menu_music_t::start(const char* file_name)
{
    if (m_music.get() || !_snd_create)
        return;
    sound_u* music = _snd_create(string(file_name ? file_name : ""), MUSIC_FLAGS, EVERY_TAG);
    if (!music || !m_music.set(music))
        return;
    music->play();
}

void menu_music_t::fade_out()
{
    sound_u* music = m_music.get();
    if (!music || !music->is_alive() || !music->is_playing())
        return;
    if (m_fade_time == 0.0f) {
        m_fading = true;
        return;
    }
    end_fade();
}

void menu_music_t::end_fade()
{
    if (sound_u* music = m_music.get()) {
        music->stop();
        music->attributes.volume = 1.0f;
        music->flags |= SOUND_SEND_ATTRIBUTES;
    }
    m_fade_time = 0.0f;
    m_fading = false;
    m_music.clear();
}

void menu_music_t::advance(double seconds)
{
    if (!m_fading)
        return;
    m_fade_time += float(seconds);
    if (sound_u* music = m_music.get()) {
        const float volume = 1.0f - m_fade_time / MUSIC_FADE_SECONDS;
        music->attributes.volume = volume > 0.0f ? volume : 0.0f;
        music->flags |= SOUND_SEND_ATTRIBUTES;
    }
    // Music that stopped on its way is let go all the same.
    if (m_fade_time >= MUSIC_FADE_SECONDS)
        end_fade();
}

void menu_music_t::release()
{
    m_music.clear();
    m_fading = false;
    m_fade_time = 0.0f;
}

}  // namespace morva

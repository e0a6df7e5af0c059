// radio: the in-game music player, its track list from the music folders and the step to the next track
#include "game/management/radio.h"

#include <cctype>

#include "host_api/host_api_binder.h"
#include "morvane/sound_unit.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/v_path.h"

namespace morva {

// Gathers ".ogg" files from two folders into a track list and plays one at a time through a sound
// made by the host. scan_music fills tracks, play_track stores the chosen path in current and the
// new sound in stream, and update compares current with the list to find the successor once the
// sound has ended.
MV_UNIT_DEFINE(radio_u)

namespace {

// A streamed sound (bit 2) at the music volume (bit 3), heard under every tag.
constexpr uint32_t RADIO_SOUND_FLAGS = sound::SOUND_STREAMED | SOUND_MUSIC;
constexpr int32_t RADIO_SOUND_TAG = -1;

bool is_music_file(const string& path)
{
    string_dyn_t<> extension;
    v_fnsplit(path, nullptr, nullptr, &extension);
    // The dot counts, so ".OGG" passes and ".flac" does not. The check also keeps the loop below
    // inside the string.
    if (extension.length() != 4)
        return false;
    const char* wanted = ".ogg";
    // tolower is undefined for negative values other than EOF, which a plain char above 127 may
    // become; hence the cast.
    for (unsigned i = 0; i < 4; ++i)
        if (std::tolower(static_cast<unsigned char>(extension.c_str()[i])) != wanted[i])
            return false;
    return true;
}

}  // namespace

void radio_u::destroy()
{
    stream.clear();
    unit_base_t::destroy();
}

void radio_u::scan_music()
{
    tracks.clear();
    scan_folder(tracks, string(RADIO_HOME_MUSIC));
    scan_folder(tracks, string(RADIO_GAME_MUSIC));
}

void radio_u::scan_folder(array_dyn_t<string_dyn_t<>>& list, const string& folder)
{
    scan_folder_at(list, folder, 0);
}

void radio_u::scan_folder_at(array_dyn_t<string_dyn_t<>>& list, const string& folder, unsigned depth)
{
    auto_ptr_t<fs_dirlist_t> listing(fs_read_dir(folder, true, FS_REALM_UFS));
    if (!listing)
        return;
    for (const fs_direntry_t& entry : *listing) {
        if (entry.type == FS_TYPE_DIRECTORY) {
            // The starting folder has depth 0, so with a limit of 16 the deepest folder listed has
            // depth 15.
            if (depth + 1 < RADIO_SCAN_DEPTH)
                scan_folder_at(list, entry.name, depth + 1);
        } else if (entry.type == FS_TYPE_FILE && is_music_file(entry.name)) {
            list.append(entry.name);
        }
    }
}

string_dyn_t<>* radio_u::add_track(const string& path)
{
    if (!tracks.append(path))
        return nullptr;
    return &tracks.last();
}

void radio_u::play_track(const string& path)
{
    // Returns before stream and current are touched, so whatever is playing goes on.
    if (suppress_next) {
        suppress_next = false;
        return;
    }
    // Copied first: the path may be the current track itself.
    string_dyn_t<> chosen;
    chosen.copy(path);
    stream.clear();
    current.copy(chosen);
    sound_u* sound = _snd_create ? _snd_create(chosen, RADIO_SOUND_FLAGS, RADIO_SOUND_TAG) : nullptr;
    if (!sound)
        return;
    // When stream does not take the sound, nobody owns it and it must be destroyed here.
    if (!stream.set(sound)) {
        unit_base_t::destroy_unowned(sound);
        return;
    }
    sound->play();
}

void radio_u::stop()
{
    stream.clear();
    current.copy(string::EMPTY);
    // Also cancels a pending suppression, so the next play_track really starts.
    suppress_next = false;
}

bool radio_u::is_playing() const
{
    const sound_u* sound = stream.get();
    return sound && (sound->flags & SOUND_REQUESTED) != 0;
}

bool radio_u::get_track_name(mstring_t& out) const
{
    if (current.is_empty())
        return false;
    v_fnsplit(current, nullptr, &out);
    return true;
}

void radio_u::update()
{
    // An empty stream means stopped or failed to start, so a failed track is not retried every
    // frame.
    if (!stream.get() || is_playing() || tracks.is_empty())
        return;
    unsigned next = 0;
    for (unsigned i = 0; i < tracks.count(); ++i) {
        if (tracks[i] == current) {
            next = i + 1 < tracks.count() ? i + 1 : 0;
            break;
        }
    }
    play_track(tracks[next]);
}

}  // namespace morva

// radio: the in-game music player, its track list from the music folders and the step to the next track
#pragma once

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class sound_u;

// The folders the radio takes its music from, the player's own first.
constexpr const char* RADIO_HOME_MUSIC = "/home/music";
constexpr const char* RADIO_GAME_MUSIC = "/sound/music";
// How deep the scan follows subfolders: a link from a music folder to one of its own
// parents would otherwise be followed for ever.
constexpr unsigned RADIO_SCAN_DEPTH = 16;

// The radio of the game controller: the music files found, the track that plays as a
// streamed sound and the step to the next track when it has played out. Nothing of it is
// written to unit files. It starts no track by itself; its window does.
class radio_u : public unit_base_t {
    MV_UNIT_CLASS_CORE(radio_u, unit_base_t)
public:
    // Releases the sound, then the base unit's destroy.
    void destroy() override;

    // Empties the list, then adds the music of the player's folder and of the game's.
    void scan_music();
    // Adds the ".ogg" files (any case) of the folder and its subfolders, depth first in
    // the order of the listings, to the list. A folder that cannot be listed adds nothing.
    void scan_folder(array_dyn_t<string_dyn_t<>>& list, const string& folder);
    // Appends a copy of the path; the new element, or null when the list cannot grow.
    string_dyn_t<>* add_track(const string& path);
    // Starts the track as streamed music, unless a start is to be swallowed (see
    // suppress_next_play). A sound the host cannot make leaves the radio silent with the
    // path kept as the current track.
    void play_track(const string& path);
    // Releases the sound and forgets the current track.
    void stop();
    // True while the track's sound exists and has not played out.
    bool is_playing() const;
    // The file name of the current track; false when none was started since the last stop.
    bool get_track_name(mstring_t& out) const;
    // The next request to play a track only clears this.
    void suppress_next_play() { suppress_next = true; }
    // Once per frame: when the track has played out, starts the one after it in the list,
    // or the first when it was the last or is no longer listed.
    void update();

    array_dyn_t<string_dyn_t<>> tracks;
    string_dyn_t<> current;
    bool suppress_next = false;
    owner_ptr_t<sound_u> stream;

private:
    void scan_folder_at(array_dyn_t<string_dyn_t<>>& list, const string& folder, unsigned depth);
};

}  // namespace morva

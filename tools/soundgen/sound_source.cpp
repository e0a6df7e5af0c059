// soundgen: the list of generated sounds and its reader
#include "tools/soundgen/sound_source.h"

#include <cmath>
#include <set>

namespace morva::soundgen {

using datagen::gen_source_t;
using datagen::text_of;

namespace {

// The index found here is cast to wave_t, so the order must match that enum. The null ends the
// list.
const char* const WAVES[] = {"sine", "square", "saw", "triangle", "noise", nullptr};
const char* const OPTIONS[] = {"wave", "pitch", "sweep", "length", "envelope", "volume", "loop", nullptr};
// Follows the order of OPTIONS, since read_sound casts the index to this type.
enum option_t { OPT_WAVE, OPT_PITCH, OPT_SWEEP, OPT_LENGTH, OPT_ENVELOPE, OPT_VOLUME, OPT_LOOP };

// Half the sample rate, 11025 Hz, is the highest frequency the samples can hold.
constexpr double PITCH_MAX = SAMPLE_RATE / 2.0;
constexpr double LENGTH_MIN = 0.01;
constexpr double LENGTH_MAX = 60.0;
constexpr size_t PATH_MAX_LENGTH = 255;

bool plain_name_byte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '.';
}

// A union path of plain names below "/", ending in ".ogg": the tool writes it below its
// output folder, so it may never climb out of it.
bool valid_path(const std::string& path)
{
    // The shortest path that passes is "/a.ogg", six bytes.
    if (path.size() < 6 || path.size() > PATH_MAX_LENGTH || path[0] != '/' ||
        path.compare(path.size() - 4, 4, ".ogg") != 0)
        return false;
    size_t start = 1;
    // Checks the names between slashes one by one: "/ui/coin.ogg" gives "ui" and "coin.ogg", then
    // start is 13, past the size of 12. A double slash gives an empty name and is refused.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        const std::string name = path.substr(start, end - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        for (char c : name)
            if (!plain_name_byte(c))
                return false;
        start = end + 1;
    }
    return true;
}

// The path comes first, then the settings in any order. Rules that involve several settings wait
// until the line is used up.
bool read_sound(gen_source_t& source, sound_t& sound)
{
    text_view_t path;
    if (!source.token(path, "path"))
        return false;
    sound.path = text_of(path);
    if (!valid_path(sound.path))
        return source.fail("path '%s' is not a union path of plain names ending in .ogg", sound.path.c_str());
    // These record what the line gave, which the defaults in sound_t cannot show. Volume and loop
    // need no flag, as no later check asks whether they were given.
    bool wave = false, pitch = false, sweep = false, length = false, envelope = false;
    unsigned option;
    while (source.more()) {
        if (!source.choice(OPTIONS, option, "setting"))
            return false;
        switch (option_t(option)) {
        case OPT_WAVE: {
            unsigned kind;
            if (!source.choice(WAVES, kind, "wave"))
                return false;
            sound.wave = wave_t(kind);
            wave = true;
            break;
        }
        case OPT_PITCH:
            if (!source.number(sound.pitch, 1.0, PITCH_MAX, "pitch"))
                return false;
            pitch = true;
            break;
        case OPT_SWEEP:
            if (!source.number(sound.sweep, 1.0, PITCH_MAX, "sweep"))
                return false;
            sweep = true;
            break;
        case OPT_LENGTH:
            if (!source.number(sound.length, LENGTH_MIN, LENGTH_MAX, "length"))
                return false;
            length = true;
            break;
        // The envelope takes all four values in this order; sustain is a level from 0 to 1, the
        // others are seconds.
        case OPT_ENVELOPE:
            if (!source.number(sound.attack, 0.0, LENGTH_MAX, "attack") ||
                !source.number(sound.decay, 0.0, LENGTH_MAX, "decay") ||
                !source.number(sound.sustain, 0.0, 1.0, "sustain") ||
                !source.number(sound.release, 0.0, LENGTH_MAX, "release"))
                return false;
            envelope = true;
            break;
        case OPT_VOLUME:
            if (!source.number(sound.volume, 0.0, 1.0, "volume"))
                return false;
            break;
        case OPT_LOOP:
            sound.loop = true;
            break;
        }
    }
    if (!wave || !pitch || !length)
        return source.fail("the sound %s needs a wave, a pitch and a length", sound.path.c_str());
    // With both ends equal, the linear sweep in the synthesis holds a constant pitch.
    if (!sweep)
        sound.sweep = sound.pitch;
    // Attack 0.1, decay 0.2 and release 0.3 do not fit a sound of 0.5 seconds. Without an envelope
    // the sum is 0 and passes.
    if (sound.attack + sound.decay + sound.release > sound.length)
        return source.fail("the envelope of %s is longer than the sound", sound.path.c_str());
    // The flags decide, not the values, so a loop is refused even when its sweep equals its pitch.
    if (sound.loop && (sweep || envelope))
        return source.fail("the looped sound %s takes no sweep or envelope: it must end where it starts",
                           sound.path.c_str());
    return source.end_line();
}

}  // namespace

// The length limits keep this between 221 frames for 0.01 seconds and 1323000 for 60, so a sound
// that was read is never empty.
uint32_t frame_count(const sound_t& sound)
{
    return uint32_t(std::llround(sound.length * SAMPLE_RATE));
}

// This is 32-bit FNV-1a, relying on unsigned wrap-around. Changing it would change the noise and
// the stream serial of the sounds.
uint32_t path_hash(const std::string& path)
{
    uint32_t h = 2166136261u;
    for (unsigned char c : path)
        h = (h ^ c) * 16777619u;
    return h;
}

// Stops at the first error, leaving the sounds read before it in the list, so callers must go by
// the result.
bool read_sounds(gen_source_t& source, std::vector<sound_t>& sounds)
{
    if (!source.load())
        return false;
    std::set<std::string> paths;
    text_view_t key;
    while (source.next_line(key)) {
        // The key is a view with a length, so it is printed with an explicit precision.
        if (!key.equals("sound"))
            return source.fail("unknown key '%.*s' (sound)", int(key.length), key.data);
        // A fresh sound for each line, so no setting carries over from the previous one.
        sound_t sound;
        sound.line = source.line();
        if (!read_sound(source, sound))
            return false;
        // insert reports false in `second` when the path was already in the set.
        if (!paths.insert(sound.path).second)
            return source.fail("the sound %s is listed twice", sound.path.c_str());
        sounds.push_back(sound);
    }
    // next_line also ends on a line that does not start with a word, which it reported.
    if (source.failed())
        return false;
    if (sounds.empty())
        return source.fail_file("lists no sound");
    return true;
}

}  // namespace morva::soundgen

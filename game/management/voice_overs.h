// voice-overs: spoken lines with their subtitles, grouped in tables, and the random pick of one to play
#pragma once

#include "mvcore/random/random.h"
#include "mvcore/strings/string.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class bindery_t;

// The seed every voice-over set starts its choices from.
constexpr unsigned VOICE_SEED = 4357;
// The sound tag of the lines: heard while the world runs.
constexpr int32_t VOICE_SOUND_TAG = 10;

// One spoken line: its subtitle, its sound file (relative to a voice folder) and how long
// it lasts in seconds.
class voice_data_u : public unit_base_t {
    MV_UNIT_CLASS(voice_data_u, unit_base_t)
public:
    string_dyn_t<> text;
    string_dyn_t<> snd;
    float len = 2.0f;
};

// Lines that can stand in for each other.
class voice_table_u : public unit_base_t {
    MV_UNIT_CLASS(voice_table_u, unit_base_t)
public:
    owner_array_t<voice_data_u> table;
};

// Every table of lines, and the generator that picks a line of a table.
class voice_overs_u : public unit_base_t {
    MV_UNIT_CLASS(voice_overs_u, unit_base_t)
public:
    // Picks a line of the table at random and plays it once in the voice: voices 0 to 2
    // from "/sound/voice/male<voice>/", voice 3 and above from
    // "/sound/voice/female<voice - 2>/". Stores the line's length when asked and answers
    // its subtitle. A table that does not exist or holds no line is reported, plays
    // nothing, stores 0 and answers the empty text.
    const string& play(float* length, unsigned table_index, unsigned voice);

    owner_array_t<voice_table_u> voice_tables;
    random_mt_t random{VOICE_SEED};
};

}  // namespace morva

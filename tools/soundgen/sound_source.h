// soundgen: the list of generated sounds and its reader
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/gen_source.h"

namespace morva::soundgen {

// Every sound is mono at this rate.
constexpr unsigned SAMPLE_RATE = 22050;

enum class wave_t { sine, square, saw, triangle, noise };

// One sound of the list.
struct sound_t {
    std::string path;  // union path of the .ogg file, from "/"
    uint32_t line = 0;
    wave_t wave = wave_t::sine;
    double pitch = 0.0;   // Hz at the start; for noise the cut-off of its low-pass filter
    double sweep = 0.0;   // Hz at the end (the pitch when not given), reached linearly
    double length = 0.0;  // seconds
    double attack = 0.0, decay = 0.0, sustain = 1.0, release = 0.0;  // seconds, level, seconds
    double volume = 0.8;  // peak amplitude, 0 to 1
    bool loop = false;    // ends where it starts: whole cycles, no sweep, no envelope
};

// The frames (samples) of the sound: its length at the sample rate, rounded.
uint32_t frame_count(const sound_t& sound);

// Reads a sound list, checked whole: a bad line, a missing setting or a path listed twice is
// reported with its line and gives false. One sound a line:
//   sound <path> wave <sine|square|saw|triangle|noise> pitch <Hz> length <seconds>
//         [sweep <Hz>] [envelope <attack> <decay> <sustain> <release>] [volume <0..1>] [loop]
// The path is a union path ("/sound/ui/coin.ogg") of plain names ending in ".ogg". The
// envelope rises from 0 to full over the attack, falls to the sustain level over the decay
// and fades out over the release at the end. "#" starts a comment.
bool read_sounds(datagen::gen_source_t& source, std::vector<sound_t>& sounds);

// The sound's samples, -1 to 1, frame_count of them.
std::vector<float> synthesize(const sound_t& sound);

// Encodes mono samples at the sample rate as an Ogg Vorbis file; the stream's serial number
// makes the output the same for the same input. False when the encoder refuses.
bool encode_ogg(const std::vector<float>& samples, uint32_t serial, std::vector<uint8_t>& out);

// A number made from the path: the noise seed and the stream serial of the sound.
uint32_t path_hash(const std::string& path);

}  // namespace morva::soundgen

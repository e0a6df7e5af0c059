// test helper: Ogg Vorbis files made at test time, and a plain decoding of them to compare with
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Encodes frames of channels x rate audio; sample(frame, channel) gives a value in -1..1.
std::vector<uint8_t> ogg_encode(unsigned channels, unsigned rate, unsigned frames,
                                const std::function<float(unsigned, unsigned)>& sample);
// A tone of the given frequency at amplitude 0.5 on every channel.
std::vector<uint8_t> ogg_tone(unsigned channels, unsigned rate, unsigned frames, float hz = 440.0f);
// Every decoded byte (16-bit signed little-endian, interleaved) of the file, decoded
// straight through.
std::vector<uint8_t> ogg_decode_all(const std::vector<uint8_t>& file);
// Writes a new sample rate into the stream's identification header (and the checksum of
// its page); false when the file does not start with one.
bool ogg_set_rate(std::vector<uint8_t>* file, uint32_t rate);

// fuzzing host for the game's readers: the fuzzing host with the sample data, the game library registered as the host does it, and one world
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace morva {
class base_ctrl_u;
}

// Starts the fuzzing host once per process with the samples mounted (the folder and the
// packed archive with the generated maps, models and prefabs), the shared library started,
// the game library's symbols and registration as the host calls them and the substance
// file read; at exit the game is unregistered and the host taken down.
void game_fuzz_start();
// The one world of the process, made on first use and kept: a game's segment pool, the
// world definitions of the samples fully loaded and its physics world set up. The game is
// started first.
morva::base_ctrl_u& game_fuzz_world();
// Lets the world go with everything it made (at exit, unless a target did so before: one
// whose world made what lives in the host's own pools lets it go while they still exist).
void game_fuzz_drop_world();
// The bytes of a file of the union (the samples), or empty when it cannot be read.
std::string game_fuzz_read(const char* path);

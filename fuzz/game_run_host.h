// fuzzing host for targets that run the world: the game host with a game process, careers restored into a game controller from save folders and run frame by frame
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace morva {
class game_ctrl_u;
}

// The game's fuzzing host (game_fuzz_start) with what a world needs to run: a game process
// for the frame time (frames of 1/60 s) with the materials' collision groups, and the
// host's input tables. Once per process.
void game_run_start();
// Writes a save folder "/save/<name>" into the scratch folder: its info.vkt naming the map
// and its own game.vkt, and the economy text as that game.vkt.
void game_run_write_save(const std::string& name, const std::string& map_path, const std::string& economy);
// A new game controller with the career of the save folder restored into it, as the "map"
// command restores it (map_override, when not empty, replaces the save's map), and the
// start countdown cut short so that play begins at once. Null when the restore fails.
morva::game_ctrl_u* game_run_restore(const std::string& folder, const std::string& map_override);
// One key of a driving script: an impulse of the game's controls (the numbers the key
// bindings use) pressed once in frame `from`, or held down from frame `from` up to, not
// including, frame `to`.
struct game_run_key_t {
    int32_t impulse;
    bool press;
    unsigned from;
    unsigned to;
};
// Runs frames of the controller: its pre-update and update, and every 30th frame the
// items in view around the player's truck brought up to date, as drawing the view does.
// Before each frame the host's impulses hold what the script's keys give in it, as the
// input process leaves them for the frame when a player holds and presses those keys;
// without keys, and after the frames, no impulse is held or pressed.
void game_run_frames(morva::game_ctrl_u& game, unsigned frames, std::span<const game_run_key_t> keys = {});
// Lets the controller go with everything it made, and frees every resource nobody holds.
void game_run_end();
// The bytes of the easy starting career's economy (the sample's game.vkt).
const std::string& game_run_easy_economy();

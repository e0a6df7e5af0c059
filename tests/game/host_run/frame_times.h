// test plug-in of the game's host runs: the frame times of a stretch of frames, measured between frames and logged as one line
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_frame_times <label>": from the next frame on, the time from each frame to the next
// is measured, on the wall clock and as the process's CPU time (every thread's, the
// software rasteriser's too); "t_frame_times" (or the next "t_frame_times <label>") ends
// the stretch with the line
//   "frame times <label>: <n> frames, wall mean <ms> max <ms>, cpu mean <ms> max <ms>"
// (milliseconds with one decimal).
extern morva::cmd_t frame_times_command;
// Adds the process that measures; false when it cannot be added.
bool start_frame_times();

}  // namespace game_script

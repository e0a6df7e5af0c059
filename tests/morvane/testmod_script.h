// test plug-in support: the frame script process that plays the "<frame> <command>" lines of the file named by the cvar t_script
#pragma once
#include "mvcore/mvutils/ufs/file.h"

namespace testmod {

// Adds a process of the name that runs each line of the script at its frame (or the first
// frame after a hold that kept it from running then: a line that adds a hold, as a wait
// does, holds the lines after it, also those of its frame), or, for a
// "<seconds>s <command>" line, at the first frame at which the script's clock (the host's
// frame times, as the game's, of the frames that counted: held frames do not) has reached
// those seconds, or for a "+<seconds>s <command>" line once the clock has gone those
// seconds past the run of the line before it, as a typed command would run (game commands go to the game's queue and run in the game's next
// frame); the first frame of the process is 1. The file named by the cvar t_script is
// opened in realm at the first frame, so that a run's script can lie outside every mounted
// folder (the system realm) or among the mounted fixtures (the union). False when the
// process cannot be added.
bool start_frame_script(const char* name, morva::fs_realm_t realm);

// Called with the command of each line as the script is read at its first frame, before any
// line runs (a wait can so look out for what comes before its own line runs); null removes it.
using script_line_hook_t = void (*)(const char* command);
void set_script_line_hook(script_line_hook_t hook);

// A test that waits for a state of the program rather than for a frame, or input spread
// over frames: while a hold is added and answers true, the script's frames stop counting.
// Every hold is asked once a frame, before the frame's lines. Adding a hold already added
// or removing one not added does nothing; at most FRAME_HOLDS_MAX holds are added at once
// (false beyond).
using frame_hold_t = bool (*)();
constexpr unsigned FRAME_HOLDS_MAX = 4;
bool add_frame_hold(frame_hold_t hold);
void remove_frame_hold(frame_hold_t hold);

}  // namespace testmod

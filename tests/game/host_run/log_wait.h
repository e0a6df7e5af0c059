// test plug-in of the game's host runs: the frame script held until the log shows a line holding a text
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// Starts keeping the log's lines for the waits; false when it cannot.
bool start_log_record();

// "t_await_log <text>": the script's frames stop counting until a line holding the text (the
// command's words joined by single spaces) has been logged after the line that an earlier
// wait found (from the plug-in's start for the first), so a run waits for an event of the
// game (a police car's chase, a fine) however long it takes, and finds one that came
// between the script line before it and its own.
extern morva::cmd_t await_log_command;

// Ends a wait still under way and lets the kept lines go (when the plug-in is unloaded).
void end_log_wait();

}  // namespace game_script

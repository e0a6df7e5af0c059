// test plug-in of the game's host runs: "t_wait_log", which holds the frame script until the run has reported a line
#pragma once

namespace morva {
class cmd_t;
}

namespace game_script {

// "t_wait_log <text ...>": the script's frames stop counting until a message holding the
// text (the words joined by single spaces) has been reported, verbose messages included
// (the log file leaves those out); then "t_wait_log: '<text>' seen" is logged. Messages
// count from the plug-in's start on (the first 256 KiB of them for a text armed later), so
// a message reported before the wait's own line runs still ends it; the second wait on a
// text ends with its second message, and so on.
extern morva::cmd_t wait_log_command;
// Starts looking at the messages; false when it cannot.
bool start_log_watch();
// The frame script's line hook: arms the text of a "t_wait_log" line.
void arm_log_wait(const char* command);
// Ends every wait and forgets the armed texts.
void stop_log_waits();

}  // namespace game_script

// game bindings: the command record that carries a command to the game process, and the game's binding table
#pragma once
#include <cstdint>

#include "mvshared/cmd/cmd.h"

namespace morva {

class bindery_t;
class game_proc_t;

// A command handler of the game process: -2 done, -3 failed, 0 or more to be called
// again with that state at the next processing of the game's queue.
using game_cmd_handler_t = int32_t (game_proc_t::*)(const cmd_fn_param_t& param);

// A game command: the host calls game_cmd_dispatch, which calls the member handler on the
// game process. Every game command is registered for the game's queue 1.
class game_cmd_t : public cmd_t {
public:
    game_cmd_t(const char* command_name, game_cmd_handler_t member);
    game_cmd_handler_t member;
};

// The game's command queue.
constexpr uint32_t GAME_CMD_QUEUE = 1;

// Calls the record's handler on the game process; -3 with an error while there is none.
int32_t game_cmd_dispatch(const cmd_fn_param_t& param);

// The binding table in the bindery's phase, always with the same calls in the same order:
// the cvars, the commands, the console's bindings, then the unit class groups. True.
bool register_game_bindings(bindery_t& bindery);

// Appends the word in double quotes with '"', '\' and '$' escaped, so that the command
// reader gives it back as one word byte for byte.
bool cmd_append_quoted(mstring_t* out, const char* word);

}  // namespace morva

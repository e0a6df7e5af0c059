// console commands: the command record modules register and what a handler receives
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"

namespace morva {

class cmd_t;

// A line is split into at most this many words.
constexpr unsigned CMD_MAX_WORDS = 128;
// The queue id of commands that run at once.
constexpr uint32_t CMD_IMMEDIATE = 0xFFFFFFFFu;

// Handler results: done, failed; 0 or more asks to be called again with that state
// (only lines run from a queue are called again).
constexpr int32_t CMD_DONE = -2;
constexpr int32_t CMD_FAILED = -3;
// The state of a first call.
constexpr int32_t CMD_FIRST_CALL = -1;

// What a handler receives: its record, the state (-1 on the first call, else what it
// returned last time for the same queued line) and the line's words (word 0 is the
// command's name as typed).
struct cmd_fn_param_t {
    cmd_t* cmd;
    int32_t state;
    array_fixed_t<string, CMD_MAX_WORDS> args;
};

using cmd_handler_t = int32_t (*)(const cmd_fn_param_t& param);

// A command record: static data of the module that owns it. The host fills hash, next
// and queue_id when the record is registered. Modules may derive records with more
// fields; the host never touches them.
class cmd_t {
public:
    const char* name;
    cmd_handler_t handler;
    uint32_t hash = 0;
    cmd_t* next = nullptr;
    uint32_t queue_id = CMD_IMMEDIATE;

    cmd_t(const char* command_name, cmd_handler_t command_handler) : name(command_name), handler(command_handler) {}
    virtual ~cmd_t() {}

    cmd_t(const cmd_t&) = delete;
    cmd_t& operator=(const cmd_t&) = delete;
};

// The registry's hash of a name: h = h * 31 + byte over its unsigned bytes.
inline uint32_t cmd_hash(const char* name)
{
    uint32_t h = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); *p; ++p)
        h = h * 31 + *p;
    return h;
}

}  // namespace morva

// command registry: commands and command queues by name and id, the executor and the text-block runner
#include <cstring>

#include "host_api/host_api_exports.h"
#include "mvcore/messages.h"
#include "mvcore/strings/text_parser.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cmd/cmd_queue.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/text/arg.h"

using namespace morva;

namespace {

// Registries: newest first.
cmd_t* cmd_head = nullptr;
cmd_queue_t* queue_head = nullptr;

// Lines of a command block are read into this many bytes, terminator included.
constexpr unsigned CMD_LINE_SIZE = 1024;

// Ids are unique because cmd_register_queue refuses one already in use, so the first match is the
// only one.
cmd_queue_t* queue_find(uint32_t id)
{
    for (cmd_queue_t* queue = queue_head; queue; queue = queue->next)
        if (queue->id == id)
            return queue;
    return nullptr;
}

// Splits a line; a line past the word or byte limits is refused with a message.
bool split_line(arg_t& words, const char* line, bool expand)
{
    if (words.do_separate(line, ' ', -1, expand))
        return true;
    error("[cmd] '%s' - too many words or characters", line);
    return false;
}

// Runs one line with a state: a command's handler, else the cvar of that name is
// printed or set. The result of the handler, -2, or -3 on failure.
int32_t run_line(const char* line, int32_t state)
{
    if (!line[0])
        return CMD_FAILED;
    // A line resumed with a handler's earlier result is not printed again.
    if (state == CMD_FIRST_CALL)
        message("%s", line);
    arg_t words;
    if (!split_line(words, line, true))
        return CMD_FAILED;
    if (words.count() == 0)
        return CMD_DONE;

    // Commands are looked up before cvars, so a command hides a cvar of the same name.
    cmd_t* cmd = cmd_get(words[0]);
    if (cmd) {
        cmd_fn_param_t param;
        param.cmd = cmd;
        param.state = state;
        // The handler gets its own copies of the words, with the command name as args[0].
        param.args.resize(words.count());
        for (unsigned i = 0; i < words.count(); ++i)
            param.args[i] = string(words[i]);
        return cmd->handler ? cmd->handler(param) : CMD_DONE;
    }

    cvar_t* cvar = cvar_get(words[0]);
    if (cvar) {
        // The line is split a second time with expansion off, so the cvar receives its value as
        // written. One word prints the cvar; with more, the second is the value and the rest are
        // ignored.
        arg_t plain;
        if (!split_line(plain, line, false))
            return CMD_FAILED;
        if (plain.count() == 1)
            cvar->print();
        else
            cvar->set(plain[1]);
        return CMD_DONE;
    }

    error("[cmd] '%s' - unknown command", line);
    return CMD_FAILED;
}

}  // namespace

// Links the caller's own object into the list, so it must stay alive until unregistered. A command
// without a name, or with a name already taken, is ignored silently.
void _cmd_register_command(cmd_t* cmd, uint32_t queue_id)
{
    if (!cmd || !cmd->name || cmd_get(cmd->name))
        return;
    cmd->hash = cmd_hash(cmd->name);
    cmd->queue_id = queue_id;
    cmd->next = cmd_head;
    cmd_head = cmd;
}

void cmd_unregister_command(cmd_t* cmd)
{
    if (!cmd || !cmd->name)
        return;
    // The entry is matched by name, not by pointer. Walking the links rather than the nodes lets
    // the head be removed like any other entry.
    uint32_t hash = cmd_hash(cmd->name);
    for (cmd_t** link = &cmd_head; *link; link = &(*link)->next) {
        cmd_t* registered = *link;
        if (registered->hash == hash && strcmp(registered->name, cmd->name) == 0) {
            *link = registered->next;
            registered->next = nullptr;
            return;
        }
    }
}

// The stored hash is compared first, so strcmp runs only on likely matches; null when no command
// has the name.
cmd_t* cmd_get(string const& name)
{
    uint32_t hash = cmd_hash(name.c_str());
    for (cmd_t* cmd = cmd_head; cmd; cmd = cmd->next)
        if (cmd->hash == hash && strcmp(cmd->name, name.c_str()) == 0)
            return cmd;
    return nullptr;
}

cmd_t* cmd_get_list()
{
    return cmd_head;
}

bool cmd_register_queue(cmd_queue_t* queue, uint32_t id)
{
    if (!queue)
        return false;
    if (queue_find(id)) {
        error("Message Queue id: %u already used!", id);
        return false;
    }
    // An id of CMD_IMMEDIATE marks a queue that is not registered; cmd_unregister_queue puts it
    // back, so the queue can be registered again.
    if (queue->id != CMD_IMMEDIATE) {
        error("Message Queue %u already registered!", queue->id);
        return false;
    }
    queue->id = id;
    // Minus one means the head line has not been started yet.
    queue->resume = -1;
    queue->next = queue_head;
    queue_head = queue;
    return true;
}

void cmd_unregister_queue(cmd_queue_t* queue)
{
    if (!queue)
        return;
    for (cmd_queue_t** link = &queue_head; *link; link = &(*link)->next) {
        if (*link == queue) {
            *link = queue->next;
            break;
        }
    }
    queue->id = CMD_IMMEDIATE;
    queue->next = nullptr;
    queue->reset();
}

// With CMD_IMMEDIATE the command's own queue decides: the line either runs now or is appended
// there. With any other id it is appended without looking at the command. For a queued line, true
// only means that it was queued.
bool _cmd_execute(string const& line, uint32_t queue_id)
{
    if (queue_id == CMD_IMMEDIATE) {
        arg_t words;
        if (!split_line(words, line.c_str(), true))
            return false;
        if (words.count() == 0)
            return true;
        cmd_t* cmd = cmd_get(words[0]);
        // Cvar lines and unknown names also go this way, as run_line handles cvars and reports
        // unknown names.
        if (!cmd || cmd->queue_id == CMD_IMMEDIATE)
            return run_line(line.c_str(), CMD_FIRST_CALL) != CMD_FAILED;
        queue_id = cmd->queue_id;
    }
    cmd_queue_t* queue = queue_find(queue_id);
    if (!queue) {
        error("Unknown queue id: %u", queue_id);
        return false;
    }
    // Only the text is stored; it is split and its command looked up again when the queue is
    // processed.
    queue->append(line);
    return true;
}

// Runs lines until the queue is empty or a handler returns 0 or more, which means it wants another
// call. For example, a result of 5 leaves the line at the head with resume 5, and the next call
// passes 5 as its state; a result of -2 then removes it and later lines get their turn.
void cmd_process_queue(uint32_t id)
{
    cmd_queue_t* queue = queue_find(id);
    if (!queue) {
        error("Unknown command queue id: %u", id);
        return;
    }
    while (!queue->is_empty()) {
        // The handler may queue further lines; the head stays where it is.
        int32_t result = run_line(queue->peek().c_str(), queue->resume);
        if (result >= 0) {
            queue->resume = result;
            return;
        }
        // A failed line is removed as well, so it cannot block those behind it.
        queue->pop();
        queue->resume = -1;
    }
}

// A negative size means the text is zero-terminated and gets measured here. Each line goes through
// _cmd_execute in order, and one that fails does not stop the rest.
void _cmd_execute_block(const char* text, int32_t size)
{
    if (!text)
        return;
    unsigned length = size < 0 ? static_cast<unsigned>(strlen(text)) : static_cast<unsigned>(size);
    text_parser_t parser;
    parser.set_buffer(text, length);
    char line[CMD_LINE_SIZE];
    while (parser.read_line(line, CMD_LINE_SIZE - 1) > 0)
        _cmd_execute(string(line), CMD_IMMEDIATE);
}

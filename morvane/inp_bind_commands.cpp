// binding commands: "bind_cmd", "unbind_cmd", "bind_imp", "unbind_imp" and "imp_alias"
#include <strings.h>

#include <cstdlib>

#include "host_api/host_api_exports.h"
#include "morvane/inp_state.h"
#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"

using namespace morva;

namespace {

// Console handlers that bind triggers to command texts or impulses and rename impulses. Each
// handler checks its argument count, looks up the trigger or impulse and passes the change to an
// _inp_ function; it returns CMD_DONE on failure too, so a bad line is only reported. Word 0 is
// the command's own name, which puts the first real argument at index 1, and the count must be
// checked before a word is read. The handlers sit in one table that registration and
// unregistration walk.
const char* word(const cmd_fn_param_t& param, unsigned index)
{
    return param.args[index].c_str();
}

int32_t bind_cmd(const cmd_fn_param_t& param)
{
    if (param.args.count() < 3) {
        error("bind_cmd: Bad args. Usage: bind_cmd trigger_name command [privileged]");
        return CMD_DONE;
    }
    inp_trigger_t* trigger = _inp_get_trigger_name(word(param, 1));
    if (!trigger) {
        error("bind_cmd: Unknown trigger '%s'", word(param, 1));
        return CMD_DONE;
    }
    // The fourth word is optional and read as a number: "1" or "0x1" makes the command privileged,
    // while "0", a missing word or text such as "yes" leaves it ordinary.
    bool privileged = param.args.count() >= 4 && strtol(word(param, 3), nullptr, 0) != 0;
    _inp_bind_command(trigger, word(param, 2), privileged, 0);
    return CMD_DONE;
}

int32_t unbind_cmd(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2) {
        error("unbind_cmd: Bad args. Usage: unbind_cmd trigger_name");
        return CMD_DONE;
    }
    inp_trigger_t* trigger = _inp_get_trigger_name(word(param, 1));
    if (!trigger) {
        error("unbind_cmd: Unknown trigger '%s'", word(param, 1));
        return CMD_DONE;
    }
    // A null text releases the old command and stores nothing in its place; the trigger's impulse
    // stays bound.
    _inp_bind_command(trigger, nullptr, false, 0);
    return CMD_DONE;
}

int32_t bind_imp(const cmd_fn_param_t& param)
{
    if (param.args.count() < 3) {
        error("bind_imp: Bad args. Usage: bind_imp trigger_name impulse_name");
        return CMD_DONE;
    }
    inp_trigger_t* trigger = _inp_get_trigger_name(word(param, 1));
    if (!trigger) {
        error("bind_imp: Unknown trigger '%s'", word(param, 1));
        return CMD_DONE;
    }
    inp_impulse_t* impulse = _inp_get_impulse_name(word(param, 2));
    if (!impulse) {
        error("bind_imp: Unknown impulse '%s'", word(param, 2));
        return CMD_DONE;
    }
    _inp_bind_impulse(trigger, impulse, 0);
    return CMD_DONE;
}

int32_t unbind_imp(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2) {
        error("unbind_imp: Bad args. Usage: unbind_imp trigger_name");
        return CMD_DONE;
    }
    inp_trigger_t* trigger = _inp_get_trigger_name(word(param, 1));
    if (!trigger) {
        error("unbind_imp: Unknown trigger '%s'", word(param, 1));
        return CMD_DONE;
    }
    _inp_bind_impulse(trigger, nullptr, 0);
    return CMD_DONE;
}

int32_t imp_alias(const cmd_fn_param_t& param)
{
    if (param.args.count() < 3) {
        error("imp_alias: Bad args. Usage: imp_alias number name");
        return CMD_DONE;
    }
    long code = strtol(word(param, 1), nullptr, 0);
    // The range is checked on the long before the narrowing cast, so a huge number cannot wrap
    // into a valid code.
    inp_impulse_t* impulse = code >= 0 && code < INP_IMPULSE_COUNT ? _inp_get_impulse_code(int32_t(code)) : nullptr;
    if (!impulse) {
        error("imp_alias: Unknown impulse");
        return CMD_DONE;
    }
    // A change of letter case alone, "Jump" to "jump", gives no warning; the rename goes ahead
    // either way.
    if (strcasecmp(impulse->name, word(param, 2)) != 0)
        warning("imp_alias: Detected an attempt to rename impulse '%s' to '%s'", impulse->name, word(param, 2));
    _inp_name_impulse(impulse, word(param, 2));
    return CMD_DONE;
}

cmd_t binding_commands[] = {
    {"imp_alias", imp_alias}, {"bind_imp", bind_imp},     {"unbind_imp", unbind_imp},
    {"bind_cmd", bind_cmd},   {"unbind_cmd", unbind_cmd},
};

}  // namespace

namespace morva {

void inp_register_binding_commands()
{
    // A name that is already registered is skipped, so a second call does not register an entry
    // twice.
    for (cmd_t& command : binding_commands)
        if (!cmd_get(string(command.name)))
            _cmd_register_command(&command, CMD_IMMEDIATE);
}

void inp_unregister_binding_commands()
{
    for (cmd_t& command : binding_commands)
        cmd_unregister_command(&command);
}

}  // namespace morva

// built-in commands: exec, echo, set and uset
#include <cinttypes>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"

using namespace morva;

namespace {

// Command files may run further command files up to this depth; deeper ones (a file
// that runs itself) are refused.
constexpr unsigned EXEC_DEPTH_MAX = 16;
// Counts the command blocks being run by exec_file at this moment, so it is back at 0 once the
// outermost file has ended.
unsigned exec_depth = 0;

// Reads one command file and runs it; false when it could not be opened.
bool exec_file(const char* path)
{
    message("[cor] executing %s", path);
    auto_ptr_t<file_t> file(fs_open(string(path), FS_REALM_UFS));
    if (!file) {
        error("failed to open %s", path);
        return false;
    }
    uint64_t size = file->size();
    if (size >= 0xFFFFFFFFull) {
        error("The command file '%s' is bigger than we can handle: size %" PRIu64 ".", path, size);
        // Still true: the file did open, so cmd_exec reports the problem and goes on to the next
        // name.
        return true;
    }
    char* text = new (std::nothrow) char[size + 1];
    if (!text || !file->read(text, static_cast<uint32_t>(size))) {
        error("failed to read %s", path);
        delete[] text;
        return true;
    }
    // The terminator matters for sizes from 0x80000000 up: the cast below turns them negative, and
    // _cmd_execute_block then measures the text with strlen.
    text[size] = 0;
    // The file is let go before its commands run, so nested exec lines do not each keep one open.
    file.reset();
    ++exec_depth;
    _cmd_execute_block(text, static_cast<int32_t>(size));
    --exec_depth;
    delete[] text;
    return true;
}

// Runs the named files in order and stops at the first that cannot be opened, yet still returns
// CMD_DONE.
int32_t cmd_exec(const cmd_fn_param_t& param)
{
    if (param.args.count() < 2) {
        message("execute commands in files : exec filename1 [filename2 [filename3 ...]]");
        return CMD_DONE;
    }
    // A file run from the console sees depth 0 and the sixteenth nested one sees 15; the
    // seventeenth finds 16 and is refused.
    if (exec_depth >= EXEC_DEPTH_MAX) {
        error("[cmd] command files nested deeper than %u - '%s' not run", EXEC_DEPTH_MAX, param.args[1].c_str());
        return CMD_FAILED;
    }
    for (unsigned i = 1; i < param.args.count(); ++i)
        if (!exec_file(param.args[i].c_str()))
            break;
    return CMD_DONE;
}

// Prints only the first word after the command name; the "%s" keeps percent signs in it from
// acting as a format.
int32_t cmd_echo(const cmd_fn_param_t& param)
{
    if (param.args.count() >= 2)
        message("%s", param.args[1].c_str());
    return CMD_DONE;
}

int32_t cmd_set(const cmd_fn_param_t&)
{
    return CMD_DONE;
}

// Needs exactly a name and a value. An existing cvar is set; otherwise a shadow cvar is created
// under that name.
int32_t cmd_uset(const cmd_fn_param_t& param)
{
    if (param.args.count() != 3) {
        error("uset : wrong param count");
        return CMD_DONE;
    }
    const char* name = param.args[1].c_str();
    const char* value = param.args[2].c_str();
    if (cvar_t* cvar = cvar_get(name))
        cvar->set(value);
    else
        cvar_create_shadow(name, value);
    return CMD_DONE;
}

// The registry links these objects themselves, not copies, so they must outlive their
// registration.
cmd_t exec_command("exec", cmd_exec);
cmd_t echo_command("echo", cmd_echo);
cmd_t set_command("set", cmd_set);
cmd_t uset_command("uset", cmd_uset);

}  // namespace

namespace morva {

// CMD_IMMEDIATE makes these run inside _cmd_execute instead of waiting in a queue; the nesting
// count of exec relies on that.
void cmd_register_builtins()
{
    _cmd_register_command(&exec_command, CMD_IMMEDIATE);
    _cmd_register_command(&echo_command, CMD_IMMEDIATE);
    _cmd_register_command(&set_command, CMD_IMMEDIATE);
    _cmd_register_command(&uset_command, CMD_IMMEDIATE);
}

void cmd_unregister_builtins()
{
    cmd_unregister_command(&exec_command);
    cmd_unregister_command(&echo_command);
    cmd_unregister_command(&set_command);
    cmd_unregister_command(&uset_command);
}

}  // namespace morva

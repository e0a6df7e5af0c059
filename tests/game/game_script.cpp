// test plug-in of the game's host runs: plays the "<frame> <command>" lines of the file named by the cvar t_script
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/dl/dl_lib.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

// Lines of the script: "<frame> <command>"; the first frame of the script process is 1.
constexpr unsigned SCRIPT_LINES_MAX = 64;
constexpr unsigned SCRIPT_LINE_SIZE = 256;
constexpr uint64_t SCRIPT_SIZE_MAX = SCRIPT_LINES_MAX * SCRIPT_LINE_SIZE;

// Runs each line at its frame as a typed command would run: game commands go to the
// game's queue and run in the game's next frame. The script file is a native path, read
// at the first frame, so that a run's script can lie outside every mounted folder.
class script_proc_t : public vprocess_t {
public:
    script_proc_t() : vprocess_t(0) { set_name("game_script"); }

    void handler() override
    {
        if (m_frame == 0)
            load();
        ++m_frame;
        for (unsigned i = 0; i < m_count; ++i) {
            if (m_frames[i] != m_frame)
                continue;
            message("frame %u: %s", m_frame, m_lines[i]);
            _cmd_execute(string(m_lines[i]), CMD_IMMEDIATE);
        }
    }

private:
    void load()
    {
        cvar_t* script = cvar_get("t_script");
        if (!script) {
            error("no t_script");
            return;
        }
        auto_ptr_t<file_t> file(fs_open(string(script->get_text()), FS_REALM_SYSTEM));
        if (!file || file->size() > SCRIPT_SIZE_MAX) {
            error("cannot read the script '%s'", script->get_text());
            return;
        }
        const uint32_t size = uint32_t(file->size());
        char* text = new (std::nothrow) char[size + 1];
        if (text && file->read(text, size)) {
            text[size] = 0;
            char* rest_of_text = nullptr;
            for (char* line = strtok_r(text, "\r\n", &rest_of_text); line && m_count < SCRIPT_LINES_MAX;
                 line = strtok_r(nullptr, "\r\n", &rest_of_text)) {
                char* command = nullptr;
                m_frames[m_count] = unsigned(strtoul(line, &command, 10));
                while (*command == ' ')
                    ++command;
                snprintf(m_lines[m_count++], SCRIPT_LINE_SIZE, "%s", command);
            }
        }
        delete[] text;
    }

    unsigned m_frame = 0;
    unsigned m_count = 0;
    unsigned m_frames[SCRIPT_LINES_MAX] = {};
    char m_lines[SCRIPT_LINES_MAX][SCRIPT_LINE_SIZE] = {};
};

// The test commands the scripts use, registered to run at once. A later run that needs
// one adds its record here.
cmd_t* const test_commands[] = {nullptr};

class game_script_ops_t : public dl_ops_t {
public:
    bool dl_symbols(void* host, void*) override
    {
        host_api_bind_cmd(host);
        host_api_bind_process(host);
        host_api_bind_sys(host);
        return true;
    }

    // Loaded with "-load", the plug-in is never executed: its process starts here.
    bool dl_register(void*, void*) override
    {
        for (cmd_t* const* command = test_commands; *command; ++command)
            _cmd_register_command(*command, CMD_IMMEDIATE);
        return process_add(new (std::nothrow) script_proc_t, nullptr) != nullptr;
    }

    bool dl_unregister(void*, void*) override
    {
        for (cmd_t* const* command = test_commands; *command; ++command)
            cmd_unregister_command(*command);
        return true;
    }
};

game_script_ops_t game_script_ops;

}  // namespace

extern "C" __attribute__((visibility("default"))) dl_ops_t* game_script_get_dl_ops()
{
    return &game_script_ops;
}

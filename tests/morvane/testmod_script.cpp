// test plug-in support: the frame script process, reading the script at its first frame and running each line at its frame
#include "tests/morvane/testmod_script.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/process/vprocess.h"

using namespace morva;

namespace {

// Lines of the script: "<frame> <command>", or "<seconds>s <command>" for a line that runs
// at the first frame at which the script's clock (the process's time of the frames that
// counted) has reached that many seconds, or "+<seconds>s <command>" for a line that runs
// once the clock has gone that many seconds past the run of the line before it.
constexpr unsigned SCRIPT_LINES_MAX = 128;
constexpr unsigned SCRIPT_LINE_SIZE = 256;
constexpr uint64_t SCRIPT_SIZE_MAX = SCRIPT_LINES_MAX * SCRIPT_LINE_SIZE;

testmod::frame_hold_t frame_holds[testmod::FRAME_HOLDS_MAX] = {};
testmod::script_line_hook_t line_hook = nullptr;

// Asks every hold once; true when one of them holds the frame.
bool frame_held()
{
    bool held = false;
    for (testmod::frame_hold_t hold : frame_holds)
        if (hold && hold())
            held = true;
    return held;
}

// How many holds are added.
unsigned holds_added()
{
    unsigned count = 0;
    for (testmod::frame_hold_t hold : frame_holds)
        count += hold ? 1 : 0;
    return count;
}

class script_proc_t : public vprocess_t {
public:
    script_proc_t(const char* name, fs_realm_t realm) : vprocess_t(0), m_realm(realm) { set_name(name); }

    void handler() override
    {
        pace();
        // The script's clock runs with its frames: the time of a held frame does not count.
        const double elapsed = accumulated_time - m_seen_time;
        m_seen_time = accumulated_time;
        if (m_frame == 0)
            load();
        else if (frame_held())
            return;
        ++m_frame;
        m_clock += elapsed;
        for (unsigned i = 0; i < m_count; ++i) {
            if (m_done[i] || (m_relative[i] ? !m_done[i - 1] || m_clock < m_ran_at[i - 1] + m_seconds[i]
                              : m_timed[i]  ? m_clock < m_seconds[i]
                                            : m_frames[i] > m_frame))
                continue;
            m_done[i] = true;
            m_ran_at[i] = m_clock;
            message("frame %u: %s", m_frame, m_lines[i]);
            const unsigned holds = holds_added();
            _cmd_execute(string(m_lines[i]), CMD_IMMEDIATE);
            // A line that holds the script (a wait, a click) holds the lines after it too,
            // also those of this frame: they run once it lets go.
            if (holds_added() > holds)
                break;
        }
    }

private:
    // With the environment's MORVA_TEST_FRAME_RATE above 0, frames come at most that many a
    // second: a run that stands for a minute of the game's time then takes no more of a core
    // than the frames it needs, and runs beside it get the rest. The game's clock counts each
    // frame as long as it took (up to its limit of a tenth of a second), so the game's time
    // still keeps pace. (An environment variable, not a cvar on the command line: a cvar more
    // moves the game's heap, and one such move made the software rasteriser read past a
    // block at the end of the sanitizer's mapped memory at the service station's start.)
    void pace()
    {
        using clock = std::chrono::steady_clock;
        if (m_frame == 0) {
            const char* rate = getenv("MORVA_TEST_FRAME_RATE");
            const double per_second = rate ? atof(rate) : 0.0;
            m_frame_period = per_second > 0.0 && per_second <= 1000.0 ? 1.0 / per_second : 0.0;
        }
        const clock::time_point now = clock::now();
        if (m_frame_period > 0.0 && m_paced) {
            const clock::time_point next =
                m_last_frame + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(m_frame_period));
            if (now < next) {
                std::this_thread::sleep_until(next);
                m_last_frame = next;
                return;
            }
        }
        m_paced = true;
        m_last_frame = now;
    }

    void load()
    {
        cvar_t* script = cvar_get("t_script");
        if (!script) {
            error("no t_script");
            return;
        }
        auto_ptr_t<file_t> file(fs_open(string(script->get_text()), m_realm));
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
                // A relative line needs a line before it.
                const bool relative = line[0] == '+' && m_count > 0;
                char* after_seconds = nullptr;
                m_seconds[m_count] = strtod(relative ? line + 1 : line, &after_seconds);
                if (*after_seconds == 's') {
                    m_timed[m_count] = true;
                    m_relative[m_count] = relative;
                    command = after_seconds + 1;
                }
                while (*command == ' ')
                    ++command;
                snprintf(m_lines[m_count], SCRIPT_LINE_SIZE, "%s", command);
                if (line_hook)
                    line_hook(m_lines[m_count]);
                ++m_count;
            }
        }
        delete[] text;
    }

    fs_realm_t m_realm;
    double m_frame_period = 0.0;
    bool m_paced = false;
    std::chrono::steady_clock::time_point m_last_frame;
    unsigned m_frame = 0;
    unsigned m_count = 0;
    double m_seen_time = 0;
    double m_clock = 0;
    unsigned m_frames[SCRIPT_LINES_MAX] = {};
    double m_seconds[SCRIPT_LINES_MAX] = {};
    bool m_timed[SCRIPT_LINES_MAX] = {};
    bool m_relative[SCRIPT_LINES_MAX] = {};
    double m_ran_at[SCRIPT_LINES_MAX] = {};
    bool m_done[SCRIPT_LINES_MAX] = {};
    char m_lines[SCRIPT_LINES_MAX][SCRIPT_LINE_SIZE] = {};
};

}  // namespace

namespace testmod {

void set_script_line_hook(script_line_hook_t hook)
{
    line_hook = hook;
}

bool add_frame_hold(frame_hold_t hold)
{
    frame_hold_t* room = nullptr;
    for (frame_hold_t& slot : frame_holds) {
        if (slot == hold)
            return true;
        if (!slot && !room)
            room = &slot;
    }
    if (!room || !hold)
        return false;
    *room = hold;
    return true;
}

void remove_frame_hold(frame_hold_t hold)
{
    for (frame_hold_t& slot : frame_holds)
        if (slot == hold)
            slot = nullptr;
}

bool start_frame_script(const char* name, fs_realm_t realm)
{
    return process_add(new (std::nothrow) script_proc_t(name, realm), nullptr) != nullptr;
}

}  // namespace testmod

// test plug-in of the game's host runs: "t_wait_log", which holds the frame script until the run has reported a line
#include "tests/game/host_run/log_wait.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace game_script {

namespace {

constexpr unsigned LOG_TEXTS_MAX = 8;
constexpr unsigned LOG_TEXT_SIZE = 128;
// The messages of the run's start, kept for the texts armed later: the script is read at
// its first frame, after the host and the game have started (and the editor may have
// loaded its map).
constexpr size_t EARLY_SIZE = 256 * 1024;
constexpr char COMMAND_NAME[] = "t_wait_log";

// The texts looked out for and how many messages held each, and the first messages of the
// run. The script's thread arms the texts and counts the waits they ended; any thread that
// reports a message counts it.
class log_watch_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t) override
    {
        const char* line = text.c_str();
        // The script's echo of a wait's own line and the wait's report name the text too.
        if (strstr(line, COMMAND_NAME))
            return;
        std::lock_guard<std::mutex> lock(m_mutex);
        for (unsigned i = 0; i < m_count; ++i)
            if (strstr(line, m_texts[i]))
                ++m_seen[i];
        const size_t n = strlen(line);
        if (m_early_used + n + 2 <= EARLY_SIZE) {
            memcpy(m_early + m_early_used, line, n);
            m_early_used += n;
            m_early[m_early_used++] = '\n';
            m_early[m_early_used] = 0;
        }
    }

    // The text's slot, armed now when it is new, counting the kept messages that held it;
    // -1 when every slot is taken.
    int arm(const char* text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (unsigned i = 0; i < m_count; ++i)
            if (strcmp(m_texts[i], text) == 0)
                return int(i);
        if (m_count == LOG_TEXTS_MAX)
            return -1;
        snprintf(m_texts[m_count], LOG_TEXT_SIZE, "%s", text);
        unsigned seen = 0;
        for (const char* line = m_early; *line;) {
            const char* end = strchr(line, '\n');
            const char* found = strstr(line, text);
            seen += found && found < end ? 1 : 0;
            line = end + 1;
        }
        m_seen[m_count] = seen;
        m_ended[m_count] = 0;
        return int(m_count++);
    }

    // The n-th wait on a text ends with the text's n-th message.
    bool take(int slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_seen[slot] <= m_ended[slot])
            return false;
        ++m_ended[slot];
        return true;
    }

    void text(int slot, char* out) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        snprintf(out, LOG_TEXT_SIZE, "%s", m_texts[slot]);
    }

private:
    mutable std::mutex m_mutex;
    char m_texts[LOG_TEXTS_MAX][LOG_TEXT_SIZE] = {};
    unsigned m_seen[LOG_TEXTS_MAX] = {};
    unsigned m_ended[LOG_TEXTS_MAX] = {};
    unsigned m_count = 0;
    char m_early[EARLY_SIZE] = {};
    size_t m_early_used = 0;
};

log_watch_t* watch = nullptr;
int waiting_slot = -1;

// Arms the text (words of one space each); the slot, or -1 when it is empty, too long or
// there is no room.
int arm(const char* text)
{
    if (!watch || !text[0] || strlen(text) >= LOG_TEXT_SIZE)
        return -1;
    return watch->arm(text);
}

bool wait_hold()
{
    if (!watch || waiting_slot < 0)
        return false;
    if (!watch->take(waiting_slot))
        return true;
    char text[LOG_TEXT_SIZE];
    watch->text(waiting_slot, text);
    message("%s: '%s' seen", COMMAND_NAME, text);
    waiting_slot = -1;
    testmod::remove_frame_hold(wait_hold);
    return false;
}

int32_t cmd_wait_log(const cmd_fn_param_t& param)
{
    char text[LOG_TEXT_SIZE] = {};
    size_t used = 0;
    for (unsigned i = 1; i < param.args.count(); ++i) {
        const int n = snprintf(text + used, sizeof text - used, i > 1 ? " %s" : "%s", param.args[i].c_str());
        if (n < 0 || size_t(n) >= sizeof text - used) {
            text[0] = 0;
            break;
        }
        used += size_t(n);
    }
    const int slot = arm(text);
    if (slot < 0 || !testmod::add_frame_hold(wait_hold)) {
        error("%s: usage %s <text>, shorter than %u characters, at most %u texts", COMMAND_NAME, COMMAND_NAME,
              LOG_TEXT_SIZE, LOG_TEXTS_MAX);
        return CMD_FAILED;
    }
    waiting_slot = slot;
    return CMD_DONE;
}

}  // namespace

cmd_t wait_log_command(COMMAND_NAME, cmd_wait_log);

bool start_log_watch()
{
    if (!watch)
        watch = new (std::nothrow) log_watch_t;
    return watch != nullptr;
}

void arm_log_wait(const char* command)
{
    const size_t name = strlen(COMMAND_NAME);
    if (strncmp(command, COMMAND_NAME, name) != 0 || command[name] != ' ')
        return;
    // The words after the command's name, one space between them, as the command joins them.
    char text[LOG_TEXT_SIZE] = {};
    size_t used = 0;
    for (const char* p = command + name; *p && used + 1 < sizeof text; ++p) {
        if (*p == ' ' && (used == 0 || text[used - 1] == ' '))
            continue;
        text[used++] = *p;
    }
    while (used > 0 && text[used - 1] == ' ')
        text[--used] = 0;
    if (arm(text) < 0)
        error("%s: cannot look out for '%s'", COMMAND_NAME, text);
}

void stop_log_waits()
{
    testmod::remove_frame_hold(wait_hold);
    waiting_slot = -1;
    delete watch;
    watch = nullptr;
}

}  // namespace game_script

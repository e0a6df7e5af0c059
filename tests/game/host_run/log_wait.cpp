// test plug-in of the game's host runs: "t_wait_log", which holds the frame script until the run has reported a line
#include "tests/game/host_run/log_wait.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace game_script {

namespace {

constexpr unsigned LOG_TEXTS_MAX = 8;
constexpr unsigned LOG_TEXT_SIZE = 128;
constexpr char COMMAND_NAME[] = "t_wait_log";

// The texts looked out for and how many messages held each. The script's thread arms them
// and counts the waits they ended; any thread that reports a message counts it.
class log_watch_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t) override
    {
        const char* line = text.c_str();
        // The script's echo of a wait's own line and the wait's report name the text too.
        if (strstr(line, COMMAND_NAME))
            return;
        const unsigned count = m_count.load(std::memory_order_acquire);
        for (unsigned i = 0; i < count; ++i)
            if (strstr(line, m_texts[i]))
                m_seen[i].fetch_add(1, std::memory_order_release);
    }

    // The text's slot, armed now when it is new; -1 when every slot is taken.
    int arm(const char* text)
    {
        const unsigned count = m_count.load(std::memory_order_relaxed);
        for (unsigned i = 0; i < count; ++i)
            if (strcmp(m_texts[i], text) == 0)
                return int(i);
        if (count == LOG_TEXTS_MAX)
            return -1;
        snprintf(m_texts[count], LOG_TEXT_SIZE, "%s", text);
        m_seen[count].store(0, std::memory_order_relaxed);
        m_ended[count] = 0;
        m_count.store(count + 1, std::memory_order_release);
        return int(count);
    }

    // The n-th wait on a text ends with the text's n-th message.
    bool take(int slot)
    {
        if (m_seen[slot].load(std::memory_order_acquire) <= m_ended[slot])
            return false;
        ++m_ended[slot];
        return true;
    }
    const char* text(int slot) const { return m_texts[slot]; }

private:
    char m_texts[LOG_TEXTS_MAX][LOG_TEXT_SIZE] = {};
    std::atomic<unsigned> m_seen[LOG_TEXTS_MAX] = {};
    unsigned m_ended[LOG_TEXTS_MAX] = {};
    std::atomic<unsigned> m_count{0};
};

log_watch_t* watch = nullptr;
int waiting_slot = -1;

// Arms the text (words of one space each); the slot, or -1 when it is empty, too long or
// there is no room.
int arm(const char* text)
{
    if (!text[0] || strlen(text) >= LOG_TEXT_SIZE)
        return -1;
    if (!watch)
        watch = new (std::nothrow) log_watch_t;
    return watch ? watch->arm(text) : -1;
}

bool wait_hold()
{
    if (!watch || waiting_slot < 0)
        return false;
    if (!watch->take(waiting_slot))
        return true;
    message("%s: '%s' seen", COMMAND_NAME, watch->text(waiting_slot));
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

// test plug-in of the game's host runs: the frame script held until the log shows a line holding a text
#include "tests/game/host_run/log_wait.h"

#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <string>

#include "mvcore/messages.h"
#include "mvshared/cmd/cmd.h"
#include "tests/morvane/testmod_script.h"

using namespace morva;

namespace game_script {

namespace {

// The lines kept for the waits; older ones are let go.
constexpr size_t KEPT_LINES = 20000;

// Every message from the plug-in's start, so that a wait also finds a line logged between
// the script line before it and its own.
class log_record_t : public message_handler_t {
public:
    void process_message(const string& line, message_t::type_t) override
    {
        // Messages may come from the host's other threads (sound, input).
        std::lock_guard<std::mutex> held(lock);
        lines.emplace_back(line.c_str());
        if (lines.size() > KEPT_LINES) {
            lines.pop_front();
            if (searched > 0)
                --searched;
        }
    }

    // The index after the awaited text's line, or 0 when no kept line holds it; from the
    // lines after those used up by earlier waits.
    size_t find(const std::string& text)
    {
        std::lock_guard<std::mutex> held(lock);
        for (size_t i = searched; i < lines.size(); ++i)
            if (lines[i].find(text) != std::string::npos && lines[i].find("t_await_log") == std::string::npos) {
                searched = i + 1;
                return i + 1;
            }
        return 0;
    }

    std::mutex lock;
    std::deque<std::string> lines;
    size_t searched = 0;  // the lines before this are used up by earlier waits
};

log_record_t* record = nullptr;
std::string awaited;

bool log_hold()
{
    if (!record || awaited.empty())
        return false;
    if (record->find(awaited) == 0)
        return true;
    const std::string text = awaited;
    awaited.clear();
    testmod::remove_frame_hold(log_hold);
    message("t_await_log: '%s' was logged", text.c_str());
    return false;
}

int32_t cmd_await_log(const cmd_fn_param_t& param)
{
    std::string text;
    for (unsigned i = 1; i < param.args.count(); ++i)
        text += (i > 1 ? " " : "") + std::string(param.args[i].c_str());
    if (text.empty() || !record) {
        error("t_await_log: usage t_await_log <text>, with the plug-in's log record started");
        return CMD_FAILED;
    }
    awaited = text;
    if (!testmod::add_frame_hold(log_hold)) {
        error("t_await_log: cannot hold the script");
        awaited.clear();
        return CMD_FAILED;
    }
    return CMD_DONE;
}

}  // namespace

cmd_t await_log_command("t_await_log", cmd_await_log);

bool start_log_record()
{
    if (!record)
        record = new (std::nothrow) log_record_t;
    return record != nullptr;
}

void end_log_wait()
{
    testmod::remove_frame_hold(log_hold);
    awaited.clear();
    delete record;
    record = nullptr;
}

}  // namespace game_script

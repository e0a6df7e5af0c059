// the host's log: the log file joined with the history of the last 256 messages
#include <new>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

using namespace morva;

namespace {

constexpr int32_t HISTORY_SIZE = 256;

// Keeps every message, whatever its type, in a ring of 256; when full the oldest goes.
class message_history_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override
    {
        entry_t& entry = m_entries[m_write % HISTORY_SIZE];
        entry.text = text;
        entry.type = static_cast<int32_t>(type);
        if (m_write - m_read == HISTORY_SIZE)
            ++m_read;
        ++m_write;
        if (m_read >= HISTORY_SIZE) {
            m_read -= HISTORY_SIZE;
            m_write -= HISTORY_SIZE;
        }
    }

    int32_t count() const { return m_write - m_read; }

    message_history_entry_t get(int32_t index) const
    {
        if (index < 0 || index >= count())
            return {"", 0};
        const entry_t& entry = m_entries[(m_write - 1 - index) % HISTORY_SIZE];
        return {entry.text.c_str(), entry.type};
    }

private:
    struct entry_t {
        string_dyn_t<> text;
        int32_t type = 0;
    };
    entry_t m_entries[HISTORY_SIZE];
    int32_t m_write = 0;
    int32_t m_read = 0;
};

// The log file and the history, made and destroyed together.
struct host_log_t {
    host_log_t(const char* path, uint32_t limit) : file(string(path), limit) {}
    file_logger_t file;
    message_history_t history;
};

host_log_t* host_log = nullptr;

}  // namespace

int32_t message_history_count()
{
    return host_log ? host_log->history.count() : 0;
}

message_history_entry_t message_history_get(int32_t index)
{
    if (!host_log)
        return {"", 0};
    return host_log->history.get(index);
}

namespace morva {

void host_log_open(const char* path, uint32_t limit)
{
    host_log_close();
    host_log = new (std::nothrow) host_log_t(path ? path : "", limit);
}

void host_log_close()
{
    delete host_log;
    host_log = nullptr;
}

}  // namespace morva

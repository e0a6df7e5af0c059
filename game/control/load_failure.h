// load failures: the first error a load reports, with the file and line it names, kept for the player's box
#pragma once
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

namespace morva {

// While alive, keeps the first error reported (a unit file's refusal: "File 'x', line n:"
// then what was wrong) as one line, "File 'x', line n: what", without the loader's prefix.
// Later errors, warnings and messages are passed by. When the registry of message handlers
// is full it keeps nothing.
class load_failure_t : public message_handler_t {
public:
    void process_message(const string& text, message_t::type_t type) override;

    // The failure in one line; empty when no error was reported.
    const string& text() const { return m_text; }

private:
    string_dyn_t<> m_text;
    bool m_located = false;  // a location line was kept, its error not yet
    bool m_done = false;
};

}  // namespace morva

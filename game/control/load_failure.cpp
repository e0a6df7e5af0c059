// load failures: the first error a load reports, with the file and line it names, kept for the player's box
#include "game/control/load_failure.h"

#include <cstring>

namespace morva {

namespace {

const char UNIT_PREFIX[] = "[unit] ";
const char LOCATION_START[] = "File '";
const char INCLUDED_START[] = "Included at '";

bool starts_with(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

void load_failure_t::process_message(const string& text, message_t::type_t type)
{
    if (m_done || type != message_t::ERROR)
        return;
    const char* line = text.c_str();
    if (starts_with(line, UNIT_PREFIX))
        line += sizeof UNIT_PREFIX - 1;
    // The chain of includes that led to the file adds nothing the player can act on.
    if (m_located && starts_with(line, INCLUDED_START))
        return;
    size_t length = std::strlen(line);
    if (!m_located && starts_with(line, LOCATION_START) && length > 0 && line[length - 1] == ':') {
        // "File 'x', line n:" stands before what was wrong there.
        m_text.copy(string(line), 0, 0, unsigned(length - 1));
        m_located = true;
        return;
    }
    if (m_located)
        m_text.append(string(": "));
    m_text.append(string(line));
    m_done = true;
}

}  // namespace morva

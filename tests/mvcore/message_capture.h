// test helper: collects every message sent while it is alive
#pragma once
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

#include <string>
#include <vector>

// Stores the text and type of each message it is handed, so that a test can search them, count
// them or print them afterwards. It has to be constructed before the code whose messages are
// wanted.
struct message_capture_t : morva::message_handler_t {
    struct entry_t {
        std::string text;
        morva::message_t::type_t type;
    };
    std::vector<entry_t> entries;

    void process_message(const morva::string& text, morva::message_t::type_t type) override
    {
        entries.push_back({text.c_str(), type});
    }
    // True when some message of the type contains the text.
    bool has(const std::string& part, morva::message_t::type_t type = morva::message_t::ERROR) const
    {
        // Text and type must match in the same entry.
        for (const entry_t& e : entries)
            if (e.type == type && e.text.find(part) != std::string::npos)
                return true;
        return false;
    }
    // Looks at all types, unlike has, and counts an entry once however often the part occurs in
    // it.
    size_t count_of(const std::string& part) const
    {
        size_t n = 0;
        for (const entry_t& e : entries)
            if (e.text.find(part) != std::string::npos)
                ++n;
        return n;
    }
    std::string all() const
    {
        std::string s;
        for (const entry_t& e : entries)
            s += e.text + "\n";
        return s;
    }
};

// test helper: collects the error messages sent while it lives
#pragma once
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

#include <string>
#include <vector>

struct message_capture_t : morva::message_handler_t {
    std::vector<std::string> errors;

    void process_message(const morva::string& text, morva::message_t::type_t type) override
    {
        if (type == morva::message_t::ERROR) errors.push_back(text.c_str());
    }
};

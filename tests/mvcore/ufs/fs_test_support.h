// test support for the file systems: a scratch folder, started roots, captured messages
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/string.h"
#include "tests/mvcore/scratch_folder.h"

namespace fs_test {

// Collects every message sent while it lives.
class message_capture_t : public morva::message_handler_t {
public:
    struct entry_t {
        std::string text;
        morva::message_t::type_t type;
    };
    void process_message(const morva::string& text, morva::message_t::type_t type) override
    {
        entries.push_back({text.c_str(), type});
    }
    bool has(const std::string& text) const
    {
        for (const auto& e : entries)
            if (e.text == text)
                return true;
        return false;
    }
    std::vector<entry_t> entries;
};

// A fresh native folder for each test, removed afterwards, with the file system roots
// started for the test's duration.
class fs_fixture_t : public ::testing::Test, public scratch_folder_t {
protected:
    void SetUp() override;
    void TearDown() override;

    message_capture_t m_messages;
};

// Reads a whole file through the engine file object.
std::string read_all(morva::file_t& file);

}  // namespace fs_test

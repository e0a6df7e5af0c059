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
class fs_fixture_t : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Native path of a name below the scratch folder.
    std::string native(const std::string& name) const { return m_dir + "/" + name; }
    void write_native(const std::string& name, const std::string& content) const;
    std::string read_native(const std::string& name) const;
    void make_native_dir(const std::string& name) const;
    bool native_exists(const std::string& name) const;

    std::string m_dir;
    message_capture_t m_messages;
};

// Reads a whole file through the engine file object.
std::string read_all(morva::file_t& file);

}  // namespace fs_test

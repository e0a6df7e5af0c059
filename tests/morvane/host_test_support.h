// host test support: a real host started in the test program, a temporary union folder, message capture
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/mvcore/message_capture.h"

// Binds the engine libraries to this program (the host), starts the file system roots,
// the system services and the built-in commands, and mounts a fresh temporary folder at
// the union's root. TearDown terminates every process and runs frames until none is
// left, then takes the rest down.
class host_test_t : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file into the temporary folder (a union path without the leading '/').
    void write_file(const std::string& name, const std::string& text);
    std::string read_file(const std::string& name);
    // Runs frames until no process is left (at most limit frames); the frames run.
    unsigned run_until_empty(unsigned limit = 100);

    std::string m_folder;
    message_capture_t m_messages;
};

// test support for definition files: a scratch folder mounted as the union root, captured messages
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mvcore/mvutils/ufs/dir_device.h"
#include "tests/mvcore/message_capture.h"

// A fresh native folder for each test, mounted at "/" of the union file system, with
// the messages of the test collected.
class def_fs_fixture_t : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::string native(const std::string& name) const { return m_dir + "/" + name; }
    void write_native(const std::string& name, const std::string& content) const;
    std::string read_native(const std::string& name) const;
    bool native_exists(const std::string& name) const;

    std::string m_dir;
    std::unique_ptr<morva::dir_device_t> m_device;
    message_capture_t m_messages;
};

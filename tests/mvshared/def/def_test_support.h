// test support for definition files: a scratch folder mounted as the union root, captured messages
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "mvcore/mvutils/ufs/dir_device.h"
#include "tests/mvcore/message_capture.h"
#include "tests/mvcore/scratch_folder.h"

// A fresh native folder for each test, mounted at "/" of the union file system, with
// the messages of the test collected.
class def_fs_fixture_t : public ::testing::Test, public scratch_folder_t {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<morva::dir_device_t> m_device;
    message_capture_t m_messages;
};

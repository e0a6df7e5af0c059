// test support: the real host's "mm" process for resources and a scratch folder mounted at "/"
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morvane/mm_manager.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/units/unit_system.h"
#include "tests/mvcore/message_capture.h"

// Each test gets a fresh folder mounted at "/", the host's "mm" process on a small pool,
// whose engine unit system knows the shared library's resource and render classes.
// Tear-down frees every resource and expects no item left: a leaked count shows up there.
class mm_fixture_t : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file below the mounted folder (a union path without its leading '/').
    void write_file(const std::string& path, const std::string& content) const;
    // Registers a loader with the manager for the test's lifetime.
    void add_loader(morva::resource_loader_t* loader);
    // Frees every unreferenced resource, repeatedly, until nothing changes.
    void free_all();

    std::string m_dir;
    std::unique_ptr<morva::dir_device_t> m_device;
    morva::unit_bank_t* bank = nullptr;
    morva::unit_system_t* usystem = nullptr;
    morva::mm_manager_t* manager = nullptr;
    std::vector<morva::resource_loader_t*> loaders;
    message_capture_t messages;
};

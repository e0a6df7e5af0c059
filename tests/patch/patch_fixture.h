// patch test fixture: a fake installation, configuration folder and settings files in a private folder
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "patch/patch_core.h"

class patch_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a file (folders made), with the mode.
    static void write_file(const std::string& path, const std::string& content, unsigned mode = 0644);
    static std::string read_file(const std::string& path);
    static unsigned mode_of(const std::string& path);
    // Names of the folder's entries, sorted, with those of lib/ as "lib/<name>".
    std::vector<std::string> install_entries() const;
    // The user's settings file naming the installation.
    void write_user_settings(const std::string& target_path);

    // A fake installation: every carried file with "old <name>", morvane holding host_bytes.
    void make_installation();

    std::string root;     // the private folder
    std::string install;  // root + "/run/"
    std::string config;   // the game's configuration folder, with "/"
    std::string host_bytes = "fake host program";
    std::vector<std::string> contents;           // the new contents, in table order
    std::vector<morva::patch_file_t> files;      // over contents
};

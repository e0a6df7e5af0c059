// game test host: the real host with its memory manager and the shared library's loaders, and the game library registered as the host would
#pragma once
#include <string>

#include "tests/gfxcommon/gfx_test_support.h"

// A host test with "mm" on a small pool, the shared library started (its guard registers
// the definition, material and texture loaders) and the test folder mounted at the
// union's root. TearDown ends every process, then unregisters the game library when a
// test registered it.
class game_host_test_t : public gfx_host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game library's symbols and registration, as the host calls them.
    void register_game();
    // Every process told to end, frames until the game's guard is gone, then the game
    // library's unregistration.
    void unregister_game();
    // Writes a file of the test folder (a union path without the leading '/'), making its
    // folders.
    void put_file(const std::string& name, const std::string& text);
    bool exists(const std::string& native_path) const;

    bool m_game_registered = false;
};

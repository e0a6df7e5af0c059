// game display test host: the game host with the OpenGL driver and the program's window, input, graphics and sound services, the game started on test data
#pragma once
#include <string>

#include "tests/game/module/game_host_test.h"

namespace morva {
class game_proc_t;
}

// The game host with the OpenGL driver loaded and its window, input, graphics and sound
// services set up as the program sets them up; the test data in the union's root folder
// names the game "Morva" and asks for a 640 x 480 window, and the command line holds the
// program's name alone.
class game_display_test_t : public game_host_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game library registered and executed with code 0: the game process and its
    // start-up; null when the process cannot be made.
    morva::game_proc_t* start_game();
    // The native path of a file of the game's home folder.
    std::string home(const std::string& name) const { return m_folder + "/Morva/" + name; }
    // The whole text of a native file; empty when it cannot be read.
    std::string read_native(const std::string& path) const;
};

// host runs of the game: the program started from the run folder as the launcher starts it, with a frame script and a home of the run's own
#pragma once
#include <string>
#include <vector>

#include "tests/morvane/host_run.h"
#include "tests/morvane/host_run_image.h"

// One run's temporary folder: its home and documents, the log, and the frame script that
// the test plug-in "game_script" plays. Removed with the object; a run may take two
// minutes before it is killed.
struct game_run_t : host_run_t {
    explicit game_run_t(const char* prefix);

    // Writes the frame script: "<frame> <command>" lines.
    void script(const std::vector<std::string>& lines) const;
    // Starts "morvane" with "-log", the windowed 640 x 480 mode, the script and the
    // launcher's words (the test plug-in loaded first), then the extra words, and waits for
    // it: the wait status, or -1 when it could not be started or did not end within the
    // time limit (it is killed then). Without a display the run gets no DISPLAY.
    int run(bool display, const std::vector<std::string>& extra = {});
    // Writes save slot `slot` of the home ("/home/save/<slot>" to "-map") on the map of
    // the path: the easy template career (MORVA_DATA_DIR) saved once, no new game, the
    // player's truck standing at the placement, written "(x, y, z) (w; x, y, z)". False
    // when the template cannot be read or is not the one this expects.
    bool write_easy_career(int slot, const std::string& truck_placement,
                           const std::string& map_path = "/map/sample.mbd") const;
    // A file of the game's home folder "<documents>/Morva"; empty when missing.
    std::string home_file(const std::string& name) const;
    // Writes save slot 1 of the home ("/home/save/1" to "-map") on the sample map: a saved
    // career whose player owns the sample box truck, left standing on the first road 8 m
    // from its start and facing along it, towards the junction 100 m ahead. The player's
    // block takes the extra lines, the file the extra units.
    void write_career_on_the_road(const std::string& player_lines = "", const std::string& units = "") const;

    std::string documents;
    std::string script_path;
};

// Whether a screenshot shows the interface's pointer of the menus centred on pixel (x, y)
// (at 640 x 480): a light middle in a dark circle with a light ring around it, seen in each
// of the four directions.
bool game_run_pointer_at(const host_run_image_t& image, unsigned x, unsigned y);

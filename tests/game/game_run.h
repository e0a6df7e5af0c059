// host runs of the game: the program started from the run folder as the launcher starts it, with a frame script and a home of the run's own
#pragma once
#include <string>
#include <vector>

// One run's temporary folder: its home and documents, the log, and the frame script that
// the test plug-in "game_script" plays. Removed with the object.
struct game_run_t {
    explicit game_run_t(const char* prefix);
    ~game_run_t();
    game_run_t(const game_run_t&) = delete;
    game_run_t& operator=(const game_run_t&) = delete;

    // Writes the frame script: "<frame> <command>" lines.
    void script(const std::vector<std::string>& lines) const;
    // Starts "morvane" with "-log", the windowed 640 x 480 mode, the script and the
    // launcher's words (the test plug-in loaded first), then the extra words, and waits for
    // it: the wait status, or -1 when it could not be started or did not end within the
    // time limit (it is killed then). Without a display the run gets no DISPLAY.
    int run(bool display, const std::vector<std::string>& extra = {});
    std::string log_text() const;
    // A file of the game's home folder "<documents>/Morva"; empty when missing.
    std::string home_file(const std::string& name) const;

    std::string folder;
    std::string documents;
    std::string log;
    std::string script_path;
    // Seconds a run may take before it is killed.
    int time_limit = 120;
};

// True for the wait status of a program that ended normally with code 0.
bool game_run_clean(int status);

// An RGB image read from a PNG file, rows from the top.
struct game_run_image_t {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(unsigned x, unsigned y_from_top) const
    {
        return &rgb[(size_t(y_from_top) * width + x) * 3];
    }
};
bool game_run_read_png(const std::string& path, game_run_image_t* image);

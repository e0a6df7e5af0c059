// host runs of the game: the program started from the run folder as the launcher starts it, with a frame script and a home of the run's own
#pragma once
#include <string>
#include <vector>

#include "mvcore/math/placement.h"
#include "tests/morvane/host_run.h"
#include "tests/morvane/host_run_image.h"

// One run's temporary folder: its home and documents, the log, and the frame script that
// the test plug-in "game_script" plays. Removed with the object; a run may take ten
// minutes before it is killed.
struct game_run_t : host_run_t {
    explicit game_run_t(const char* prefix);

    // Writes the frame script: "<frame> <command>" lines.
    void script(const std::vector<std::string>& lines) const;
    // Starts "morvane" with "-log", the display mode of `mode` (windowed unless full_screen), the
    // script and the launcher's words (the test plug-in loaded first), then the extra words,
    // and waits for it: the wait status, or -1 when it could not be started or did not end
    // within the time limit (it is killed then). Without a display the run gets no DISPLAY.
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
    // The career on the road started with "-map": the script waits for the loading window
    // to show and go, takes a screenshot at frame 30
    // ("<documents>/Morva/screenshot/kivr_00000.png") and quits at frame 40. The wait status.
    int run_screenshot_on_the_road();

    std::string documents;
    std::string script_path;
    bool full_screen = false;
    // The configured display mode, "<width>x<height>x<bits>x<refresh>". The test screen
    // offers 1280 x 1024 alone: in full screen any other mode takes the fall-back.
    std::string mode = "640x480x32x0";
    // Frames a second at most (MORVA_TEST_FRAME_RATE for the script plug-in; 0: as fast as
    // they come).
    // Twenty frames a second are enough for every run's checks, and a run that stands for a
    // minute then leaves half a core to the runs beside it.
    int frame_rate = 20;
};

// Pieces of frame scripts that several host runs share.
namespace run_script {

// Set-1 codes of keys the default bindings give: 1 the cab camera, 2 the camera behind the
// truck; e starts the engine, w and s are forward and backward (the brake, and the throttle
// in reverse), space the parking brake, enter the activate key, t the hitch, l the lights
// (off, low beam, high beam in turn).
inline const std::string CAB_VIEW_KEY = "0x02", BEHIND_VIEW_KEY = "0x03", ENGINE_KEY = "0x12",
                         FORWARD_KEY = "0x11", BACKWARD_KEY = "0x1F", PARKING_BRAKE_KEY = "0x39",
                         ACTIVATE_KEY = "0x1C", ATTACH_KEY = "0x14", LIGHTS_KEY = "0x26";

// The line the game logs once it has loaded a map (a world's start, the editor's open): a
// script that acts on the started world waits for it ("t_wait_log").
inline const std::string MAP_LOADED = "Map successfully loaded";

// The new game page's difficulty buttons, as reference points of the interface.
struct place_t {
    float x, y;
};
constexpr place_t EASY{95, 586}, MEDIUM{95, 552}, HARD{95, 518};

// The run's window is 640 x 480 pixels (or the width and height given) over the
// interface's 1024 x 768 reference units (y up): the pixel of a reference point.
unsigned pixel_x(float x, unsigned width = 640);
unsigned pixel_y(float y, unsigned height = 480);
// A line that clicks the reference point: at a frame ("110") or a time ("+1s"), in a window
// of 640 x 480 pixels or the size given.
std::string click(const std::string& when, float x, float y, unsigned width = 640, unsigned height = 480);
// The lines that begin a career from the main menu: the New game page, the difficulty
// button, Testville's dot, the name field cleared and the name typed, Start; they end once
// the career's loading window (shown through the world's loading and the start countdown)
// is gone, at frame 182 or later. The frames count again after each wait, so a slow machine
// takes no more frames than it can draw.
std::vector<std::string> new_career(place_t difficulty, const std::string& name);

// The placement the save file's attribute holds, "name: (x, y, z) (w; x, y, z)", numbers
// written plain or as "&" and their bits in hex. False when the attribute is not there or
// not whole.
bool saved_placement(const std::string& file, const char* name, morva::placement_t* out);

// The number of the save file's attribute line "name: value" (written plain or as "&" and
// its bits in hex), the first such line from the offset from on. False when the line is not
// there or holds no number.
bool saved_real(const std::string& file, const std::string& name, float* out, size_t from = 0);

// The value of the save file's first attribute line " name: value" as written, or "" when
// there is none.
std::string saved_text(const std::string& file, const std::string& name);
// The unit block "<type> : <name> {...}" of a save file (a unit another attribute names), or
// "" when there is none.
std::string saved_unit(const std::string& file, const std::string& type, const std::string& name);

}  // namespace run_script

// What the pixels of a world's screenshot show on the sample map.
namespace run_picture {

// The player's truck's paint, the default dark red (0x8B, 0x0B, 0x0B) in sun or shade: red
// well above green and blue, these two alike. Nothing else of the sample map is that red.
bool truck_paint(const unsigned char* pixel);
// The sky: blue well above red.
bool sky(const unsigned char* pixel);
// The ground: grey asphalt, neither bright nor black, or green grass; not the heads-up
// display's blue-grey panels.
bool ground(const unsigned char* pixel);
// The depot shed's grey wall in the light of day.
bool shed_wall(const unsigned char* pixel);
// How many pixels of the rows top to bottom (bottom excluded) and the columns left to right
// (right excluded; 0 for the whole width) are of the kind.
unsigned count(const host_run_image_t& image, bool (*kind)(const unsigned char*), unsigned top, unsigned bottom,
               unsigned left = 0, unsigned right = 0);
// The same as a share of the rectangle, 0 to 1.
double share(const host_run_image_t& image, bool (*kind)(const unsigned char*), unsigned top, unsigned bottom,
             unsigned left = 0, unsigned right = 0);

}  // namespace run_picture

// The frame times of a stretch that the plug-in's "t_frame_times <label>" measured, in
// milliseconds: the frames, then the mean and the longest on the wall clock and in CPU time.
struct game_run_frame_times_t {
    unsigned frames = 0;
    double wall_mean = 0, wall_max = 0, cpu_mean = 0, cpu_max = 0;
};
// Reads the stretch's line "frame times <label>: ..." from the log; false when there is none.
bool game_run_read_frame_times(const std::string& log, const std::string& label, game_run_frame_times_t* times);

// Whether a screenshot shows the interface's pointer of the menus centred on pixel (x, y)
// (at 640 x 480): a light middle in a dark circle with a light ring around it, seen in each
// of the four directions.
bool game_run_pointer_at(const host_run_image_t& image, unsigned x, unsigned y);

// screenshots: captured frames written as numbered PNG files in the home folder's screenshot folder
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

struct hbmp_t;

// The folder of the screenshot files, their name format, and how many numbers there are.
constexpr const char* SCREENSHOT_FOLDER = "/home/screenshot";
constexpr const char* SCREENSHOT_NAME_FORMAT = "/home/screenshot/kivr_%05u.png";
constexpr uint32_t SCREENSHOT_LIMIT = 100000;

// Numbers screenshots with a counter that never goes back: each file gets the first
// number from the counter on whose file does not exist.
class screenshot_writer_t {
public:
    // The next free name, advancing the counter past it; false (reported) when the
    // numbers are used up.
    bool next_name(mstring_t* out);
    // Writes the image as the next screenshot; false (reported) when it was not written,
    // among others when the screenshot folder is a link.
    bool write(const hbmp_t* image);

    uint32_t counter = 0;
};

// The game library's writer: its counter starts at 0 when the library loads.
screenshot_writer_t& game_screenshots();
// The capture callback of the "screenshot" command: the image of the finished frame.
void screenshot_captured(const hbmp_t* image);

}  // namespace morva

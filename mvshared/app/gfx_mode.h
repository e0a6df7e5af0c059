// video modes: the record that names a render driver, device and display mode, and its "WxHxDxR" text form
#pragma once
#include <cstdint>

namespace morva {

// Driver and device names hold at most 127 characters.
constexpr unsigned GFX_MODE_NAME_SIZE = 128;

// A video mode as the application asks for it; copied by value.
struct gfx_mode_t {
    char driver[GFX_MODE_NAME_SIZE] = {};
    char device[GFX_MODE_NAME_SIZE] = {};
    bool full_screen = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t depth = 0;    // bits per pixel
    uint32_t refresh = 0;  // Hz; 0 is the device's default

    // Takes the names (cut at 127 characters) and the full-screen flag, starts from
    // 640 x 480 at 16 bits and 60 Hz, then reads as many of width, height, depth and
    // refresh as the mode text has, split at 'x' ("1024x768" keeps 16 bits and 60 Hz).
    // Numbers are C literals: a leading 0 is octal, 0x hexadecimal.
    void parse(const char* driver_name, const char* device_name, const char* mode, bool full);
    // Writes "width x height x depth x refresh" without blanks ("800x600x32x60"), cut to
    // size bytes with the terminator.
    void format_mode(char* out, unsigned size) const;
};

}  // namespace morva

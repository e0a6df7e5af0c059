// screenshots of host runs: a PNG file read back as RGB rows, pixel colours compared and counted, the interface's test window checked
#pragma once
#include <string>
#include <vector>

// An RGB image read from a PNG file, rows from the top.
struct host_run_image_t {
    unsigned width = 0, height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* at(unsigned x, unsigned y_from_top) const
    {
        return &rgb[(size_t(y_from_top) * width + x) * 3];
    }
};

bool host_run_read_png(const std::string& path, host_run_image_t* image);
// Whether each channel of the pixel lies within 2 of r, g, b.
bool host_run_near(const unsigned char* pixel, int r, int g, int b);
// Expects a 640 x 480 shot of the interface's test window with an orange panel over it:
// the window, 400 x 300 reference units centred on 1024 x 768, covers pixels 195 to 445
// across and 146 to 334 down and shows the panel's colour; around it the background (r, g, b).
void expect_test_window_panel(const host_run_image_t& image, int r, int g, int b);

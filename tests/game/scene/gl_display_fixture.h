// test support: the real host drawing through the OpenGL driver plug-in into a small window with the shader library, read back
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mvcore/math/placement.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvshared/render/r_context.h"
#include "mvshared/render/r_view.h"
#include "tests/gfxcommon/gfx_test_support.h"

// A colour read back from a frame, and its text for failure messages.
struct colour_t {
    int r = 0, g = 0, b = 0;
};
std::string text(const colour_t& c);

// The real host with the OpenGL driver and image loader plug-ins, the sample data and the
// generated data mounted under a scratch folder, a SIZE x SIZE window with a render
// context, and the shader library started as the game module starts it; the view covers
// the window. TearDown flushes the library's queues, lets the test drop what it drew, then
// ends the effects, the library, the context and the host.
class gl_display_test_t : public gfx_host_test_t {
protected:
    static constexpr int SIZE = 64;

    // The window's title names the test program.
    explicit gl_display_test_t(const char* title) : m_title(title) {}
    void SetUp() override;
    void TearDown() override;

    // What the test drew with, given back after the queues are flushed and before the
    // effects end.
    virtual void drop_drawn() {}
    // Sets the effects up for the path; false when the device lacks it.
    bool use_path(morva::gfx_path_t wanted);
    // A frame of the path begun on the context; the test draws, then ends it with
    // read_back_frame, which ends the scene and gives the picture as rows of RGB bytes.
    void begin_frame();
    std::vector<uint8_t> read_back_frame();
    // A frame begun as begin_frame does, then seen from the camera through the view (its
    // projection set and the view pushed) and cleared, colour and depth, to the background
    // colour (0.1, 0.2, 0.6); the test queues what it draws, then ends it with
    // end_camera_frame, which draws the library's queues, pops the view and reads back.
    void begin_camera_frame(const morva::placement_t& camera);
    std::vector<uint8_t> end_camera_frame();
    // Whether the colour read back is the background colour of begin_camera_frame.
    static bool is_background(const colour_t& c);
    // The colour at (x, y) of a frame read back as rows of RGB bytes.
    static colour_t at(const std::vector<uint8_t>& pixels, int x, int y);

    std::unique_ptr<morva::dir_device_t> data;
    std::unique_ptr<morva::dir_device_t> generated;
    morva::oswindow_t* window = nullptr;
    morva::r_device_t* device = nullptr;
    morva::r_context_t* context = nullptr;
    morva::gfx_path_t path = 0;
    morva::viewport_t view;

private:
    const char* m_title;
};

// OpenGL shader tests on a display: a window with a framebuffer context, the items a test loads (freed after it) and the window's middle pixel read back
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_device.h"
#include "host_api/oswindow.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_shader_items.h"
#include "tests/ogldrv/ogl_test_textures.h"

namespace plat {
struct window_t;
}

struct ogl_shader_window_test_t : ::testing::Test {
    static constexpr int SIDE = 32;

    static void SetUpTestSuite();
    // Sets the host up with real windows, starts the device on the display and opens the window.
    void SetUp() override;
    // Ends the scene, frees what the test loaded, closes the window and shuts the device down.
    void TearDown() override;
    // What a fixture adds to the host before its names are bound.
    virtual void prepare_host() {}

    // An item of the type made from the text; freed after the test.
    morva::c_item_t* make(const morva::unit_descriptor_t& type, const char* name, const char* text);
    // Clears to black and sets up pixel coordinates.
    void begin();
    // The pixel in the middle of the window.
    std::vector<int> centre();

    // The window's corners, counter-clockwise from the bottom left.
    const float corners[12] = {0, 0, 0, float(SIDE), 0, 0, float(SIDE), float(SIDE), 0, 0, float(SIDE), 0};
    message_capture_t capture;
    morva::ogldrv_device_t device{plat::gl_system_native()};
    plat::window_t* platform_window = nullptr;
    morva::oswindow_t window{};
    morva::ogldrv_context_t* context = nullptr;
    ogl_shader_items_t items;
    std::vector<morva::c_item_t*> loaded;
    std::vector<std::unique_ptr<ogl_test_texture_t>> textures;
};

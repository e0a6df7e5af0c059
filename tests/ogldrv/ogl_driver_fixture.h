// OpenGL driver tests: a fixture with the scripted window system, the recording twin as the OpenGL library and scripted answers
#pragma once
#include <gtest/gtest.h>

#include <deque>

#include "drivers/ogldrv/ogl_device.h"
#include "platform/gl/gl_fake_system.h"
#include "tests/mvcore/message_capture.h"
#include "tests/ogldrv/ogl_test_host.h"
#include "tests/ogldrv/ogl_twin.h"

// What the scripted OpenGL implementation answers.
struct ogl_script_t {
    const char* vendor = "Vendor";
    const char* renderer = "Renderer";
    const char* version = "1.5";
    const char* extensions = "";
    const char* wgl_extensions = nullptr;
    GLint max_texture_size = 2048;
    GLint texture_units = 4;
    GLfloat max_anisotropy = 8.0f;
    std::deque<GLenum> errors;
};

extern ogl_script_t ogl_script;

struct ogl_driver_test_t : ::testing::Test {
    void SetUp() override;
    void TearDown() override;
    // Fills the device's table from the scripted library and probes it.
    void probe(morva::ogldrv_device_base_t& device);

    message_capture_t capture;
    plat::gl_fake_system_t system;
};

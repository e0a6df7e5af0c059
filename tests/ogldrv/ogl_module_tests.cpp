// OpenGL driver tests: the plug-in's registration and withdrawal, libraries by name, device enumeration and the classification of implementations
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_driver.h"
#include "mvcore/dl/dl_lib.h"
#include "mvshared/process/vprocess.h"
#include "tests/ogldrv/ogl_driver_fixture.h"

using namespace morva;

namespace {

using strings_t = std::vector<std::string>;

// Drives the OpenGL driver plug-in and its devices mostly against fakes: the ogl_host_* globals
// record what is registered, freed and withdrawn, while `system` decides which library loads and
// which pixel format is described. The first test takes the module from registration to withdrawal
// by stepping its guard process; the others build drivers or devices directly. Records pile up
// over a test, so the classification loop clears what it counts and the failure loop starts each
// round with a new fake. Paired counts, such as device contexts got and released, show whether
// resources came back.
TEST_F(ogl_driver_test_t, module_registers_loaders_and_driver_and_withdraws_them_in_order)
{
    dl_lib_t lib(string("../run/lib/ogldrv"));
    ASSERT_TRUE(lib.register_only());
    ASSERT_EQ(ogl_host_processes.size(), 1u);
    EXPECT_EQ(ogl_host_registered,
              (strings_t{".vgl", ".fgl", ".vp", ".fp", ".nvrc", ".atifs", ".nvfp", ".glsl", ".cg"}));
    ASSERT_EQ(ogl_host_drivers.size(), 1u);
    r_driver_t* driver = ogl_host_drivers[0];
    EXPECT_STREQ(driver->short_name, "ogldrv");
    EXPECT_STREQ(driver->display_name(), "OpenGL");
    EXPECT_EQ(ogl_host_mm_holds, 1);

    // The system's library loads, but no test window can be made: no device survives.
    ogl_host_windows = false;
    driver->enumerate_devices();
    EXPECT_EQ(driver->device_count(), 0u);

    // The only process the module registered is its guard, and the test plays the scheduler by
    // setting its state and calling system() by hand. Freed classes are checked after the
    // TERMINATING step and unregistered extensions after the FINISHED step.
    vprocess_t* guard = ogl_host_processes[0];
    guard->state = VPROCESS_TERMINATING;
    guard->system();
    strings_t freed_classes;
    // Each class leaves three entries in a row: one with a three-character prefix before its name,
    // then "mem" and "remove" with the same name. A list of four entries would stop at i = 3,
    // since 5 is not below 4.
    for (size_t i = 0; i < ogl_host_freed.size(); i += 3) {
        ASSERT_LT(i + 2, ogl_host_freed.size());
        std::string name = ogl_host_freed[i].substr(3);
        EXPECT_EQ(ogl_host_freed[i + 1], "mem " + name);
        EXPECT_EQ(ogl_host_freed[i + 2], "remove " + name);
        freed_classes.push_back(name);
    }
    EXPECT_EQ(freed_classes,
              (strings_t{"vgl", "ffix", "vp", "nvrc", "fp", "atifs", "nvfp", "glsl", "cg", "glsl_program"}));
    guard->state = VPROCESS_FINISHED;
    guard->system();
    // Extensions do not leave in the order they came: .nvrc now precedes .vp, and .cg precedes
    // .glsl. The comparison is ordered, so a reshuffle fails here.
    EXPECT_EQ(ogl_host_unregistered,
              (strings_t{".vgl", ".fgl", ".nvrc", ".vp", ".fp", ".atifs", ".nvfp", ".cg", ".glsl"}));
    delete guard;
    EXPECT_TRUE(ogl_host_drivers.empty()) << "the driver is withdrawn before it is destroyed";
    EXPECT_EQ(ogl_host_mm_holds, 0);
    lib.unregister();
}

TEST_F(ogl_driver_test_t, library_names_other_than_the_systems_load_nothing)
{
    // A device is built for each name so that pointers read in one round cannot hide a result of
    // the next. The bare "opengl32" is in the list because the suffix counts as part of the name.
    for (const char* name : {"bogus.dll", "", "opengl32", "3dfxgl.dll", "libGL.so.1"}) {
        ogldrv_device_t device(plat::gl_system_native());
        EXPECT_FALSE(ogldrv_read(&device, name)) << name;
        EXPECT_EQ(device.gl.glClear, nullptr) << name;
        EXPECT_EQ(device.gl.wglCreateContext, nullptr) << name;
    }
}

TEST_F(ogl_driver_test_t, read_fills_the_core_and_leaves_extension_fields_alone)
{
    ogldrv_device_t device(system);
    ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
    // Comparing with the twin's symbol of the same name, instead of just testing for non-null,
    // catches an address stored in the wrong field.
    EXPECT_EQ(reinterpret_cast<void*>(device.gl.glAccum), ogl_twin_symbol("glAccum"));
    EXPECT_EQ(reinterpret_cast<void*>(device.gl.glViewport), ogl_twin_symbol("glViewport"));
    // An EXT or ARB suffix does not decide which group a field is in: these two are filled by the
    // read, while glActiveTextureARB and glBindBufferARB stay null.
    EXPECT_EQ(reinterpret_cast<void*>(device.gl.wglSwapIntervalEXT), ogl_twin_symbol("wglSwapIntervalEXT"));
    EXPECT_EQ(reinterpret_cast<void*>(device.gl.glGetCompressedTexImageARB),
              ogl_twin_symbol("glGetCompressedTexImageARB"));
    EXPECT_EQ(device.gl.glActiveTextureARB, nullptr);
    EXPECT_EQ(device.gl.glBindBufferARB, nullptr);
}

TEST_F(ogl_driver_test_t, enumeration_keeps_only_the_devices_whose_library_exists)
{
    {
        system.library_name = nullptr;
        ogldrv_driver_t driver(system);
        driver.enumerate_devices();
        EXPECT_EQ(driver.device_count(), 0u);
    }
    {
        system.library_name = "3dfxgl.dll";
        ogldrv_driver_t driver(system);
        driver.enumerate_devices();
        ASSERT_EQ(driver.device_count(), 1u);
        r_device_t* device = driver.device_get(0);
        EXPECT_STREQ(device->device_name(), "3DfxGL");
        EXPECT_STREQ(device->name, "3dfxgl");
        EXPECT_EQ(device->driver, &driver);
        EXPECT_FALSE(static_cast<ogldrv_device_base_t*>(device)->system_swap);
    }
    // Both drivers have left their blocks by now, so their devices are destroyed too. Without the
    // inner braces the second driver would still be alive here.
    EXPECT_EQ(system.libraries_freed, system.libraries_loaded) << "devices free their libraries";
}

// The two flags are the input of a row and the rest is the expected outcome. A null text means
// that none of the verdict messages may appear, and `type` is then not looked at.
struct classification_t {
    bool generic;
    bool accelerated;
    bool accepted;
    const char* text;
    message_t::type_t type;
};

TEST_F(ogl_driver_test_t, implementations_are_classified_by_their_pixel_format)
{
    const classification_t rows[] = {
        {false, false, true, "[ogldrv] ICD OpenGL driver detected.", message_t::VERBOSE},
        {true, true, true, "[ogldrv] OpenGL implemented as MCD, expect slow operation and rendering errors.",
         message_t::WARNING},
        {true, false, false, "[ogldrv] Software OpenGL detected, refusing to run the game in OpenGL.",
         message_t::ERROR},
        {false, true, false, nullptr, message_t::MESSAGE},
    };
    for (const classification_t& row : rows) {
        // Without this, the verdicts of the first three rows would still be in the capture when
        // the last row requires a count of 0 for each of them.
        capture.entries.clear();
        ogldrv_device_t device(system);
        // The flags are set after the device is built, so detect() has to read the live fake and
        // not a copy taken at construction.
        system.described.flags = plat::GL_PFD_DRAW_TO_WINDOW | plat::GL_PFD_SUPPORT_OPENGL |
                                 (row.generic ? plat::GL_PFD_GENERIC_FORMAT : 0) |
                                 (row.accelerated ? plat::GL_PFD_GENERIC_ACCELERATED : 0);
        EXPECT_EQ(device.detect(), row.accepted) << row.generic << row.accelerated;
        EXPECT_EQ(device.system_swap, row.accepted);
        if (row.text) {
            EXPECT_TRUE(capture.has(row.text, row.type)) << capture.all();
        } else {
            for (const classification_t& other : rows) {
                if (other.text) {
                    EXPECT_EQ(capture.count_of(other.text), 0u) << capture.all();
                }
            }
        }
        // The probe ran on the test context whatever the verdict.
        EXPECT_TRUE(capture.has("[ogldrv] vendor: Vendor", message_t::MESSAGE));
        EXPECT_EQ(system.last_wanted.color_bits, 16);
        EXPECT_EQ(system.last_wanted.depth_bits, 16);
        // The test context, its window and its device context are all given back.
        EXPECT_EQ(ogl_twin_calls_of("wglDeleteContext").size(), 1u);
        // Exactly one wglDeleteContext is expected per row; if the calls were kept, the second row
        // would count two.
        ogl_twin_calls.clear();
        EXPECT_EQ(ogl_host_windows_open, 0);
        EXPECT_EQ(system.dcs_got, system.dcs_released);
    }
}

TEST_F(ogl_driver_test_t, detection_failures_report_and_clean_up)
{
    struct step_t {
        const char* text;
        void (*arrange)(plat::gl_fake_system_t&);
    };
    // Each step breaks one setting. The lambdas capture nothing, which is what lets them convert
    // to the plain function pointer in step_t.
    const step_t steps[] = {
        {"[ogldrv] ChoosePixelFormat during driver init failed (0x57)", [](plat::gl_fake_system_t& s) { s.chosen_format = 0; }},
        {"[ogldrv] SetPixelFormat during driver init failed (0x57)", [](plat::gl_fake_system_t& s) { s.set_succeeds = false; }},
        {"[ogldrv] DescribePixelFormat during driver init failed (0x57)",
         [](plat::gl_fake_system_t& s) { s.describe_succeeds = false; }},
    };
    for (const step_t& step : steps) {
        // A new fake for each step keeps one broken setting from carrying over to the next, but it
        // needs its symbol lookup set by hand.
        plat::gl_fake_system_t fake;
        fake.symbol = &ogl_twin_symbol;
        step.arrange(fake);
        capture.entries.clear();
        ogldrv_device_t device(fake);
        EXPECT_FALSE(device.detect());
        EXPECT_TRUE(capture.has(step.text)) << capture.all();
        EXPECT_EQ(ogl_host_windows_open, 0);
        EXPECT_EQ(fake.dcs_got, fake.dcs_released);
    }
}

}  // namespace

// OpenGL driver tests: whole-word extension matching, the probe's capabilities and entry points, vendor work-arounds and render paths
#include <gtest/gtest.h>

#include <vector>

#include "drivers/ogldrv/ogl_probe.h"
#include "tests/ogldrv/ogl_driver_fixture.h"

using namespace morva;

namespace {

// Each row sets one trap for a plain substring search: a longer word that starts or ends with the
// name, extra spaces, a list shorter than the name, and null or empty input.
TEST(ogl_has_extension, matches_whole_words_only)
{
    struct row_t {
        const char* list;
        const char* name;
        bool found;
    };
    // The fifth row needs the search to go on after a false hit: the name is first found inside
    // the longer word and only then as a word of its own. The last row needs an explicit rule,
    // since an empty name would be found at the start of any list by a substring search.
    const row_t rows[] = {
        {"GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_ARB_multitextureX", "GL_ARB_multitexture", false},
        {"   GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"GL_A  GL_ARB_multitexture  GL_B", "GL_ARB_multitexture", true},
        {"GL_ARB_multitextureX GL_ARB_multitexture", "GL_ARB_multitexture", true},
        {"XGL_ARB_multitexture", "GL_ARB_multitexture", false},
        {"GL_ARB_multi", "GL_ARB_multitexture", false},
        {"", "GL_ARB_multitexture", false},
        {nullptr, "GL_ARB_multitexture", false},
        {"GL_ARB_multitexture", "", false},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(ogl_has_extension(row.list, row.name), row.found) << (row.list ? row.list : "<null>");
}

// Just the three extensions that the quirks can turn off, so a capability that ends up false was
// disabled and not missing.
const char* const quirk_extensions = "GL_ARB_vertex_buffer_object GL_ATI_vertex_array_object GL_SGIS_generate_mipmap";

// Runs the probe once per vendor and renderer and checks that a quirk clears the capability,
// leaves its entry points null and reports itself.
TEST_F(ogl_driver_test_t, radeon_and_nvidia_quirks_turn_extensions_off)
{
    struct row_t {
        const char* vendor;
        const char* renderer;
        // Copied to ogl_host_quirks. With it false the same Radeon strings leave all three
        // extensions on.
        bool quirks;
        bool vbo, vao, mipmap;
        // A count and not a flag, because two rules can report the same extension in one probe.
        size_t vbo_messages;
    };
    // In the third row both rules apply: the Radeon renderer turns off all three extensions and
    // the NVIDIA vendor reports the vertex buffers again, which gives 2 messages. GeForce FX meets
    // the vendor rule alone and loses only the vertex buffers. Lower-case "nvidia" meets none, so
    // the vendor is compared with its case.
    const row_t rows[] = {
        {"ATI Technologies", "RADEON 9700 PRO", true, false, false, false, 1},
        {"ATI Technologies", "RADEON 9700 PRO", false, true, true, true, 0},
        {"NVIDIA Corporation", "Radeon lookalike", true, false, false, false, 2},
        {"NVIDIA Corporation", "GeForce FX", true, false, true, true, 1},
        {"nvidia", "GeForce FX", true, true, true, true, 0},
    };
    for (const row_t& row : rows) {
        // Messages are counted per row, so those of the row before must go first.
        capture.entries.clear();
        ogl_script.vendor = row.vendor;
        ogl_script.renderer = row.renderer;
        ogl_script.extensions = quirk_extensions;
        ogl_host_quirks = row.quirks;
        // A new device for each row; capabilities and entry points set by an earlier probe would
        // otherwise carry over.
        ogldrv_device_t device(system);
        probe(device);
        SCOPED_TRACE(std::string(row.vendor) + " / " + row.renderer);
        EXPECT_EQ(bool(device.caps.vbo), row.vbo);
        EXPECT_EQ(bool(device.caps.ati_vao), row.vao);
        EXPECT_EQ(bool(device.caps.generate_mipmap), row.mipmap);
        // The capability and the function pointer must agree, since a caller may test either of
        // them.
        EXPECT_EQ(device.gl.glBindBufferARB != nullptr, row.vbo);
        EXPECT_EQ(device.gl.glNewObjectBufferATI != nullptr, row.vao);
        EXPECT_EQ(capture.count_of("[ogldrv-quirk] disabling ogldrv_vbo"), row.vbo_messages) << capture.all();
        EXPECT_EQ(capture.count_of("[ogldrv-quirk] disabling ogldrv_vao"), row.vao ? 0u : 1u);
        EXPECT_EQ(capture.count_of("[ogldrv-quirk] disabling auto-mipmap generation"), row.mipmap ? 0u : 1u);
        // A disabled extension must not be announced as used, even though the driver's own list
        // names it.
        EXPECT_EQ(capture.count_of("taking advantage of 'GL_ARB_vertex_buffer_object'"), row.vbo ? 1u : 0u);
    }
}

// The quirk needs vendor, renderer and version to match at once, and the host's quirk switch to be
// on. Rows with 1.2.1, lower-case "sis" or "730" each break one condition.
TEST_F(ogl_driver_test_t, sis_630_version_quirk_needs_a_major_version_above_two)
{
    struct row_t {
        const char* vendor;
        const char* renderer;
        const char* version;
        bool quirks;
        bool applies;
    };
    // "6300" still matches, so the renderer is searched for 630 and not compared as a whole word.
    // Majors 1, 3 and 4 are tried; no row has a major of 2.
    const row_t rows[] = {
        {"SiS", "630/730", "3.0", true, true},
        {"SiS", "630/730", "1.2.1", true, false},
        {"SiS", "630/730", "3.0", false, false},
        {"sis", "630/730", "3.0", true, false},
        {"SiS", "6300", "4.1", true, true},
        {"SiS", "730", "3.0", true, false},
    };
    for (const row_t& row : rows) {
        capture.entries.clear();
        ogl_script.vendor = row.vendor;
        ogl_script.renderer = row.renderer;
        ogl_script.version = row.version;
        ogl_host_quirks = row.quirks;
        ogldrv_device_t device(system);
        probe(device);
        EXPECT_EQ(capture.count_of("[ogldrv-quirk] setting ogldrv_version to 1.1"), row.applies ? 1u : 0u)
            << row.vendor << " " << row.renderer << " " << row.version;
    }
}

TEST_F(ogl_driver_test_t, probe_records_values_and_fetches_entry_points_of_present_extensions)
{
    ogl_script.extensions =
        "GL_ARB_multitexture GL_ARB_texture_compression GL_EXT_draw_range_elements GL_EXT_texture_cube_map "
        "GL_EXT_texture_filter_anisotropic GL_EXT_separate_specular_color GL_NV_fragment_program";
    // WGL_ARB_pixel_format is left out on purpose: below, wglChoosePixelFormatARB has to be null
    // while wglCreatePbufferARB is fetched.
    ogl_script.wgl_extensions = "WGL_ARB_extensions_string WGL_ARB_pbuffer";
    ogl_script.max_texture_size = 4096;
    ogl_script.texture_units = 6;
    ogl_script.max_anisotropy = 16.0f;
    ogldrv_device_t device(system);
    probe(device);
    EXPECT_EQ(device.max_texture_size[0], 4096);
    EXPECT_EQ(device.texture_units, 6);
    // Not one of the values scripted in this test, so 512 must come from the cube map size query
    // and not from the 4096 of the plain textures.
    EXPECT_EQ(device.caps.max_cube_map_size[0], 512u);
    EXPECT_FLOAT_EQ(device.caps.max_anisotropy[0], 16.0f);
    EXPECT_TRUE(device.caps.compressed_textures);
    EXPECT_TRUE(device.caps.wgl_pbuffer);
    EXPECT_FALSE(device.caps.wgl_pixel_format);
    EXPECT_TRUE(device.caps.alpha_test_workaround);
    // Only the EXT form of the extension is listed, so the entry under the core name must hold the
    // address of the EXT function.
    EXPECT_EQ(reinterpret_cast<void*>(device.gl.glDrawRangeElements), ogl_twin_symbol("glDrawRangeElementsEXT"));
    EXPECT_NE(device.gl.glMultiTexCoord4svARB, nullptr);
    EXPECT_NE(device.gl.wglCreatePbufferARB, nullptr);
    EXPECT_EQ(device.gl.wglChoosePixelFormatARB, nullptr);
    // No combiner extension is listed, so its entry point stays null.
    EXPECT_EQ(device.gl.glCombinerInputNV, nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] taking advantage of 'GL_EXT_texture_cube_map'", message_t::MESSAGE));
    EXPECT_TRUE(capture.has("[ogldrv] sampler count 6", message_t::MESSAGE));
    EXPECT_TRUE(capture.has("[ogldrv] max anisotropy factor : 16", message_t::MESSAGE));
    EXPECT_TRUE(capture.has("[ogldrv-quirk] Enabling workaround for alpha-testing overoptimization.",
                            message_t::MESSAGE));
    // The probe sends this state exactly once. GL_SINGLE_COLOR adds the specular part before
    // texturing instead of keeping it as a separate colour.
    auto model = ogl_twin_calls_of("glLightModeli");
    ASSERT_EQ(model.size(), 1u);
    EXPECT_EQ(model[0].args[0].word, uint64_t(GL_LIGHT_MODEL_COLOR_CONTROL));
    EXPECT_EQ(model[0].args[1].word, uint64_t(GL_SINGLE_COLOR));
}

// The extension is listed in all rows, so only the renderer's name decides whether the largest
// factor is kept or cut to 1.
TEST_F(ogl_driver_test_t, software_rasterisers_filter_without_anisotropy_and_hardware_keeps_its_largest)
{
    struct row_t {
        const char* renderer;
        float largest;
        float kept;
    };
    // The zink row carries llvmpipe inside its brackets, so the name has to be found anywhere in
    // the string. The last row is a software renderer whose largest is already 1: nothing is
    // lowered, and so nothing is said about it.
    const row_t rows[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 16.0f, 1.0f},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", 16.0f, 1.0f},
        {"softpipe", 16.0f, 1.0f},
        {"Software Rasterizer", 4.0f, 1.0f},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 16.0f, 16.0f},
        {"GeForce FX", 8.0f, 8.0f},
        {"llvmpipe (LLVM 15.0.6, 256 bits)", 1.0f, 1.0f},
    };
    for (const row_t& row : rows) {
        // The factor is part of the trace because llvmpipe appears twice with different values.
        SCOPED_TRACE(std::string(row.renderer) + " " + std::to_string(row.largest));
        capture.entries.clear();
        ogl_script.renderer = row.renderer;
        ogl_script.extensions = "GL_EXT_texture_filter_anisotropic";
        ogl_script.max_anisotropy = row.largest;
        ogldrv_device_t device(system);
        probe(device);
        // The capability itself stays on for software renderers; what changes is the factor, and
        // both of its elements must hold the same value.
        EXPECT_TRUE(device.caps.anisotropic);
        EXPECT_FLOAT_EQ(device.caps.max_anisotropy[0], row.kept);
        EXPECT_FLOAT_EQ(device.caps.max_anisotropy[1], row.kept);
        // The device's own largest is still reported; the software rule says so once.
        EXPECT_EQ(capture.count_of(("[ogldrv] max anisotropy factor : " + std::to_string(int(row.largest))).c_str()),
                  1u)
            << capture.all();
        // Expected once when 16 or 4 is cut to 1, and not at all when kept equals largest.
        EXPECT_EQ(capture.count_of("[ogldrv] software rasteriser: anisotropic filtering off"),
                  row.kept < row.largest ? 1u : 0u);
    }
}

// One null string is enough: the extension list is valid and names two extensions, yet neither
// counts because the vendor is null. The device falls back to one texture unit and to path 1
// alone.
TEST_F(ogl_driver_test_t, null_identification_strings_count_as_no_extension)
{
    ogl_script.vendor = nullptr;
    ogl_script.extensions = "GL_ARB_multitexture GL_ARB_texture_cube_map";
    ogldrv_device_t device(system);
    probe(device);
    EXPECT_TRUE(capture.has("[ogldrv] vendor: <null>", message_t::MESSAGE));
    EXPECT_FALSE(device.caps.arb_multitexture);
    EXPECT_FALSE(device.caps.cube_map);
    EXPECT_EQ(device.texture_units, 1);
    EXPECT_EQ(std::vector<int32_t>(device.paths, device.paths + device.path_count), std::vector<int32_t>{1});
}

// Sets capabilities by hand, without a probe, and compares the list of paths in its exact order.
TEST(ogl_render_paths, follow_the_capabilities)
{
    struct row_t {
        const char* name;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*arrange)(ogl_caps_t&, int32_t& units);
        std::vector<int32_t> paths;
    };
    const row_t rows[] = {
        {"nothing", [](ogl_caps_t&, int32_t&) {}, {1}},
        {"ARB programs and cube maps",
         [](ogl_caps_t& c, int32_t&) {
             // Cube maps with both ARB programs add paths 4 and 5 to path 1, which is present in
             // all rows.
             c.cube_map.set(true);
             c.arb_vertex_program.set(true);
             c.arb_fragment_program.set(true);
         },
         {1, 4, 5}},
        {"with combine, crossbar and three samplers",
         [](ogl_caps_t& c, int32_t& units) {
             c.cube_map.set(true);
             c.arb_vertex_program.set(true);
             c.arb_fragment_program.set(true);
             // Combine, crossbar and a third sampler together add path 3 to the list of the row
             // before.
             c.combine.set(true);
             c.crossbar.set(true);
             units = 3;
         },
         {1, 3, 4, 5}},
        {"combine with two samplers",
         [](ogl_caps_t& c, int32_t& units) {
             c.cube_map.set(true);
             c.combine.set(true);
             c.nv_combine4.set(true);
             // Two samplers are too few for path 3, although combine is on and nv_combine4 is set
             // in the place of crossbar.
             units = 2;
         },
         {1}},
        {"no cube maps",
         [](ogl_caps_t& c, int32_t& units) {
             // The same ARB programs that gave 4 and 5 above give neither here, because cube_map
             // is not set; eight samplers do not make up for it. Path 2 is the one that remains
             // beside path 1.
             c.arb_vertex_program.set(true);
             c.arb_fragment_program.set(true);
             c.register_combiners.set(true);
             c.ati_fragment_shader.set(true);
             c.arb_shader_objects.set(true);
             c.arb_vertex_shader.set(true);
             c.arb_fragment_shader.set(true);
             units = 8;
         },
         {1, 2}},
        {"every NV path",
         [](ogl_caps_t& c, int32_t&) {
             c.cube_map.set(true);
             c.register_combiners.set(true);
             c.register_combiners2.set(true);
             c.texture_shader.set(true);
             c.texture_shader2.set(true);
             // The vertex program is on without arb_fragment_program, so paths 4 and 5 stay out
             // while 6 to 12 all appear.
             c.arb_vertex_program.set(true);
             c.nv_fragment_program.set(true);
             c.nv_fragment_program_option.set(true);
             c.nv_fragment_program2.set(true);
             c.nv_vertex_program2_option.set(true);
             c.nv_vertex_program3.set(true);
         },
         {1, 6, 7, 8, 9, 10, 11, 12}},
    };
    for (const row_t& row : rows) {
        ogldrv_device_t device(plat::gl_system_native());
        // Passed by reference: a row that does not touch it runs with one sampler.
        int32_t units = 1;
        row.arrange(device.caps, units);
        device.texture_units = units;
        // Reads the capabilities and texture_units, so both have to be in place before the call.
        // It fills paths and path_count, which bound the comparison below.
        ogl_build_paths(device);
        EXPECT_EQ(std::vector<int32_t>(device.paths, device.paths + device.path_count), row.paths) << row.name;
    }
}

}  // namespace

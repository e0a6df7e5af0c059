// OpenGL pbuffer tests on the recording table: the pixel-format request by texture depth, binding to textures where offered, attributes and failed set-ups
#include <gtest/gtest.h>

#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_pbuffer.h"
#include "drivers/gfxcommon/r_drawable.h"
#include "tests/ogldrv/ogl_driver_fixture.h"
#include "tests/ogldrv/ogl_test_textures.h"

using namespace morva;

namespace {

// The window's context: a device context and a GL context, nothing drawn.
class window_context_t : public ogldrv_context_t {
public:
    // The handles are the addresses of the object's own two ints, so both are non-null and differ
    // from one window object to the next without a real device context or GL context.
    explicit window_context_t(ogldrv_device_base_t* device) : ogldrv_context_t(device)
    {
        dc = reinterpret_cast<plat::gl_dc_t*>(&dc_token);
        gl_context = &gl_token;
    }
    void get_size(int32_t* width, int32_t* height) override { *width = *height = 64; }
    c_item_t* get_target_texture() override { return nullptr; }
    // The qualified call runs the base version directly. The fixture and the last checks of two
    // tests rely on it to make this window the device's current_context.
    bool make_current() override { return r_context_base_t::make_current(); }
    void shutdown() override {}
    void begin_update(c_item_t*, uint32_t) override {}
    void end_update(c_item_t*, uint32_t) override {}
    int dc_token = 0, gl_token = 0;
};

// Stand as handles only by their addresses; the ints themselves are not read here.
int pbuffer_token, pbuffer_dc_token;
// Names and values in turn, as last handed to choose_format. value_of searches this list.
std::vector<int> chosen_attributes;
// The last list handed to create_pbuffer, without its ending zeros. It is empty for a null list as
// well as for one that starts with two zeros.
std::vector<int> pbuffer_attributes;

// Copies the request pair by pair and ends at the first zero name. Only even positions are tested,
// so a pair whose value is 0 is kept and does not cut the list short.
plat::wgl_bool_t choose_format(plat::gl_dc_t*, const int* attributes, const float*, uint32_t, int* formats,
                               uint32_t* count)
{
    chosen_attributes.clear();
    for (int i = 0; attributes && attributes[i]; i += 2) {
        chosen_attributes.push_back(attributes[i]);
        chosen_attributes.push_back(attributes[i + 1]);
    }
    // Answers one match, format 3, whatever was asked. The first test finds the same 3 as the
    // format argument of wglCreatePbufferARB, which shows that the chosen format is passed on.
    formats[0] = 3;
    *count = 1;
    return 1;
}

// Notes the call by hand, with format, width and height as args 0 to 2, and keeps the attribute
// list. The loop moves one int at a time and stops at two zeros in a row, so a single zero value
// stays in the copy; the list has to end with two zeros.
plat::wgl_pbuffer_t create_pbuffer(plat::gl_dc_t*, int format, int width, int height, const int* attributes)
{
    ogl_twin_calls.push_back({"wglCreatePbufferARB", {{uint64_t(format), 0}, {uint64_t(width), 0}, {uint64_t(height), 0}}});
    pbuffer_attributes.clear();
    for (int i = 0; attributes && (attributes[i] || attributes[i + 1]); ++i)
        pbuffer_attributes.push_back(attributes[i]);
    return &pbuffer_token;
}

plat::gl_dc_t* pbuffer_dc(plat::wgl_pbuffer_t)
{
    return reinterpret_cast<plat::gl_dc_t*>(&pbuffer_dc_token);
}

// Reports 32 for the width and 16 for whatever else is asked, the size of the texture in the first
// test, where get_size must give 32 x 16.
plat::wgl_bool_t query_pbuffer(plat::wgl_pbuffer_t, int attribute, int* value)
{
    *value = attribute == plat::WGL_PBUFFER_WIDTH_ARB ? 32 : 16;
    return 1;
}

// One stub serves both wglBindTexImageARB and wglReleaseTexImageARB, which share this signature.
// It notes nothing, so the tests cannot count binds or releases through it.
plat::wgl_bool_t succeed(plat::wgl_pbuffer_t, int)
{
    return 1;
}

// Keeps just the first name and value of the list. Arg 1 is therefore the value, which the cube
// map test compares with the face.
plat::wgl_bool_t set_attribute(plat::wgl_pbuffer_t, const int* list)
{
    ogl_twin_calls.push_back({"wglSetPbufferAttribARB", {{uint64_t(list[0]), 0}, {uint64_t(list[1]), 0}}});
    return 1;
}

plat::wgl_bool_t share(plat::wgl_context_t, plat::wgl_context_t)
{
    return 1;
}

// Puts the WGL stubs into the device's table and makes a plain window current, so that each test
// can create a drawable at once and check afterwards that the window is current again.
struct ogl_pbuffer_test_t : ogl_driver_test_t {
    void SetUp() override
    {
        ogl_driver_test_t::SetUp();
        ogl_host_textures_reset();
        // The overrides are registered before ogl_twin_fill writes the device's entry points, so
        // the table is filled with these stubs already in place.
        ogl_twin_override("wglChoosePixelFormatARB", reinterpret_cast<void*>(&choose_format));
        ogl_twin_override("wglCreatePbufferARB", reinterpret_cast<void*>(&create_pbuffer));
        ogl_twin_override("wglGetPbufferDCARB", reinterpret_cast<void*>(&pbuffer_dc));
        ogl_twin_override("wglQueryPbufferARB", reinterpret_cast<void*>(&query_pbuffer));
        ogl_twin_override("wglShareLists", reinterpret_cast<void*>(&share));
        ogl_twin_override("wglBindTexImageARB", reinterpret_cast<void*>(&succeed));
        ogl_twin_override("wglReleaseTexImageARB", reinterpret_cast<void*>(&succeed));
        ogl_twin_override("wglSetPbufferAttribARB", reinterpret_cast<void*>(&set_attribute));
        ogl_twin_fill(device.gl);
        // No probe runs here, so the capabilities are switched on by hand. wgl_render_texture is
        // left alone, and the tests that bind the pbuffer to a texture set it themselves.
        device.caps.wgl_pixel_format.set(true);
        device.caps.wgl_pbuffer.set(true);
        window = new window_context_t(&device);
        device.framebuffer_context = window;
        window->make_current();
        // Dropped last, so that the call counts in the tests start from zero after the set-up.
        ogl_twin_calls.clear();
    }
    // The device's pointer is cleared before the window is deleted, so the device does not keep
    // the address of a dead context.
    void TearDown() override
    {
        device.framebuffer_context = nullptr;
        delete window;
        ogl_driver_test_t::TearDown();
    }
    // Steps over name and value pairs and returns the value of the first match, or -1 when the
    // name is absent. Writing the bound as i + 1 < size keeps an empty list or an odd last entry
    // from being read past its end.
    static int value_of(const std::vector<int>& list, int name)
    {
        for (size_t i = 0; i + 1 < list.size(); i += 2)
            if (list[i] == name)
                return list[i + 1];
        return -1;
    }

    ogldrv_device_t device{system};
    window_context_t* window = nullptr;
};

TEST_F(ogl_pbuffer_test_t, a_16_bit_texture_asks_for_16_colour_and_depth_bits_and_no_binding_here)
{
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.texobj.width = 32;
    texture.texobj.height = 16;
    // With precision 1 the request must be for 16 colour and 16 depth bits; the next test leaves
    // the precision alone and expects 32 and 24.
    texture.texobj.header.precision = 1;
    r_drawable_t* drawable = device.drawable_create(false, &texture.item);
    ASSERT_NE(drawable, nullptr) << capture.all();
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_COLOR_BITS_ARB), 16);
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_DEPTH_BITS_ARB), 16);
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_DRAW_TO_PBUFFER_ARB), 1);
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_ACCELERATION_ARB), int(plat::WGL_FULL_ACCELERATION_ARB));
    // Here -1 is value_of's answer for a name that is not in the list, not a value that was asked
    // for.
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_BIND_TO_TEXTURE_RGB_ARB), -1) << "binding is not offered";
    EXPECT_TRUE(pbuffer_attributes.empty());
    ASSERT_EQ(ogl_twin_calls_of("wglCreatePbufferARB").size(), 1u);
    EXPECT_EQ(ogl_twin_calls_of("wglCreatePbufferARB")[0].args[0].word, 3u);
    EXPECT_EQ(ogl_twin_calls_of("wglCreatePbufferARB")[0].args[1].word, 32u);
    r_context_t* pbuffer = drawable->get_context();
    int32_t width = 0, height = 0;
    pbuffer->get_size(&width, &height);
    EXPECT_EQ(width, 32);
    EXPECT_EQ(height, 16);
    EXPECT_TRUE(texture.item.has(CI_HW_VALID));

    // Without binding to textures, the end of an update copies; attribute 3 is the
    // negative X face, beyond 7 nothing.
    ogl_twin_calls.clear();
    // The face is the attribute less 2: 3 - 2 = 1, one after positive X in GL's face order, hence
    // negative X. Attribute 8 is refused with a message, so the two calls leave one copy.
    drawable->end_update(3);
    drawable->end_update(8);
    EXPECT_TRUE(capture.has("[ogldrv] pbuffer_end_update: invalid attribute"));
    std::vector<ogl_twin_call_t> copies = ogl_twin_calls_of("glCopyTexImage2D");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0].args[0].word, uint64_t(GL_TEXTURE_CUBE_MAP_NEGATIVE_X_ARB));
    EXPECT_EQ(copies[0].args[2].word, uint64_t(GL_RGB));

    // Destroying the drawable must undo what creating it did: the texture loses its hardware flag
    // and the extra reference, the pbuffer and its GL context are deleted once each, the render
    // process is no longer held and the window is current again.
    device.drawable_destroy(drawable);
    EXPECT_FALSE(texture.item.has(CI_HW_VALID));
    EXPECT_EQ(texture.item.ref_count, 1u);
    EXPECT_EQ(ogl_twin_calls_of("wglDestroyPbufferARB").size(), 1u);
    EXPECT_EQ(ogl_twin_calls_of("wglDeleteContext").size(), 1u);
    EXPECT_EQ(ogl_host_render_process.hold_count, 0);
    EXPECT_EQ(device.current_context, window);
}

TEST_F(ogl_pbuffer_test_t, with_render_to_texture_the_pbuffer_is_bound_to_its_texture)
{
    device.caps.wgl_render_texture.set(true);
    ogl_test_texture_t texture(TOBJ_MAP_CUBE);
    texture.texobj.width = texture.texobj.height = 32;
    // Together with the texture's default precision this must lead to 32 colour and 24 depth bits.
    texture.texobj.header.driver_byte29 = 2;  // RGBA
    r_drawable_t* drawable = device.drawable_create(false, &texture.item);
    ASSERT_NE(drawable, nullptr) << capture.all();
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_COLOR_BITS_ARB), 32);
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_DEPTH_BITS_ARB), 24);
    EXPECT_EQ(value_of(chosen_attributes, plat::WGL_BIND_TO_TEXTURE_RGB_ARB), 1);
    // Compared in order and as raw numbers, two names each followed by its value. create_pbuffer
    // has already dropped the ending zeros.
    EXPECT_EQ(pbuffer_attributes, (std::vector<int>{0x2072, 0x2076, 0x2073, 0x2078}));

    ogl_twin_calls.clear();
    drawable->begin_update(4);
    drawable->end_update(4);
    EXPECT_EQ(ogl_twin_calls_of("wglSetPbufferAttribARB").size(), 1u);
    // Attribute 4 selects face 4 - 2 = 2, counted from the first face value 0x207D, the same shift
    // that made attribute 3 the negative X face in the copying test.
    EXPECT_EQ(ogl_twin_calls_of("wglSetPbufferAttribARB")[0].args[1].word, 0x207Du + 2u);
    EXPECT_TRUE(ogl_twin_calls_of("glCopyTexImage2D").empty()) << "nothing is copied";
    // The texture's present flag is looked for only after the pbuffer's scene has ended, while the
    // pbuffer still exists.
    drawable->get_context()->end_scene();
    EXPECT_TRUE(texture.item.has(OGL_TEXTURE_PRESENT));
    device.drawable_destroy(drawable);
    EXPECT_EQ(ogl_host_render_process.hold_count, 0);
}

TEST_F(ogl_pbuffer_test_t, failed_set_ups_leave_nothing_behind)
{
    device.caps.wgl_render_texture.set(true);
    ogl_test_texture_t texture(TOBJ_MAP_2D);
    texture.texobj.width = texture.texobj.height = 32;
    // A value that the pbuffer set-up refuses. The refusal comes before wglCreatePbufferARB is
    // reached, and the reference count must be back at 1 with no hardware flag on the texture.
    texture.texobj.header.driver_byte29 = 5;
    EXPECT_EQ(device.drawable_create(false, &texture.item), nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] pbuffer init: incorrect buffer usage"));
    EXPECT_TRUE(capture.has("[ogldrv] Pbuffer initialization failed"));
    EXPECT_TRUE(ogl_twin_calls_of("wglCreatePbufferARB").empty());
    EXPECT_FALSE(texture.item.has(CI_HW_VALID));
    EXPECT_EQ(texture.item.ref_count, 1u);

    // With the capability off the second attempt fails for another reason, which its own message
    // tells apart from the first. The window must still be current after both failures.
    device.caps.wgl_pbuffer.set(false);
    EXPECT_EQ(device.drawable_create(false, &texture.item), nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] Trying to allocate unsupported pbuffer!"));
    EXPECT_EQ(device.current_context, window);
}

}  // namespace

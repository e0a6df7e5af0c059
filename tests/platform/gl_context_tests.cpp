// tests of the OpenGL area: contexts made current, clear and swap, sharing, formats, display modes
#include "platform/gl/gl_context.h"
#include "platform/gl/gl_display.h"
#include "platform/gl/gl_pbuffer.h"
#include "platform/window/window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// The few OpenGL values and entry points the tests use, fetched through gl_proc_address.
constexpr unsigned gl_color_buffer_bit = 0x4000;
// As the format and type of glReadPixels these two give four bytes a pixel, so a one-pixel read
// fills a uint8_t[4] exactly, in the order red, green, blue, alpha.
constexpr unsigned gl_rgba = 0x1908;
constexpr unsigned gl_unsigned_byte = 0x1401;
constexpr unsigned gl_texture_2d = 0x0DE1;
constexpr unsigned gl_version = 0x1F02;

// The signatures must match the OpenGL entry points by hand: the casts in load() would accept any
// mismatch silently.
struct gl_calls_t {
    void (*clear_color)(float, float, float, float);
    void (*clear)(unsigned);
    void (*read_pixels)(int, int, int, int, unsigned, unsigned, void*);
    void (*finish)();
    void (*gen_textures)(int, unsigned*);
    void (*bind_texture)(unsigned, unsigned);
    void (*delete_textures)(int, const unsigned*);
    unsigned char (*is_texture)(unsigned);
    const unsigned char* (*get_string)(unsigned);

    // Looks each entry point up by name and casts it to the member's own type through decltype, so
    // a changed signature is edited in one place. One missing address makes the result false, and
    // the tests assert on it before calling through any pointer. They call it once a context is
    // current and then use the same pointers under later contexts too.
    bool load() {
        clear_color = reinterpret_cast<decltype(clear_color)>(plat::gl_proc_address("glClearColor"));
        clear = reinterpret_cast<decltype(clear)>(plat::gl_proc_address("glClear"));
        read_pixels = reinterpret_cast<decltype(read_pixels)>(plat::gl_proc_address("glReadPixels"));
        finish = reinterpret_cast<decltype(finish)>(plat::gl_proc_address("glFinish"));
        gen_textures = reinterpret_cast<decltype(gen_textures)>(plat::gl_proc_address("glGenTextures"));
        bind_texture = reinterpret_cast<decltype(bind_texture)>(plat::gl_proc_address("glBindTexture"));
        delete_textures = reinterpret_cast<decltype(delete_textures)>(plat::gl_proc_address("glDeleteTextures"));
        is_texture = reinterpret_cast<decltype(is_texture)>(plat::gl_proc_address("glIsTexture"));
        get_string = reinterpret_cast<decltype(get_string)>(plat::gl_proc_address("glGetString"));
        return clear_color && clear && read_pixels && finish && gen_textures && bind_texture && delete_textures &&
               is_texture && get_string;
    }
};

// Gives each test a freshly started window system and one OpenGL window, but no context: the tests
// create their own, and some rely on none being current at the start.
class gl_test : public ::testing::Test {
protected:
    // A failed ASSERT here makes GoogleTest skip the test body but still run TearDown, so TearDown
    // has to work with a null window as well.
    void SetUp() override {
        ASSERT_EQ(plat::window_system_init("gl tests"), plat::window_result_t::ok) << plat::window_failure_detail();
        plat::window_desc_t desc;
        desc.title = "gl test";
        // The first test reads the middle pixel of this size, so change its coordinates together
        // with these.
        desc.width = 101;
        desc.height = 37;
        window = plat::window_create(desc);
        ASSERT_NE(window, nullptr) << plat::window_failure_detail();
    }
    // Lets go of the current context before the window system stops. This matters when a failed
    // ASSERT has left a test early, with its context still current.
    void TearDown() override {
        plat::gl_make_current(nullptr, nullptr);
        plat::window_system_shutdown();
    }

    plat::window_t* window = nullptr;
    // Zeroed, so every pointer is null until load() fills it.
    gl_calls_t gl{};
};

TEST_F(gl_test, context_clears_reads_back_and_swaps) {
    plat::gl_context_t* context = plat::gl_context_create(window);
    ASSERT_NE(context, nullptr) << plat::gl_failure_detail();
    // Creation alone makes the context current for its window. The other tests lean on this and
    // issue OpenGL calls without calling gl_make_current first.
    EXPECT_EQ(plat::gl_current_context(), context);
    EXPECT_EQ(plat::gl_current_window(), window);
    ASSERT_TRUE(gl.load());
    const char* version = reinterpret_cast<const char*>(gl.get_string(gl_version));
    // glGetString gives null on failure, which must not reach strstr.
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(std::strstr(version, "Core"), nullptr) << version;  // a compatibility context

    // Magenta mixes full and zero channels, so neither an all-black nor an all-white buffer can
    // pass. A channel of 1.0 reads back as 255 in eight bits.
    gl.clear_color(1.0f, 0.0f, 1.0f, 1.0f);
    gl.clear(gl_color_buffer_bit);
    gl.finish();
    uint8_t pixel[4] = {};
    // The middle of the 101 by 37 window: 101 / 2 = 50 and 37 / 2 = 18. OpenGL counts rows from
    // the bottom, but with 18 rows on either side the middle row is the same from both ends.
    gl.read_pixels(50, 18, 1, 1, gl_rgba, gl_unsigned_byte, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    // The swap comes after the read because a swap may leave the back buffer's contents undefined.
    plat::gl_swap(window);
    // A display without swap control (Xvfb) refuses the interval with the system's reason.
    if (plat::gl_set_swap_interval(0))
        EXPECT_EQ(plat::gl_swap_interval(), 0);
    else
        EXPECT_STRNE(plat::gl_failure_detail(), "");

    // Destroyed while still current: that must also leave no context current.
    plat::gl_context_destroy(context);
    EXPECT_EQ(plat::gl_current_context(), nullptr);
}

TEST_F(gl_test, a_shared_context_sees_textures_of_the_first_and_an_unshared_one_does_not) {
    plat::gl_context_t* first = plat::gl_context_create(window);
    ASSERT_NE(first, nullptr) << plat::gl_failure_detail();
    ASSERT_TRUE(gl.load());
    unsigned texture = 0;
    gl.gen_textures(1, &texture);
    // glGenTextures only reserves a name. The texture exists, and glIsTexture says so, once the
    // name has been bound.
    gl.bind_texture(gl_texture_2d, texture);
    ASSERT_TRUE(gl.is_texture(texture));

    // The second argument names the context to share objects with. The new context becomes
    // current, so the glIsTexture call below asks the shared one, where nothing was ever bound.
    plat::gl_context_t* shared = plat::gl_context_create(window, first);
    ASSERT_NE(shared, nullptr) << plat::gl_failure_detail();
    EXPECT_EQ(plat::gl_current_context(), shared);
    EXPECT_TRUE(gl.is_texture(texture));

    // Without a context to share with, this one starts with its own empty set of names, so the
    // same number means no texture here.
    plat::gl_context_t* alone = plat::gl_context_create(window);
    ASSERT_NE(alone, nullptr) << plat::gl_failure_detail();
    EXPECT_FALSE(gl.is_texture(texture));

    // The unshared context is still current, and glDeleteTextures silently ignores names it does
    // not know, so the delete has to be made under a context that owns the texture.
    ASSERT_TRUE(plat::gl_make_current(window, first));
    gl.delete_textures(1, &texture);
    plat::gl_context_destroy(alone);
    plat::gl_context_destroy(shared);
    plat::gl_context_destroy(first);
}

TEST_F(gl_test, pixel_format_is_a_driver_format_with_the_requested_buffers) {
    plat::gl_pixel_format_t format;
    // SetUp makes a window but no context, so there is nothing to describe yet.
    EXPECT_FALSE(plat::gl_describe_current(&format));
    plat::gl_context_t* context = plat::gl_context_create(window);
    ASSERT_NE(context, nullptr) << plat::gl_failure_detail();
    ASSERT_TRUE(plat::gl_describe_current(&format));
    EXPECT_EQ(format.red_bits, 8);
    EXPECT_EQ(format.green_bits, 8);
    EXPECT_EQ(format.blue_bits, 8);
    // The three colour channels only, 8 + 8 + 8; alpha is not counted in.
    EXPECT_EQ(format.color_bits, 24);
    // A lower bound, as a driver may offer a deeper buffer than 24 bits, while colour and stencil
    // must match exactly.
    EXPECT_GE(format.depth_bits, 24);
    EXPECT_EQ(format.stencil_bits, 8);
    EXPECT_TRUE(format.double_buffer);
    EXPECT_FALSE(format.generic_format);
    EXPECT_FALSE(format.generic_accelerated);
    plat::gl_context_destroy(context);
}

TEST_F(gl_test, contexts_need_an_opengl_window_and_unknown_names_have_no_address) {
    plat::window_desc_t desc;
    desc.opengl = false;
    desc.hidden = true;
    plat::window_t* plain = plat::window_create(desc);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plat::gl_context_create(plain), nullptr);
    EXPECT_EQ(plat::gl_context_create(nullptr), nullptr);
    // The address of a local description poses as a context that was never created. The call must
    // return false, unlike the pair of nulls in TearDown, which is the way to let go of a context.
    EXPECT_FALSE(plat::gl_make_current(nullptr, reinterpret_cast<plat::gl_context_t*>(&desc)));
    EXPECT_EQ(plat::gl_proc_address(""), nullptr);
    EXPECT_EQ(plat::gl_proc_address(nullptr), nullptr);
}

TEST_F(gl_test, pbuffer_renders_off_screen_and_shares_with_the_window_context) {
    ASSERT_TRUE(plat::gl_pbuffers_available());
    EXPECT_NE(std::strstr(plat::gl_platform_extensions(), "WGL_ARB_pbuffer"), nullptr);
    // Searched for without a prefix, so any extension name containing these words fails the test.
    EXPECT_EQ(std::strstr(plat::gl_platform_extensions(), "render_texture"), nullptr);
    plat::gl_context_t* context = plat::gl_context_create(window);
    ASSERT_NE(context, nullptr) << plat::gl_failure_detail();
    ASSERT_TRUE(gl.load());
    unsigned texture = 0;
    gl.gen_textures(1, &texture);
    gl.bind_texture(gl_texture_2d, texture);

    plat::gl_pbuffer_desc_t desc;
    desc.width = 64;
    desc.height = 32;
    // The last argument is the context to share with; the texture check after the pbuffer is made
    // current proves that it took effect.
    plat::gl_pbuffer_t* pbuffer = plat::gl_pbuffer_create(window, desc, context);
    ASSERT_NE(pbuffer, nullptr) << plat::gl_failure_detail();
    int width = 0, height = 0;
    EXPECT_TRUE(plat::gl_pbuffer_size(pbuffer, &width, &height));
    EXPECT_EQ(width, 64);
    EXPECT_EQ(height, 32);
    plat::gl_pixel_format_t format;
    ASSERT_TRUE(plat::gl_pbuffer_describe(pbuffer, &format));
    EXPECT_EQ(format.red_bits, 8);
    EXPECT_GE(format.depth_bits, 24);
    EXPECT_FALSE(format.generic_format);

    ASSERT_TRUE(plat::gl_pbuffer_make_current(pbuffer));
    EXPECT_TRUE(gl.is_texture(texture));
    gl.clear_color(0.0f, 1.0f, 0.0f, 1.0f);
    gl.clear(gl_color_buffer_bit);
    gl.finish();
    uint8_t pixel[4] = {};
    // The corner farthest from the origin, 64 - 1 and 32 - 1, so the clear must have reached the
    // full requested size.
    gl.read_pixels(63, 31, 1, 1, gl_rgba, gl_unsigned_byte, pixel);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 255);

    // Moves off the pbuffer before it is destroyed, and back to the context the texture was
    // created in.
    ASSERT_TRUE(plat::gl_make_current(window, context));
    gl.delete_textures(1, &texture);
    plat::gl_pbuffer_destroy(pbuffer);
    plat::gl_context_destroy(context);
    plat::gl_pbuffer_desc_t empty;
    // Only the width is bad; the window is valid, so the refusal comes from the size.
    empty.width = 0;
    EXPECT_EQ(plat::gl_pbuffer_create(window, empty, nullptr), nullptr);
}

TEST_F(gl_test, display_modes_list_the_current_and_desktop_modes) {
    int count = plat::display_mode_count();
    ASSERT_GT(count, 0);
    plat::display_mode_t mode;
    ASSERT_TRUE(plat::display_mode_get(0, &mode));
    EXPECT_GT(mode.width, 0u);
    EXPECT_GT(mode.height, 0u);
    EXPECT_GE(mode.bits, 16u);
    // Valid indexes run from 0 to count - 1, so count itself is the first one past the end.
    EXPECT_FALSE(plat::display_mode_get(count, &mode));
    EXPECT_FALSE(plat::display_mode_get(-1, &mode));
    plat::display_mode_t current, desktop;
    ASSERT_TRUE(plat::display_mode_current(&current));
    ASSERT_TRUE(plat::display_mode_desktop(&desktop));
    // Holds because no test here switches the display mode.
    EXPECT_EQ(current.width, desktop.width);
    EXPECT_EQ(current.height, desktop.height);
}

TEST_F(gl_test, gamma_ramp_written_is_read_back_where_the_display_has_one) {
    // The display's own ramps, kept so that the last step can put them back.
    uint16_t red[256], green[256], blue[256];
    if (!plat::display_gamma_get(window, red, green, blue)) GTEST_SKIP() << "this display offers no gamma ramp";
    uint16_t ramp[256];
    // Multiplying by 257 (0x101) repeats the byte in both halves of the 16-bit value and so spans
    // the full range: 0 gives 0, 128 gives 32896, 255 gives 65535.
    for (int i = 0; i < 256; ++i) ramp[i] = uint16_t(i * 257);
    ASSERT_TRUE(plat::display_gamma_set(window, ramp, ramp, ramp));
    uint16_t back[256], unused[256];
    // Only red is looked at; green and blue go to the same scratch array, where one may overwrite
    // the other.
    ASSERT_TRUE(plat::display_gamma_get(window, back, unused, unused));
    EXPECT_EQ(back[255], 65535);
    EXPECT_TRUE(plat::display_gamma_set(window, red, green, blue));
}

}  // namespace

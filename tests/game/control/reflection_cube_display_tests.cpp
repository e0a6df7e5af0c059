// reflection cubes on a display: the water cube's faces drawn with the sample sky by the game controller and read back from the texture, and a host run where the vehicle cube holds the sky above and the ground below and the truck's paint mirrors the world with "g_reflection" 1 and the still reflection with 0
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/scene/environment.h"
#include "game/scene/scene.h"
#include "game/segments/segment_cache.h"
#include "host_api/c_item.h"
#include "mvshared/render/r_view.h"
#include "platform/gl/gl_context.h"
#include "tests/game/host_run/game_run.h"
#include "tests/game/scene/scene_display_fixture.h"

using namespace morva;

namespace {

// The few OpenGL calls that read a texture back, looked up by name.
constexpr unsigned GL_TEXTURE_CUBE_MAP = 0x8513;
constexpr unsigned GL_TEXTURE_CUBE_MAP_POSITIVE_X = 0x8515;
constexpr unsigned GL_RGB = 0x1907;
constexpr unsigned GL_UNSIGNED_BYTE = 0x1401;
using gl_bind_texture_t = void (*)(unsigned target, unsigned texture);
using gl_get_tex_image_t = void (*)(unsigned target, int level, unsigned format, unsigned type, void* pixels);
// The water cube's side, which fits the test window.
constexpr int SIDE = int(WATER_CUBE_SIDE);

// The sample sky's colour: blue well above red, neither black nor white.
bool is_sky(const colour_t& c)
{
    return c.b >= c.r + 30 && c.b >= 60 && c.r + c.g + c.b < 3 * 250;
}

// The sun's disc: near white.
bool is_sun(const colour_t& c)
{
    return c.r >= 235 && c.g >= 235 && c.b >= 235;
}

// The face and texel a cube map is looked up at along the direction: the face of the
// direction's largest component (+x, -x, +y, -y, +z, -z), and the texel of OpenGL's
// coordinates on it, rows from the face's first (top) row.
void cube_texel(const vec3& d, int* face, int* x, int* y)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    float s = 0.0f, t = 0.0f, m = 1.0f;
    if (ax >= ay && ax >= az) {
        *face = d.x > 0.0f ? 0 : 1;
        s = d.x > 0.0f ? -d.z : d.z;
        t = -d.y;
        m = ax;
    } else if (ay >= az) {
        *face = d.y > 0.0f ? 2 : 3;
        s = d.x;
        t = d.y > 0.0f ? d.z : -d.z;
        m = ay;
    } else {
        *face = d.z > 0.0f ? 4 : 5;
        s = d.z > 0.0f ? d.x : -d.x;
        t = -d.y;
        m = az;
    }
    *x = std::min(SIDE - 1, int((s / m + 1.0f) * 0.5f * float(SIDE)));
    *y = std::min(SIDE - 1, int((t / m + 1.0f) * 0.5f * float(SIDE)));
}

// The display host with the controller and environment classes, a game process drawing
// on the test's context with the render targets of its device (in the 64-pixel window
// only the 64-pixel water cube fits), and a game controller whose environment holds the
// sample sun data and skybox.
class reflection_cube_display_test_t : public scene_display_test_t {
protected:
    reflection_cube_display_test_t() : scene_display_test_t("reflection cube display tests") {}

    bool update_test_units(bindery_t& bindery) override
    {
        const bool environment = register_environment_units(bindery);
        return register_controller_units(bindery) && environment;
    }

    void SetUp() override
    {
        scene_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        process = std::make_unique<game_proc_t>();
        process->context = context;
        process->last_delta = 0.05;
        process->render_resources.create_targets(device, context);
        held.set(unit_system_t::get_default()->create_unit(game_ctrl_u::unit_descriptor));
        ASSERT_TRUE(held);
        game()->environment.set(game()->create_environment());
        ASSERT_TRUE(game()->environment) << m_messages.all();
        ASSERT_NE(game()->environment->sky_material(), nullptr) << m_messages.all();
    }

    void drop_world() override
    {
        held.clear();
        unit_system_t::clean_garbage();
        if (process) {
            process->render_resources.release_targets();
            process->context = nullptr;
        }
        process.reset();
    }

    game_ctrl_u* game() const { return static_cast<game_ctrl_u*>(held.get()); }

    // One frame of the reflection cubes as the game process draws it before the main view.
    void pre_render_frame()
    {
        process->render_path = path;
        begin_frame();
        game()->pre_render();
        read_back_frame();
    }

    // The pixels of a face of the water cube as the texture holds them: rows from the face's
    // top (its up direction, for the side faces the sky above) down.
    std::vector<uint8_t> water_face(int face) const
    {
        std::vector<uint8_t> pixels(size_t(SIDE) * SIDE * 3, 0);
        const c_item_t* cube = process->render_resources.water_cube.texture.get();
        auto bind = reinterpret_cast<gl_bind_texture_t>(plat::gl_proc_address("glBindTexture"));
        auto read = reinterpret_cast<gl_get_tex_image_t>(plat::gl_proc_address("glGetTexImage"));
        if (!cube || !bind || !read)
            return pixels;
        context->make_current();
        bind(GL_TEXTURE_CUBE_MAP, unsigned(cube->hw_size));
        read(GL_TEXTURE_CUBE_MAP_POSITIVE_X + unsigned(face), 0, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
        bind(GL_TEXTURE_CUBE_MAP, 0);
        return pixels;
    }
    static colour_t face_at(const std::vector<uint8_t>& pixels, int x, int y)
    {
        const size_t i = (size_t(y) * SIDE + size_t(x)) * 3;
        return colour_t{pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    std::unique_ptr<game_proc_t> process;
    owner_ptr_t<unit_base_t> held;
};

TEST_F(reflection_cube_display_test_t, the_water_cube_shows_the_sky_in_each_face_and_the_sun_where_it_stands)
{
    ASSERT_TRUE(use_path(5));
    ASSERT_TRUE(process->render_resources.water_cube.texture) << m_messages.all();
    ASSERT_NE(process->render_resources.water_cube.drawable, nullptr);
    // At 09:00 the sun stands east and high in the south-east, well inside the +z face.
    game()->environment->set_time_of_day(9 * 60, 0.0f);
    int sun_face = 0, sun_x = 0, sun_y = 0;
    cube_texel(game()->environment->get_sun_position(), &sun_face, &sun_x, &sun_y);
    ASSERT_EQ(sun_face, 4);

    // Off, no face is drawn.
    pre_render_frame();
    EXPECT_EQ(game()->water_cube_renders, 0u);
    EXPECT_FALSE(is_sky(face_at(water_face(2), SIDE / 2, SIDE / 2)));

    game()->reflections_on = true;
    pre_render_frame();
    EXPECT_EQ(game()->water_cube_renders, 1u);
    for (int face = 0; face < 6; ++face) {
        SCOPED_TRACE(face);
        const std::vector<uint8_t> pixels = water_face(face);
        unsigned sky = 0, sun = 0;
        for (int y = 0; y < SIDE; ++y)
            for (int x = 0; x < SIDE; ++x) {
                const colour_t c = face_at(pixels, x, y);
                sky += is_sky(c);
                sun += is_sun(c);
            }
        // The sky alone, but for the sun's disc in its face, where the cube is looked up
        // along the direction to the sun.
        EXPECT_GE(sky + sun, unsigned(SIDE * SIDE)) << "the middle " << text(face_at(pixels, SIDE / 2, SIDE / 2));
        if (face == sun_face) {
            EXPECT_GT(sun, 4u);
            EXPECT_TRUE(is_sun(face_at(pixels, sun_x, sun_y))) << sun_x << ", " << sun_y << ": "
                                                              << text(face_at(pixels, sun_x, sun_y));
        } else {
            EXPECT_EQ(sun, 0u);
        }
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

// The mean colour of the pixels of one picture that the mask marks.
colour_t mean_at(const host_run_image_t& image, const std::vector<bool>& mask)
{
    long sum[3] = {0, 0, 0};
    long n = 0;
    for (unsigned y = 0; y < image.height; ++y)
        for (unsigned x = 0; x < image.width; ++x)
            if (mask[size_t(y) * image.width + x]) {
                const unsigned char* p = image.at(x, y);
                for (int c = 0; c < 3; ++c)
                    sum[c] += p[c];
                ++n;
            }
    return n ? colour_t{int(sum[0] / n), int(sum[1] / n), int(sum[2] / n)} : colour_t{};
}

// The faces of the vehicle cube a run reads back: +x, -x, +y (up), -y (down), +z, -z.
constexpr int CUBE_FACES = 6;
constexpr int UP_FACE = 2, DOWN_FACE = 3;

std::string cube_face_path(const game_run_t& run, int face)
{
    return run.documents + "/vehicle_face_" + std::to_string(face) + ".png";
}

// The easy career at Testville's garage with the reflections on or off, seen from behind
// the truck: the screenshot and, when faces is given, the six faces of the vehicle cube
// read back from the graphics card after it; false (reported) when the run failed.
bool shot_of_the_truck(bool reflections, host_run_image_t* image, host_run_image_t* faces = nullptr)
{
    game_run_t run(reflections ? "reflection_on" : "reflection_off");
    if (run.folder.empty())
        return false;
    run.time_limit = 300;
    std::filesystem::create_directories(run.documents + "/Morva");
    std::ofstream(run.documents + "/Morva/config.cfg") << "uset g_reflection \"" << (reflections ? 1 : 0) << "\"\n";
    std::vector<std::string> lines = {"1 t_wait splash loading", "2 t_await_gone loading",
                                      "+0.1s t_key " + run_script::BEHIND_VIEW_KEY, "+1s screenshot"};
    if (faces)
        for (int face = 0; face < CUBE_FACES; ++face)
            lines.push_back("+0.1s t_cube_face " + std::string(VEHICLE_CUBE) + " " + std::to_string(face) + " " +
                            cube_face_path(run, face));
    lines.push_back("+0.5s quit");
    run.script(lines);
    const int status = run.run(true, {"-map", "/def/economy/initial_saves/easy"});
    const std::string log = run.log_text();
    EXPECT_TRUE(host_run_clean(status)) << status << "\n" << log;
    for (const char* fault : {"[r_effect", "sampler binding", "t_cube_face:"})
        EXPECT_EQ(log.find(fault), std::string::npos) << fault << "\n" << log;
    bool read = host_run_read_png(run.documents + "/Morva/screenshot/kivr_00000.png", image);
    EXPECT_TRUE(read) << log;
    for (int face = 0; faces && face < CUBE_FACES; ++face) {
        const bool face_read = host_run_read_png(cube_face_path(run, face), &faces[face]);
        EXPECT_TRUE(face_read) << "face " << face << "\n" << log;
        read = read && face_read;
    }
    return read;
}

// The sky as the vehicle cube holds it: its pass lights the sky as a flash does, so besides
// the blue sky of the screenshots its brightened sky and clouds, near white. Neither the
// ground's asphalt or grass nor an empty (black) face is that.
bool cube_sky(const unsigned char* pixel)
{
    return run_picture::sky(pixel) || (pixel[0] >= 170 && pixel[1] >= 170 && pixel[2] >= 170);
}

// The share of a face's pixels of the kind in its rows top to bottom (bottom excluded).
double face_share(const host_run_image_t& face, bool (*kind)(const unsigned char*), unsigned top, unsigned bottom)
{
    return run_picture::share(face, kind, top, bottom);
}

colour_t colour_of(const unsigned char* pixel)
{
    return colour_t{pixel[0], pixel[1], pixel[2]};
}

TEST(reflection_cube_run, the_truck_paint_mirrors_the_world_with_g_reflection_1_and_the_still_sky_with_0)
{
    host_run_image_t live, still;
    host_run_image_t faces[CUBE_FACES];
    ASSERT_TRUE(shot_of_the_truck(true, &live, faces));
    ASSERT_TRUE(shot_of_the_truck(false, &still));
    ASSERT_EQ(live.width, still.width);
    ASSERT_EQ(live.height, still.height);

    // What the paint mirrors: the vehicle cube around the truck, drawn from the truck's
    // centre, holds the sky in the upper part of each side face and the ground or the road
    // in its lower part; the face looking up is sky and the face looking down ground. An
    // empty (black) cube, or one drawn upside down, holds neither.
    for (int face = 0; face < CUBE_FACES; ++face) {
        SCOPED_TRACE(face);
        const host_run_image_t& f = faces[face];
        ASSERT_EQ(f.width, VEHICLE_CUBE_SIDE);
        ASSERT_EQ(f.height, VEHICLE_CUBE_SIDE);
        const unsigned quarter = f.height / 4;
        const double sky_above = face_share(f, cube_sky, 0, quarter);
        const double ground_below = face_share(f, run_picture::ground, f.height - quarter, f.height);
        RecordProperty("face_" + std::to_string(face) + "_sky_above", std::to_string(sky_above));
        RecordProperty("face_" + std::to_string(face) + "_ground_below", std::to_string(ground_below));
        if (face == UP_FACE) {
            EXPECT_GE(face_share(f, cube_sky, 0, f.height), 0.9);
        } else if (face == DOWN_FACE) {
            EXPECT_GE(face_share(f, run_picture::ground, 0, f.height), 0.9);
        } else {
            EXPECT_GE(sky_above, 0.75) << "the middle of the top row " << text(colour_of(f.at(f.width / 2, 0)));
            EXPECT_GE(ground_below, 0.5) << "the middle of the bottom row "
                                         << text(colour_of(f.at(f.width / 2, f.height - 1)));
        }
    }

    // Where the truck's paint is in the picture with the world mirrored in it.
    std::vector<bool> paint(size_t(live.width) * live.height, false);
    unsigned count = 0;
    for (unsigned y = 0; y < live.height; ++y)
        for (unsigned x = 0; x < live.width; ++x)
            count += paint[size_t(y) * live.width + x] = run_picture::truck_paint(live.at(x, y));
    RecordProperty("truck_paint_pixels", int(count));
    ASSERT_GT(count, 500u) << "the truck stands ahead of the camera";
    const colour_t mirrored = mean_at(live, paint), fixed = mean_at(still, paint);
    RecordProperty("paint_live", text(mirrored));
    RecordProperty("paint_still", text(fixed));
    const int difference =
        std::abs(mirrored.r - fixed.r) + std::abs(mirrored.g - fixed.g) + std::abs(mirrored.b - fixed.b);
    EXPECT_GE(difference, 20) << text(mirrored) << " with the world, " << text(fixed) << " with the still sky";
}

}  // namespace

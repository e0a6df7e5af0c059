// game shader effects on a display: the sample effects drawn through the OpenGL driver plug-in on the ARB2, ARB and GL1X paths agree, follow the sun and the paint; the dry effect draws its texture
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/gfxcommon/r_device.h"
#include "game/scene/effect_packets.h"
#include "game/scene/shaderlib.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "mvcore/math/frustum.h"
#include "mvcore/math/shapes.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_view.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/game/scene/game_packets.h"
#include "tests/game/scene/gl_display_fixture.h"

using namespace morva;

namespace {

// A quad over the whole view at z = -2, facing the camera, white, with texture
// coordinates 0 to 1.
struct quad_t {
    float positions[4][3] = {{-2, -2, -2}, {-2, 2, -2}, {2, 2, -2}, {2, -2, -2}};
    float normals[4][3] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    uint8_t colours[4][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}};
    float texcoords[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
};
quad_t quad;

uintptr_t* at_address(uintptr_t* scratch, uintptr_t address)
{
    *scratch = address;
    return scratch;
}
uintptr_t* positions(uintptr_t* s, r_packet_t*) { return at_address(s, uintptr_t(quad.positions)); }
uintptr_t* normals(uintptr_t* s, r_packet_t*) { return at_address(s, uintptr_t(quad.normals)); }
uintptr_t* colours(uintptr_t* s, r_packet_t*) { return at_address(s, uintptr_t(quad.colours)); }
uintptr_t* texcoords(uintptr_t* s, r_packet_t*) { return at_address(s, uintptr_t(quad.texcoords)); }
uint32_t four(r_packet_t*) { return 4; }

r_packet_layout_t make_layout()
{
    r_packet_layout_t layout = {};
    layout.fibres[0] = {&packet_float3, positions};
    layout.fibres[2] = {&packet_float3, normals};
    layout.fibres[3] = {&packet_ubyte4, colours};
    layout.fibres[8] = {&packet_float2, texcoords};
    layout.count = four;
    return layout;
}
const r_packet_layout_t quad_layout = make_layout();

// The shared display host, with the game's packets of a proto over a quad.
class game_effect_display_test_t : public gl_display_test_t, protected game_packets_t {
protected:
    game_effect_display_test_t() : gl_display_test_t("game effect display tests") {}

    void SetUp() override
    {
        gl_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        make_packets(get_engine_usystem(), false);
        // The sun shines from above and behind the camera onto the quad; the head-light
        // adds its share from the camera.
        sun->es_direction = vec4(0.0f, -0.6f, -0.8f, 0.0f);
        sun->diffuse = vec4(0.3f, 0.3f, 0.3f, 0.0f);
        fog->fog_data = vec4(0.5f, 0.5f, 0.5f, 0.0f);
        view.near_plane = 0.1f;
        view.far_plane = 100.0f;
        view.fov = 90.0f;
        view.get_matrix(&camera->projection);

        packet.vertex_layout = &quad_layout;
        packet.ref_count = 1;
        proto.ref_count = 1;
        proto.params = &params;
        proto.primitive = R_PRIM_TRIANGLE_FAN;
        proto.set_vpacket(0, &packet);
    }

    void drop_drawn() override
    {
        proto.free();
        release_packets();
    }

    // A material of the effect over the texture, given to the proto.
    void use_material(const std::string& effect, const std::string& texture)
    {
        const std::string name = "m_" + std::to_string(materials++) + ".mat";
        write_file(name, "material : \"" + effect + "\" {\n texture : \"" + texture + "\"\n}\n");
        resource_tie_t<material_u> tie = get_material(string(("/" + name).c_str()));
        ASSERT_TRUE(tie) << m_messages.all();
        proto.set_material(tie.get());
    }

    // One frame: the quad over a black background, read back before the swap.
    std::vector<uint8_t> draw_frame()
    {
        begin_frame();
        context->viewport(&view);
        context->clear_color(vec_t<float, 4>(0.0f, 0.0f, 0.0f, 1.0f));
        context->clear(true, true, false);
        gfx_queue_proto(&proto);
        shaderlib_queue_render_and_flush(context);
        return read_back_frame();
    }

    colour_t centre() { return at(draw_frame(), SIZE / 2, SIZE / 2); }

    // The centre colour of the effect's quad on each of the paths ARB2, ARB and GL1X.
    std::vector<colour_t> on_each_path(const std::string& effect)
    {
        std::vector<colour_t> out;
        for (gfx_path_t wanted : {5, 3, 1}) {
            EXPECT_TRUE(use_path(wanted)) << "path " << wanted;
            use_material(effect, "/system/ui/default/uidefault.tobj");
            out.push_back(centre());
        }
        return out;
    }

    unsigned materials = 0;
    r_packet_t packet{};
    r_proto_t proto{};
};

void expect_close(const colour_t& a, const colour_t& b, const std::string& what)
{
    EXPECT_NEAR(a.r, b.r, 3) << what << ": " << text(a) << " vs " << text(b);
    EXPECT_NEAR(a.g, b.g, 3) << what << ": " << text(a) << " vs " << text(b);
    EXPECT_NEAR(a.b, b.b, 3) << what << ": " << text(a) << " vs " << text(b);
}

TEST_F(game_effect_display_test_t, sample_effects_light_a_white_quad_alike_on_every_path_and_follow_the_sun)
{
    for (const char* effect : {"kiv.untextured", "kiv.dif", "kiv.dif.paint", "kiv.dif.add"}) {
        SCOPED_TRACE(effect);
        sun->ambient = vec4(0.0f, 0.0f, 0.0f, 0.0f);
        const std::vector<colour_t> dim = on_each_path(effect);
        ASSERT_EQ(dim.size(), 3u);
        expect_close(dim[1], dim[0], "ARB against ARB2");
        expect_close(dim[2], dim[0], "GL1X against ARB2");
        // Lit but not saturated: global ambient, the sun and the head-light.
        EXPECT_GT(dim[0].r, 100);
        EXPECT_LT(dim[0].r, 230);
        EXPECT_EQ(dim[0].r, dim[0].g);
        EXPECT_EQ(dim[0].g, dim[0].b);

        sun->ambient = vec4(0.2f, 0.2f, 0.2f, 0.0f);
        const std::vector<colour_t> bright = on_each_path(effect);
        for (unsigned i = 0; i < 3; ++i) {
            EXPECT_GT(bright[i].r, dim[i].r + 30) << i;
            expect_close(bright[i], bright[0], "with more ambient");
        }
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("not found")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("[ogldrv]")) << m_messages.all();
}

TEST_F(game_effect_display_test_t, the_paint_sample_takes_the_paint_colour_and_the_others_ignore_it)
{
    for (const char* effect : {"kiv.dif.paint", "kiv.dif", "kiv.untextured"}) {
        SCOPED_TRACE(effect);
        const bool painted = std::string(effect) == "kiv.dif.paint";
        paint->color = vec4(1.0f, 0.5f, 0.25f, 1.0f);
        paint->use_color = false;
        const std::vector<colour_t> plain = on_each_path(effect);
        paint->use_color = true;
        const std::vector<colour_t> used = on_each_path(effect);
        for (unsigned i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            if (!painted) {
                expect_close(used[i], plain[i], "unchanged by the paint");
                continue;
            }
            // Red paint of 1 keeps red; green and blue fall by the paint, above the
            // global ambient that no paint reaches.
            EXPECT_NEAR(used[i].r, plain[i].r, 3) << text(used[i]);
            EXPECT_LT(used[i].g, plain[i].g - 20) << text(used[i]);
            EXPECT_LT(used[i].b, used[i].g - 10) << text(used[i]);
            EXPECT_GT(used[i].b, 40) << text(used[i]);
            expect_close(used[i], used[0], "painted on every path");
        }
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
}

TEST_F(game_effect_display_test_t, a_dry_quad_on_the_missing_texture_shows_its_magenta_and_black)
{
    for (gfx_path_t wanted : {5, 3, 1}) {
        SCOPED_TRACE(wanted);
        ASSERT_TRUE(use_path(wanted));
        use_material("ui", "/system/notfound/notfound.tobj");
        const std::vector<uint8_t> pixels = draw_frame();
        // The filtered checker: pure magenta, pure black, and blends of the two.
        unsigned magenta = 0, black = 0, other = 0;
        for (size_t i = 0; i < pixels.size(); i += 3) {
            const int r = pixels[i], g = pixels[i + 1], b = pixels[i + 2];
            if (r > 240 && g < 15 && b > 240)
                ++magenta;
            else if (r < 15 && g < 15 && b < 15)
                ++black;
            else if (g > 15 || std::abs(r - b) > 8)
                ++other;
        }
        EXPECT_GT(magenta, unsigned(SIZE * SIZE / 8));
        EXPECT_GT(black, unsigned(SIZE * SIZE / 8));
        EXPECT_EQ(other, 0u);
    }
    EXPECT_FALSE(m_messages.has("[r_effect")) << m_messages.all();
    EXPECT_FALSE(m_messages.has("not found")) << m_messages.all();
}

}  // namespace

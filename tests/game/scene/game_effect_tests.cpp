// game shader effects: passes made by name, what each pass binds per shader path, the per-draw values and the fixed-function state
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/scene/dry_effect.h"
#include "game/scene/kivq_effects.h"
#include "host_api/host_api_exports.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/scene/game_effect_fixture.h"

using namespace morva;

namespace {

using strings_t = std::vector<std::string>;

// Vertex uniforms expected of a lit pass on path 5, in the order the pass binds them. The tests
// compare whole vectors, so a change in binding order fails just as a missing name does.
const strings_t lit_programmable = {"transform.mvp_matrix", "transform.mv_matrix", "sun.es_direction",
                                    "sun.ambient",          "sun.diffuse",         "sun.specular",
                                    "truck.es_position",    "truck.es_direction",  "truck.spot_exponent",
                                    "truck.attenuation",    "truck.ambient",       "truck.diffuse",
                                    "truck.specular"};
// Paths 1 and 3 take the projection and model-view matrices apart, where path 5 takes their
// product and the model-view matrix; no sun or truck uniform is bound there.
const strings_t fixed_transform = {"transform.p_matrix", "transform.mv_matrix"};

// Takes a by value, so the shared constants stay as they are while a table row adds its own names.
// The added names go at the end, which is where the passes are expected to bind them.
strings_t plus(strings_t a, const strings_t& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A pass of each effect class by name: the variant and booleans the name chooses, or none.
TEST_F(game_effect_test_t, effects_make_their_passes_by_exact_name)
{
    // A row with made false ends after the check for a null pass, so its last three values are not
    // read. The misspelt names (another case, a trailing blank, a missing letter) show that no
    // prefix or loose match is accepted.
    struct case_t {
        const unit_descriptor_t* effect;
        const char* name;
        bool made;
        int32_t variant;
        bool no_specular, black_fog;
    } cases[] = {
        {&kivq_none_spec_add_env_u::unit_descriptor, "default", false, 0, false, false},
        {&kivq_none_spec_add_env_u::unit_descriptor, "arb", true, 0, false, false},
        {&kivq_none_spec_add_env_u::unit_descriptor, "pass_1", true, 1, true, false},
        {&kivq_none_spec_add_env_u::unit_descriptor, "pass_2", true, 2, false, true},
        {&kivq_triple_textured_env_u::unit_descriptor, "nv1x_1", true, 1, true, false},
        {&kivq_triple_textured_env_u::unit_descriptor, "arb1_2", true, 2, false, true},
        {&kivq_triple_textured_u::unit_descriptor, "nv1x_1", true, 1, false, false},
        {&kivq_triple_textured_u::unit_descriptor, "nv1x_2", true, 2, false, false},
        {&kivq_double_textured_env_u::unit_descriptor, "nv1x_1", false, 0, false, false},
        {&kivq_double_textured_env_u::unit_descriptor, "arb1_1", true, 1, true, false},
        {&kivq_double_textured_env_u::unit_descriptor, "arb1_2", true, 2, false, true},
        {&kivq_untextured_u::unit_descriptor, "default", true, -1, false, false},
        {&kivq_untextured_u::unit_descriptor, "Default", false, 0, false, false},
        {&kivq_water_u::unit_descriptor, "default ", false, 0, false, false},
        {&kivq_sky_u::unit_descriptor, "defaul", false, 0, false, false},
        {&dry_u::unit_descriptor, "default", true, -1, false, false},
        {&dry_u::unit_descriptor, "arb", false, 0, false, false},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.effect->class_name->c_str()) + " '" + c.name + "'");
        // The effect is made straight from its descriptor, without an effect file, so
        // pass_for_class is tested apart from loading.
        effect_u* effect = static_cast<effect_u*>(usystem->create_unit(*c.effect));
        ASSERT_NE(effect, nullptr);
        effect_pass_u* pass = effect->pass_for_class(string(c.name));
        // For a row with made false the null pass is the wanted result, and the block below is
        // skipped.
        ASSERT_EQ(pass != nullptr, c.made);
        if (pass) {
            EXPECT_EQ(pass->get_effect(), effect);
            // A pass that is not a kivq_effect_pass_u has no such booleans, so the cast skips the
            // two checks for it.
            if (auto* k = dynamic_cast<kivq_effect_pass_u*>(pass)) {
                EXPECT_EQ(k->no_specular, c.no_specular);
                EXPECT_EQ(k->black_fog, c.black_fog);
            }
            // -1 means the pass is of none of the four classes below, which is what the "default"
            // rows of kivq_untextured and dry expect. It differs from 0, the variant that "arb"
            // gives on kivq_none_spec_add_env.
            int32_t variant = -1;
            if (auto* p = dynamic_cast<kivq_none_spec_add_env_pass_u*>(pass))
                variant = p->variant;
            if (auto* p = dynamic_cast<kivq_triple_textured_env_pass_u*>(pass))
                variant = p->variant;
            if (auto* p = dynamic_cast<kivq_triple_textured_pass_u*>(pass))
                variant = p->variant;
            if (auto* p = dynamic_cast<kivq_double_textured_env_pass_u*>(pass))
                variant = p->variant;
            EXPECT_EQ(variant, c.variant);
            // A clone starts as a new pass: no variant, no booleans.
            if (auto* p = dynamic_cast<kivq_double_textured_env_pass_u*>(pass)) {
                // The sources here are never at their defaults: "arb1_1" has variant 1 and
                // no_specular, "arb1_2" has variant 2 and black_fog. A clone that copied its
                // source would therefore fail the checks below.
                auto* copy = static_cast<kivq_double_textured_env_pass_u*>(p->clone());
                ASSERT_NE(copy, nullptr);
                EXPECT_EQ(copy->variant, 0);
                EXPECT_FALSE(copy->no_specular || copy->black_fog);
                // The copy, the pass and the effect were made outside any owner, so the test
                // destroys them itself. The effect goes last because the pass refers to it through
                // get_effect.
                unit_base_t::destroy_unowned(copy);
            }
            unit_base_t::destroy_unowned(pass);
        }
        unit_base_t::destroy_unowned(effect);
    }
}

// What the pass of each class binds on the fixed path GL1X (1), on ARB (3, fixed vertex
// and fog processing) and on ARB2 (5, programmable).
TEST_F(game_effect_test_t, passes_bind_their_attributes_uniforms_and_samplers_per_path)
{
    // The four lists are the exact result of bound for the row's one pass. An empty list is a
    // claim too: nothing of that kind may be bound, as with the fragment uniforms of
    // kivq_untextured on path 1, where fog has no uniform.
    struct case_t {
        const char* effect_class;
        const char* pass;
        uint32_t flags;
        gfx_path_t path;
        strings_t attributes, vertex, fragment, samplers;
    } cases[] = {
        {"kivq_untextured", "default", 0, 5, {"v.position", "v.normal", "v.color"}, lit_programmable, {"fog_color"}, {}},
        {"kivq_untextured", "default", 0, 1, {"v.position", "v.normal", "v.color"}, fixed_transform, {}, {}},
        {"kivq_single_textured", "default", 0, 3, {"v.position", "v.normal", "v.color", "v.tex_coord_0"},
         fixed_transform, {}, {"texture_base"}},
        // Flat lighting drops the normal of double_textured, but not of water or sky.
        {"kivq_double_textured", "default", 1, 5, {"v.position", "v.color", "v.tex_coord_0", "v.tex_coord_1"},
         lit_programmable, {"fog_color"}, {"texture_base", "texture_over"}},
        {"kivq_water", "default", 1, 5, {"v.position", "v.normal", "v.color"},
         plus(lit_programmable, {"water.ws_eye_position", "water.water_fog_distances", "water.water_color",
                                 "water.horizon_color"}),
         {"fog_color"}, {"texture_normal", "texture_reflection"}},
        {"kivq_water", "default", 1, 3, {"v.position", "v.normal", "v.color"},
         plus(fixed_transform, {"water.ws_eye_position", "water.water_fog_distances", "water.water_color",
                                "water.horizon_color"}),
         {}, {"texture_base"}},
        {"kivq_sky", "default", 1, 1, {"v.position", "v.normal", "v.color", "v.tex_coord_0"}, fixed_transform,
         {"blend"}, {"texture_base"}},
        {"kivq_sky", "default", 0, 5, {"v.position", "v.normal", "v.color", "v.tex_coord_0", "v.tex_coord_1"},
         lit_programmable, {"fog_color", "blend"}, {"texture_base", "texture_over"}},
        // On GL1X the environment pass binds only its base texture and no second coordinates.
        {"kivq_triple_textured_env", "default", 0, 1, {"v.position", "v.normal", "v.color", "v.tex_coord_0"},
         plus(fixed_transform, {"texgen_2.env_matrix"}), {"environment", "paint_color"}, {"texture_base"}},
        {"kivq_triple_textured_env", "arb1_2", 0, 5, {"v.position", "v.normal", "v.color", "v.tex_coord_0"},
         plus(lit_programmable, {"texgen_2.env_matrix"}), {"fog_color", "environment"},
         {"texture_spec", "texture_reflection"}},
        // Planes replace the coordinates of sets 0 and 1; a texture matrix for set 0.
        {"kivq_double_textured_blend", "default", 0x60 | 0x1000, 5, {"v.position", "v.normal", "v.color"},
         plus(lit_programmable, {"texgen_0.gen_x", "texgen_0.gen_y", "texgen_1.gen_x", "texgen_1.gen_y", "texmatrix_0"}),
         {"fog_color", "blend"}, {"texture_base", "texture_over"}},
        {"kivq_none_spec_add_env", "pass_2", 0, 5, {"v.position", "v.normal", "v.color", "v.tex_coord_0"},
         plus(lit_programmable, {"texgen_1.env_matrix"}), {"fog_color", "environment"},
         {"texture_base", "texture_reflection"}},
        {"kivq_none_spec_add_env", "pass_1", 1, 3, {"v.position", "v.normal", "v.color"}, fixed_transform, {"tint"},
         {"texture_base"}},
        {"kivq_none_spec_add_env", "arb", 0, 1, {"v.position", "v.normal", "v.color"}, fixed_transform, {}, {}},
        {"kivq_double_textured_env", "default", 0, 3, {"v.position", "v.normal", "v.color", "v.tex_coord_0"},
         plus(fixed_transform, {"texgen_1.env_matrix"}), {"environment"}, {"texture_base"}},
        {"kivq_double_textured_env", "arb1_1", 0x21, 5, {"v.position", "v.color"},
         plus(lit_programmable, {"texgen_0.gen_x", "texgen_0.gen_y"}), {"fog_color"}, {"texture_base"}},
        {"kivq_triple_textured", "arb1_2", 0, 5, {"v.position", "v.normal", "v.color", "v.tex_coord_1", "v.tex_coord_2"},
         lit_programmable, {"fog_color"}, {"texture_mask", "texture_over"}},
        {"kivq_triple_textured", "arb1_1", 0x80, 1, {"v.position", "v.normal", "v.color", "v.tex_coord_0"},
         plus(fixed_transform, {"texgen_2.gen_x", "texgen_2.gen_y"}), {}, {"texture_base"}},
    };
    // Numbers the effects e0, e1 and so on, so every row writes and loads an effect file of its
    // own instead of meeting an earlier row's effect under the same name.
    unsigned n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(std::string(c.effect_class) + " " + c.pass + " flags " + std::to_string(c.flags) + " path " +
                     std::to_string(c.path));
        effect_u* effect = make_effect("e" + std::to_string(n++), c.effect_class, c.flags, c.path, c.pass);
        ASSERT_NE(effect, nullptr) << messages.all();
        // The file lists a pass for each of the paths 1, 3 and 5, yet one must remain: the pass of
        // the path the effect was set up for. That also makes get(0) below the right pass.
        ASSERT_EQ(effect->get_passes().count(), 1u) << messages.all();
        const bound_t b = bound(effect->get_passes().get(0));
        EXPECT_EQ(b.attributes, c.attributes);
        EXPECT_EQ(b.vertex, c.vertex);
        EXPECT_EQ(b.fragment, c.fragment);
        EXPECT_EQ(b.samplers, c.samplers);
    }
    // Checked once after the loop, so it covers the loading of every row: a name that a pass asks
    // for and that cannot be found would leave this message.
    EXPECT_FALSE(messages.has("not found")) << messages.all();
}

TEST_F(game_effect_test_t, init_sets_the_fixed_function_choices_of_the_path)
{
    // The rows with 0x8000000 show that the flag alone does not decide dim_specular: it is set on
    // paths 1 and 3, which light with fixed functions, and stays false on path 5. Colour material
    // is expected on path 3 alone.
    struct case_t {
        gfx_path_t path;
        uint32_t flags;
        bool program_transform, fixed_lighting, fixed_fog, color_material, dim_specular;
    } cases[] = {
        {1, 0, false, true, true, false, false},
        {1, 0x8000000, false, true, true, false, true},
        {3, 0x8000000, false, true, true, true, true},
        {5, 0x8000000, true, false, false, false, false},
    };
    unsigned n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(n);
        effect_u* effect = make_effect("f" + std::to_string(n++), "kivq_untextured", c.flags, c.path);
        ASSERT_NE(effect, nullptr);
        // The unchecked cast holds because the effect is a kivq_untextured, whose pass is a
        // kivq_effect_pass_u, as the first test's dynamic_cast relies on too.
        auto* pass = static_cast<kivq_effect_pass_u*>(effect->get_passes().get(0));
        EXPECT_EQ(pass->program_transform, c.program_transform);
        EXPECT_EQ(pass->fixed_lighting, c.fixed_lighting);
        EXPECT_EQ(pass->fixed_fog, c.fixed_fog);
        EXPECT_EQ(pass->color_material, c.color_material);
        // separate_specular has no column of its own, since on these paths it goes together with
        // color_material: both true on path 3, both false on 1 and 5.
        EXPECT_EQ(pass->separate_specular, c.color_material);
        EXPECT_EQ(pass->dim_specular, c.dim_specular);
    }
}

// Lighting mode 3: the material-weighted sun colours, tinted by the paint only when it is
// used, then flattened: ambient += fx_flat_factor × diffuse, diffuse and specular zero.
TEST_F(game_effect_test_t, flat_and_paint_lighting_combine_the_sun_with_the_material)
{
    // The channels differ, so a swapped channel or a wrong weight shows up in the result. The
    // packets are read when drawing, so they may be set before the effect and material exist.
    sun->ambient = vec4(0.1f, 0.2f, 0.3f, 0.4f);
    sun->diffuse = vec4(0.8f, 0.6f, 0.4f, 0.2f);
    sun->specular = vec4(0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_NE(make_effect("flat", "kivq_untextured", 3, 5), nullptr);
    // The weights multiply the sun's colours channel by channel: ambient (0.1, 0.2, 0.3, 0.4) ×
    // (0.5, 0.5, 1, 1) gives (0.05, 0.1, 0.3, 0.4), and diffuse (0.8, 0.6, 0.4, 0.2) × (1, 0.5,
    // 0.25, 1) gives (0.8, 0.3, 0.1, 0.2).
    use_material("flat", "flat", "ambient : {0.5, 0.5, 1, 1}\ndiffuse : {1, 0.5, 0.25, 1}\nspecular : {1, 1, 1, 1}\n");
    // Set for every row but used just in the last, so the first two rows also prove that the
    // colour is ignored while use_color is false. Its zero blue wipes out the blue of both ambient
    // and diffuse.
    paint->color = vec4(0.5f, 1.0f, 0.0f, 1.0f);

    // The expected ambient is written as weighted ambient plus factor × diffuse. Red in the first
    // row: 0.05 + 0.4 × 0.8 = 0.37. Red in the last, halved by the paint: 0.025 + 0.5 × 0.4 =
    // 0.225.
    struct case_t {
        bool use_color;
        const char* factor;
        vec4 ambient;
    } cases[] = {
        // ambient (0.05, 0.1, 0.3, 0.4) + f × diffuse (0.8, 0.3, 0.1, 0.2)
        {false, "0.4", vec4(0.05f + 0.32f, 0.1f + 0.12f, 0.3f + 0.04f, 0.4f + 0.08f)},
        {false, "abc", vec4(0.05f, 0.1f, 0.3f, 0.4f)},
        // with the paint colour: ambient (0.025, 0.1, 0, 0.4), diffuse (0.4, 0.3, 0, 0.2)
        {true, "0.5", vec4(0.025f + 0.2f, 0.1f + 0.15f, 0.0f, 0.4f + 0.1f)},
    };
    cvar_t* factor = cvar_get("fx_flat_factor");
    ASSERT_NE(factor, nullptr);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.factor);
        paint->use_color = c.use_color;
        // The cvar accepts "abc" as well, so set must return true for it; the text then counts as
        // a factor of 0 and the ambient stays without any diffuse share.
        ASSERT_TRUE(factor->set(c.factor));
        draw();
        const std::vector<float>& ambient = rc.uniform("sun.ambient");
        // Stops the test if the uniform was never set, since the loop below indexes four values.
        ASSERT_EQ(ambient.size(), 4u) << messages.all();
        for (unsigned i = 0; i < 4; ++i)
            EXPECT_NEAR(ambient[i], c.ambient[i], 1e-5f) << i;
        // Diffuse and specular are replaced by zero rather than computed, so they are compared
        // exactly, while the ambient sums above need a tolerance.
        EXPECT_EQ(rc.uniform("sun.diffuse"), std::vector<float>(4, 0.0f));
        EXPECT_EQ(rc.uniform("sun.specular"), std::vector<float>(4, 0.0f));
    }
    EXPECT_FLOAT_EQ(kivq_flat_factor(), 0.5f);
    // Puts the factor back to 0.4, so that the last row's 0.5 does not stay behind in the cvar.
    ASSERT_TRUE(factor->set("0.4"));
}

TEST_F(game_effect_test_t, fog_mode_12_colours_fog_black_at_an_eighth_of_the_density)
{
    // The density is the fourth component, after the fog colour. An eighth of 0.08 is the 0.01
    // expected below; the bright colour makes sure that black comes from the mode and not from the
    // packet.
    fog->fog_data = vec4(0.5f, 0.6f, 0.7f, 0.08f);
    ASSERT_NE(make_effect("fog12", "kivq_untextured", 12, 5), nullptr);
    use_material("fog12", "fog12");
    draw();
    const std::vector<float> expected = {0.0f, 0.0f, 0.0f, 0.01f};
    const std::vector<float>& colour = rc.uniform("fog_color");
    ASSERT_EQ(colour.size(), 4u) << messages.all();
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(colour[i], expected[i]);
    // Fog mode 0 takes the fog packet's values.
    ASSERT_NE(make_effect("fog0", "kivq_untextured", 0, 5), nullptr);
    // The proto now draws with the second effect while the fog packet is untouched. Getting the
    // packet's own values back also shows that drawing in mode 12 did not write its black colour
    // and reduced density into the packet.
    use_material("fog0", "fog0");
    draw();
    EXPECT_EQ(rc.uniform("fog_color"), (std::vector<float>{0.5f, 0.6f, 0.7f, 0.08f}));
}

// The planes keep the camera's whole periods: eye x = -10 with period 4 gives an offset of
// 2 periods, eye z = -13 with period 8 one period (fmod keeps the dividend's sign).
TEST_F(game_effect_test_t, the_plane_step_follows_a_negative_eye_position_in_whole_periods)
{
    // The inverse camera matrix holds the eye position in its fourth column, elements 3, 7 and 11
    // of the row-wise array. With the identity elsewhere, this puts the eye at x = -10, z = -13
    // without rotation.
    camera->matrix_inv = mat4(1.0f);
    camera->matrix_inv.m[3] = -10.0f;
    camera->matrix_inv.m[11] = -13.0f;
    ASSERT_NE(make_effect("planes", "kivq_single_textured", 0x20, 5), nullptr);
    // The first two values are the periods of the two planes: 4 along x for gen_x and 8 along z
    // for gen_y. Their reciprocals are the plane factors 0.25 and 0.125 expected below.
    use_material("planes", "planes", "aux[0] : {4, 8, 0, 0}\n");
    draw();
    // For x, fmod(-10, 4) is -2, so the whole periods are -10 + 2 = -8, that is -2 periods, and
    // the offset is 2. For z, fmod(-13, 8) is -5, leaving -8 and an offset of 1. Rounding down
    // instead would give 3 and 2. The values are exact in binary, so no tolerance is needed.
    EXPECT_EQ(rc.uniform("texgen_0.gen_x"), (std::vector<float>{0.25f, 0.0f, 0.0f, 2.0f})) << messages.all();
    EXPECT_EQ(rc.uniform("texgen_0.gen_y"), (std::vector<float>{0.0f, 0.0f, 0.125f, 1.0f}));
}

// On fixed-function paths light 0 is the sun at the negated eye-space direction with the
// per-draw colours; the material's specular is 0 without specular, 0.2 dimmed, else 1.
TEST_F(game_effect_test_t, fixed_function_paths_set_the_sun_truck_and_material)
{
    sun->ambient = vec4(0.25f, 0.25f, 0.25f, 0.0f);
    // The light position below is this vector negated, since a fixed-function light is given by
    // the direction towards it. Its w stays zero, which makes it a directional light, and the
    // -0.0f values there compare equal to 0.0f.
    sun->es_direction = vec4(0.0f, -0.6f, -0.8f, 0.0f);
    truck->spot_exponent = 3.0f;
    // e is the grey level of the material's specular. The rows take 1 from a plain pass, 0.2 from
    // the flag 0x8000000, and 0 from "nv1x_1", whose pass has no_specular set.
    struct case_t {
        const char* effect_class;
        const char* pass;
        uint32_t flags;
        gfx_path_t path;
        float e;
        bool color_material;
    } cases[] = {
        {"kivq_untextured", "default", 0, 3, 1.0f, true},
        {"kivq_untextured", "default", 0x8000000, 1, 0.2f, false},
        {"kivq_triple_textured_env", "nv1x_1", 0, 1, 0.0f, false},
    };
    unsigned n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(n);
        const std::string name = "fixed" + std::to_string(n++);
        ASSERT_NE(make_effect(name, c.effect_class, c.flags, c.path, c.pass), nullptr);
        use_material(name, name, "ambient : {0.5, 0.5, 0.5, 1}\nshininess : 30\n");
        // Cleared after the effect and material are made, so the call counts below belong to this
        // one draw and not to the set-up or the row before.
        rc.calls.clear();
        draw();
        ASSERT_TRUE(rc.light_on[0] && rc.light_on[1]) << messages.all();
        const r_light_t& light = rc.lights[0];
        EXPECT_EQ(std::vector<float>(light.position, light.position + 4), (std::vector<float>{-0.0f, 0.6f, 0.8f, -0.0f}));
        // Sun ambient 0.25 × material ambient 0.5 = 0.125: the light gets the already weighted
        // colour, as the uniform does on path 5.
        EXPECT_FLOAT_EQ(light.ambient[0], 0.125f);
        EXPECT_FLOAT_EQ(rc.lights[1].spot_exponent, 3.0f);
        // Light 1 is the truck's spot light. A cutoff of 90 degrees is the widest cone a spot may
        // have, so the exponent shapes the beam, and w = 1 makes it a light at a place, unlike the
        // sun.
        EXPECT_FLOAT_EQ(rc.lights[1].spot_cutoff, 90.0f);
        EXPECT_FLOAT_EQ(rc.lights[1].position[3], 1.0f);
        EXPECT_FLOAT_EQ(rc.lights[1].linear_attenuation, 1.0f);
        // The specular level goes into red, green and blue alike, while alpha stays 1 even when
        // the level is 0.
        EXPECT_EQ(std::vector<float>(rc.material.specular, rc.material.specular + 4),
                  (std::vector<float>{c.e, c.e, c.e, 1.0f}));
        EXPECT_FLOAT_EQ(rc.material.shininess, 30.0f);
        // Path 3 must switch colour material and separate specular on exactly once for the draw;
        // on path 1 neither call may appear.
        EXPECT_EQ(rc.count_of("color_material:1"), c.color_material ? 1u : 0u);
        EXPECT_EQ(rc.count_of("separate_specular:on"), c.color_material ? 1u : 0u);
        EXPECT_TRUE(rc.fog_on);
        // The fog packet was left as it was made, and its density must arrive unscaled, because no
        // row uses a black-fog pass or mode.
        EXPECT_FLOAT_EQ(rc.fog_record.density, fog->fog_data.w);
    }
}

TEST_F(game_effect_test_t, the_dry_pass_binds_by_its_flags_and_fogs_by_its_mode)
{
    // Read across the rows, bit 2 brings the texture and bit 1 the vertex colour. 0x1000 replaces
    // the texture coordinates with two planes, 0x2000 with a matrix, and the row with 0x10 binds
    // fog_color. Without flags just the position and the transform are bound.
    struct case_t {
        uint32_t flags;
        gfx_path_t path;
        strings_t attributes, vertex, fragment, samplers;
    } cases[] = {
        {0, 5, {"v.position"}, {"transform.mvp_matrix"}, {}, {}},
        {0x1002, 5, {"v.position"}, {"transform.mvp_matrix", "texgen_0.gen_x", "texgen_0.gen_y"}, {}, {"texture"}},
        {3, 1, {"v.position", "v.color", "v.tex_coord_0"}, {"transform.p_matrix", "transform.mv_matrix"}, {}, {"texture"}},
        {0x2012, 5, {"v.position"}, {"transform.mvp_matrix", "transform.mv_matrix", "texgen_0.gen_matrix"},
         {"fog_color"}, {"texture"}},
    };
    unsigned n = 0;
    for (const case_t& c : cases) {
        SCOPED_TRACE(n);
        effect_u* effect = make_effect("d" + std::to_string(n++), "dry", c.flags, c.path, "default", "generic");
        ASSERT_NE(effect, nullptr) << messages.all();
        ASSERT_EQ(effect->get_passes().count(), 1u);
        const bound_t b = bound(effect->get_passes().get(0));
        EXPECT_EQ(b.attributes, c.attributes);
        EXPECT_EQ(b.vertex, c.vertex);
        EXPECT_EQ(b.fragment, c.fragment);
        EXPECT_EQ(b.samplers, c.samplers);
    }

    // Fog mode 0x40 at density 0.02: black fog at half the density.
    fog->fog_data = vec4(1.0f, 1.0f, 1.0f, 0.02f);
    // 0x50 is the fog bit 0x10 from the table's last row together with mode 0x40. Half of 0.02
    // gives the 0.01 expected below, with black in place of the packet's white.
    ASSERT_NE(make_effect("dfog", "dry", 0x50, 5, "default", "generic"), nullptr);
    use_material("dfog", "dfog");
    draw();
    EXPECT_EQ(rc.uniform("fog_color"), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.01f})) << messages.all();

    // On a fixed-fog path an unfogged pass switches fog off, the fog packet notwithstanding.
    ASSERT_NE(make_effect("dnofog", "dry", 0, 3, "default", "generic"), nullptr);
    use_material("dnofog", "dnofog");
    // Drops the calls of the draw before, so that fog_off and draw are counted for the unfogged
    // pass alone.
    rc.calls.clear();
    draw();
    EXPECT_EQ(rc.count_of("fog_off"), 1u) << messages.all();
    EXPECT_EQ(rc.count_of("draw"), 1u);
}

// An interface proto carries only the camera and model packets: a game pass reading
// further slots reports the short array once and draws without them.
TEST_F(game_effect_test_t, a_proto_with_a_short_packet_array_is_reported_once_and_drawn)
{
    // The array ends after slots 1 and 2 of the game's order, so fog, sun and the rest are absent.
    // It is local to the test, so proto.params must point back to params before the test ends.
    array_dyn_t<parameter_packet_u*> interface_params;
    interface_params.append(camera);
    interface_params.append(model);
    proto.params = &interface_params;
    ASSERT_NE(make_effect("short", "kivq_untextured", 2, 5), nullptr);
    use_material("short", "short");
    // Two frames show that the report comes once per proto while both frames still draw. The
    // message count is taken after the loop for that reason.
    for (int frame = 0; frame < 2; ++frame) {
        rc.calls.clear();
        draw();
        EXPECT_EQ(rc.count_of("draw"), 1u) << frame;
        // The transform needs just the camera and model packets, so it is still set; sun and fog
        // lie past the end of the array, so their uniforms are left unset rather than read from
        // there.
        EXPECT_EQ(rc.count_of("set_uniform:transform.mvp_matrix"), 1u);
        EXPECT_EQ(rc.count_of("set_uniform:sun.es_direction"), 0u);
        EXPECT_EQ(rc.count_of("set_uniform:fog_color"), 0u);
    }
    EXPECT_EQ(messages.count_of("[shaderlib] The proto's parameter packets end before slot"), 1u) << messages.all();

    // The dry pass of the interface reads only those two.
    ASSERT_NE(make_effect("ui", "dry", 3, 1, "default", "generic"), nullptr);
    use_material("ui", "ui");
    // Clears the mark that keeps a proto from reporting again. Without this the silence checked
    // below would prove nothing, since a second report would be held back anyway.
    proto.flags &= ~R_PROTO_REPORTED;
    messages.entries.clear();
    draw();
    // The calls were last cleared at the start of the second frame, so the count is that frame's
    // draw plus this one.
    EXPECT_EQ(rc.count_of("draw"), 2u);
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
    proto.params = &params;
}

TEST_F(game_effect_test_t, cloning_the_abstract_classes_stops_the_program)
{
    // In this style the test program is started anew for the death test and runs this test up to
    // the dying statement, instead of going on from a bare fork, which is unreliable once other
    // threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Neither struct overrides clone, so the call reaches the base class's version, and the
    // message names the base class instead of the local struct.
    struct abstract_effect_t : kivq_effect_u {
        using kivq_effect_u::kivq_effect_u;
        effect_pass_u* pass_for_class(const string&) override { return nullptr; }
    };
    struct abstract_pass_t : kivq_effect_pass_u {
        using kivq_effect_pass_u::kivq_effect_pass_u;
    };
    abstract_effect_t* effect = new abstract_effect_t(usystem);
    abstract_pass_t* pass = new abstract_pass_t(usystem);
    // The statement runs in a child process, and the pattern is matched against what the child
    // writes to stderr. The console object is made inside the statement and so exists in the child
    // alone. The pattern is a regular expression, hence the escaped full stop.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            effect->clone();
        },
        "Can not clone instance of abstract class kivq_effect_u\\.");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            pass->clone();
        },
        "Can not clone instance of abstract class kivq_effect_pass_u\\.");
    // Just the child processes died, so both objects are still alive here and have to be destroyed
    // by the test.
    unit_base_t::destroy_unowned(pass);
    unit_base_t::destroy_unowned(effect);
}

}  // namespace

// cabin glass tests: glass files of panes and wipers read through the unit reader, the wiper keyframe checks, the pane areas and frames, and the limits of a glass system
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/vehicle/cabin_glass.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/vehicle/vehicle_fixture.h"

using namespace morva;

namespace {

// A square pane of side 2 in the x-y plane, facing +z.
const char* const SQUARE = " vertices: 4\n vertices[0]: (0, 0, 0)\n vertices[1]: (2, 0, 0)\n"
                           " vertices[2]: (2, 2, 0)\n vertices[3]: (0, 2, 0)\n";
// Meets every wiper rule with the fewest keys: three of them, the first at time 0, each later than
// the one before. The last time, 1, is the wiper's duration.
const char* const GOOD_KEYS = " keyframes: 3\n keyframes[0]: (0, 0)\n keyframes[1]: (0.5, 40)\n keyframes[2]: (1, 0)\n";

// Registers the glass classes on top of the vehicle fixture and holds the last loaded system. The
// system is released before its classes are unregistered, and the base fixture is taken down last.
class cabin_glass_test_t : public vehicle_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_fixture_t::SetUp();
        bindery_t bindery(BINDERY_REGISTER);
        register_glass_units(bindery);
    }
    void TearDown() override
    {
        glass.clear();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_glass_units(bindery);
        vehicle_fixture_t::TearDown();
    }
    // A glass file of one pane (its lines given) and one wiper (its lines given), read.
    interior_glass_u* load_glass(const std::string& pane, const std::string& wiper, unsigned panes = 1)
    {
        // Panes are named glass.p0, glass.p1 and so on. They all get the same lines and share the
        // one wiper glass.w0, so a count of 9 needs no further input.
        std::string text = "interior_glass : glass.system {\n glass_panes: " + std::to_string(panes) + "\n";
        for (unsigned i = 0; i < panes; ++i)
            text += " glass_panes[" + std::to_string(i) + "]: glass.p" + std::to_string(i) + "\n";
        text += " wipers: 1\n wipers[0]: glass.w0\n}\n";
        text += "glass_wiper : glass.w0 {\n" + wiper + "}\n";
        for (unsigned i = 0; i < panes; ++i)
            text += "glass_pane : glass.p" + std::to_string(i) + " {\n" + pane + " wipers: 1\n wipers[0]: glass.w0\n}\n";
        write_units("glass", text);
        // An earlier call's system is dropped before a file with the same unit names is read.
        glass.clear();
        // A file that fails a check gives null here, so the caller gets null and the reason is in
        // the messages.
        glass.set(load_unit_tree(string("/glass.vkt"), &interior_glass_u::unit_descriptor));
        return glass.get();
    }

    owner_ptr_t<interior_glass_u> glass;
};

TEST_F(cabin_glass_test_t, a_sound_file_gives_the_square_its_weights_area_and_frame)
{
    interior_glass_u* loaded = load_glass(SQUARE, GOOD_KEYS);
    ASSERT_NE(loaded, nullptr) << messages.all();
    ASSERT_EQ(loaded->glass_panes.count(), 1u);
    const glass_pane_u* pane = loaded->glass_panes.get(0);
    // Four vertices make two triangles. Each covers 2 of the square's area of 4, which gives two
    // weights of 0.5.
    ASSERT_EQ(pane->weights.count(), 2u);
    EXPECT_FLOAT_EQ(pane->weights[0], 0.5f);
    EXPECT_FLOAT_EQ(pane->weights[1], 0.5f);
    EXPECT_FLOAT_EQ(pane->area, 4.0f);
    // The length of the difference checks all three components at once.
    EXPECT_NEAR((pane->normal - vec3(0.0f, 0.0f, 1.0f)).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((pane->up - vec3(0.0f, 1.0f, 0.0f)).length(), 0.0f, 1e-5f);
    EXPECT_NEAR((pane->right - vec3(1.0f, 0.0f, 0.0f)).length(), 0.0f, 1e-5f);
    ASSERT_EQ(pane->wipers.count(), 1u);
    // Compares addresses: the pane links to the system's own wiper and not to a copy of it.
    EXPECT_EQ(pane->wipers.get(0), loaded->wipers.get(0));
    EXPECT_FLOAT_EQ(loaded->wipers.get(0)->get_duration(), 1.0f);
}

TEST_F(cabin_glass_test_t, panes_and_wipers_clone_with_their_checks_but_a_glass_system_is_refused)
{
    interior_glass_u* loaded = load_glass(SQUARE, GOOD_KEYS);
    ASSERT_NE(loaded, nullptr) << messages.all();
    owner_ptr_t<glass_pane_u> pane;
    // The copies get owners of their own, apart from the loaded system, so they are released when
    // the test ends.
    pane.set(loaded->glass_panes.get(0)->clone());
    ASSERT_TRUE(pane);
    EXPECT_FLOAT_EQ(pane->area, 4.0f);
    owner_ptr_t<glass_wiper_u> wiper;
    wiper.set(loaded->wipers.get(0)->clone());
    ASSERT_TRUE(wiper);
    // The system's copy is made (its panes and wipers pass) and refused.
    EXPECT_EQ(loaded->clone(), nullptr);
    EXPECT_TRUE(messages.has("[glass] Sorry, we do not support cloning of glass systems."));
    // A wiper that no longer passes its check is not cloned.
    loaded->wipers.get(0)->keyframes.resize(2);
    // GOOD_KEYS has three keys, and cutting them to two falls below the minimum. This comes last
    // because it spoils the loaded wiper for any other check.
    EXPECT_EQ(loaded->wipers.get(0)->clone(), nullptr);
}

// The pane lies in the x-z plane, so its normal runs along y and no upward direction is left
// within the pane. Normalising such a zero vector by plain division would give NaN.
TEST_F(cabin_glass_test_t, a_pane_facing_up_loads_with_finite_axes)
{
    interior_glass_u* loaded = load_glass(" vertices: 3\n vertices[0]: (0, 0, 0)\n vertices[1]: (0, 0, 2)\n"
                                          " vertices[2]: (2, 0, 0)\n",
                                          GOOD_KEYS);
    ASSERT_NE(loaded, nullptr) << messages.all();
    const glass_pane_u* pane = loaded->glass_panes.get(0);
    // Either sign is accepted, so the test does not depend on which side the vertex order makes
    // the front.
    EXPECT_NEAR(std::fabs(pane->normal.y), 1.0f, 1e-5f);
    for (const vec3& axis : {pane->up, pane->right})
        EXPECT_TRUE(std::isfinite(axis.x) && std::isfinite(axis.y) && std::isfinite(axis.z));
    // A zero up axis is the expected result for a level pane; the right axis must still have unit
    // length.
    EXPECT_FLOAT_EQ(pane->up.length(), 0.0f);
    EXPECT_NEAR(pane->right.length(), 1.0f, 1e-5f);
}

TEST_F(cabin_glass_test_t, a_faulty_wiper_or_pane_fails_the_file_with_its_message)
{
    // Each row breaks one rule and keeps the rest. Times 0, 1, 1 show that an equal time is not
    // later; 0.5, 1, 2 rise properly but start late; three points on one line span no area; nine
    // panes are one over the limit.
    struct {
        std::string pane, wiper;
        unsigned panes;
        std::string message;
    } const cases[] = {
        {SQUARE, " keyframes: 3\n keyframes[0]: (0, 0)\n keyframes[1]: (1, 40)\n keyframes[2]: (1, 0)\n", 1,
         "[glass] Wiper 'glass.w0' has animation with malformed keyframe 2 - its time is not later than its predecessor."},
        {SQUARE, " keyframes: 3\n keyframes[0]: (0.5, 0)\n keyframes[1]: (1, 40)\n keyframes[2]: (2, 0)\n", 1,
         "[glass] Wiper 'glass.w0' has animation with first keyframe at time 0.500 instead of zero."},
        {SQUARE, " keyframes: 2\n keyframes[0]: (0, 0)\n keyframes[1]: (1, 40)\n", 1,
         "[glass] Wiper 'glass.w0' has animation with less than three keyframes."},
        {" vertices: 3\n vertices[0]: (0, 0, 0)\n vertices[1]: (1, 1, 1)\n vertices[2]: (2, 2, 2)\n", GOOD_KEYS, 1,
         "[glass] Glass pane 'glass.p0' has zero area."},
        {" vertices: 2\n vertices[0]: (0, 0, 0)\n vertices[1]: (1, 1, 1)\n", GOOD_KEYS, 1,
         "[glass] Glass pane 'glass.p0' has less than three vertices."},
        {SQUARE, GOOD_KEYS, 9, "[glass] A glass system holds at most 8 panes and 2 wipers (9 and 1 given)."},
    };
    for (const auto& k : cases) {
        // Names the row in the failure output, since the rows share the same two checks.
        SCOPED_TRACE(k.message);
        EXPECT_EQ(load_glass(k.pane, k.wiper, k.panes), nullptr);
        EXPECT_TRUE(messages.has(k.message)) << messages.all();
    }
}

TEST_F(cabin_glass_test_t, init_makes_the_render_set_up_and_still_answers_false)
{
    interior_glass_u* loaded = load_glass(SQUARE, GOOD_KEYS);
    ASSERT_NE(loaded, nullptr) << messages.all();
    // False does not mean that nothing was prepared: the checks below find material, packets and
    // drops in place after this same call.
    EXPECT_FALSE(loaded->init());
    // The drops' material of the sample data, the packet array and room for one drop: all
    // prepared, though the system is never drawn.
    EXPECT_TRUE(loaded->material) << messages.all();
    EXPECT_NE(loaded->params, nullptr);
    // The set-up leaves exactly one drop's room in the array.
    EXPECT_EQ(loaded->drops.count(), 1u);
    // A second set-up replaces what the first made.
    EXPECT_TRUE(loaded->setup_rendering());
    EXPECT_TRUE(loaded->material);
}

}  // namespace

// audio 3D placement: the distance law, panning in the listener's space and deferred settings
#include "audio_test_util.h"

using namespace audio_test;
using plat::audio_result_t;

namespace {

// Gains are the output divided by this level. One output step is 1/16000 = 0.0000625, so the
// tolerance of 0.001 used below allows 16 steps of rounding.
constexpr int16_t level = 16000;

// Adds placed sources to the headless device. Nothing plays by itself: source_at starts a loop,
// and each call of gains() pulls one frame through the mixer with the settings in force at that
// moment.
class space : public headless {
protected:
    // A looping 3D buffer of constant level, so every output frame shows the gains directly.
    plat::audio_buffer_t* source_at(float x, float y, float z, float min_d = 1, float max_d = 1e9f)
    {
        // make() also enters the buffer in `buffers`, through which the fixture releases it.
        auto* b = make(std::vector<int16_t>(64, level), 1, 44100, plat::audio_buffer_3d);
        plat::audio_source_t s;
        s.position = {x, y, z};
        s.min_distance = min_d;
        s.max_distance = max_d;
        EXPECT_EQ(b->set_source(s, false), audio_result_t::ok);
        EXPECT_EQ(b->play(true), audio_result_t::ok);
        return b;
    }
    void set_rolloff(float r)
    {
        // Starts from a default listener, so a position or orientation set earlier is replaced as
        // well.
        plat::audio_listener_t l;
        l.rolloff_factor = r;
        ASSERT_EQ(device->set_listener(l, false), audio_result_t::ok);
    }
    // Left and right gains of the current mix.
    std::pair<double, double> gains()
    {
        // One stereo frame is enough for a constant signal; out[1] exists only on a device with at
        // least two channels.
        auto out = mix(1);
        return {out[0] / double(level), out[1] / double(level)};
    }
};

TEST_F(space, source_at_the_listeners_right_is_louder_on_the_right)
{
    source_at(5, 0, 0);
    auto [left, right] = gains();
    EXPECT_GT(right, left);
    EXPECT_NEAR(left, 0.0, 0.001);  // straight to the side the far ear is silent
}

TEST_F(space, panning_follows_the_listeners_orientation)
{
    // Facing +x with y up, a source at +z is on the listener's left.
    plat::audio_listener_t l;
    // Only the front changes. The listener's right turns from +x to -z, and at distance 1, the
    // default minimum here, the left ear gets the full gain of 1.0.
    l.front = {1, 0, 0};
    ASSERT_EQ(device->set_listener(l, false), audio_result_t::ok);
    source_at(0, 0, 1);
    auto [left, right] = gains();
    EXPECT_NEAR(left, 1.0, 0.001);
    EXPECT_NEAR(right, 0.0, 0.001);
}

TEST_F(space, source_ahead_or_at_the_listener_stays_centred)
{
    auto* b = source_at(0, 0, 1);
    auto [left, right] = gains();
    EXPECT_NEAR(left, 1.0, 0.001);
    EXPECT_NEAR(right, 1.0, 0.001);
    // Moves the source onto the listener, where the direction between them has no length; the
    // gains must still come out centred and full.
    plat::audio_source_t s;
    ASSERT_EQ(b->set_source(s, false), audio_result_t::ok);
    std::tie(left, right) = gains();
    EXPECT_NEAR(left, 1.0, 0.001);
    EXPECT_NEAR(right, 1.0, 0.001);
}

// The expected gains follow (min_d / d) to the power of rolloff, with the distance first held
// between min_d and max_d. For distance 8 and maximum 4 that is 1/4 = 0.25; for distance 2 and
// rolloff 2 it is 0.5 * 0.5 = 0.25.
struct distance_case_t {
    float distance, min_d, max_d, rolloff;
    double gain;
};

TEST_F(space, distance_law)
{
    const distance_case_t cases[] = {
        {0.5f, 1, 1e9f, 1, 1.0},     // inside the minimum distance: full level
        {1, 1, 1e9f, 1, 1.0},
        {2, 1, 1e9f, 1, 0.5},        // twice the minimum distance: half gain
        {4, 1, 1e9f, 1, 0.25},
        {20, 10, 1e9f, 1, 0.5},
        {2, 1, 1e9f, 2, 0.25},       // rolloff 2 doubles the attenuation in decibels
        {8, 1, 4, 1, 0.25},          // held at the maximum distance
        {1000, 1, 1e9f, 0, 1.0},     // rolloff 0: no attenuation
    };
    for (const auto& c : cases) {
        // Sources of earlier cases would add to the mix, so they go before the next one. The list
        // is cleared too, or TearDown would release them a second time.
        for (auto* b : buffers)
            b->release();
        buffers.clear();
        set_rolloff(c.rolloff);
        // Straight ahead, so panning takes no part and both ears show the distance gain alone.
        source_at(0, 0, c.distance, c.min_d, c.max_d);
        auto [left, right] = gains();
        EXPECT_NEAR(left, c.gain, 0.001) << "distance " << c.distance << " rolloff " << c.rolloff;
        EXPECT_NEAR(right, c.gain, 0.001) << "distance " << c.distance << " rolloff " << c.rolloff;
    }
}

TEST_F(space, distance_and_volume_multiply)
{
    auto* b = source_at(0, 0, 2);
    // Volume counts hundredths of a decibel: -6.02 dB is a factor of 0.5, and distance 2 gives
    // another 0.5, hence 0.25.
    ASSERT_EQ(b->set_volume(-602), audio_result_t::ok);
    auto [left, right] = gains();
    EXPECT_NEAR(left, 0.25, 0.001);
    EXPECT_NEAR(right, 0.25, 0.001);
}

TEST_F(space, mono_output_ignores_panning)
{
    // Replaces the stereo device from SetUp; this comes before any buffer is made, since buffers
    // belong to the device that created them.
    open(44100, 1);
    source_at(4, 0, 0, 2);
    // Distance 4 with minimum 2 gives 0.5 although the source is fully to the right. gains() is
    // not used because a mono frame has no second sample.
    EXPECT_NEAR(mix(1)[0] / double(level), 0.5, 0.001);
}

TEST_F(space, deferred_settings_take_effect_only_at_commit)
{
    auto* b = source_at(0, 0, 1);
    plat::audio_source_t right_side;
    right_side.position = {1, 0, 0};
    ASSERT_EQ(b->set_source(right_side, true), audio_result_t::ok);
    plat::audio_listener_t moved;
    moved.position = {-1, 0, 0};  // two units from the source once both apply
    ASSERT_EQ(device->set_listener(moved, true), audio_result_t::ok);

    // The caller reads back what it set; the mix still uses the old settings.
    plat::audio_source_t read;
    ASSERT_EQ(b->get_source(&read), audio_result_t::ok);
    EXPECT_EQ(read.position.x, 1);
    EXPECT_EQ(device->listener().position.x, -1);
    // Still the old places: source one unit ahead, listener at the origin, so both ears get 1.0.
    auto [left, right] = gains();
    EXPECT_NEAR(left, 1.0, 0.001);
    EXPECT_NEAR(right, 1.0, 0.001);

    ASSERT_EQ(device->commit_deferred(), audio_result_t::ok);
    // Now the source at x = 1 is two units to the right of the listener at x = -1: the right ear
    // gets 1/2 and the left ear nothing.
    std::tie(left, right) = gains();
    EXPECT_NEAR(left, 0.0, 0.001);
    EXPECT_NEAR(right, 0.5, 0.001);
}

TEST_F(space, duplicate_of_a_3d_buffer_keeps_its_own_position)
{
    auto* b = source_at(3, 0, 0);
    plat::audio_buffer_t* copy = nullptr;
    ASSERT_EQ(device->duplicate_buffer(b, &copy), audio_result_t::ok);
    // Handed to the fixture, which releases the copy together with the original.
    buffers.push_back(copy);
    plat::audio_source_t s;
    ASSERT_EQ(copy->get_source(&s), audio_result_t::ok);
    EXPECT_EQ(s.position.x, 3);
    s.position = {-3, 0, 0};
    ASSERT_EQ(copy->set_source(s, false), audio_result_t::ok);
    // The original sits on the right and would hide the copy's panning, so it is silenced first.
    ASSERT_EQ(b->stop(), audio_result_t::ok);
    ASSERT_EQ(copy->play(true), audio_result_t::ok);
    auto [left, right] = gains();
    EXPECT_GT(left, right);
    ASSERT_EQ(b->get_source(&s), audio_result_t::ok);
    EXPECT_EQ(s.position.x, 3);
}

TEST_F(space, bad_3d_settings_are_refused)
{
    auto* flat = make(std::vector<int16_t>(4, 0));
    plat::audio_source_t s;
    // make() was called without the 3D flag, so both setting and reading a place are refused.
    EXPECT_EQ(flat->set_source(s, false), audio_result_t::no_3d);
    EXPECT_EQ(flat->get_source(&s), audio_result_t::no_3d);

    auto* b = source_at(0, 0, 0);
    s.min_distance = 0;
    EXPECT_EQ(b->set_source(s, false), audio_result_t::invalid_param);
    s.min_distance = 10;
    s.max_distance = 5;
    EXPECT_EQ(b->set_source(s, false), audio_result_t::invalid_param);
    // Reset to defaults so that the NaN is the only bad value and the refusal cannot come from the
    // distances above.
    s = plat::audio_source_t{};
    // NaN makes every ordered comparison false, so a plain range test could let it through.
    s.position.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(b->set_source(s, false), audio_result_t::invalid_param);

    plat::audio_listener_t l;
    // Values on both sides of the range are tried; the distance law test relies on 0, 1 and 2
    // being accepted.
    l.rolloff_factor = -1;
    EXPECT_EQ(device->set_listener(l, false), audio_result_t::invalid_param);
    l.rolloff_factor = 11;
    EXPECT_EQ(device->set_listener(l, false), audio_result_t::invalid_param);
    l = plat::audio_listener_t{};
    l.distance_factor = 0;
    EXPECT_EQ(device->set_listener(l, false), audio_result_t::invalid_param);
}

}  // namespace

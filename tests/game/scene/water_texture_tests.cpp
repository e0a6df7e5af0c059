// water texture tests: the spectrum's silent records, calm pixels of both orientations, parameter ids, the changed mark and a moved image
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/scene/water_noise_texture.h"
#include "morvane/mm_manager.h"
#include "mvcore/image/hbmp.h"
#include "mvcore/random/random.h"
#include "tests/game/models/model_scene_fixture.h"

using namespace morva;

namespace {

// Checks a 64 x 64 animated water texture through its public state and the bytes of its image.
// Each test gets a texture from make, sets parameters by number, calls update with a time and
// compares copies of the whole mip chain taken by pixels. A known parameter marks the texture
// dirty and update clears that mark. Update also leaves ITEM_IMAGE_CHANGED on the texture's items,
// and while the texture item still has it a further update keeps the old image, so a test that
// wants a second image must clear it first.
class water_texture_test_t : public model_scene_fixture_t {
protected:
    std::unique_ptr<water_noise_texture_t> make(uint32_t orientation = 0)
    {
        // Seeded before the constructor, so that whatever it draws at random is the same for each
        // texture and does not depend on the tests run earlier.
        v_seed(5);
        auto texture = std::make_unique<water_noise_texture_t>(64, 64, "/procedural/water_noise.tobj", orientation);
        EXPECT_TRUE(texture->image()) << messages.all();
        return texture;
    }
    // Returns a copy, so a test can still compare it after the image was rewritten or moved. The
    // count covers all levels: 4096 + 1024 + 256 + 64 + 16 + 4 + 1 = 5461 pixels of 4 bytes.
    static std::vector<uint8_t> pixels(const water_noise_texture_t& texture)
    {
        const hbmp_t* image = texture.image();
        const uint8_t* at = static_cast<const uint8_t*>(image->data);
        return std::vector<uint8_t>(at, at + 4 * hbmp_pixel_count(image->width, image->height, image->mip_count));
    }
    // The four bytes of the pixel of a level.
    static std::vector<uint8_t> pixel(const std::vector<uint8_t>& all, const water_noise_texture_t& t, uint32_t level,
                                      uint32_t index)
    {
        // The pixels of the levels before this one give its offset: level 3 starts after 4096 +
        // 1024 + 256 = 5376 pixels, so its pixel 5 begins at byte 4 * 5381 = 21524.
        const size_t at = 4 * (size_t(hbmp_pixel_count(t.width, t.height, level)) + index);
        return std::vector<uint8_t>(all.begin() + at, all.begin() + at + 4);
    }
};

TEST_F(water_texture_test_t, the_centre_and_wave_vectors_across_the_wind_carry_no_wave)
{
    auto texture = make();
    // 64 halves six times before it reaches 1, which makes seven levels and a log2 of 6.
    EXPECT_EQ(texture->mip_count, 7u);
    EXPECT_EQ(texture->width_log2, 6u);
    EXPECT_EQ(texture->spectrum_value(0.0f, 0.0f), 0.0f);
    // Records lie row by row, 64 to a row, with the zero wave vector at column 32 of row 32. It
    // has no direction, so it must give plain zeros.
    const wave_record_t& centre = texture->spectrum[64 * 32 + 32];
    EXPECT_EQ(centre.k_length, 0.0f);
    EXPECT_EQ(centre.h0.re, 0.0f);
    EXPECT_EQ(centre.h0.im, 0.0f);
    // Wind (20, 40): (x - 32, y - 32) = (-2, 1) is across it, (1, 2) along it.
    const wave_record_t& across = texture->spectrum[64 * 33 + 30];
    // The dot product with the wind tells them apart: 20 * -2 + 40 * 1 = 0 for the first, 20 * 1 +
    // 40 * 2 = 100 for this one.
    const wave_record_t& along = texture->spectrum[64 * 34 + 33];
    EXPECT_NEAR(across.h0.re, 0.0f, 1e-12f);
    EXPECT_NEAR(across.h0.im, 0.0f, 1e-12f);
    EXPECT_NE(along.h0.re, 0.0f);
    EXPECT_GT(texture->spectrum_value(along.kx, along.ky), 0.0f);
}

// A normal component of 0 is stored as 128 and one of 1 as 255. Orientation 0 has the upward
// component in the second byte, orientation 1 in the third. The 1 x 1 level holds 127 instead of
// 128, hence its own expectation.
TEST_F(water_texture_test_t, a_calm_surface_gives_flat_normals_of_each_orientation)
{
    struct case_t {
        uint32_t orientation;
        std::vector<uint8_t> level0, last;
    } cases[] = {{0, {128, 255, 128, 255}, {127, 255, 127, 255}}, {1, {128, 128, 255, 255}, {127, 127, 255, 255}}};
    for (const case_t& c : cases) {
        auto texture = make(c.orientation);
        // Zero here takes the waves away whatever the random part of the spectrum is, so the time
        // given to update makes no difference.
        texture->set_value(1, 0.0f);
        texture->update(1.5f);
        const std::vector<uint8_t> all = pixels(*texture);
        for (uint32_t index : {0u, 1u, 64u * 64u - 1u})
            EXPECT_EQ(pixel(all, *texture, 0, index), c.level0) << c.orientation << " " << index;
        EXPECT_EQ(pixel(all, *texture, 3, 5), c.level0) << c.orientation;
        EXPECT_EQ(pixel(all, *texture, 6, 0), c.last) << c.orientation;
    }
}

TEST_F(water_texture_test_t, unknown_parameters_are_reported_and_change_nothing)
{
    auto texture = make();
    // Clears the mark left by construction, so that a later mark can come only from the set calls.
    texture->update(0.0f);
    ASSERT_FALSE(texture->dirty);
    texture->set_value(3, 9.0f);
    texture->set_vector(2, vec4(1.0f, 2.0f, 3.0f, 4.0f));
    EXPECT_TRUE(messages.has("Unknown dynamic texture parameter 3 (0x3)")) << messages.all();
    EXPECT_TRUE(messages.has("Unknown dynamic texture parameter 2 (0x2)")) << messages.all();
    EXPECT_EQ(texture->amplitude, 1e-6f);
    EXPECT_EQ(texture->patch_size, 50.0f);
    EXPECT_EQ(texture->wind, vec2(20.0f, 40.0f));
    EXPECT_FALSE(texture->dirty);
    // Wind is taken from the first and third components, 5 and 7; the second is left out.
    texture->set_vector(0, vec4(5.0f, 0.0f, 7.0f, 0.0f));
    EXPECT_EQ(texture->wind, vec2(5.0f, 7.0f));
    EXPECT_TRUE(texture->dirty);
}

TEST_F(water_texture_test_t, nothing_is_renewed_while_the_last_image_waits_for_upload)
{
    auto texture = make();
    // Raised from the default 1e-6 so that the waves are high enough to show in 8-bit pixels.
    texture->set_value(1, 1e-3f);
    texture->update(1.0f);
    EXPECT_TRUE(texture->texture_item()->has(ITEM_IMAGE_CHANGED));
    EXPECT_TRUE(texture->image_item()->has(ITEM_IMAGE_CHANGED));
    const std::vector<uint8_t> first = pixels(*texture);
    texture->update(2.0f);
    EXPECT_EQ(pixels(*texture), first);
    // Only the texture item's mark is cleared, and the same time 2.0 now gives a new image, so it
    // was this mark that held the previous update back.
    texture->texture_item()->flags &= ~ITEM_IMAGE_CHANGED;
    texture->update(2.0f);
    EXPECT_NE(pixels(*texture), first);
}

TEST_F(water_texture_test_t, a_moved_image_keeps_its_pixels)
{
    // A block in front of the image that goes, so that compaction slides the image down.
    c_item_t* filler = mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, string(""), &memory_image_u::unit_descriptor, 0);
    ASSERT_TRUE(filler && manager->alloc_data(filler, 4096));
    auto texture = make();
    texture->set_value(1, 1e-3f);
    texture->update(1.0f);
    const std::vector<uint8_t> before = pixels(*texture);
    void* was = texture->image_item()->data;
    manager->release_data(filler);
    filler->release();
    manager->pool().compact(SIZE_MAX);
    // Without a real move the checks below would prove nothing.
    ASSERT_NE(texture->image_item()->data, was);
    // Fetched again because compaction has made the old address stale. The header holds a pointer
    // to its own pixels, which must be adjusted to lie right behind the header at the new place.
    const hbmp_t* image = texture->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->data, reinterpret_cast<const uint8_t*>(image) + sizeof(hbmp_t));
    EXPECT_EQ(pixels(*texture), before);
    texture.reset();
    free_all();
}

}  // namespace

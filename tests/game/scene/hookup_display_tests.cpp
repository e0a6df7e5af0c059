// hookup display tests: the sample tree's leaf sprites drawn around its crown through the OpenGL driver plug-in, read back
#include <gtest/gtest.h>

#include "game/management/item/model_item.h"
#include "game/management/unit_loading.h"
#include "game/management/world_object_units.h"
#include "game/scene/particle_set.h"
#include "game/scene/tree_leaf.h"
#include "tests/game/segments/map_display_fixture.h"

using namespace morva;

namespace {

class hookup_display_test_t : public morva_display::map_display_test_t {
protected:
    hookup_display_test_t() : map_display_test_t("hookup display tests") {}

    bool update_test_units(bindery_t& bindery) override
    {
        // The model templates and the profile classes the unit files name, as the game's
        // registration has them.
        bool handled = bindery.update_unit(model_template_u::unit_descriptor, nullptr);
        for (const unit_descriptor_t* type : {&particle_gen::unit_descriptor, &particle_set_u::unit_descriptor,
                                              &tree_leaf_base_u::unit_descriptor})
            handled = bindery.update_unit(*type, nullptr) && handled;
        return register_world_object_units(bindery) && handled;
    }
    void SetUp() override
    {
        map_display_test_t::SetUp();
        if (HasFatalFailure())
            return;
        // The hookup units the trees' locators name, as the game reads them, before the
        // trees build their segments and hookups.
        ASSERT_TRUE(load_unit_directory(units, nullptr, string("/unit/tree"))) << m_messages.all();
        ASSERT_TRUE(load_unit_directory(units, nullptr, string("/unit/hookup"))) << m_messages.all();
        ASSERT_FALSE(m_messages.has("[unit]")) << m_messages.all();
        build_the_rest();
    }
    void drop_world() override
    {
        map_display_test_t::drop_world();
        units.clear();
    }
    // A frame of every segment with its hookups, the leaves written or left out.
    std::vector<uint8_t> draw_with_hookups(const placement_t& camera, bool leaves)
    {
        begin_frame();
        scene_set_projection(&view, context);
        gfx_view_push(&view);
        scene_apply_camera(camera, context, false, false, false);
        context->clear_color(vec_t<float, 4>(0.1f, 0.2f, 0.6f, 1.0f));
        context->clear(true, true, false);
        for (segment_t* segment : world->segment_pool)
            segment->draw(true);
        if (!leaves)
            world->facing_records.clear();
        world->flush_facing_batches();
        world->flush_instance_batches(false);
        shaderlib_queue_render_and_flush(context);
        gfx_view_pop();
        return read_back_frame();
    }
    static unsigned green_pixels(const std::vector<uint8_t>& pixels)
    {
        unsigned n = 0;
        for (int y = 0; y < SIZE; ++y)
            for (int x = 0; x < SIZE; ++x) {
                const colour_t c = at(pixels, x, y);
                n += !is_clear(c) && c.g > c.r + 10 && c.g > c.b + 10;
            }
        return n;
    }

    unit_owner_array_t units;
};

TEST_F(hookup_display_test_t, leaves_cover_the_tree_top_beyond_its_crown)
{
    ASSERT_TRUE(use_path(5));
    const model_item_u* tree = as_model_item(world->items.get(morva_display::ROADS + 2));
    ASSERT_NE(tree, nullptr);
    ASSERT_GT(tree->hookups.count(), 0u) << "the tree's leaf locators made hookups";
    const placement_t camera = above(tree->node->position, vec3(1, 0, 0), 20.0f);
    const unsigned crown = green_pixels(draw_with_hookups(camera, false));
    const std::vector<uint8_t> pixels = draw_with_hookups(camera, true);
    const unsigned leafy = green_pixels(pixels);
    EXPECT_GT(crown, 0u);
    // The leaves reach out past the cone of the crown: a wider green top.
    EXPECT_GT(leafy, crown + crown / 4) << crown << " " << leafy;
    const colour_t middle = mean(pixels, SIZE / 2, SIZE / 2);
    EXPECT_GT(middle.g, middle.r) << text(middle);
    EXPECT_FALSE(m_messages.has("whose mesh no render batch can take")) << m_messages.all();
}

}  // namespace

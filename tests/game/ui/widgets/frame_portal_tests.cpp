// frame and portal widgets: pieces measured from materials and placed by the composed text, frame templates, the portal's child, sliders, scrolling and events
#include <gtest/gtest.h>

#include <map>

#include "game/ui/widgets/frame.h"
#include "game/ui/widgets/portal.h"
#include "game/ui/widgets/slider.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;

namespace {

// An image of a frame, from the frame's top left corner (y downward).
struct piece_at_t {
    std::string material;
    float x, y, width, height;
    bool operator==(const piece_at_t& o) const
    {
        return material == o.material && x == o.x && y == o.y && width == o.width && height == o.height;
    }
};

std::ostream& operator<<(std::ostream& out, const piece_at_t& p)
{
    return out << p.material << " at " << p.x << "," << p.y << " " << p.width << "x" << p.height;
}

std::vector<piece_at_t> pieces(ui::frame_u* frame)
{
    std::vector<piece_at_t> out;
    std::string material;
    frame->buffer.set_position(0);
    while (zml_item_t* item = frame->buffer.get()) {
        if (item->name())
            material = item->name();
        if (item->is_image())
            out.push_back({material, item->quad[0] - frame->coords_l, frame->coords_t - item->quad[2],
                           item->quad[1] - item->quad[0], item->quad[2] - item->quad[3]});
    }
    return out;
}

size_t count_of(const std::vector<piece_at_t>& list, const std::string& material)
{
    size_t n = 0;
    for (const piece_at_t& p : list)
        n += p.material == material;
    return n;
}

class frame_test_t : public widget_test_t {
protected:
    void SetUp() override
    {
        widget_test_t::SetUp();
        write_material("ui/hline.mat", 8, 8);
        write_material("ui/vline.mat", 8, 8);
    }
};

TEST_F(frame_test_t, a_frame_puts_the_quarters_of_its_corner_material_in_its_corners)
{
    ASSERT_TRUE(open({{"f", "ui::frame", "", " corner: \"/ui/corner.mat\"\n" + at(1, 100, 200, 300, 260)}}))
        << messages.all();
    auto* frame_view = get<ui::frame_u>(1);
    EXPECT_EQ(frame_view->render_flags & ui::RF_DRAW, 0);
    EXPECT_EQ(frame_view->view_flags & ui::VF_FOCUS_GRAB, 0);
    EXPECT_TRUE(frame_view->corner_piece.present);
    EXPECT_EQ(frame_view->corner_piece.width, 16u);
    frame();
    EXPECT_FALSE(frame_view->dirty);
    const std::string corner = "/ui/corner.mat";
    EXPECT_EQ(pieces(frame_view), (std::vector<piece_at_t>{{corner, 0, 0, 16, 16},
                                                            {corner, 0, 24, 16, 16},
                                                            {corner, 84, 0, 16, 16},
                                                            {corner, 84, 24, 16, 16}}));
    // Composed once: later frames keep the layer.
    frame();
    EXPECT_FALSE(window->layer_at(0).dirty);

    // Moved with flag 2, the composed frame moves at once.
    frame_view->offset(10, 5, 2);
    EXPECT_EQ(pieces(frame_view)[0], (piece_at_t{corner, 0, 0, 16, 16}));
    EXPECT_TRUE(frame_view->dirty);
}

TEST_F(frame_test_t, edges_run_between_the_corners_only_where_there_is_room_and_a_missing_material_is_left_out)
{
    const std::string materials =
        " corner: \"/ui/corner.mat\"\n hline: \"/ui/hline.mat\"\n vline: \"/ui/vline.mat\"\n inside: \"/ui/missing.mat\"\n";
    ASSERT_TRUE(open({{"wide", "ui::frame", "", materials + at(1, 100, 200, 300, 260)},
                      {"narrow", "ui::frame", "", materials + at(2, 300, 320, 300, 200)}}))
        << messages.all();
    frame();
    auto* wide = get<ui::frame_u>(1);
    auto* narrow = get<ui::frame_u>(2);
    EXPECT_FALSE(wide->inside_piece.present);
    EXPECT_TRUE(messages.has("[material] Can not open '/ui/missing.mat'")) << messages.all();

    // 100 x 40: top and bottom edges 68 long between the corners; no room for the sides
    // (40 is not more than two corners of 16 and the line pieces are 4 wide and 8 tall).
    const std::vector<piece_at_t> w = pieces(wide);
    EXPECT_EQ(count_of(w, "/ui/corner.mat"), 4u);
    EXPECT_EQ(count_of(w, "/ui/missing.mat"), 0u);
    ASSERT_EQ(count_of(w, "/ui/hline.mat"), 2u);
    EXPECT_EQ(w[4], (piece_at_t{"/ui/hline.mat", 16, 0, 68, 4}));
    EXPECT_EQ(w[5], (piece_at_t{"/ui/hline.mat", 16, 36, 68, 4}));
    EXPECT_EQ(count_of(w, "/ui/vline.mat"), 2u);

    // 20 wide, narrower than two corners: no top or bottom edge, but the sides.
    const std::vector<piece_at_t> n = pieces(narrow);
    EXPECT_EQ(count_of(n, "/ui/hline.mat"), 0u);
    EXPECT_EQ(count_of(n, "/ui/vline.mat"), 2u);
}

TEST_F(frame_test_t, a_frame_common_takes_its_materials_and_colour_from_its_template)
{
    ASSERT_TRUE(open({{"t", "ui::frame_common", "", " value: v\n look_template: frm.box\n" + at(1, 0, 100, 100, 0)},
                      {"p", "ui::frame_common", "", " value: v\n" + at(2, 200, 300, 100, 0)}}))
        << messages.all();
    auto* templated = get<ui::frame_common_u>(1);
    EXPECT_EQ(templated->color, 0xFF0000FFu);
    EXPECT_STREQ(templated->corner.c_str(), "/ui/corner.mat");
    EXPECT_FALSE(templated->tile);
    EXPECT_STREQ(templated->text.c_str(), "[v]");
    EXPECT_TRUE(templated->corner_piece.present);
    EXPECT_EQ(templated->template_flags, ui::TF_FREE_WIDTH | ui::TF_FREE_HEIGHT);
    auto* plain = get<ui::frame_common_u>(2);
    EXPECT_STREQ(plain->text.c_str(), "v");
    EXPECT_STREQ(plain->corner.c_str(), ui::WIDGET_DEFAULT_MATERIAL);
    EXPECT_STREQ(plain->hline.c_str(), ui::WIDGET_DEFAULT_MATERIAL);
    EXPECT_TRUE(plain->inside.is_empty());
    EXPECT_FALSE(plain->tile);
    frame();
    // The colour reaches every piece; the text follows the pieces.
    templated->buffer.set_position(0);
    unsigned images = 0, glyphs = 0;
    while (zml_item_t* item = templated->buffer.get()) {
        if (item->is_image()) {
            ++images;
            EXPECT_EQ(item->colour, 0xFF0000FFu);
        } else {
            ++glyphs;
        }
    }
    EXPECT_EQ(images, 4u);
    EXPECT_EQ(glyphs, 3u);
}

class portal_test_t : public widget_test_t {
protected:
    // A portal of 200 x 100 at (100, 300) with a horizontal slider below it and a vertical
    // one on its right, both its own views; its child window is child_w x child_h with a
    // push button at its bottom left.
    ui::portal_u* open_portal(const char* child_path, float child_w, float child_h)
    {
        write_window("/ui/child.vkt", "c",
                     {{"c_b", "ui::button", "c", " n_zml: n\n" + at(5, 0, 50, 20, 0)},
                      {"c_t", "ui::text", "c", " text: AB\n" + at(6, 60, child_w, child_h, 0)}},
                     true, " coords_l: 0\n coords_r: " + std::to_string(child_w) + "\n coords_t: " +
                               std::to_string(child_h) + "\n coords_b: 0\n");
        const std::string thumb = quoted("<img src=/ui/pic.mat width=10 height=10>");
        if (!open({{"p", "ui::portal", "", " child_path: " + quoted(child_path) + "\n" + at(10, 100, 300, 400, 300)},
                   {"h", "ui::slider", "p", " n_zml: " + thumb + "\n" + at(11, 100, 300, 300, 290)},
                   {"v", "ui::slider", "p", " n_zml: " + thumb + "\n" + at(12, 300, 310, 400, 300)}}))
            return nullptr;
        auto* portal = get<ui::portal_u>(10);
        portal->hslider_id = 11;
        portal->vslider_id = 12;
        return portal;
    }
};

TEST_F(portal_test_t, a_missing_child_file_is_reported_and_leaves_the_portal_empty)
{
    ui::portal_u* portal = open_portal("/ui/none.vkt", 100, 100);
    ASSERT_TRUE(portal) << messages.all();
    EXPECT_TRUE(messages.has("cannot spawn child '/ui/none.vkt'")) << messages.all();
    EXPECT_EQ(portal->child_window(), nullptr);
    frame();
    send(mouse(150, 350, 1, true));
    EXPECT_EQ(portal->state, ui::portal_u::SETTLED);
}

TEST_F(portal_test_t, the_child_hangs_from_the_portal_top_and_scrolls_with_the_slider_of_its_overhang)
{
    // The child is 100 wider and 50 lower than the portal.
    ui::portal_u* portal = open_portal("/ui/child.vkt", 300, 50);
    ASSERT_TRUE(portal) << messages.all();
    ui::window_u* child = portal->child_window();
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->master_link.get(), portal);
    EXPECT_EQ(portal->state, ui::portal_u::SPAWNED);
    EXPECT_EQ(ui::self_managed_count(), 2u);
    frame();
    EXPECT_EQ(portal->state, ui::portal_u::SETTLED);
    EXPECT_EQ(child->coords_l, 100.f);
    EXPECT_EQ(child->coords_t, 400.f);
    auto* h = get<ui::slider_u>(11);
    auto* v = get<ui::slider_u>(12);
    EXPECT_TRUE(h->is_active());
    EXPECT_TRUE(h->action_on_drag);
    EXPECT_EQ(h->min, 0);
    EXPECT_EQ(h->max, 100);
    EXPECT_EQ(h->get_value(), 0);
    EXPECT_FALSE(v->is_active());
    // The child's text is laid out through the portal's frame.
    EXPECT_TRUE(static_cast<ui::text_u*>(child->get(6, false))->drawn);

    // A report of 40 moves the child 40 left; the portal takes the report.
    h->set_value(40, true);
    EXPECT_EQ(child->coords_l, 60.f);
    EXPECT_EQ(portal->scroll_x, -40.f);
    EXPECT_TRUE(actions_of(11).empty());

    // Pointer events over the portal go to the child: its button is clicked.
    child->show(true);
    click_at(70, 310);  // outside the portal: the child's button never hears it
    EXPECT_TRUE(actions_of(5).empty());
    click_at(110, 360);
    ASSERT_EQ(actions_of(5).size(), 1u);
    EXPECT_EQ(actions_of(5)[0].code, 2);

    // Moving the portal lays it out again: the child follows, scrolled as it was.
    portal->move_to(200, 300);
    frame();
    EXPECT_EQ(child->coords_t, 400.f);
    EXPECT_EQ(child->coords_l, 160.f);
}

TEST_F(portal_test_t, a_child_taller_than_the_portal_scrolls_down_from_its_top)
{
    ui::portal_u* portal = open_portal("/ui/child.vkt", 150, 300);
    ASSERT_TRUE(portal) << messages.all();
    frame();
    ui::window_u* child = portal->child_window();
    auto* h = get<ui::slider_u>(11);
    auto* v = get<ui::slider_u>(12);
    EXPECT_FALSE(h->is_active());
    EXPECT_TRUE(v->is_active());
    EXPECT_EQ(v->max, 200);
    EXPECT_EQ(child->coords_t, 400.f);
    v->set_value(200, true);
    EXPECT_EQ(child->coords_b, 300.f);
}

}  // namespace

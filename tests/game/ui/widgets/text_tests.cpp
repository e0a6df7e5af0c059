// widget classes and text widgets: registration order, template links and values, template sizes, lazy layout in the layer cache
#include <gtest/gtest.h>

#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "game/ui/widgets/widget_registration.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/ui/widgets/widget_fixture.h"

using namespace morva;
using namespace widget_test;

namespace {

// A text that counts how often it lays its text out.
unsigned g_layouts = 0;
using ui::text_u;
class counting_text_u : public text_u {
    MV_UNIT_CLASS(counting_text_u, text_u)
protected:
    bool render(r_context_t* context) override
    {
        g_layouts += cached ? 0 : 1;
        return text_u::render(context);
    }
};
MV_UNIT_DEFINE(counting_text_u)

const std::vector<std::string> widget_classes = {
    "ui::text",            "ui::tooltip",           "ui::inputline",         "ui::historyline",
    "ui::logview",         "ui::button",            "ui::slider",            "ui::list",
    "ui::droplist",        "ui::frame",             "ui::portal",            "ui::text_template",
    "ui::text_common",     "ui::button_template",   "ui::button_common",     "ui::frame_template",
    "ui::frame_common",    "ui::slider_template",   "ui::slider_common",     "ui::inputline_template",
    "ui::inputline_common", "ui::list_common",      "ui::droplist_common"};

TEST_F(widget_test_t, registration_hands_the_classes_over_in_order_and_phase_1_takes_every_one_back)
{
    EXPECT_EQ(class_names_from("ui::text"), widget_classes);
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    const unsigned before = bank.get_class_count();
    bindery_t out(BINDERY_UNREGISTER);
    EXPECT_TRUE(register_ui_widget_units(out));
    EXPECT_EQ(bank.get_class_count(), before - unsigned(widget_classes.size()));
    for (const std::string& name : widget_classes)
        EXPECT_EQ(bank.get_descriptor(string(name.c_str())), nullptr) << name;
    bindery_t in(BINDERY_REGISTER);
    EXPECT_TRUE(register_ui_widget_units(in));
    EXPECT_EQ(class_names_from("ui::text"), widget_classes);
}

TEST_F(widget_test_t, a_link_to_a_template_of_another_kind_or_an_unknown_button_kind_fails_the_window_file_with_its_line)
{
    struct case_t {
        const char* type;
        const char* attrs;
        const char* message;
    } cases[] = {
        {"ui::text_common", " look_template: btn.plain\n", "of the attribute 'look_template' of unit 'bad'"},
        {"ui::button_common", " look_template: txt.swap\n", "of the attribute 'look_template' of unit 'bad'"},
        {"ui::button", " button_type: toggle\n", "'toggle' is outside the domain of the attribute 'button_type'"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.type);
        messages.entries.clear();
        EXPECT_EQ(open({{"bad", c.type, "", at(1, 0, 100, 20, 0) + c.attrs}}), nullptr);
        EXPECT_TRUE(messages.has(c.message)) << messages.all();
        EXPECT_TRUE(messages.has("[unit] File '/ui/test.vkt', line ")) << messages.all();
        EXPECT_TRUE(messages.has("Failed to load ui script '/ui/test.vkt'")) << messages.all();
    }
    // The manager reports the template file that is missing.
    EXPECT_FALSE(messages.has("/ui/template/text.vkt")) << messages.all();
}

TEST_F(widget_test_t, a_text_common_shows_its_value_through_its_template_or_on_the_placeholder)
{
    ASSERT_TRUE(open({{"a", "ui::text_common", "", " value: \"a|b\"\n look_template: txt.swap\n" + at(1, 10, 60, 40, 20)},
                      {"b", "ui::text_common", "", " value: v\n look_template: txt.wide\n" + at(2, 10, 60, 90, 50)},
                      {"c", "ui::text_common", "", " value: plain\n" + at(3, 10, 60, 140, 100)}}))
        << messages.all();
    auto* swapped = get<ui::text_common_u>(1);
    auto* wide = get<ui::text_common_u>(2);
    auto* plain = get<ui::text_common_u>(3);
    EXPECT_STREQ(swapped->text.c_str(), "b a");
    // No size: both free, coords as loaded.
    EXPECT_EQ(swapped->template_flags, ui::TF_FREE_WIDTH | ui::TF_FREE_HEIGHT);
    EXPECT_EQ(swapped->coords_r, 60.f);
    // 150 wide from its left edge, its height as loaded.
    EXPECT_STREQ(wide->text.c_str(), "[v]");
    EXPECT_EQ(wide->template_flags, ui::TF_FREE_HEIGHT);
    EXPECT_EQ(wide->coords_l, 10.f);
    EXPECT_EQ(wide->coords_r, 160.f);
    EXPECT_EQ(wide->coords_t, 90.f);
    EXPECT_EQ(wide->coords_b, 50.f);
    string_dyn_t<> expected;
    expected.printf(ui::WIDGET_PLACEHOLDER_LOOK, "plain");
    EXPECT_STREQ(plain->text.c_str(), expected.c_str());

    // A new value is shown through the template again; the size holds after a move.
    wide->set_text(string("w|x"));
    EXPECT_STREQ(wide->text.c_str(), "[w]");
    wide->move_to(300, 50);
    EXPECT_EQ(wide->coords_r, 450.f);
}

TEST_F(widget_test_t, a_text_is_laid_out_once_per_change_and_moved_at_once_by_an_offset)
{
    unit_system_t::get_default()->get_bank().register_class(counting_text_u::unit_descriptor);
    ASSERT_TRUE(open({{"t", "counting_text", "", " text: AB\n" + at(1, 100, 300, 200, 100)}})) << messages.all();
    auto* text = get<counting_text_u>(1);
    EXPECT_EQ(text->render_flags & ui::RF_DRAW, 0);
    g_layouts = 0;
    frame();
    EXPECT_EQ(g_layouts, 1u);
    ASSERT_TRUE(text->drawn);
    ASSERT_EQ(window->layer_count(), 1u);

    // Later frames reuse the layout and the compiled layer.
    for (int i = 0; i < 3; ++i) {
        frame();
        EXPECT_FALSE(window->layer_at(0).dirty);
    }
    EXPECT_EQ(g_layouts, 1u);

    // Two changes before one frame: one layout.
    text->set_zml(string("ABC"), true);
    text->set_zml(string("ABCD"), true);
    frame();
    frame();
    EXPECT_EQ(g_layouts, 2u);
    EXPECT_EQ(text->buffer.get_count(), 4);

    // An offset with flag 2 moves the layout with the coords at once; the next frame lays
    // the text out again at its new place.
    ui_rect_t before, after;
    text->buffer.set_position(0);
    text->buffer.get_bounds(&before);
    text->offset(25, -10, 2);
    EXPECT_EQ(text->coords_l, 125.f);
    text->buffer.set_position(0);
    text->buffer.get_bounds(&after);
    EXPECT_EQ(after.left, before.left + 25);
    EXPECT_EQ(after.top, before.top - 10);
    EXPECT_FALSE(text->cached);
    frame();
    EXPECT_EQ(g_layouts, 3u);
    text->buffer.set_position(0);
    text->buffer.get_bounds(&after);
    EXPECT_EQ(after.left, before.left + 25);

    // Hidden, the text leaves the layer once; shown again it comes back without a layout.
    text->show(false);
    frame();
    EXPECT_FALSE(text->drawn);
    text->show(true);
    frame();
    EXPECT_TRUE(text->drawn);
    EXPECT_EQ(g_layouts, 3u);
    // Cached renderings lost: laid out again.
    window->notify(ui::NOTE_RECACHE);
    text->notify(ui::NOTE_RECACHE);
    frame();
    EXPECT_EQ(g_layouts, 4u);
    unit_system_t::get_default()->get_bank().unregister_class(counting_text_u::unit_descriptor);
}

}  // namespace

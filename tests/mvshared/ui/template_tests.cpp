// interface templates: placeholder formatting, tokens, and which units of a template file are kept
#include <gtest/gtest.h>

#include "mvcore/units/unit_load.h"
#include "mvshared/ui/ui_template.h"
#include "tests/mvcore/ufs/mem_file.h"
#include "ui_test_support.h"

using namespace morva;
using namespace ui_test;

TEST_F(ui_fixture_t, template_placeholders_take_their_tokens_and_keep_their_place_without_one)
{
    // The number after the percent sign is the position of a value, counted from 0. "x|y" fills
    // "%0" wherever it occurs but has no value 2, so "%2" stays as written. With eleven values
    // "%10" takes the last one, "ten", and a percent sign without a number is plain text.
    struct case_t {
        const char* templ;
        const char* values;
        const char* out;
    } cases[] = {
        {"<%0>-<%1>", "a|b", "<a>-<b>"},
        {"<%0>-<%1>", "a", "<a>-<%1>"},
        {"%0%0 %2", "x|y", "xx %2"},
        {"%1 %10", "0|1|2|3|4|5|6|7|8|9|ten", "1 ten"},  // "%1" never eats "%10"
        {"%0", "%1|z", "%1"},                             // values are not searched again
        {"100% %", "", "100% %"},
        {"[%0]", "", "[]"},
    };
    owner_ptr_t<ui::common_template_u> templ;
    templ.set(system->create_unit(ui::common_template_u::unit_descriptor));
    ASSERT_TRUE(templ);
    for (const case_t& c : cases) {
        string_dyn_t<> out;
        // The result is true even when a placeholder finds no value, so it does not tell whether
        // all of them were filled.
        EXPECT_TRUE(templ->template_format(&out, string(c.templ), string(c.values)));
        EXPECT_STREQ(out.c_str(), c.out) << c.templ << " / " << c.values;
    }
}

TEST(ui_template, tokens_split_at_bars_without_a_trailing_empty_one)
{
    // Only an empty token at the end is dropped: "a|" gives one token. Empty tokens at the start
    // or in the middle stay, since values are picked by position: in "a||b" the b must remain
    // number 2.
    struct case_t {
        const char* values;
        std::vector<std::string> tokens;
    } cases[] = {{"", {""}}, {"a|b", {"a", "b"}}, {"a|", {"a"}}, {"|a", {"", "a"}}, {"a||b", {"a", "", "b"}}};
    for (const case_t& c : cases) {
        array_dyn_t<string_dyn_t<>> tokens;
        ui::common_template_u::tokenize_value(&tokens, string(c.values));
        std::vector<std::string> got;
        for (auto& t : tokens)
            got.push_back(t.c_str());
        EXPECT_EQ(got, c.tokens) << c.values;
    }
}

TEST_F(ui_fixture_t, template_files_keep_only_templates_and_each_missing_file_is_reported)
{
    // Both classes have to be registered first, because the manager is created by its type name
    // and the file below names its units the same way.
    ui::common_template_u::register_class(*bank);
    ui::template_manager_u::register_class(*bank);
    owner_ptr_t<ui::template_manager_u> manager;
    manager.set(system->create_unit(string("ui::template_manager")));
    ASSERT_TRUE(manager);
    // Creating the unit is what makes it the shared instance; no other call is needed.
    EXPECT_EQ(ui::template_manager_u::instance(), manager.get());

    // The view stands between the two templates on purpose: it has to be skipped without ending
    // the search, and the templates keep their order in the file.
    fs_test::mem_file_t file("VktNunit\n{\nui::common_template : t1 {\n name: first\n}\nui::view : v {\n}\n"
                             "ui::common_template : t2 {\n name: second\n}\n}\n",
                             "/ui/template/button.vkt");
    unit_load_t loader(file, *system);
    ASSERT_TRUE(loader.load()) << messages.all();
    manager->keep_templates(ui::template_manager_u::BUTTON, loader.get_roots());
    auto& buttons = manager->templates[ui::template_manager_u::BUTTON];
    ASSERT_EQ(buttons.count(), 2u);
    EXPECT_STREQ(buttons.get(0)->name.c_str(), "first");
    EXPECT_STREQ(buttons.get(1)->name.c_str(), "second");

    // Without any mounted data every file fails on its own and the result stays true.
    EXPECT_TRUE(manager->load_ui_templates());
    for (const char* f : {"text", "button", "frame", "slider", "inputline"})
        EXPECT_TRUE(messages.has(std::string("load_filtered_unit_array() - Failed to open file (/ui/template/") + f +
                                 ".vkt)"))
            << messages.all();
    // The failed load of the button file leaves the two templates kept earlier in place.
    EXPECT_EQ(buttons.count(), 2u);
    // Destroying the manager must also reset the shared instance, or later callers would get a
    // pointer to a destroyed unit.
    manager.clear();
    EXPECT_EQ(ui::template_manager_u::instance(), nullptr);
}

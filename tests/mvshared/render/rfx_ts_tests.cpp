// effect descriptions (.rfx) and texture states (.ts): the two languages and their resource units
#include <gtest/gtest.h>

#include <string>

#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/mvshared/render/mm_test_host.h"

using namespace morva;

namespace {

// An .rfx text with the given techniques after a technique_count line.
std::string rfx_text(int count, const std::string& techniques)
{
    return "effect \"x\" {\n render {\n  class : \"test_effect\"\n  flags : 010\n  technique_count : " +
           std::to_string(count) + "\n" + techniques + " }\n}\n";
}

const char* const one_pass =
    "  technique { predicate { path : arb2 } pass_count : 1\n"
    "   pass { class : \"test_pass\" state_setup : \"/s\" texture_setup : \"/t.ts\" vertex_setup : \"\" "
    "fragment_setup : \"/f\" } }\n";

bool parse(const std::string& text, rfx_t* record)
{
    return rfx_parse(text.data(), text.size(), record);
}

TEST(rfx_parse, a_description_gives_class_flags_techniques_and_passes)
{
    rfx_t rfx;
    ASSERT_TRUE(parse(rfx_text(1, one_pass), &rfx));
    EXPECT_STREQ(rfx.class_name.c_str(), "test_effect");
    EXPECT_EQ(rfx.flags, 8u);  // octal
    ASSERT_EQ(rfx.techniques.count(), 1u);
    // A path name is stored as a number: arb2 is 5, and the next test shows arb1 as 3 and r2xx as
    // 14.
    EXPECT_EQ(rfx.techniques[0].path, 5);
    ASSERT_EQ(rfx.techniques[0].passes.count(), 1u);
    const rfx_pass_t& pass = rfx.techniques[0].passes[0];
    EXPECT_STREQ(pass.class_name.c_str(), "test_pass");
    EXPECT_STREQ(pass.state_setup.c_str(), "/s");
    EXPECT_STREQ(pass.texture_setup.c_str(), "/t.ts");
    EXPECT_STREQ(pass.vertex_setup.c_str(), "");
    EXPECT_STREQ(pass.fragment_setup.c_str(), "/f");
}

TEST(rfx_parse, paths_and_pass_lists)
{
    rfx_t rfx;
    // Two path conditions: the second decides. A technique without pass_count has no
    // passes. A string condition is ignored and the path stays what it was.
    ASSERT_TRUE(parse(rfx_text(3, "  technique { predicate { path : nv1x \"any\" path : r2xx } }\n"
                                  "  technique { predicate { \"only strings\" } }\n"
                                  "  technique { predicate { path : arb1 } pass_count : 0 }\n"),
                      &rfx));
    ASSERT_EQ(rfx.techniques.count(), 3u);
    EXPECT_EQ(rfx.techniques[0].path, 14);
    EXPECT_EQ(rfx.techniques[0].passes.count(), 0u);
    EXPECT_EQ(rfx.techniques[1].path, 14);
    // The path carried from one technique to the next lasts only until a technique names its own:
    // arb1 replaces the 14 here.
    EXPECT_EQ(rfx.techniques[2].path, 3);
    // The first technique naming no path matches no real path.
    ASSERT_TRUE(parse(rfx_text(1, "  technique { predicate { \"s\" } }\n"), &rfx));
    // The record is the one used above, where the first technique had path 14 and the last path 3.
    // Reading 0 shows that nothing from an earlier parse carries over into a new one.
    EXPECT_EQ(rfx.techniques[0].path, 0);
}

TEST(rfx_parse, errors_name_the_line_and_token)
{
    struct case_t {
        std::string text;
        const char* message;
    } cases[] = {
        {rfx_text(2, std::string(one_pass) + one_pass + one_pass),
         "[rfx parse] actual number of techniques differs from technique_count at line 12 - token [}]"},
        {rfx_text(1, "  technique { predicate { path : arb } pass_count : 2\n"
                     "   pass { class : \"p\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"\" "
                     "fragment_setup : \"\" } }\n"),
         "[rfx parse] actual number of passes is different from pass_count at line 7 - token [}]"},
        {"EFFECT \"x\" { }", "[rfx parse] syntax error at line 1 - token ["},
        {rfx_text(1, "  TECHNIQUE { predicate { path : arb } }\n"), "[rfx parse] syntax error at line 6 - token [{]"},
    };
    for (const case_t& c : cases) {
        // A fresh capture for each case, so that a message from the case before cannot satisfy the
        // check.
        message_capture_t messages;
        rfx_t rfx;
        EXPECT_FALSE(parse(c.text, &rfx)) << c.text;
        EXPECT_TRUE(messages.has(c.message)) << messages.all();
    }
}

TEST(rfx_parse, a_keyword_needs_no_separator)
{
    rfx_t rfx;
    // "passx" reads as pass and a skipped x; "arb2x" as arb2.
    ASSERT_TRUE(parse(rfx_text(1, "  technique { predicate { path : arb2x } pass_count : 1\n"
                                  "   passx { class : \"p\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"\" "
                                  "fragment_setup : \"\" } }\n"),
                      &rfx));
    EXPECT_EQ(rfx.techniques[0].path, 5);
    EXPECT_EQ(rfx.techniques[0].passes.count(), 1u);
}

// Adds the loaders for both languages to the fixture's manager. They are members and not locals of
// SetUp, because the test body and the teardown run while they must still exist.
class rfx_ts_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        add_loader(&rfx_loader);
        add_loader(&ts_loader);
    }
    resource_loader_t rfx_loader{".rfx", &rfx_u::unit_descriptor};
    resource_loader_t ts_loader{".ts", &t_state_u::unit_descriptor};
};

TEST_F(rfx_ts_test_t, a_description_loaded_again_starts_empty)
{
    write_file("fx/a.rfx", rfx_text(1, one_pass));
    c_item_ptr_t item;
    // MM_KEEP_REF leaves a reference for the caller. attach takes that one over without adding
    // another, so the item is let go when the pointer goes out of scope.
    item.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string("/fx/a.rfx"), nullptr, 0));
    ASSERT_TRUE(item) << messages.all();
    rfx_u* unit = static_cast<rfx_u*>(item->unit);
    EXPECT_EQ(unit->get_rfx().techniques.count(), 1u);
    // Only the unit's memory is dropped; the unit object stays and loads into itself again. A
    // count of 2 would mean that the second load had added to the first. Texture states do behave
    // that way, as the bindings test below checks.
    unit->unload_memory();
    ASSERT_TRUE(unit->load_memory()) << messages.all();
    EXPECT_EQ(unit->get_rfx().techniques.count(), 1u);
}

// Loads a texture state and leaves its reference in hold. The unit returned is not counted
// separately, so hold must outlive every use of it. Gives null when the load fails, which the
// error cases rely on.
t_state_u* load_ts(mm_manager_t* manager, c_item_ptr_t* hold, const char* name)
{
    hold->attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string(name), nullptr, 0));
    return *hold ? static_cast<t_state_u*>((*hold)->unit) : nullptr;
}

TEST_F(rfx_ts_test_t, bindings_name_material_slots_and_texture_objects)
{
    write_file("t/tex.tga", "data");
    // Five lines give four bindings: one without blanks around the colon, one indented with a
    // trailing comment, one comment line that gives nothing, one naming a texture file, and a
    // repeat of the first name with another slot.
    write_file("t/a.ts", "diffuse_map:material.texture[1]\n"
                         "  bump_map : material.normalmap[2]  // comment\n"
                         "# a whole comment line\n"
                         "$detail : \"/t/tex.tga\"\n"
                         "diffuse_map : material.texture[0]\n");
    c_item_ptr_t hold;
    t_state_u* ts = load_ts(manager, &hold, "/t/a.ts");
    ASSERT_NE(ts, nullptr) << messages.all();
    ASSERT_EQ(ts->get_bindings().count(), 4u);
    struct expected_t {
        const char* name;
        // Kind 0 is a material.texture slot and kind 1 a material.normalmap slot, both with the
        // bracketed number as index. Kind 2 is a texture object; $detail has index 0 and its
        // texture is the first of get_textures().
        uint32_t kind, index;
    } expected[] = {{"diffuse_map", 0, 1}, {"bump_map", 1, 2}, {"$detail", 2, 0}, {"diffuse_map", 0, 0}};
    for (unsigned i = 0; i < 4; ++i) {
        EXPECT_STREQ(ts->get_bindings()[i].name.c_str(), expected[i].name);
        EXPECT_EQ(ts->get_bindings()[i].kind, expected[i].kind);
        EXPECT_EQ(ts->get_bindings()[i].index, expected[i].index);
    }
    ASSERT_EQ(ts->get_textures().count(), 1u);
    EXPECT_STREQ(ts->get_textures()[0]->get_name(), "/t/tex.tga");
    EXPECT_EQ(ts->find_binding(string("diffuse_map")), 0);  // the first of the name
    EXPECT_EQ(ts->find_binding(string("unknown")), -1);
    // The built-in cube map joins the textures on first use and is found again after.
    EXPECT_EQ(ts->find_binding(string("normcube")), 4);
    EXPECT_EQ(ts->find_binding(string("normcube")), 4);
    EXPECT_STREQ(ts->get_textures()[1]->get_name(), "/system/special/normcube.tobj");
    // A second built-in name is added in the same way, behind normcube, which makes six bindings.
    EXPECT_EQ(ts->find_binding(string("exponent_map")), 5);
    // Loading again appends.
    ts->unload_memory();
    ASSERT_TRUE(ts->load_memory());
    // Unloading keeps the six bindings there were, four from the file and two built-in ones, and
    // the load adds the file's four again: 6 + 4 = 10.
    EXPECT_EQ(ts->get_bindings().count(), 10u);
}

TEST_F(rfx_ts_test_t, an_incorrect_symbol_ends_the_input)
{
    // Where the unknown symbol stands decides the outcome. Between two bindings it acts as the end
    // of the file, so the load succeeds with what was read before it and the lines after it are
    // lost. Inside a binding the input ends too early, and the whole file is refused with a syntax
    // error.
    struct case_t {
        const char* text;
        unsigned bindings;
        bool parsed;
        const char* message;
    } cases[] = {
        {"diffuse_map : material.texture[1]\nx : material.texture[2]\n", 1, true,
         "t_state_scan: incorrect symbol encountered: x"},
        {"diffuse_map : material.texture[1]\n# no line feed", 1, true, "t_state_scan: incorrect symbol encountered: #"},
        {"diffuse_map : material.texture[1]\nnormal_map : x\n", 1, false, "[.ts parse] syntax error at line 2 - token []"},
        {"diffuse_map material.texture[1]\n", 0, false, "[.ts parse] syntax error at line 1 - token [material.texture]"},
    };
    int n = 0;
    for (const case_t& c : cases) {
        messages.entries.clear();
        // Each case gets a name of its own, b0 to b3, because items are found by name and a loaded
        // one could otherwise answer for the next case.
        const std::string name = "t/b" + std::to_string(n++) + ".ts";
        write_file(name, c.text);
        c_item_ptr_t hold;
        t_state_u* ts = load_ts(manager, &hold, ("/" + name).c_str());
        EXPECT_EQ(ts != nullptr, c.parsed) << c.text;
        EXPECT_TRUE(messages.has(c.message)) << messages.all();
        if (ts) {
            EXPECT_EQ(ts->get_bindings().count(), c.bindings);
        } else {
            EXPECT_TRUE(messages.has("t_state_parse: error parsing: /" + name)) << messages.all();
        }
    }
}

}  // namespace

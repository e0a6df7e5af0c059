// render-state tests: the ".rs" language, render-state items and how a context applies them
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "drivers/gfxcommon/gfx_common.h"
#include "drivers/gfxcommon/r_state.h"
#include "drivers/gfxcommon/r_state_unit.h"
#include "drivers/gfxcommon/rend_proc.h"
#include "host_api/host_api_exports.h"
#include "mvshared/process/vprocess.h"
#include "tests/gfxcommon/gfx_test_support.h"
#include "tests/gfxcommon/recording_driver.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;
using namespace morva_test;

namespace {

// Tests render states on their way from text to device calls. fresh() gives a state its reset
// values, parse() fills it from ".rs" text, and a context on a recording device turns it into
// calls logged as strings. The numbers expected for factors, functions and faces tie the parser's
// words to what the context sends, so a change on either side shows up here. The last tests take
// the same path through files, where a loaded item holds the render process.
r_state_t fresh()
{
    r_state_t s;
    r_state_reset(&s);
    return s;
}

bool parse(r_state_t* s, const char* text) { return r_state_parse_data(s, text, unsigned(strlen(text))); }

TEST(render_state_language, reads_each_block_and_keeps_what_the_text_leaves_out)
{
    r_state_t s = fresh();
    EXPECT_TRUE(parse(&s, ""));
    // All bytes are compared, so empty text has to succeed and change nothing, and r_state_reset
    // has to give the same bytes each time.
    EXPECT_EQ(memcmp(&s, &(const r_state_t&)fresh(), sizeof(s)), 0);

    s = fresh();
    ASSERT_TRUE(parse(&s, "blend { src: src_alpha }"));
    EXPECT_TRUE(s.blend);
    EXPECT_EQ(s.src_factor, 3u);
    EXPECT_EQ(s.dst_factor, 0u);

    s = fresh();
    ASSERT_TRUE(parse(&s,
                      "# a full pass\n"
                      "alpha { func: gequal ref: 0.5 }\n"
                      "blend { src: one_minus_const_alpha dst: one_minus_src_color } // trailing\n"
                      "color { mask: true false true false }\n"
                      "depth { func: lequal write: true offset: true }\n"
                      "cull { face: back }\n"));
    EXPECT_TRUE(s.alpha_test);
    EXPECT_EQ(s.alpha_func, 5u);
    EXPECT_FLOAT_EQ(s.alpha_ref, 0.5f);
    EXPECT_EQ(s.src_factor, 13u);
    EXPECT_EQ(s.dst_factor, 6u);
    // The mask values fill color_write in written order: true false true false sets entries 0 and
    // 2.
    EXPECT_TRUE(s.color_write[0] && !s.color_write[1] && s.color_write[2] && !s.color_write[3]);
    EXPECT_TRUE(s.depth_test && s.depth_write && s.polygon_offset);
    EXPECT_EQ(s.depth_func, 2u);
    EXPECT_TRUE(s.cull);
    EXPECT_EQ(s.cull_face, 1u);

    // An offset of 0.0 enables the depth test and leaves the offset off.
    s = fresh();
    ASSERT_TRUE(parse(&s, "depth { offset: 0.0 }"));
    EXPECT_TRUE(s.depth_test);
    EXPECT_FALSE(s.polygon_offset);
}

TEST(render_state_language, errors_name_line_and_token)
{
    struct case_t {
        const char* text;
        bool ok;
        const char* message;
    } cases[] = {
        {"alpha {\n ref: 1\n}", false, "r_state_scan: incorrect symbol encountered: 1"},
        {"alpha {\n ref: 1\n}", false, "[state parse] syntax error at line 2 - token [1]"},
        {"color { write: true true true }", false, "[state parse] syntax error at line 1 - token [}]"},
        {"blend { enabled: true }", false, "[state parse] syntax error at line 1 - token [enabled]"},
        {"cull { }", false, "[state parse] syntax error at line 1 - token [}]"},
        // Outside the language: the text ends there, complete so far.
        {"BLEND { src: one }", true, "r_state_scan: incorrect symbol encountered: B"},
        {"cull { face: front } Depth", true, "r_state_scan: incorrect symbol encountered: D"},
    };
    for (const case_t& c : cases) {
        // A new capture for each case keeps an earlier case's message from satisfying a later
        // check.
        message_capture_t messages;
        r_state_t s = fresh();
        EXPECT_EQ(parse(&s, c.text), c.ok) << c.text;
        EXPECT_TRUE(messages.has(c.message)) << c.text << "\n" << messages.all();
    }
    r_state_t s = fresh();
    // A null text is refused, while the empty text of the same length 0 is accepted.
    EXPECT_FALSE(r_state_parse_data(&s, nullptr, 0));
    // The fields read before the error stay.
    ASSERT_FALSE(parse(&s, "alpha { func: never ref: 2 }"));
    EXPECT_EQ(s.alpha_func, 7u);
    // The failed block leaves its test off, although func was already stored as 7.
    EXPECT_FALSE(s.alpha_test);
}

// A context applying states, with the constant-colour flag of the device chosen.
struct apply_test_t : ::testing::Test {
    // Declared before device, which is given its address: the log is built first and destroyed
    // last.
    call_log_t log;
    recording_device_t device{"dev", &log};
    std::vector<std::string> apply(const char* text, bool constant_blend = true)
    {
        r_state_t s = fresh();
        // ASSERT_TRUE can't be used here, since it returns without a value and this method returns
        // one.
        EXPECT_TRUE(parse(&s, text)) << text;
        device.context.constant_blend = constant_blend;
        log.calls.clear();
        device.context.apply_render_state(s);
        return log.calls;
    }
};

TEST_F(apply_test_t, depth_test_off_sends_only_its_disable)
{
    using v = std::vector<std::string>;
    // A depth block turns the test on; a state without one leaves function, write and
    // offset unsent whatever they hold.
    r_state_t s = fresh();
    // Set by hand because any depth block in text would turn the test on.
    s.depth_func = 3;
    s.depth_write = true;
    s.polygon_offset = true;
    log.calls.clear();
    device.context.apply_render_state(s);
    // The calls come in a fixed order: alpha, blend, colour mask, cull, depth. With everything
    // off, alpha sends disable(1), blend disable(0), cull disable(2) and depth disable(4).
    EXPECT_EQ(log.calls, (v{"disable(1)", "disable(0)", "color_mask(1,1,1,1)", "disable(2)", "disable(4)"}));

    EXPECT_EQ(apply("depth { func: less write: false offset: 1.0 }"),
              (v{"disable(1)", "disable(0)", "color_mask(1,1,1,1)", "disable(2)", "depth_func(1)", "depth_mask(0)",
                 "polygon_offset(-5,-1)"}));
    // The text names depth first, yet alpha is still sent first. The write left out becomes
    // depth_mask(0), and the missing offset becomes disable(3).
    EXPECT_EQ(apply("depth { func: less } alpha { func: greater ref: 0.25 } cull { face: front }"),
              (v{"alpha_func(6,0.25)", "disable(0)", "color_mask(1,1,1,1)", "cull_mode(0)", "depth_func(1)",
                 "depth_mask(0)", "disable(3)"}));
}

TEST_F(apply_test_t, constant_colour_factors_fall_back_when_the_device_lacks_them)
{
    struct case_t {
        const char* text;
        const char* with;
        const char* without;
    } cases[] = {
        {"blend { src: const_color dst: const_alpha }", "blend_func(10,11)", "blend_func(1,1)"},
        {"blend { src: one_minus_const_color dst: one_minus_const_alpha }", "blend_func(12,13)", "blend_func(0,0)"},
        {"blend { src: src_alpha dst: one_minus_dst_alpha }", "blend_func(3,9)", "blend_func(3,9)"},
    };
    for (const case_t& c : cases) {
        // Entry 1 is the blend call, right after the one for alpha. Without constant colour,
        // factors 10 and 11 become 1 and their one_minus forms 12 and 13 become 0; 3 and 9 need no
        // constant and stay.
        EXPECT_EQ(apply(c.text, true)[1], c.with) << c.text;
        EXPECT_EQ(apply(c.text, false)[1], c.without) << c.text;
    }
}

// Render-state files through the render process's loader and the host's resource manager.
struct state_item_test_t : gfx_host_test_t {
    void SetUp() override
    {
        gfx_host_test_t::SetUp();
        rend_proc_init();
        ASSERT_NE(rend_proc_get(), nullptr);
    }
};

TEST_F(state_item_test_t, an_empty_file_loads_with_every_test_off_and_colour_writes_on)
{
    write_file("empty.rs", "");
    vprocess_t* process = rend_proc_get();
    rend_proc_init();  // one render process only
    EXPECT_EQ(rend_proc_get(), process);
    EXPECT_EQ(process_get("__rend_proc"), process);
    c_item_t* item = _mm_obtain_resource(7, string("/empty.rs"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    // The count is 1 with one item loaded, although rend_proc_init ran twice: repeating it adds no
    // hold.
    EXPECT_EQ(rend_proc_get()->hold_count, 1);
    r_state_u* unit = r_state_u::from(item);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(memcmp(&unit->state, &(const r_state_t&)fresh(), sizeof(r_state_t)), 0);

    call_log_t log;
    recording_device_t dev("dev", &log);
    dev.context.gfx_render_state(item);
    EXPECT_EQ(log.calls, (std::vector<std::string>{"disable(1)", "disable(0)", "color_mask(1,1,1,1)", "disable(2)",
                                                   "disable(4)"}));
    // Released before the shutdown below, because the item's hold would keep the render process
    // from ending.
    item->release();
    // The render process ends once nothing holds it, and takes the items of its class along.
    process_terminate_all();
    run_until_empty();
    EXPECT_EQ(rend_proc_get(), nullptr);
}

TEST_F(state_item_test_t, a_syntax_error_reports_both_messages_and_does_not_load)
{
    write_file("bad.rs", "blend {\n src: nothing\n}\n");
    message_capture_t messages;
    EXPECT_EQ(_mm_obtain_resource(3, string("/bad.rs"), nullptr, 0), nullptr);
    // The token is only the first letter of "nothing", since scanning stops at the first symbol
    // that begins no known word.
    EXPECT_TRUE(messages.has("[state parse] syntax error at line 2 - token [n]")) << messages.all();
    EXPECT_TRUE(messages.has("r_state_parse: error parsing: /bad.rs")) << messages.all();
    EXPECT_EQ(_mm_obtain_resource(3, string("/none.rs"), nullptr, 0), nullptr);
    EXPECT_TRUE(messages.has("can't open renderstate file: /none.rs")) << messages.all();
}

}  // namespace

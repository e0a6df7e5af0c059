// shader parameter-info tests: "#var" lines of compiled shader programs read into parameter tables
#include <gtest/gtest.h>

#include <cstring>

#include "drivers/gfxcommon/r_param.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// The length passed leaves out the terminating zero. The name "/p.vp" is what the expected
// messages below quote as the program.
bool parse(const char* text, r_param_info_t* info) { return r_param_parse_text("/p.vp", text, strlen(text), info); }

TEST(param_info_language, bindings_of_each_kind)
{
    // Each line must give one entry with one binding. The count is 1 except for the matrix, whose
    // "c[0], 4" gives 4. c[010] is expected as 8, so a leading zero means octal. Array suffixes
    // join the name without spaces and "<null atom>" drops out, turning "m [1] <null atom> [2]"
    // into "m[1][2]". A line bound to null still makes an entry, with index -1.
    struct case_t {
        const char* line;
        int32_t type, count, kind, index;
        const char* name;
    } cases[] = {
        {"#var float4x4 ModelViewProj :  : c[0], 4 : 1 : 1", 6, 4, 1, 0, "ModelViewProj"},
        {"#var sampler2D tex :  : texunit 2 : 2 : 1", 8, 1, 0, 2, "tex"},
        {"#var float4 IN.pos : $vin.POSITION : ATTR3 : 0 : 1", 3, 1, 2, 15, "IN.pos"},
        {"#var float3 IN.normal : $vin.NORMAL : NORMAL : 0 : 1", 2, 1, 2, 1, "IN.normal"},
        {"#var half2 uv : $vin.TEXCOORD1 : TEXCOORD1 : 0 : 1", 1, 1, 2, 5, "uv"},
        {"#var float4 tint : : COMBINER_STAGE_CONST1[3] : 1 : 1", 3, 1, 1, 9, "tint"},
        {"#var float4 glow : : COMBINER_GLOBAL_CONST1 : 1 : 1", 3, 1, 1, 1, "glow"},
        {"#var fixed lights [2] : : c[010] : 0 : 1", 0, 1, 1, 8, "lights[2]"},
        {"#var float4 m [1] <null atom> [2] : : c[5] : 0 : 1", 3, 1, 1, 5, "m[1][2]"},
        {"#var samplerCUBE env : texunit 3", 10, 1, 0, 3, "env"},
        {"#var float4 spare : null : 0 : 1", 3, 1, 1, -1, "spare"},
    };
    for (const case_t& c : cases) {
        r_param_info_t info;
        // ASSERT stops the test here because the checks below read entries[0], which exists only
        // after a successful parse; the EXPECT checks let the remaining fields be reported
        // together.
        ASSERT_TRUE(parse(c.line, &info)) << c.line;
        ASSERT_EQ(info.entries.count(), 1u) << c.line;
        const r_param_entry_t& e = info.entries[0];
        EXPECT_EQ(e.type, c.type) << c.line;
        EXPECT_EQ(e.count, c.count) << c.line;
        EXPECT_EQ(e.kind, c.kind) << c.line;
        EXPECT_STREQ(e.name.c_str(), c.name) << c.line;
        ASSERT_EQ(e.bindings.count(), 1u) << c.line;
        EXPECT_EQ(e.bindings[0].index, c.index) << c.line;
    }
}

TEST(param_info_language, lines_that_add_nothing)
{
    // Parsing succeeds for all of these lines without producing an entry. Outputs ($vout) and a
    // line ending in 0 are passed over; a line with no register gives a warning whose wording
    // depends on that last number, 1 for used and 0 for unused. A null message means that messages
    // are not checked, not that none may appear.
    struct case_t {
        const char* text;
        const char* message;
    } cases[] = {
        {"!!ARBvp1.0\n# comment\nMOV result.position, vertex.position;\nEND\n", nullptr},
        {"#var float4 oCol : $vout.COLOR : COL : 1 : 1", nullptr},
        {"#var float4 pos : $vout.POSITION : HPOS : 1 : 1", nullptr},
        {"#var float4 k : : c[2] : 3 : 0", nullptr},
        {"#var float4 lost : $vin.COLOR0 : : 1 : 1", "[r_param_parse] used, but unbound parameter (lost)"},
        {"#var float4 idle : : : 1 : 0", "[r_param_parse] unused binding (idle)"},
    };
    for (const case_t& c : cases) {
        // A new capture for each case, made before the parse, so a warning from an earlier line
        // cannot satisfy a later check.
        message_capture_t messages;
        r_param_info_t info;
        EXPECT_TRUE(parse(c.text, &info)) << c.text;
        EXPECT_EQ(info.entries.count(), 0u) << c.text;
        if (c.message) {
            EXPECT_TRUE(messages.has(c.message, message_t::WARNING)) << messages.all();
        }
    }
}

TEST(param_info_language, repeated_names_add_bindings_or_report_ambiguity)
{
    message_capture_t messages;
    r_param_info_t info;
    // The first and third lines agree in name and type, so they share entry 0 with registers 1 and
    // 7. The fourth reuses the name with float3: it is reported, and entry 0 keeps type 3 and its
    // two bindings.
    ASSERT_TRUE(parse("#var float4 a : : c[1] : 0 : 1\n"
                      "#var float4 b : : c[2] : 0 : 1\n"
                      "#var float4 a : : c[7] : 0 : 1\n"
                      "#var float3 a : : c[9] : 0 : 1\n",
                      &info));
    ASSERT_EQ(info.entries.count(), 2u);
    ASSERT_EQ(info.entries[0].bindings.count(), 2u);
    EXPECT_EQ(info.entries[0].bindings[1].index, 7);
    EXPECT_EQ(info.entries[0].type, 3);
    EXPECT_TRUE(messages.has("[param parse] /p.vp : a with ambiguous types!")) << messages.all();
    // The address is the position in the entry table, not the register: b is bound to c[2] but is
    // entry 1. Lookup is case-sensitive, so "A" is as unknown as "missing", and both give ~0u.
    EXPECT_EQ(info.get_address(string("b")), 1u);
    EXPECT_EQ(info.get_address(string("A")), ~0u);
    EXPECT_EQ(info.get_address(string("missing")), ~0u);
}

TEST(param_info_language, a_syntax_error_names_item_line_and_token_and_keeps_earlier_entries)
{
    message_capture_t messages;
    r_param_info_t info;
    EXPECT_FALSE(parse("#var float4 a : : c[1] : 0 : 1\n"
                       "other text\n"
                       "#var float4 b : : c[2] 0 : 1\n",
                       &info));
    EXPECT_EQ(info.entries.count(), 1u);
    EXPECT_TRUE(messages.has("[param parse] syntax error in (/p.vp) at line 3 - token [0]")) << messages.all();
}

}  // namespace

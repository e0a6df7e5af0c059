// localisation hook tests: tags, missing translations, buffers, repeated passes and recursion
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "mvshared/lcl/localize.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// Runs lcl_translate against a small fixed tag table whose entries each provoke one behaviour: a
// plain replacement, a nested tag, a tag that yields itself, a long text and a translator that
// calls back. The fixture installs this table before each test and captures the messages. Without
// a caller's buffer, translation repeats until no tags are left or a pass limit is reached; with
// one, it makes a single pass. Unknown tags return null here.
const char* table(const char* tag)
{
    if (!strcmp(tag, "k"))
        return "X";
    if (!strcmp(tag, "nested"))
        return "<@@k@@>";
    if (!strcmp(tag, "self"))
        return "@@self@@";
    if (!strcmp(tag, "long"))
        return "................................................................................";
    if (!strcmp(tag, "again"))
        return lcl_translate("@@k@@");
    return nullptr;
}

// The API is requested before the callback is set, and teardown undoes both in reverse order, so
// no test leaves its table installed for the next.
struct localize_t : ::testing::Test {
    void SetUp() override
    {
        lcl_api_request();
        lcl_set_callback(table);
    }
    void TearDown() override
    {
        lcl_set_callback(nullptr);
        lcl_api_release();
    }
    message_capture_t messages;
};

}  // namespace

TEST_F(localize_t, text_without_tags_is_returned_as_is)
{
    const char* text = "plain @ text";
    // This compares addresses, not characters: without tags the input pointer itself comes back. A
    // single @ does not open a tag.
    EXPECT_EQ(lcl_translate(text), text);
}

TEST_F(localize_t, tags_are_replaced)
{
    struct case_t {
        const char* text;
        const char* expected;
        const char* warning;
    } cases[] = {
        {"a@@k@@b", "aXb", nullptr},
        {"@@k@@@@k@@", "XX", nullptr},
        {"a@@missing@@b", "aNULLb", "[localize] Tag 'missing' translated to NULL."},
        {"a@@k", "a", "[localize] Can not find end of tag 'k' src - 'a@@k' "},
        {"(@@nested@@)", "(<X>)", nullptr},
    };
    for (const case_t& c : cases) {
        // Cleared for each row, since the checks below count the messages of this one call.
        messages.entries.clear();
        EXPECT_STREQ(lcl_translate(c.text), c.expected) << c.text;
        if (c.warning) {
            EXPECT_EQ(messages.entries.size(), 1u) << c.text;
            EXPECT_TRUE(messages.has(c.warning, message_t::WARNING)) << messages.all();
        } else {
            EXPECT_TRUE(messages.entries.empty()) << messages.all();
        }
    }
}

TEST_F(localize_t, default_translator_gives_empty_texts)
{
    lcl_set_callback(nullptr);
    EXPECT_STREQ(lcl_translate("a@@k@@b"), "ab");
}

TEST_F(localize_t, caller_buffer_gets_one_pass)
{
    char buffer[64];
    // The single pass turns the tag into "<@@k@@>" and leaves the inner tag standing. The returned
    // pointer is the caller's own buffer.
    EXPECT_EQ(lcl_translate("(@@nested@@)", buffer, sizeof(buffer)), buffer);
    EXPECT_STREQ(buffer, "(<@@k@@>)");
}

TEST_F(localize_t, caller_buffer_too_small_ends_the_text_with_a_warning)
{
    char buffer[4] = "zzz";
    // The six characters before the tag do not fit in 4 bytes, and the whole piece is dropped
    // instead of being cut, so the result is empty.
    EXPECT_STREQ(lcl_translate("abcdef@@k@@", buffer, sizeof(buffer)), "");
    EXPECT_TRUE(messages.has("[localize] Supplied buffer too small.", message_t::WARNING));
    char mid[8];
    // Here "ab" fits but the long translation does not. The text ends there, and the "cd" after
    // the tag is not added either.
    EXPECT_STREQ(lcl_translate("ab@@long@@cd", mid, sizeof(mid)), "ab");
}

TEST_F(localize_t, internal_buffers_grow_for_long_results)
{
    std::string text, expected;
    for (int i = 0; i < 300; ++i) {
        text += "@@long@@";
        expected += table("long");
    }
    EXPECT_EQ(std::string(lcl_translate(text.c_str())), expected);
    // Long results of a second pass need the second buffer to grow as well.
    std::string nested;
    // The first pass gives 100 times "<@@k@@>", 700 characters, and the second shrinks that to
    // 300.
    for (int i = 0; i < 100; ++i)
        nested += "@@nested@@";
    std::string twice;
    for (int i = 0; i < 100; ++i)
        twice += "<X>";
    EXPECT_EQ(std::string(lcl_translate(nested.c_str())), twice);
}

TEST_F(localize_t, translation_holding_its_own_tag_stops_after_bounded_passes)
{
    // Each pass gives back the same text, so only a limit on the passes can end the loop.
    EXPECT_STREQ(lcl_translate("@@self@@"), "@@self@@");
    EXPECT_TRUE(messages.has("[localize] Tags are still left after", message_t::WARNING));
    // The in-progress mark is gone: the next call works.
    EXPECT_STREQ(lcl_translate("@@k@@"), "X");
}

TEST_F(localize_t, translator_calling_back_is_refused)
{
    char buffer[64];
    // The inner call comes while the outer one is running, so it hands back its input "@@k@@",
    // which is inserted as it is. The single pass into a caller's buffer then leaves it
    // untranslated.
    EXPECT_STREQ(lcl_translate("a@@again@@b", buffer, sizeof(buffer)), "a@@k@@b");
    EXPECT_TRUE(messages.has("[localize] Recursive lcl_translate() call detected."));
    EXPECT_STREQ(lcl_translate("@@k@@"), "X");
}

TEST_F(localize_t, an_earlier_result_can_be_translated_again)
{
    char buffer[64];
    lcl_translate("(@@nested@@)", buffer, sizeof(buffer));
    // A call in between, with a tag that never resolves, must not disturb the text kept in the
    // caller's buffer.
    const char* first = lcl_translate("[@@k@@ @@self@@]");
    EXPECT_STRNE(first, "");
    EXPECT_STREQ(lcl_translate(buffer), "(<X>)");
}

// messages: handler registry, sending, the console handler and assertions
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

using namespace morva;

namespace {

struct recorder_t : message_handler_t {
    std::vector<std::pair<std::string, message_t::type_t>> got;
    void process_message(const string& text, message_t::type_t type) override { got.emplace_back(text.c_str(), type); }
};

}  // namespace

TEST(messages, every_handler_receives_the_formatted_text_once)
{
    recorder_t a, b;
    message("cargo %d", 12);
    verbose("v");
    error("e");
    ASSERT_EQ(a.got.size(), 3u);
    EXPECT_EQ(a.got[0].first, "cargo 12");
    EXPECT_EQ(a.got[0].second, message_t::MESSAGE);
    EXPECT_EQ(a.got[1].second, message_t::VERBOSE);
    EXPECT_EQ(a.got[2].second, message_t::ERROR);
    EXPECT_EQ(b.got, a.got);
}

TEST(messages_death, assertion_reports_its_text_and_stops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            message_stdio_t console;
            v_assert_fail("x > 0", "f.cpp", 12, "fn");
        },
        "f\\.cpp\\(12\\): fn: Assertion `x > 0' failed\\.");
}

// the command line store: options and their parameters, limits of the store
#include "mvcore/cmdline/cmdline.h"
#include "mvcore/messages.h"
#include "mvcore/strings/string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using morva::cdl_argc;
using morva::cdl_argv;
using morva::cdl_init;
using morva::cdl_param;

// Tests the command line store, which is filled by cdl_init and searched by cdl_param. A search
// returns the index of the word it finds, or ~0u, and also selects the words that cdl_argc and
// cdl_argv then report: the found word and those after it, up to the next one beginning with '-'.
// That selection is shared state, so each test starts with init() and the order of its calls
// matters.
void init(const std::vector<std::string>& words)
{
    std::vector<const char*> argv;
    for (const std::string& word : words)
        argv.push_back(word.c_str());
    // The pointer array ends with this function, and the tests read the words afterwards, so the
    // store can't rely on it.
    cdl_init(static_cast<int>(argv.size()), argv.data());
}

TEST(cmdline, before_a_search_the_parameter_is_the_whole_line)
{
    init({"morvane", "-nocpu", "x"});
    EXPECT_EQ(cdl_argc(), 3u);
    EXPECT_STREQ(cdl_argv(0), "morvane");
}

TEST(cmdline, load_and_exec_take_the_words_up_to_the_next_option)
{
    init({"morvane", "-load", "lib/a", "lib/b", "-exec", "lib/game"});
    // The search starts at word 1, behind the program name. The parameter counts the option
    // itself, so "-load" with two paths gives 3.
    EXPECT_EQ(cdl_param("-load", 1), 1u);
    EXPECT_EQ(cdl_argc(), 3u);
    EXPECT_STREQ(cdl_argv(0), "-load");
    EXPECT_STREQ(cdl_argv(1), "lib/a");
    EXPECT_STREQ(cdl_argv(2), "lib/b");
    EXPECT_EQ(cdl_param("-exec", 1), 4u);
    EXPECT_EQ(cdl_argc(), 2u);
    EXPECT_STREQ(cdl_argv(1), "lib/game");
    EXPECT_EQ(cdl_argv(2), nullptr);
}

TEST(cmdline, missing_option_gives_none_and_an_empty_parameter)
{
    init({"morvane", "-load", "lib/a"});
    EXPECT_EQ(cdl_param("-nocpu", 1), ~0u);
    // A failed search empties the parameter; it doesn't go back to the whole line.
    EXPECT_EQ(cdl_argc(), 0u);
    EXPECT_EQ(cdl_argv(0), nullptr);
    // Matching is exact: case and whole word.
    EXPECT_EQ(cdl_param("-LOAD", 1), ~0u);
    EXPECT_EQ(cdl_param("-loa", 1), ~0u);
    // A start beyond the words finds nothing.
    EXPECT_EQ(cdl_param("-load", 7), ~0u);
    EXPECT_EQ(cdl_argc(), 0u);
}

TEST(cmdline, option_given_twice_is_found_again_from_behind_the_first)
{
    init({"morvane", "-env", "a=1", "-env", "b=2", "c=3"});
    unsigned first = cdl_param("-env", 1);
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(cdl_argc(), 2u);
    // Starting at first itself would find the same "-env" again.
    unsigned second = cdl_param("-env", first + 1);
    EXPECT_EQ(second, 3u);
    EXPECT_EQ(cdl_argc(), 3u);
    EXPECT_STREQ(cdl_argv(2), "c=3");
    EXPECT_EQ(cdl_param("-env", second + 1), ~0u);
}

TEST(cmdline, negative_number_ends_the_parameter)
{
    init({"morvane", "-map", "-5", "x"});
    EXPECT_EQ(cdl_param("-map", 1), 1u);
    // "-5" begins with '-', so it counts as an option: "-map" is left alone, and "-5" takes "x".
    EXPECT_EQ(cdl_argc(), 1u);
    EXPECT_EQ(cdl_param("-5", 1), 2u);
    EXPECT_EQ(cdl_argc(), 2u);
}

TEST(cmdline, words_past_the_128th_are_not_kept)
{
    std::vector<std::string> words = {"morvane"};
    for (int i = 1; i < 127; ++i)
        words.push_back("w" + std::to_string(i));
    words.push_back("-last");  // word 127, the 128th
    words.push_back("-lost");  // word 128
    words.push_back("y");
    init(words);
    EXPECT_EQ(cdl_argc(), 130u);  // until the first search: the whole line as given
    // The count can exceed what is readable: 130 words were given, but only 0 to 127 are kept.
    EXPECT_EQ(cdl_argv(128), nullptr);
    EXPECT_EQ(cdl_param("-last", 1), 127u);
    EXPECT_EQ(cdl_argc(), 1u);
    EXPECT_EQ(cdl_param("-lost", 1), ~0u);
    EXPECT_EQ(cdl_param("y", 1), ~0u);
}

TEST(cmdline, words_that_overflow_the_store_are_not_kept)
{
    struct warnings_t : morva::message_handler_t {
        void process_message(const morva::string&, morva::message_t::type_t type) override
        {
            // The comparison adds 1 for a warning and 0 for other types.
            count += type == morva::message_t::WARNING;
        }
        int count = 0;
    } warnings;
    // Nine words of 255 characters fill 2304 bytes: only eight fit in 2048.
    std::vector<std::string> words = {"morvane"};
    for (char c = 'a'; c < 'a' + 9; ++c)
        words.push_back("-" + std::string(254, c));
    // The program name takes 8 bytes with its terminator and each long word 256. Seven long words
    // reach 8 + 7 * 256 = 1800; the eighth would need 2056. Words 8 and 9 are both dropped, with a
    // single warning.
    init(words);
    EXPECT_EQ(warnings.count, 1);
    EXPECT_EQ(cdl_param(words[7].c_str(), 1), 7u);
    EXPECT_EQ(cdl_param(words[8].c_str(), 1), ~0u);
    EXPECT_EQ(cdl_param(words[9].c_str(), 1), ~0u);
}

}  // namespace

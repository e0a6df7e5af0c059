// argument splitting and dynamic string tests
#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "mvshared/cvar/cvar.h"
#include "mvshared/text/arg.h"
#include "mvshared/text/dstring.h"
#include "tests/morvane/host_test_support.h"

using namespace morva;

namespace {

// The words are copied out because args ends with this call. They are returned even when
// do_separate fails, which lets the limits test look at what was kept; ok carries the result
// separately.
std::vector<std::string> split(const char* text, bool expand = true, bool* ok = nullptr)
{
    arg_t args;
    bool result = args.do_separate(text, ' ', -1, expand);
    if (ok)
        *ok = result;
    std::vector<std::string> words;
    for (unsigned i = 0; i < args.count(); ++i)
        words.push_back(args[i]);
    return words;
}

using words_t = std::vector<std::string>;

class arg_test_t : public host_test_t {
protected:
    void SetUp() override
    {
        host_test_t::SetUp();
        // Registered for every test so that $r_driver has a value to expand to. The record is a
        // member of the fixture, so TearDown takes it out before the object is destroyed.
        _cvar_register_variable(&m_driver, false);
    }
    void TearDown() override
    {
        cvar_unregister_variable(&m_driver);
        host_test_t::TearDown();
    }
    cvar_t m_driver = {"r_driver", "ogldrv", CVAR_TEXT, nullptr, 1, 0};
};

TEST_F(arg_test_t, splitting_table)
{
    // Quotes group characters but do not end a word, so 'a b'c is one word. Single quotes also
    // stop expansion. An unknown variable leaves an empty word, as "" does, so later words keep
    // their positions.
    struct case_t {
        const char* text;
        bool expand;
        words_t words;
    } cases[] = {
        {"set r_mode \"800 x 600\"", true, {"set", "r_mode", "800 x 600"}},
        {"a  b", true, {"a", "b"}},
        {"a\tb", true, {"a", "b"}},
        {"'a b'c", true, {"a bc"}},
        {"x$r_driver", true, {"xogldrv"}},
        {"${r_driver}y", true, {"ogldrvy"}},
        {"x$r_driver ${r_driver}y", false, {"x$r_driver", "${r_driver}y"}},
        {"'$r_driver'", true, {"$r_driver"}},
        {"\"say \\\"hi\\\"\"", true, {"say \"hi\""}},
        {"a\\ b", true, {"a b"}},
        {"$nothing_here z", true, {"", "z"}},
        {"\"\" x", true, {"", "x"}},
        {"end\\", true, {"end"}},
        {"   ", true, {}},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(split(c.text, c.expand), c.words) << c.text;
}

TEST_F(arg_test_t, limits_of_words_and_bytes)
{
    std::string many;
    for (int i = 0; i < 128; ++i)
        many += "w ";
    bool ok = false;
    EXPECT_EQ(split(many.c_str(), true, &ok).size(), 128u);
    EXPECT_TRUE(ok);
    // The 129th word is dropped and reported, while the first 128 stay usable.
    many += "extra";
    EXPECT_EQ(split(many.c_str(), true, &ok).size(), 128u);
    EXPECT_FALSE(ok);

    // The limit lies between 2047 and 2048 characters; 2047 with a terminating zero make 2048
    // bytes.
    std::string fits(2047, 'a');
    split(fits.c_str(), true, &ok);
    EXPECT_TRUE(ok);
    std::string too_long(2048, 'a');
    split(too_long.c_str(), true, &ok);
    EXPECT_FALSE(ok);
}

TEST(dstring_test, block_sizes_and_reuse)
{
    dstring_t empty;
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_STREQ(empty.c_str(), "");

    // 23 characters and the terminating zero fill 24 bytes exactly. One more character needs 25
    // and moves the text to a block of 56.
    dstring_t text(std::string(23, 'a').c_str());
    EXPECT_EQ(text.capacity(), 24u);
    text.set(std::string(24, 'b').c_str());
    EXPECT_EQ(text.capacity(), 56u);
    EXPECT_EQ(text.length(), 24u);
    // Kept to show that shorter text, even an empty one, stays in the same block.
    const char* buffer = text.c_str();
    text.set("short");
    EXPECT_EQ(text.c_str(), buffer);
    text.set("");
    EXPECT_EQ(text.c_str(), buffer);
    EXPECT_EQ(text.length(), 0u);
    EXPECT_EQ(dstring_t::block_size(200), 212u);

    char* out = text.get_buf(100);
    strcpy(out, "written");
    // With -1 the length is taken from the text written into the buffer: 7 for "written".
    text.rel_buf(-1);
    EXPECT_EQ(text.length(), 7u);
    EXPECT_STREQ(text.c_str(), "written");
}

}  // namespace

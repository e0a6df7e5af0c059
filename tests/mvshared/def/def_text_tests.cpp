// definition text tests: the parser's cases, the writer's order and form, round trips through files
#include <gtest/gtest.h>

#include <string>

#include "mvshared/def/def_obj.h"
#include "tests/mvshared/def/def_test_support.h"

using namespace morva;

namespace {

// Feeds definition texts to def_pool_t and checks the objects, the messages and the written bytes
// that come out. parse reads from memory, with a directory in which includes are looked up;
// written turns a pool back into text; the file cases use the scratch folder mounted at "/". Round
// trips read into a second pool, so that nothing left in the first can hide a loss. Messages pile
// up in m_messages during a test, so a loop that needs the message of one text clears the entries
// first.
bool parse(def_pool_t* pool, const std::string& text, const char* directory = "")
{
    return pool->read_from(text.data(), unsigned(text.size()), directory);
}

std::string written(const def_pool_t& pool)
{
    string_dyn_t<> out;
    // EXPECT is needed here, since an ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_TRUE(pool.write_to(&out, nullptr, -1));
    return out.c_str();
}

}  // namespace

class def_text : public def_fs_fixture_t {};

TEST_F(def_text, empty_and_comment_only_texts_parse_into_empty_pools)
{
    def_pool_t pool;
    EXPECT_TRUE(parse(&pool, ""));
    EXPECT_EQ(pool.get_count(), 0u);
    EXPECT_TRUE(parse(&pool, "# only a comment"));
    EXPECT_TRUE(parse(&pool, "// another comment\r\n\r\n"));
    EXPECT_EQ(pool.get_count(), 0u);
    EXPECT_TRUE(m_messages.entries.empty()) << m_messages.all();

    // Zero bytes are a valid text in memory but an error as a file, with a message that differs
    // from the one for a missing file.
    write_native("empty.def", "");
    EXPECT_FALSE(pool.read_from_file("/empty.def"));
    EXPECT_TRUE(m_messages.has("The file '/empty.def' is malformed - it has zero size."));
    EXPECT_FALSE(pool.read_from_file("/missing.def"));
    EXPECT_TRUE(m_messages.has("Can not open file '/missing.def'."));
}

TEST_F(def_text, pairs_nesting_inheritance_and_merging)
{
    def_pool_t pool;
    // The second "def a" adds to the existing object instead of replacing it: x, y and the base
    // all remain. Values may stand without quotes, as red and v_1.2 do, and a name may hold dots,
    // hyphens and parentheses.
    ASSERT_TRUE(parse(&pool,
                      "def base { size:\"1\" color:red }\n"
                      "def a : base { x:\"1\" def inner { deep:\"yes\" } }\n"
                      "def a { y:\"2\" }\n"
                      "def b:/a { }\n"
                      "def odd.name-(1) { k:v_1.2 }\n"))
        << m_messages.all();
    def_obj_t* a = pool.find("a");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->get_value("x"), "1");
    EXPECT_STREQ(a->get_value("y"), "2");
    EXPECT_STREQ(a->get_value("size"), "1");
    EXPECT_STREQ(pool.find("base")->get_value("color"), "red");
    // A dot in the name given to find steps into a nested object.
    EXPECT_STREQ(pool.find("a.inner")->get_value("deep"), "yes");
    EXPECT_TRUE(pool.find("b")->based_on("/a"));
    // Inheritance is followed through more than one step: b is based on a, which is based on base.
    // The nested inner of a is likewise found through b.
    EXPECT_TRUE(pool.find("b")->based_on("base"));
    EXPECT_STREQ(pool.find("b.inner")->get_value("deep"), "yes");
}

TEST_F(def_text, a_missing_parent_fails_and_keeps_the_existing_object)
{
    def_pool_t pool;
    EXPECT_FALSE(parse(&pool, "def a { x:\"1\" }\ndef a:b { y:\"2\" }"));
    EXPECT_TRUE(m_messages.has("[def parse] (mem buffer):2 inheritance from non-existing object 'b'"));
    ASSERT_EQ(pool.get_count(), 1u);
    EXPECT_STREQ(pool.find("a")->get_value("x"), "1");
    EXPECT_EQ(pool.find("a")->get_bases(), nullptr);

    EXPECT_FALSE(parse(&pool, "def c:b { }"));
    // The object a from the first text is gone as well, because a read starts by emptying the
    // pool.
    EXPECT_EQ(pool.get_count(), 0u);  // the new object is discarded
}

TEST_F(def_text, scanner_problems_are_reported_and_skipped)
{
    def_pool_t pool;
    // A character the scanner does not know costs a message but not the parse: the comma is
    // dropped and y behind it is still read.
    ASSERT_TRUE(parse(&pool, "def a { x:\"1\", y:\"2\" = }"));
    EXPECT_TRUE(m_messages.has("[def scan] (mem buffer):1 unknown token : ','"));
    EXPECT_TRUE(m_messages.has("[def scan] (mem buffer):1 unknown token : '='"));
    EXPECT_STREQ(pool.find("a")->get_value("y"), "2");
}

TEST_F(def_text, syntax_errors_end_the_parse)
{
    // The fourth text fails because a pair follows a nested object; pairs have to come first. The
    // last one fails in the scanner and not in the grammar, which is why two messages are accepted
    // below.
    const char* texts[] = {
        "def a { x:\"1\" ", "def { }", "def a { x }", "def a { def b { } y:\"1\" }", "def a { } extdefs \"x\"",
        "}", "def a . { }", "def a { x:\"unterminated }",
    };
    for (const char* text : texts) {
        def_pool_t pool;
        // Without this, the message of an earlier text would satisfy the check for a later one.
        m_messages.entries.clear();
        EXPECT_FALSE(parse(&pool, text)) << text;
        EXPECT_TRUE(m_messages.has("syntax error") || m_messages.has("unterminated string constant")) << text;
    }
}

TEST_F(def_text, a_long_value_is_kept_at_8191_characters_with_one_error)
{
    def_pool_t pool;
    std::string value(9000, 'v');
    ASSERT_TRUE(parse(&pool, "def a { long:\"" + value + "\" next:\"ok\" }"));
    // The buffer of 8192 bytes holds 8191 characters and the terminator. The other 809 of the 9000
    // are skipped up to the closing quote, so next is still read as a pair, and they cause one
    // message together.
    EXPECT_EQ(std::string(pool.find("a")->get_value("long")), std::string(8191, 'v'));
    EXPECT_STREQ(pool.find("a")->get_value("next"), "ok");
    EXPECT_EQ(m_messages.count_of("string length exceeds buffer size (8192 bytes)"), 1u);
}

TEST_F(def_text, nesting_stops_at_32_levels)
{
    auto nested = [](unsigned levels) {
        std::string text;
        for (unsigned i = 0; i < levels; ++i)
            text += "def n" + std::to_string(i) + " { ";
        // The replace swaps the whole string of blanks for one closing brace per level, so
        // nested(2) gives "def n0 { def n1 { }}".
        return text + std::string(levels * 2, ' ').replace(0, std::string::npos, levels, '}');
    };
    def_pool_t pool;
    EXPECT_TRUE(parse(&pool, nested(32))) << m_messages.all();
    EXPECT_FALSE(parse(&pool, nested(33)));
    EXPECT_TRUE(m_messages.has("dpair stack overflow"));
}

TEST_F(def_text, values_with_quotes_and_backslashes_survive_a_write_and_a_read)
{
    def_pool_t pool;
    def_obj_t* o = pool.new_object("o");
    pool.add_object(o);
    // The hard cases are a quote, a backslash as the last character, which must not swallow the
    // closing quote, a backslash directly before a quote, and a line break inside a value.
    const char* values[] = {"say \"hi\"", "C:\\path\\", "\\\"", "line\r\nbreak", "plain"};
    for (unsigned i = 0; i < std::size(values); ++i)
        o->set_value(("k" + std::to_string(i)).c_str(), values[i]);
    ASSERT_TRUE(pool.write_to_file("/quoted.def"));
    def_pool_t back;
    ASSERT_TRUE(back.read_from_file("/quoted.def")) << m_messages.all();
    for (unsigned i = 0; i < std::size(values); ++i)
        EXPECT_STREQ(back.find("o")->get_value(("k" + std::to_string(i)).c_str()), values[i]);

    // A backslash before any other character stands for itself, as older files have it.
    ASSERT_TRUE(parse(&back, "def p { path:\"data\\textures\\a.tga\" }"));
    EXPECT_STREQ(back.find("p")->get_value("path"), "data\\textures\\a.tga");
}

TEST_F(def_text, the_writer_sorts_without_case_and_ends_lines_with_crlf)
{
    def_pool_t pool;
    ASSERT_TRUE(parse(&pool, "def b { z:\"1\" A:\"2\" } def base { } def A { } def x:base { def n { k:\"v\" } }"));
    // Names and keys come back in lower case, so "def A" is written as "def a" and sorts before b.
    // Nested objects are indented by one more tab.
    EXPECT_EQ(written(pool),
              "def a {\r\n}\r\n"
              "def b {\r\n\ta:\"2\"\r\n\tz:\"1\"\r\n}\r\n"
              "def base {\r\n}\r\n"
              "def x:base {\r\n\tdef n {\r\n\t\tk:\"v\"\r\n\t}\r\n}\r\n");
}

TEST_F(def_text, a_parent_is_written_before_a_child_that_sorts_first)
{
    def_pool_t pool;
    ASSERT_TRUE(parse(&pool, "def zparent { k:\"1\" } def achild:zparent { }"));
    std::string text = written(pool);
    // By name alone achild would come first, but the reader refuses a parent it has not met yet,
    // so such a file could not be read back.
    EXPECT_LT(text.find("def zparent"), text.find("def achild:zparent"));
    def_pool_t back;
    ASSERT_TRUE(parse(&back, text)) << m_messages.all();
    EXPECT_STREQ(back.find("achild")->get_value("k"), "1");
}

TEST_F(def_text, files_are_replaced_whole_and_an_empty_pool_leaves_no_file)
{
    def_pool_t pool;
    ASSERT_TRUE(parse(&pool, "def keys { fire:\"space\" }"));
    ASSERT_TRUE(pool.write_to_file("/home/controls.def"));
    EXPECT_EQ(read_native("home/controls.def"), "def keys {\r\n\tfire:\"space\"\r\n}\r\n");
    EXPECT_FALSE(native_exists("home/controls.def.tmp"));

    def_pool_t empty;
    // Writing an empty pool deletes the old file, and succeeds when there is none. A file of zero
    // size could not be read again.
    ASSERT_TRUE(empty.write_to_file("/home/controls.def"));
    EXPECT_FALSE(native_exists("home/controls.def"));
    ASSERT_TRUE(empty.write_to_file("/nothing.def"));
    EXPECT_FALSE(native_exists("nothing.def"));
}

TEST_F(def_text, includes_insert_files_and_refuse_cycles_and_missing_files)
{
    write_native("defs/common.def", "def shared { from:\"include\" }\n@include \"more.def\"\n");
    write_native("defs/more.def", "def more { }\n");
    write_native("self.def", "def s { }\n@include \"self.def\"\n");
    def_pool_t pool;
    // The included text takes effect where the directive stands, so shared already exists when own
    // names it as its parent.
    ASSERT_TRUE(parse(&pool, "@include \"common.def\"\ndef own:shared { }\n", "/defs")) << m_messages.all();
    EXPECT_STREQ(pool.find("own")->get_value("from"), "include");
    EXPECT_NE(pool.find("more"), nullptr);

    // A file that can't be loaded is reported and passed over; the parse goes on and still
    // succeeds.
    ASSERT_TRUE(parse(&pool, "@include \"missing.def\"\ndef after { }", "/defs"));
    EXPECT_TRUE(m_messages.has("[def scan] (mem buffer):1 can't load : /defs/missing.def"));
    EXPECT_NE(pool.find("after"), nullptr);

    ASSERT_TRUE(pool.read_from_file("/self.def"));  // relative to the root
    EXPECT_TRUE(m_messages.has("[def scan] /self.def:2 include cycle : /self.def")) << m_messages.all();

    // Paths leave the union's rules to the file system: ".." is refused there.
    ASSERT_TRUE(parse(&pool, "@include \"../etc/passwd\"\n", "/defs"));
    EXPECT_TRUE(m_messages.has("can't load : /defs/../etc/passwd"));
}

TEST_F(def_text, includes_nested_too_deeply_end_the_input)
{
    // Each file includes the next one, 40 deep.
    for (unsigned i = 0; i < 40; ++i)
        write_native("d/f" + std::to_string(i) + ".def",
                     "def o" + std::to_string(i) + " { }\n@include \"f" + std::to_string(i + 1) + ".def\"\n");
    def_pool_t pool;
    // The buffer includes f0, which includes f1, and so on. After f31, the 32nd file, the include
    // of f32 is refused, so o31 exists and o32 does not. The parse still counts as a success.
    EXPECT_TRUE(parse(&pool, "@include \"f0.def\"\n", "/d"));
    EXPECT_TRUE(m_messages.has("include nested too deeply"));
    EXPECT_NE(pool.find("o31"), nullptr);
    EXPECT_EQ(pool.find("o32"), nullptr);
}

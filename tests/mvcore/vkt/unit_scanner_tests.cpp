// unit text scanner: value forms, comments, includes and located reports
#include "mvcore/units/unit_scanner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "../message_capture.h"
#include "../ufs/fs_test_support.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"

using namespace morva;

namespace {

// A scanner over a text of a file "t.vkt" read from native paths.
struct scan_t {
    // The scanner is handed a pointer into this string, so the string is declared first: members
    // are destroyed in reverse order, and the text outlives the scanner that reads it.
    std::string text;
    std::unique_ptr<unit_scanner_t> scanner;
    explicit scan_t(const std::string& t, fs_realm_t realm = FS_REALM_SYSTEM, const char* name = "t.vkt") : text(t)
    {
        // The size is passed beside the pointer. The name and realm matter beyond reports: an
        // include is resolved against the directory of the name, and the realm decides whether
        // absolute include paths are allowed.
        scanner.reset(new unit_scanner_t(string(name), realm, text.data(), static_cast<uint32_t>(text.size())));
    }
    unit_scanner_t* operator->() { return scanner.get(); }
};

float bits_float(uint32_t bits)
{
    // Copying the bytes keeps the exact bit pattern and avoids reading a uint32_t through a float
    // pointer, which the language does not allow.
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

}  // namespace

TEST(unit_scanner, vectors_and_quaternions)
{
    {
        // Spaces, line feeds and comments may stand between the parts of a vector. The four reals
        // of the third item use different forms: no leading digit, an exponent, an f suffix, and
        // raw bits after &, where 3f800000 is 1.0f. A quaternion has a semicolon after its first
        // component and commas after that.
        scan_t s("(1, 2) ( 1 , /* c */ 2 ,\n 3 ) (.5,-1e2,2.5f,&3f800000) (1; 2, 3, 4)");
        vec_t<float, 2> v2;
        vec_t<float, 3> v3;
        vec_t<float, 4> v4;
        quat_t q;
        ASSERT_TRUE(s->scan_vec2(&v2));
        EXPECT_EQ(v2[0], 1.0f);
        EXPECT_EQ(v2[1], 2.0f);
        ASSERT_TRUE(s->scan_vec3(&v3));
        EXPECT_EQ(v3[2], 3.0f);
        ASSERT_TRUE(s->scan_vec4(&v4));
        EXPECT_EQ(v4[0], 0.5f);
        EXPECT_EQ(v4[1], -100.0f);
        EXPECT_EQ(v4[2], 2.5f);
        EXPECT_EQ(v4[3], 1.0f);
        ASSERT_TRUE(s->scan_quat(&q));
        EXPECT_EQ(q, quat_t(1, 2, 3, 4));
        EXPECT_TRUE(s->scan_eof());
    }
    // Each row breaks the punctuation at one place. The report names the whole value that was
    // expected, but quotes just the item where the scan stopped: for "(1 2)" that is '2', which
    // stands where the comma belongs.
    struct bad_t {
        const char* text;
        int kind;  // 2: 2D vector, 4: quaternion
        const char* found;
    } bad[] = {
        {"(1 2)", 2, "Expecting 2D vector, found '2'"},
        {"(1, 2, 3)", 2, "Expecting 2D vector, found ','"},
        {"(1; 2)", 2, "Expecting 2D vector, found ';'"},
        {"(1, 2, 3, 4)", 4, "Expecting quaternion, found ','"},
        {"(1; 2; 3, 4)", 4, "Expecting quaternion, found ';'"},
        {"(1; 2, x, 4)", 4, "Expecting quaternion, found 'x'"},
    };
    for (const bad_t& b : bad) {
        // A fresh capture for each row keeps the report of an earlier row from satisfying the
        // checks of this one.
        message_capture_t messages;
        scan_t s(b.text);
        vec_t<float, 2> v2;
        quat_t q;
        EXPECT_FALSE(b.kind == 2 ? s->scan_vec2(&v2) : s->scan_quat(&q)) << b.text;
        EXPECT_TRUE(messages.has(b.found)) << b.text << "\n" << messages.all();
        EXPECT_TRUE(messages.has("[unit] File 't.vkt', line 1:")) << b.text;
    }
}

TEST(unit_scanner, reals)
{
    struct case_t {
        const char* text;
        bool ok;
        float value;
        // An f suffix belongs to the number only after a dot or an exponent, so "1.0f" and "+3e2F"
        // are taken whole while "1f" gives 1 and leaves "f". An e with no digits after it is left
        // over in the same way. Raw bits need exactly eight hex digits; seven or nine are refused.
        const char* after;  // what is left for the next item
    } cases[] = {
        {"&3F800000", true, 1.0f, ""},
        {"1.0f", true, 1.0f, ""},
        {"1", true, 1.0f, ""},
        {"-.25", true, -0.25f, ""},
        {"+3e2F", true, 300.0f, ""},
        {"&3f80000", false, 0, ""},
        {"&3f8000001", false, 0, ""},
        {"1f", true, 1.0f, "f"},
        {"1e", true, 1.0f, "e"},
        {".", false, 0, ""},
        {"abc", false, 0, ""},
    };
    for (const case_t& c : cases) {
        message_capture_t messages;
        scan_t s(c.text);
        float value = 0;
        EXPECT_EQ(s->scan_real(&value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
            // A scan can succeed and still leave text behind. The end-of-file check tells the two
            // cases apart, and its report shows precisely which characters were left.
            if (*c.after) {
                EXPECT_FALSE(s->scan_eof());
                EXPECT_TRUE(messages.has(std::string("Expecting end of file, found '") + c.after + "'")) << messages.all();
            } else {
                EXPECT_TRUE(s->scan_eof()) << c.text;
            }
        } else {
            EXPECT_TRUE(messages.has("Expecting real number")) << c.text;
        }
    }
    // Raw bits can give values that the decimal forms in this test do not: 7f800000 is infinity,
    // 7fc00000 is a NaN and 80000000 is negative zero.
    scan_t extreme("&7f800000 &7fc00000 &80000000");
    float inf = 0, nan = 0, negative_zero = 0;
    ASSERT_TRUE(extreme->scan_real(&inf) && extreme->scan_real(&nan) && extreme->scan_real(&negative_zero));
    EXPECT_TRUE(std::isinf(inf));
    EXPECT_TRUE(std::isnan(nan));
    // Negative zero compares equal to zero, so the sign has to be read with signbit; the equality
    // check below would hold for either zero.
    EXPECT_TRUE(std::signbit(negative_zero));
    EXPECT_EQ(bits_float(0x80000000u), negative_zero);
}

TEST(unit_scanner, decimal_reals_round_as_the_c_library_rounds_them)
{
    // Short decimals are converted without the library; long ones, large powers of ten
    // and digits past 53 bits take the library's path. Both must give its float.
    const char* texts[] = {"0.1",
                           "0.3",
                           "-0",
                           "-0.0",
                           "16777217",
                           "9007199254740993",
                           "1e22",
                           "1e23",
                           "2.5e-10",
                           "1e-45",
                           "3.4028235e38",
                           "0.000000000000000000000000123",
                           "123456789012345678901234567890",
                           "0.1000000000000000055511151231257827",
                           "1234567890123456789.5"};
    for (const char* text : texts) {
        scan_t s(text);
        float value = 0;
        ASSERT_TRUE(s->scan_real(&value)) << text;
        // The expected value is rounded twice, first to double and then to float. For example
        // 16777217 is 2^24 + 1, which a double holds exactly; as a float it lies halfway between
        // two neighbours and becomes 16777216, the even one.
        float expected = static_cast<float>(strtod(text, nullptr));
        // Bytes are compared instead of values so that "-0" must keep its sign, which == would
        // ignore.
        EXPECT_EQ(memcmp(&value, &expected, sizeof(value)), 0) << text << ": " << value << " " << expected;
    }
}

TEST(unit_scanner, integers)
{
    // The first five items are read as signed and the last four as unsigned. The hex prefix is
    // accepted in either case, and so is the word nil, which scan_uint turns into a value with all
    // bits set. A leading plus is allowed for both.
    scan_t s("-12 +7 0x1F 0X10 99999999999999999999 nil NiLu 0x10 +5");
    int64_t i = 0;
    uint64_t u = 0;
    ASSERT_TRUE(s->scan_int(&i));
    EXPECT_EQ(i, -12);
    ASSERT_TRUE(s->scan_int(&i));
    EXPECT_EQ(i, 7);
    ASSERT_TRUE(s->scan_int(&i));
    EXPECT_EQ(i, 31);
    ASSERT_TRUE(s->scan_int(&i));
    EXPECT_EQ(i, 16);
    ASSERT_TRUE(s->scan_int(&i));
    EXPECT_EQ(i, INT64_MAX);  // out of range saturates
    ASSERT_TRUE(s->scan_uint(&u));
    EXPECT_EQ(u, ~0ull);
    ASSERT_TRUE(s->scan_uint(&u));
    EXPECT_EQ(u, ~0ull);
    ASSERT_TRUE(s->scan_uint(&u));
    EXPECT_EQ(u, 16u);
    ASSERT_TRUE(s->scan_uint(&u));
    EXPECT_EQ(u, 5u);

    // An integer item is judged as a whole: "12ab" is refused and quoted in full, whereas
    // scan_real takes the 1 of "1f" and leaves the rest. The wording also depends on how far the
    // item got: "x" does not start like a number, while "12ab" does and fails later.
    struct bad_t {
        const char* text;
        bool is_unsigned;
        const char* report;
    } bad[] = {
        {"-3", true, "Expecting unsigned value, found '-3'"},
        {"x", false, "Expecting integral value, found 'x'"},
        {"12ab", false, "Expecting integer number, found '12ab'"},
        {"1.5", true, "Expecting positive integer number, found '1.5'"},
        {"12ab", true, "Expecting positive integer number, found '12ab'"},
    };
    for (const bad_t& b : bad) {
        message_capture_t messages;
        scan_t t(b.text);
        EXPECT_FALSE(b.is_unsigned ? t->scan_uint(&u) : t->scan_int(&i)) << b.text;
        EXPECT_TRUE(messages.has(b.report)) << b.text << "\n" << messages.all();
    }
}

TEST(unit_scanner, booleans_and_enumerations)
{
    scan_t s("\"yes\" No TRUE 0 1 false");
    bool expected[] = {true, false, true, false, true, false};
    for (bool e : expected) {
        // Starting from the opposite value makes a scan that returns true without writing its
        // result fail the comparison.
        bool b = !e;
        ASSERT_TRUE(s->scan_bool(&b));
        EXPECT_EQ(b, e);
    }
    {
        message_capture_t messages;
        scan_t t("2");
        bool b;
        EXPECT_FALSE(t->scan_bool(&b));
        EXPECT_TRUE(messages.has("Expecting Boolean value, found '2'"));
    }
    // An item that reads completely as a number, decimal or hex, gives a value; anything else
    // gives a symbol. So "4x" is a symbol here although it starts with a digit, and a quoted item
    // may hold a space.
    scan_t e("radio -3 12 \"a b\" 0x10 4x");
    unit_scan_enum_t v;
    ASSERT_TRUE(e->scan_enum(&v));
    EXPECT_TRUE(v.is_symbol);
    EXPECT_STREQ(v.symbol.c_str(), "radio");
    ASSERT_TRUE(e->scan_enum(&v));
    EXPECT_FALSE(v.is_symbol);
    EXPECT_EQ(v.value, -3);
    ASSERT_TRUE(e->scan_enum(&v));
    EXPECT_EQ(v.value, 12);
    ASSERT_TRUE(e->scan_enum(&v));
    EXPECT_TRUE(v.is_symbol);
    EXPECT_STREQ(v.symbol.c_str(), "a b");
    ASSERT_TRUE(e->scan_enum(&v));
    EXPECT_FALSE(v.is_symbol);
    EXPECT_EQ(v.value, 16);
    ASSERT_TRUE(e->scan_enum(&v));
    EXPECT_TRUE(v.is_symbol);
    EXPECT_STREQ(v.symbol.c_str(), "4x");
}

TEST(unit_scanner, strings_and_escapes)
{
    // After C++ unescaping, the last item holds the scanner's own escapes for a quote, a
    // backslash, a line feed, a carriage return and two hex codes (41 is A, 7e is ~), followed by
    // a real line feed, which a quoted string may contain.
    scan_t s("abc_1.x \"\" \"q\\\"b\\\\s\\n\\r\\x41\\x7e\nz\"");
    string_dyn_t<> out;
    bool quoted = false;
    ASSERT_TRUE(s->scan_string(&out, &quoted));
    EXPECT_STREQ(out.c_str(), "abc_1.x");
    EXPECT_FALSE(quoted);
    ASSERT_TRUE(s->scan_string(&out, &quoted));
    EXPECT_STREQ(out.c_str(), "");
    // The quoted flag is what separates an explicit empty string from a bare word; the next call
    // shows that the argument may be omitted.
    EXPECT_TRUE(quoted);
    ASSERT_TRUE(s->scan_string(&out));
    EXPECT_STREQ(out.c_str(), "q\"b\\s\n\rA~\nz");
    EXPECT_TRUE(s->scan_eof());

    // An unknown escape reports the item being read, with its location.
    message_capture_t messages;
    scan_t bad("\n\"a\\qb\"");
    EXPECT_FALSE(bad->scan_string(&out));
    EXPECT_TRUE(messages.has("[unit] File 't.vkt', line 2:"));
    EXPECT_TRUE(messages.has("Expecting string value, found '\\q'")) << messages.all();
}

TEST(unit_scanner, names_and_index_parts)
{
    scan_t s("ui::window : main.frame_1 { count [ 2 ] : items[]: \"\" }");
    string_dyn_t<> out;
    ASSERT_TRUE(s->scan_type_name(&out));
    EXPECT_STREQ(out.c_str(), "ui::window");
    ASSERT_TRUE(s->scan_colon());
    ASSERT_TRUE(s->scan_unit_name(&out));
    EXPECT_STREQ(out.c_str(), "main.frame_1");
    ASSERT_TRUE(s->scan_open());
    ASSERT_TRUE(s->scan_attribute_name(&out));
    EXPECT_STREQ(out.c_str(), "count");
    bool present = false;
    uint32_t index = 0;
    // The index is optional, so success alone says little: present tells whether brackets were
    // there. Empty brackets give UNIT_SCAN_APPEND in place of a number.
    ASSERT_TRUE(s->scan_index(&present, &index));
    EXPECT_TRUE(present);
    EXPECT_EQ(index, 2u);
    ASSERT_TRUE(s->scan_colon());
    ASSERT_TRUE(s->scan_attribute_name(&out));
    ASSERT_TRUE(s->scan_index(&present, &index));
    EXPECT_EQ(index, UNIT_SCAN_APPEND);
    ASSERT_TRUE(s->scan_colon());
    bool quoted = false;
    ASSERT_TRUE(s->scan_unit_name(&out, &quoted));
    EXPECT_TRUE(quoted);
    EXPECT_STREQ(out.c_str(), "");
    // At a closing brace the call succeeds with an empty name and consumes the brace, as the
    // end-of-file check after it shows. A caller can therefore loop over attributes until the name
    // is empty.
    ASSERT_TRUE(s->scan_attribute_name(&out));
    EXPECT_STREQ(out.c_str(), "");  // the closing brace
    EXPECT_TRUE(s->scan_eof());

    scan_t plain("name : x");
    ASSERT_TRUE(plain->scan_attribute_name(&out));
    // With no bracket the call still returns true and consumes nothing that matters, so the colon
    // is there for the next call.
    ASSERT_TRUE(plain->scan_index(&present, &index));
    EXPECT_FALSE(present);
    EXPECT_TRUE(plain->scan_colon());
}

TEST(unit_scanner, comments)
{
    {
        // A block comment holding "/*", "//" and an include ends at its first "*/".
        scan_t s("/* a /* b // c\n@include \"x\"\n*/ 5 # note\n// more\n");
        int64_t i = 0;
        ASSERT_TRUE(s->scan_int(&i));
        EXPECT_EQ(i, 5);
        EXPECT_TRUE(s->scan_eof());
    }
    {
        message_capture_t messages;
        scan_t s("/* a /* b */ */ 5");
        int64_t i = 0;
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("Expecting integral value, found '*'"));
    }
    {
        // A comment on the last line needs its line feed.
        message_capture_t messages;
        scan_t s("5\n\n// last");
        int64_t i = 0;
        ASSERT_TRUE(s->scan_int(&i));
        EXPECT_FALSE(s->scan_eof());
        EXPECT_TRUE(messages.has("[unit] File 't.vkt', line 3:"));
        EXPECT_TRUE(messages.has("Expecting end of file, found '/'")) << messages.all();
    }
    {
        message_capture_t messages;
        scan_t s("  # only\n");
        int64_t i = 0;
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("Unexpected end of file."));
        EXPECT_TRUE(messages.has("[unit] File 't.vkt', line 2:"));
    }
}

// Points the system file root at the fixture's directory, so that short names such as "d/part.vkt"
// in includes and in reports refer to the files written by the test.
class unit_scanner_include_t : public fs_test::fs_fixture_t {
protected:
    void SetUp() override
    {
        fs_fixture_t::SetUp();
        sysfs_change_root(string(m_dir.c_str()));
    }
    void TearDown() override
    {
        // The root is set through a free function and would outlast the fixture, so it is put back
        // before the base class tears down.
        sysfs_change_root(string::EMPTY);
        fs_fixture_t::TearDown();
    }
};

TEST_F(unit_scanner_include_t, included_errors_carry_both_locations)
{
    write_native("d/part.vkt", "1\n2\nx\n");
    message_capture_t messages;
    // The include is found as "d/part.vkt" because its name is taken relative to the including
    // file "d/top.vkt". The three good reads give 0 from the top file, then 1 and 2 from the part.
    scan_t s("0\n@include \"part.vkt\"\n3\n", FS_REALM_SYSTEM, "d/top.vkt");
    int64_t i = 0;
    for (int n = 0; n < 3; n++)
        ASSERT_TRUE(s->scan_int(&i)) << messages.all();
    EXPECT_EQ(i, 2);
    EXPECT_FALSE(s->scan_int(&i));
    // Stops the test before the subtraction below, which would wrap around for fewer than three
    // entries because the size is unsigned.
    ASSERT_GE(messages.entries.size(), 3u);
    size_t first = messages.entries.size() - 3;
    EXPECT_EQ(messages.entries[first].text, "[unit] File 'd/part.vkt', line 3:");
    EXPECT_EQ(messages.entries[first + 1].text, "Included at 'd/top.vkt', line 2:");
    EXPECT_EQ(messages.entries[first + 2].text, "Expecting integral value, found 'x'");
}

TEST_F(unit_scanner_include_t, lines_after_an_include_keep_their_numbers)
{
    // The part ends without a line feed, yet its last 2 does not run together with the 3 that
    // follows the include: the reads give 1, 2 and 3.
    write_native("part.vkt", "1\n\n\n2");
    message_capture_t messages;
    scan_t s("@INCLUDE  \"part.vkt\"  \n3\nbad\n");
    int64_t i = 0;
    for (int n = 0; n < 3; n++)
        ASSERT_TRUE(s->scan_int(&i)) << messages.all();
    EXPECT_EQ(i, 3);
    EXPECT_FALSE(s->scan_int(&i));
    EXPECT_TRUE(messages.has("[unit] File 't.vkt', line 3:")) << messages.all();
    // Once the included file is finished, an error is located in the outer file alone, with no
    // trace of the include.
    EXPECT_FALSE(messages.has("Included at"));
}

TEST_F(unit_scanner_include_t, absolute_includes_only_in_the_union)
{
    write_native("abs.vkt", "7\n");
    {
        message_capture_t messages;
        scan_t s("@include \"/abs.vkt\"\n");
        int64_t i = 0;
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("Could not include a file, absolute paths are forbidden: '/abs.vkt'."));
    }
    dir_device_t device(string(m_dir.c_str()), true);
    ASSERT_TRUE(ufs_mount_device(&device, string("/"), 10));
    {
        message_capture_t messages;
        // The absolute name is resolved from the root of the union and not from "/sub", where the
        // including file lies.
        scan_t s("@include \"/abs.vkt\"\n", FS_REALM_UFS, "/sub/t.vkt");
        int64_t i = 0;
        EXPECT_TRUE(s->scan_int(&i)) << messages.all();
        EXPECT_EQ(i, 7);
        EXPECT_TRUE(s->scan_eof());
    }
    // The device is a local object, so it must be unmounted before it goes out of scope. The
    // checks since the mount are EXPECT ones, which do not return early past this call.
    ufs_unmount_device(&device);
}

TEST_F(unit_scanner_include_t, malformed_include_lines)
{
    write_native("a.vkt", "1\n");
    {
        // Reported and skipped: the scan goes on after the line.
        message_capture_t messages;
        scan_t s("@include \"a.vkt\" \"b.vkt\"\n@include\n@include a.vkt\n5\n");
        int64_t i = 0;
        EXPECT_TRUE(s->scan_int(&i));
        // The file a.vkt holds 1, so reading 5 first shows that none of the three bad lines
        // included it.
        EXPECT_EQ(i, 5);
        EXPECT_EQ(messages.count_of("Expecting include file name, found '"), 3u) << messages.all();
        EXPECT_TRUE(messages.has("Expecting include file name, found '\"b.vkt\"'"));
    }
    {
        message_capture_t messages;
        // An include line, like a line comment, needs its line feed; without one it is refused
        // even though the name is well formed.
        scan_t s("@include \"a.vkt\"");
        int64_t i = 0;
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("Expecting include file name, found ''"));
    }
    {
        message_capture_t messages;
        scan_t s("@include \"missing.vkt\"\n1");
        int64_t i = 0;
        // A file that cannot be opened fails the scan although a 1 follows, unlike a malformed
        // include line, which is skipped.
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("Failed to open the file 'missing.vkt'."));
    }
}

TEST_F(unit_scanner_include_t, include_depth_is_limited)
{
    // Seventeen files, each including the next.
    for (int i = 1; i < 17; ++i)
        write_native("f" + std::to_string(i) + ".vkt", "@include \"f" + std::to_string(i + 1) + ".vkt\"\n");
    write_native("f17.vkt", "1\n");
    message_capture_t messages;
    // The scanned text counts as the first file, so f0 to f15 make sixteen and f16 is refused. The
    // error is located in f15, which leaves the fifteen files f0 to f14 for the "Included at"
    // lines.
    scan_t s("@include \"f1.vkt\"\n1", FS_REALM_SYSTEM, "f0.vkt");
    int64_t i = 0;
    EXPECT_FALSE(s->scan_int(&i));
    EXPECT_TRUE(messages.has("Could not include the file 'f16.vkt', includes are nested deeper than 16 files."))
        << messages.all();
    EXPECT_EQ(messages.count_of("Included at 'f"), 15u);
}

TEST_F(unit_scanner_include_t, a_file_being_included_is_refused_by_name)
{
    write_native("self.vkt", "@include \"self.vkt\"\n");
    write_native("d/a.vkt", "1\n@include \"b.vkt\"\n");
    write_native("d/b.vkt", "2\n@include \"a.vkt\"\n");
    {
        message_capture_t messages;
        // The scanned text takes part in the check under its given name, so its first include of
        // "self.vkt" is already a repeat and no file is entered.
        scan_t s("@include \"self.vkt\"\n1", FS_REALM_SYSTEM, "self.vkt");
        int64_t i = 0;
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("Could not include the file 'self.vkt', it is being included already: self.vkt -> "
                                 "self.vkt."))
            << messages.all();
        EXPECT_EQ(messages.count_of("Included at"), 0u) << messages.all();
    }
    {
        message_capture_t messages;
        // The reads give 0, 1 and 2 from top, a and b. Then b asks for "a.vkt", which resolves to
        // "d/a.vkt" and matches a file still open; the report lists the whole chain from the top
        // file to the repeated name.
        scan_t s("0\n@include \"a.vkt\"\n", FS_REALM_SYSTEM, "d/top.vkt");
        int64_t i = 0;
        for (int n = 0; n < 3; n++)
            ASSERT_TRUE(s->scan_int(&i)) << messages.all();
        EXPECT_FALSE(s->scan_int(&i));
        EXPECT_TRUE(messages.has("[unit] File 'd/b.vkt', line 3:")) << messages.all();
        EXPECT_TRUE(messages.has("Could not include the file 'd/a.vkt', it is being included already: d/top.vkt -> "
                                 "d/a.vkt -> d/b.vkt -> d/a.vkt."))
            << messages.all();
    }
}

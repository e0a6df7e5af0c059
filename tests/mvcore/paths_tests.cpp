// paths and character buffers
#include <gtest/gtest.h>

#include <cstring>

#include "mvcore/strings/v_path.h"

using namespace morva;

// Runs tables of inputs through the path helpers, which come in two forms: one writes to string
// objects, the other to plain char buffers. The folder ends at the last separator, and an
// extension is looked for after it. The split functions differ in the extension, which keeps its
// dot in string objects and loses it in buffers. The remaining tests cover character routines:
// trimming, hashing, bounded copies, bit scans and formatting.
TEST(paths, split_into_folder_base_and_extension)
{
    // A dot that opens a bare name counts for both parts: ".cfg" has base and extension ".cfg",
    // while "/x.cfg" gives base "x". In "a\b.c\d" the last dot lies in the folder, so there is no
    // extension.
    struct {
        const char *path, *folder, *base, *extension;
    } cases[] = {
        {"/data/model.tga", "/data", "model", ".tga"},
        {"model", "", "model", ""},
        {".cfg", "", ".cfg", ".cfg"},
        {"a.b.c", "", "a.b", ".c"},
        {"/x.cfg", "", "x", ".cfg"},
        {"a\\b.c\\d", "a\\b.c", "d", ""},
        {"dir/", "dir", "", ""},
        {"", "", "", ""},
    };
    for (const auto& c : cases) {
        // Starting from junk proves that an empty result is written too, not skipped.
        string_dyn_t<> folder("junk"), base("junk"), extension("junk"), name("junk"), folder2("junk");
        v_fnsplit(c.path, &folder, &base, &extension);
        EXPECT_STREQ(folder.c_str(), c.folder) << c.path;
        EXPECT_STREQ(base.c_str(), c.base) << c.path;
        EXPECT_STREQ(extension.c_str(), c.extension) << c.path;
        v_fnsplit(c.path, &folder2, &name);
        EXPECT_STREQ(folder2.c_str(), c.folder) << c.path;
        v_fnsplit(c.path, nullptr, nullptr, nullptr);  // absent outputs are skipped
    }
    string_dyn_t<> name;
    v_fnsplit("model", nullptr, &name);
    EXPECT_STREQ(name.c_str(), "model");
}

TEST(paths, split_into_the_path_itself)
{
    string_dyn_t<> path("/data/model.tga");
    string_dyn_t<> name;
    // The folder output is the input path itself, so the name must come out right although its
    // source gets overwritten.
    v_fnsplit(path, &path, &name);
    EXPECT_STREQ(path.c_str(), "/data");
    EXPECT_STREQ(name.c_str(), "model.tga");
}

TEST(paths, compose)
{
    // A separator is added unless the folder already ends in one of either kind, and a dot unless
    // the extension brings its own. An empty folder gives "/x", not "x".
    struct {
        const char *folder, *base, *extension, *expected;
    } cases[] = {
        {"data/", "x", "", "data/x"},      {"data", "x", "", "data/x"},       {"data", "x", "tga", "data/x.tga"},
        {"data", "x", ".tga", "data/x.tga"}, {"data\\", "x", "", "data\\x"}, {"", "x", "", "/x"},
    };
    for (const auto& c : cases) {
        string_dyn_t<> out;
        EXPECT_TRUE(v_fncompose(&out, c.folder, c.base, c.extension));
        EXPECT_STREQ(out.c_str(), c.expected) << c.folder << " " << c.base;
    }
    string_fixed_t<6> small;
    EXPECT_FALSE(v_fncompose(&small, "data", "x", "tga"));
}

TEST(paths, root_level_paths_split_and_compose_back)
{
    for (const char* path : {"/x.cfg", "/a/b", "/base.qvz"}) {
        string_dyn_t<> folder, name, joined;
        v_fnsplit(path, &folder, &name);
        // "/x.cfg" splits into an empty folder and "x.cfg"; composing puts the slash back. A bare
        // "x.cfg" splits the same way, so the round trip is for paths that contain a separator.
        EXPECT_TRUE(v_fncompose(&joined, folder, name));
        EXPECT_STREQ(joined.c_str(), path);
    }
}

TEST(paths, extensions_and_file_names)
{
    string_dyn_t<> out("junk");
    EXPECT_TRUE(v_get_extension("/d.x/model.tga", &out));
    EXPECT_STREQ(out.c_str(), ".tga");
    // The dot belongs to the folder, so the result is empty yet the call returns true: true does
    // not mean an extension was found.
    EXPECT_TRUE(v_get_extension("/d.x/model", &out));
    EXPECT_STREQ(out.c_str(), "");

    EXPECT_TRUE(v_check_extension("model.tga", ".tga"));
    EXPECT_FALSE(v_check_extension("model.tga", ".TGA"));
    EXPECT_FALSE(v_check_extension("a", "long.ext"));

    struct {
        const char *path, *extension, *expected;
    } changes[] = {
        {"/d/model.tga", ".png", "/d/model.png"},
        {"/d.x/model", ".png", "/d.x/model.png"},
        {"model.a.b", ".c", "model.a.c"},
    };
    for (const auto& c : changes) {
        string_dyn_t<> path(c.path);
        EXPECT_TRUE(v_change_extension(&path, c.extension));
        EXPECT_STREQ(path.c_str(), c.expected);
    }

    string_dyn_t<> path("/d/model.tga");
    EXPECT_TRUE(v_change_filename(&path, "other.png"));
    EXPECT_STREQ(path.c_str(), "/d/other.png");
    // With no folder the new name stands alone, without the slash v_fncompose would add.
    path = "model.tga";
    EXPECT_TRUE(v_change_filename(&path, "x"));
    EXPECT_STREQ(path.c_str(), "x");
}

TEST(paths, separators_and_trailing_slashes)
{
    string_dyn_t<> out("keep");
    // An empty source leaves the destination as it was instead of clearing it.
    v_dos2unix(&out, "");
    EXPECT_STREQ(out.c_str(), "keep");
    EXPECT_EQ(v_dos2unix(&out, "a\\b\\c"), &out);
    EXPECT_STREQ(out.c_str(), "a/b/c");
    v_unix2dos_path(&out);
    EXPECT_STREQ(out.c_str(), "a\\b\\c");
    v_dos2unix_path(&out);
    EXPECT_STREQ(out.c_str(), "a/b/c");

    string_dyn_t<> folder("dir//");
    // One call removes one slash, of either kind.
    v_remove_slash(&folder);
    EXPECT_STREQ(folder.c_str(), "dir/");
    folder = "dir\\";
    v_remove_slash(&folder);
    EXPECT_STREQ(folder.c_str(), "dir");

    char buffer[32] = "keep";
    v_dos2unix(buffer, "");
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(v_dos2unix(buffer, "x\\y"), buffer);
    EXPECT_STREQ(buffer, "x/y");
    v_unix2dos_path(buffer);
    EXPECT_STREQ(buffer, "x\\y");
    v_remove_slash(strcat(buffer, "\\"));
    EXPECT_STREQ(buffer, "x\\y");
    v_dos2unix_path(buffer);
    EXPECT_STREQ(buffer, "x/y");
}

TEST(paths, absolutize)
{
    // A name starting with a slash is kept; otherwise it takes the folder part of the base file,
    // separator included, so "d\a.txt" gives "d\b.txt".
    struct {
        const char *name, *base, *expected;
    } cases[] = {
        {"b.txt", "/dir/a.txt", "/dir/b.txt"},
        {"/c.txt", "/dir/a.txt", "/c.txt"},
        {"b.txt", "a.txt", "b.txt"},
        {"b.txt", "d\\a.txt", "d\\b.txt"},
    };
    for (const auto& c : cases) {
        string_dyn_t<> out;
        EXPECT_TRUE(v_absolutize_filename(&out, c.name, c.base));
        EXPECT_STREQ(out.c_str(), c.expected);
    }
}

TEST(path_buffers, split)
{
    struct {
        const char *path, *folder, *name, *base, *extension;
    } cases[] = {
        {"/data/model.tga", "/data", "model.tga", "model", "tga"},
        {"model.tga", "", "model.tga", "model", "tga"},
        {"model", "", "model", "model", ""},
        {"/x", "", "x", "x", ""},
        {"d.x/model", "d.x", "model", "model", ""},
    };
    for (const auto& c : cases) {
        char folder[64] = "junk", name[64] = "junk", base[64] = "junk", extension[64] = "junk";
        v_fnsplit(c.path, folder, name);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(name, c.name) << c.path;
        // The first call already stored the right folder; without this reset the second could
        // leave it untouched and still pass.
        strcpy(folder, "junk");
        v_fnsplit(c.path, folder, base, extension);
        EXPECT_STREQ(folder, c.folder) << c.path;
        EXPECT_STREQ(base, c.base) << c.path;
        EXPECT_STREQ(extension, c.extension) << c.path;
    }
    char base[16];
    v_fnsplit("/a/b.c", nullptr, base, nullptr);
    EXPECT_STREQ(base, "b");
}

TEST(char_buffers, trimming_and_skipping)
{
    // Trimming writes into the text, hence an array and not a literal. Skipping just returns a
    // pointer further into it.
    char text[] = "  load \t\r\n";
    v_chop(text);
    EXPECT_STREQ(text, "  load");
    EXPECT_STREQ(v_skip_wspace(text), "load");
    char blank[] = " \t";
    v_chop(blank);
    EXPECT_STREQ(blank, "");
    EXPECT_STREQ(v_skip_wspace("\n\f\v x"), "x");
}

TEST(char_buffers, strhash_reads_bytes_as_signed)
{
    EXPECT_EQ(v_strhash(""), 0u);
    EXPECT_NE(v_strhash("abc"), v_strhash("abd"));
    // "a": 97. "ab": 97 * 29 + 98 = 2911.
    EXPECT_EQ(v_strhash("a"), 97u);
    // The closing step h + (h >> 16) changes nothing below 65536: 2911 >> 16 is 0.
    EXPECT_EQ(v_strhash("ab"), 2911u);
    // One byte 0xE9 read as -23: h = 0xFFFFFFE9, then h + (h >> 16) wraps to 0xFFE8.
    EXPECT_EQ(v_strhash("\xE9"), 0xFFE8u);
}

TEST(char_buffers, bounded_copies_and_lengths)
{
    EXPECT_EQ(v_strnlen_impl("abcdef", 3), 3u);
    EXPECT_EQ(v_strnlen_impl("ab", 10), 2u);

    char out[8];
    // The result points at the terminator, so a further copy can go on from there.
    EXPECT_EQ(v_stpcpy_impl(out, "abc"), out + 3);
    EXPECT_STREQ(out, "abc");

    memset(out, 'x', sizeof(out));
    EXPECT_EQ(v_stpncpy_impl(out, "ab", 5), out + 2);
    EXPECT_STREQ(out, "ab");
    memset(out, 'x', sizeof(out));
    // Once the limit of 3 is used up no terminator follows, so the caller has to add one. The x
    // fill shows which bytes were touched.
    EXPECT_EQ(v_stpncpy_impl(out, "abcdef", 3), out + 3);
    EXPECT_EQ(out[3], 'x');  // no terminator written
    EXPECT_EQ(v_stpncpy_impl(out, "abc", 0), out);

    // The count is in 32-bit words; the 7 behind them would reveal a fourth write.
    uint32_t words[4] = {0, 0, 0, 7};
    v_memset32(words, 0xA1B2C3D4u, 3);
    EXPECT_EQ(words[0], 0xA1B2C3D4u);
    EXPECT_EQ(words[2], 0xA1B2C3D4u);
    EXPECT_EQ(words[3], 7u);
}

TEST(char_buffers, bit_scans)
{
    // Zero has no set bit and gives all ones. 0x00F0 has bits 4 to 7 set, so the lowest is 4 and
    // the highest 7.
    struct {
        unsigned value, forward, reverse;
    } cases[] = {
        {0, ~0u, ~0u}, {1, 0, 0}, {0x80000000u, 31, 31}, {0x00F0u, 4, 7}, {0xFFFFFFFFu, 0, 31}, {0x10001u, 0, 16},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(v_bit_scan_forward_impl(c.value), c.forward) << c.value;
        EXPECT_EQ(v_bit_scan_reverse_impl(c.value), c.reverse) << c.value;
    }
}

TEST(char_buffers, formatting)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    // The result is the full length 6, not the 3 characters stored, so a value of 4 or more tells
    // the caller that the text was cut.
    EXPECT_EQ(v_snprintf0(buffer, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(v_snprintf0(buffer, 4, "%d", 12), 2);
    EXPECT_STREQ(buffer, "12");

    char wide[16];
    EXPECT_EQ(v_snprintf(wide, sizeof(wide), "%u-%s", 7u, "x"), 3);
    EXPECT_STREQ(wide, "7-x");
    // This call just measures: "00003" is 5 characters long and no buffer is passed.
    EXPECT_EQ(v_scprintf("%05d", 3), 5);
    EXPECT_EQ(v_sprintf(wide, "%s%s", "ab", "cd"), 4);
    EXPECT_STREQ(wide, "abcd");
}

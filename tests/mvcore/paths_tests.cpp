// paths and character buffers
#include <gtest/gtest.h>

#include "mvcore/strings/v_path.h"

using namespace morva;

TEST(paths, split_into_folder_base_and_extension)
{
    struct {
        const char *path, *folder, *base, *extension;
    } cases[] = {
        {"/data/model.tga", "/data", "model", ".tga"},
        {"model", "", "model", ""},
        {".cfg", "", ".cfg", ".cfg"},
        {"/x.cfg", "", "x", ".cfg"},
        {"a\\b.c\\d", "a\\b.c", "d", ""},
    };
    for (const auto& c : cases) {
        string_dyn_t<> folder("junk"), base("junk"), extension("junk");
        v_fnsplit(c.path, &folder, &base, &extension);
        EXPECT_STREQ(folder.c_str(), c.folder) << c.path;
        EXPECT_STREQ(base.c_str(), c.base) << c.path;
        EXPECT_STREQ(extension.c_str(), c.extension) << c.path;
    }
}

TEST(paths, compose)
{
    string_dyn_t<> out;
    EXPECT_TRUE(v_fncompose(&out, "data/", "x"));
    EXPECT_STREQ(out.c_str(), "data/x");
    EXPECT_TRUE(v_fncompose(&out, "data", "x"));
    EXPECT_STREQ(out.c_str(), "data/x");
    EXPECT_TRUE(v_fncompose(&out, "data", "x", "tga"));
    EXPECT_STREQ(out.c_str(), "data/x.tga");
    EXPECT_TRUE(v_fncompose(&out, "", "x"));
    EXPECT_STREQ(out.c_str(), "/x");
}

TEST(paths, absolutize)
{
    string_dyn_t<> out;
    EXPECT_TRUE(v_absolutize_filename(&out, "b.txt", "/dir/a.txt"));
    EXPECT_STREQ(out.c_str(), "/dir/b.txt");
    EXPECT_TRUE(v_absolutize_filename(&out, "/c.txt", "/dir/a.txt"));
    EXPECT_STREQ(out.c_str(), "/c.txt");
    EXPECT_TRUE(v_absolutize_filename(&out, "b.txt", "a.txt"));
    EXPECT_STREQ(out.c_str(), "b.txt");
}

TEST(char_buffers, strhash_reads_bytes_as_signed)
{
    EXPECT_EQ(v_strhash(""), 0u);
    EXPECT_NE(v_strhash("abc"), v_strhash("abd"));
    // One byte 0xE9 read as -23: h = 0xFFFFFFE9, then h + (h >> 16) wraps to 0xFFE8.
    EXPECT_EQ(v_strhash("\xE9"), 0xFFE8u);
}

TEST(char_buffers, snprintf0_returns_the_full_length_and_terminates)
{
    char buffer[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(v_snprintf0(buffer, 4, "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
}

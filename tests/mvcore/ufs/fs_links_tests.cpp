// links in folders: entries and folders along a union or native path found to be links, the mount point left alone
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "tests/mvcore/ufs/fs_test_support.h"

using namespace morva;
using fs_test::fs_fixture_t;

namespace {

// The documents folder of a player who keeps some things elsewhere: "home" (itself a link,
// as a documents folder on another disk may be) is mounted at "/home"; in it "save" is a
// folder with slot "1" a folder and slot "2" a link, "shots" and "notes.txt" are links and
// "gone" points nowhere.
class fs_links_t : public fs_fixture_t {
protected:
    void SetUp() override
    {
        fs_fixture_t::SetUp();
        make_native_dir("real_home/save/1");
        make_native_dir("elsewhere/sub");
        write_native("elsewhere/notes.txt", "the player's");
        std::filesystem::create_directory_symlink(native("real_home"), native("home"));
        std::filesystem::create_directory_symlink(native("elsewhere"), native("real_home/save/2"));
        std::filesystem::create_directory_symlink(native("elsewhere"), native("real_home/shots"));
        std::filesystem::create_symlink(native("elsewhere/notes.txt"), native("real_home/notes.txt"));
        std::filesystem::create_symlink(native("nothing"), native("real_home/gone"));
        device = std::make_unique<dir_device_t>(string(native("home").c_str()), false);
        ASSERT_TRUE(ufs_mount_device(device.get(), string("/home"), 650));
    }
    void TearDown() override
    {
        ufs_unmount_device(device.get());
        fs_fixture_t::TearDown();
    }
    std::unique_ptr<dir_device_t> device;
};

}  // namespace

TEST_F(fs_links_t, the_first_linked_folder_below_the_mount_point_is_found)
{
    const struct {
        const char* path;
        const char* linked;  // empty: none
    } cases[] = {
        {"/home", ""},
        {"/home/save", ""},
        {"/home/save/1", ""},
        {"/home/save/3", ""},
        {"/home/save/2", "/home/save/2"},
        {"/home/save/2/sub", "/home/save/2"},
        {"/home/shots/sub", "/home/shots"},
        {"/home/gone", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        string_dyn_t<> linked("untouched");
        EXPECT_EQ(fs_find_linked_folder(string(c.path), FS_REALM_UFS, &linked), *c.linked != 0);
        EXPECT_STREQ(linked.c_str(), *c.linked ? c.linked : "untouched");
    }
    EXPECT_TRUE(fs_is_link(string("/home/notes.txt"), FS_REALM_UFS));
    EXPECT_FALSE(fs_is_link(string("/home/save/1"), FS_REALM_UFS));
    // Native paths: the mounted folder's own entry is a link, a folder in it is not.
    EXPECT_TRUE(fs_is_link(string(native("home").c_str()), FS_REALM_SYSTEM));
    EXPECT_FALSE(fs_is_link(string(native("home/save").c_str()), FS_REALM_SYSTEM));
}

// platform file locks: one holder at a time, the file removed as it is let go, never taken through a link or on a non-file
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/sys/sys_lock.h"

namespace {

namespace fs = std::filesystem;

struct lock_folder_t {
    lock_folder_t()
    {
        char pattern[] = "/tmp/sys_lock_XXXXXX";
        if (mkdtemp(pattern))
            folder = pattern;
    }
    ~lock_folder_t()
    {
        if (!folder.empty())
            fs::remove_all(folder);
    }
    std::string folder;
};

TEST(sys_lock, one_holder_at_a_time_and_the_file_goes_with_the_release)
{
    lock_folder_t scratch;
    ASSERT_FALSE(scratch.folder.empty());
    const std::string path = scratch.folder + "/game.lock";
    plat::sys_lock_t* first = nullptr;
    plat::sys_lock_t* second = nullptr;
    ASSERT_EQ(plat::sys_lock_take(path.c_str(), &first), plat::sys_lock_result_t::held);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(fs::is_regular_file(path));
    // A second lock of the same file, even in the same program, is refused at once.
    EXPECT_EQ(plat::sys_lock_take(path.c_str(), &second), plat::sys_lock_result_t::busy);
    EXPECT_EQ(second, nullptr);
    plat::sys_lock_release(first);
    EXPECT_FALSE(fs::exists(path));
    // Let go, it can be taken again; a file a crashed holder left behind is taken too.
    ASSERT_EQ(plat::sys_lock_take(path.c_str(), &second), plat::sys_lock_result_t::held);
    plat::sys_lock_release(second);
    std::ofstream(path) << "left behind\n";
    ASSERT_EQ(plat::sys_lock_take(path.c_str(), &second), plat::sys_lock_result_t::held);
    plat::sys_lock_release(second);
    plat::sys_lock_release(nullptr);
}

TEST(sys_lock, a_link_a_folder_or_a_missing_folder_at_the_path_is_refused_and_left_alone)
{
    lock_folder_t scratch;
    ASSERT_FALSE(scratch.folder.empty());
    const std::string target = scratch.folder + "/precious.txt";
    std::ofstream(target) << "keep\n";
    const std::string link = scratch.folder + "/link.lock", dangling = scratch.folder + "/dangling.lock",
                      folder = scratch.folder + "/folder.lock";
    fs::create_symlink(target, link);
    fs::create_symlink(scratch.folder + "/nowhere", dangling);
    fs::create_directory(folder);
    for (const std::string& path : {link, dangling, folder, scratch.folder + "/missing/game.lock", std::string()}) {
        SCOPED_TRACE(path);
        plat::sys_lock_t* lock = nullptr;
        EXPECT_EQ(plat::sys_lock_take(path.c_str(), &lock), plat::sys_lock_result_t::failed);
        EXPECT_EQ(lock, nullptr);
    }
    EXPECT_FALSE(fs::exists(scratch.folder + "/nowhere"));
    EXPECT_TRUE(fs::is_symlink(link));
    std::ifstream in(target);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep");
}

}  // namespace

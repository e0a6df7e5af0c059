// standard mounts: modes, modules, home and temporary folders, device kinds
#include "archive_support.h"

#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/std_mount.h"

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace morva;
using namespace archive_test;

// Checks which devices std_mount_t puts into the union for a mode, and which one wins when several
// hold the same path. The tests lay out the archives and folders a mode expects in the scratch
// folder, mount, and then look through the union. Modules, the home folder and the temporary
// folder are mounted by calls of their own, not by a mode. The fixture's message log shows what
// was refused or overridden.
class std_mount_tests : public archive_fixture_t {};

TEST_F(std_mount_tests, mode_0_without_base_archive_fails_with_messages)
{
    std_mount_t mounts;
    EXPECT_FALSE(mounts.mount_directories(STD_MOUNT_BASE));
    // One missing file gives two messages: one from opening it and one from mounting the device
    // that needs it.
    EXPECT_TRUE(m_log.has("[fs] file open failed! (base.qvz:0)")) << m_log.all();
    EXPECT_TRUE(m_log.has("[ufs] Unable to mount required device! (base.qvz)"));
}

TEST_F(std_mount_tests, patch_archive_mounts_above_base_archive)
{
    // Only a.txt is in both archives, so it shows which one wins, while b.txt shows that the base
    // still serves what the patch lacks.
    write_zip("base.qvz", {file_record("def/a.txt", "base"), file_record("def/b.txt", "base b")});
    write_zip("patch.qvz", {file_record("def/a.txt", "patch")});
    std_mount_t mounts;
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_BASE));
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_PATCH));
    EXPECT_EQ(read_union("/def/a.txt"), "patch");
    EXPECT_EQ(read_union("/def/b.txt"), "base b");
    mounts.unmount_directories();
    EXPECT_EQ(read_union("/def/a.txt"), "<missing>");
}

TEST_F(std_mount_tests, modes_without_records_mount_nothing)
{
    // The base archive is present, so the refusals below come from the modes and not from a
    // missing file.
    write_zip("base.qvz", {file_record("a.txt", "a")});
    std_mount_t mounts;
    EXPECT_FALSE(mounts.mount_directories(static_cast<std_mount_mode_t>(3)));
    EXPECT_FALSE(mounts.mount_directories(static_cast<std_mount_mode_t>(4)));
    EXPECT_FALSE(mounts.mount_directories(static_cast<std_mount_mode_t>(99)));
    for (unsigned slot = 0; slot < std_mount_t::slot_count; ++slot)
        EXPECT_EQ(mounts.get_device(slot), nullptr);
    EXPECT_EQ(read_union("/a.txt"), "<missing>");
}

TEST_F(std_mount_tests, mode_8_makes_its_writable_folders)
{
    make_native_dir("base");
    write_native("base/def/x.def", "x");
    std_mount_t mounts;
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_CONVERT)) << m_log.all();
    // Neither folder existed before. This mode makes both, unlike the develop mode, which fails
    // when .dep is missing.
    EXPECT_TRUE(native_exists("rsrc"));
    EXPECT_TRUE(native_exists(".dep"));
    EXPECT_EQ(read_union("/def/x.def"), "x");
    // The resource folder is the first writable device.
    auto_ptr_t<file_t> created = fs_create("/model/new.bin", FS_REALM_UFS);
    ASSERT_TRUE(created);
    // Closes the file before its place on disk is checked.
    created.reset();
    EXPECT_TRUE(native_exists("rsrc/model/new.bin"));
}

TEST_F(std_mount_tests, mode_5_needs_the_dependency_folder)
{
    // base and rsrc are there, which leaves .dep as the folder that is missing.
    make_native_dir("base");
    make_native_dir("rsrc");
    std_mount_t mounts;
    EXPECT_FALSE(mounts.mount_directories(STD_MOUNT_DEVELOP));
    EXPECT_TRUE(m_log.has("[ufs] Unable to mount required device! (.dep)")) << m_log.all();
    // The failed mount does not make the folder either.
    EXPECT_FALSE(native_exists(".dep"));
}

TEST_F(std_mount_tests, modules_sort_without_case_and_match_the_extension_with_case)
{
    // Each name tests one rule: m.txt is in every archive, p.txt only in the patch and A.qvz, and
    // c.txt only in the archive with the upper-case extension.
    write_zip("patch.qvz", {file_record("p.txt", "patch"), file_record("m.txt", "patch")});
    make_native_dir("mods");
    write_zip("mods/b.qvz", {file_record("m.txt", "b")});
    write_zip("mods/A.qvz", {file_record("m.txt", "A"), file_record("p.txt", "A")});
    write_zip("mods/c.QVZ", {file_record("m.txt", "c"), file_record("c.txt", "c")});
    // A folder with the right extension is not a module, so the count below stays at 2.
    make_native_dir("mods/folder.qvz");
    std_mount_t mounts;
    ASSERT_TRUE(mounts.mount_directories(STD_MOUNT_PATCH));
    // Of the four names in mods only A.qvz and b.qvz count. A.qvz sorts first and becomes module
    // 0, b.qvz module 1.
    EXPECT_EQ(mounts.mount_modules("mods"), 2u);
    EXPECT_EQ(mounts.get_module_count(), 2u);
    EXPECT_EQ(read_union("/m.txt"), "b");  // b.qvz at 61 over A.qvz at 60
    EXPECT_EQ(read_union("/p.txt"), "A");  // module 0 shares 60 with the patch and wins
    EXPECT_EQ(read_union("/c.txt"), "<missing>");
    EXPECT_TRUE(m_log.has("Module (mods/A.qvz) overrides '/p.txt'", message_t::MESSAGE)) << m_log.all();
    EXPECT_TRUE(m_log.has("Module (mods/b.qvz) overrides '/m.txt'", message_t::MESSAGE));
}

TEST_F(std_mount_tests, tenth_module_is_refused)
{
    make_native_dir("mods");
    // The names run from m0 to m9, so m9.qvz sorts last and is the one left out.
    for (int i = 0; i < 10; ++i)
        write_zip("mods/m" + std::to_string(i) + ".qvz", {file_record("f" + std::to_string(i), "x")});
    std_mount_t mounts;
    EXPECT_EQ(mounts.mount_modules("mods"), 9u);
    EXPECT_TRUE(m_log.has("Too many modules to mount!"));
    EXPECT_EQ(read_union("/f8"), "x");
    EXPECT_EQ(read_union("/f9"), "<missing>");
    // A second call on the same object mounts no further module.
    EXPECT_EQ(mounts.mount_modules("mods"), 0u);
}

TEST_F(std_mount_tests, home_mounted_twice_keeps_one_home_device)
{
    std_mount_t mounts;
    ASSERT_TRUE(mounts.mount_home("morva"));
    EXPECT_TRUE(m_log.has("Home directory: '" + native("home/Documents/morva") + "'", message_t::MESSAGE))
        << m_log.all();
    fs_device_t* first = mounts.get_device(std_mount_t::home_slot);
    ASSERT_TRUE(mounts.mount_home("morva"));
    EXPECT_NE(mounts.get_device(std_mount_t::home_slot), first);
    {
        // The inner scope closes the new file before its place on disk is checked.
        auto_ptr_t<file_t> f = fs_create("/home/config.cfg", FS_REALM_UFS);
        ASSERT_TRUE(f);
    }
    EXPECT_TRUE(native_exists("home/Documents/morva/config.cfg"));
    mounts.unmount_directories();
    // Had the first home device stayed mounted, it would still serve the file.
    EXPECT_FALSE(fs_file_exists("/home/config.cfg", FS_REALM_UFS));
}

TEST_F(std_mount_tests, temp_folder_is_private_and_removed_when_unmounted)
{
    std_mount_t mounts;
    ASSERT_TRUE(mounts.mount_temp());
    fs_device_t* device = mounts.get_device(std_mount_t::temp_slot);
    ASSERT_NE(device, nullptr);
    // Copied into a string of its own, because the folder is checked again after its device has
    // been unmounted.
    const std::string folder = device->get_root().c_str();
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // rest of the name open.
    EXPECT_EQ(folder.rfind(native("tmp/morva-"), 0), 0u) << folder;
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The mask keeps the nine permission bits; 0700 gives access to the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    {
        auto_ptr_t<file_t> f = fs_create("/temp/scratch.txt", FS_REALM_UFS);
        ASSERT_TRUE(f);
    }
    // A link planted in the folder is never written through.
    write_native("outside.txt", "keep");
    ASSERT_EQ(symlink(native("outside.txt").c_str(), (folder + "/link.txt").c_str()), 0);
    // Create would empty the link's target and append would add to it, so each has to be refused.
    EXPECT_FALSE(fs_create("/temp/link.txt", FS_REALM_UFS));
    EXPECT_FALSE(fs_append("/temp/link.txt", FS_REALM_UFS));
    EXPECT_EQ(read_native("outside.txt"), "keep");
    EXPECT_TRUE(m_log.has("[ufs] refusing to write through a link in the temporary folder (/link.txt)")) << m_log.all();
    mounts.unmount_temp();
    EXPECT_NE(stat(folder.c_str(), &st), 0);
    // Clearing the folder removes the link itself, not the file it points to.
    EXPECT_EQ(read_native("outside.txt"), "keep");
    EXPECT_FALSE(fs_file_exists("/temp/scratch.txt", FS_REALM_UFS));
}

TEST_F(std_mount_tests, device_kinds_and_missing_folders)
{
    const size_t before = m_log.entries.size();
    // A missing folder gives null without a message, which the unchanged entry count proves.
    // mount_directories adds its own message when the device is a required one.
    EXPECT_EQ(ufs_mount(FS_DEVICE_DIRECTORY, "missing", "", true, 10), nullptr);
    EXPECT_EQ(m_log.entries.size(), before);
    // No device kind has the value 4. Unlike the missing folder, this is reported.
    EXPECT_EQ(fs_create_device(static_cast<fs_device_type_t>(4), "x", true), nullptr);
    EXPECT_TRUE(m_log.has("Error creating FS device!"));
}

}  // namespace

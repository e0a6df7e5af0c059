// shared library start-up and shutdown inside the real host: tie handler, guard process, loaders, the "mm" hold
#include <gtest/gtest.h>

#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "morvane/mm_manager.h"
#include "morvane/mm_process.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_guard.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_tie.h"
#include "mvshared/ui/ui_resources.h"
#include "platform/dl/dl.h"
#include "tests/mvcore/message_capture.h"
#include "tests/mvshared/render/tobj_test_files.h"
#include "tests/mvshared/resource_test_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

using namespace morva;

namespace {

// Runs without the host or a mounted device: installing the tie handler needs only mvshared_init.
TEST(mvshared_init, installs_the_library_tie_handler_and_shutdown_the_core_default)
{
    mvshared_init(plat::dl_program());
    EXPECT_NE(dynamic_cast<mvshared_resource_tie_t*>(unit_resource_tie_t::current()), nullptr);
    mvshared_shutdown();
    ASSERT_NE(unit_resource_tie_t::current(), nullptr);
    EXPECT_EQ(dynamic_cast<mvshared_resource_tie_t*>(unit_resource_tie_t::current()), nullptr);
}

// Starts the library inside the real host, with a temporary directory mounted as "/" and a pool of
// 1 << 20 bytes. Tests drive the host frame by frame and watch the guard process come and go.
class startup_test_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/mvshared_startup_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        fs_init_roots();
        device = std::make_unique<dir_device_t>(string(dir.c_str()), false);
        ASSERT_TRUE(ufs_mount_device(device.get(), "/", 100));
        mvshared_init(plat::dl_program());
        manager = test_host_mm_start(1 << 20);
        get_engine_ubank()->register_class(r_texobj_u::unit_descriptor);
    }
    void TearDown() override
    {
        // The host stops first, so its processes end while the library and the mounted directory
        // are still there. The directory is deleted last, after its device is unmounted.
        test_host_mm_stop();
        mvshared_shutdown();
        ufs_unmount_device(device.get());
        fs_shutdown_roots();
        // With an error code, remove_all reports a file system error instead of throwing out of
        // the teardown.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write_file(const std::string& path, const std::string& content)
    {
        std::filesystem::create_directories(std::filesystem::path(dir + "/" + path).parent_path());
        std::ofstream(dir + "/" + path, std::ios::binary) << content;
    }
    // Runs frames until the guard has gone, at most limit of them; the frames run.
    int frames_until_guard_gone(int limit)
    {
        // A result equal to limit does not tell whether the guard went in the last frame or is
        // still there, so callers also check get().
        int n = 0;
        while (mvshared_guard_proc_t::get() && n < limit) {
            host_frame();
            ++n;
        }
        return n;
    }

    std::string dir;
    std::unique_ptr<dir_device_t> device;
    mm_manager_t* manager = nullptr;
    message_capture_t messages;
};

TEST_F(startup_test_t, startup_adds_the_guard_which_registers_the_seven_loaders_in_order)
{
    // The manager may have loaders of its own, so the checks count from here instead of from zero.
    const unsigned before = manager->loader_count();
    mvshared_startup();
    mvshared_guard_proc_t* guard = mvshared_guard_proc_t::get();
    ASSERT_NE(guard, nullptr);
    EXPECT_EQ(process_get("__dl_guard"), guard);
    EXPECT_EQ(guard->priority, 1000);
    // Needs one entry for each library loader in the order of registration, since the loops index
    // it up to MVSHARED_LOADER_COUNT. A new loader must be added here as well.
    const char* extensions[] = {".esc", ".font", ".mat", ".def", ".tobj", ".rfx", ".ts"};
    for (unsigned i = 0; i < MVSHARED_LOADER_COUNT; ++i) {
        ASSERT_NE(mvshared_loader(i), nullptr);
        EXPECT_STREQ(mvshared_loader(i)->get_extension(), extensions[i]);
        EXPECT_EQ(mvshared_loader(i)->registered, 1) << extensions[i];
    }
    EXPECT_EQ(manager->loader_count(), before + MVSHARED_LOADER_COUNT);
    for (unsigned i = 0; i < MVSHARED_LOADER_COUNT; ++i)
        EXPECT_EQ(manager->loader_at(before + i), mvshared_loader(i)) << "registered in order: " << extensions[i];
    EXPECT_NE(cvar_get("p_profile_handlers"), nullptr);

    // Entity files load into entity structures; the guard frees them when it ends.
    write_file("a.esc", "");
    // No class is given, so the loader for the extension decides which unit is made.
    c_item_t* esc = manager->obtain(7, string("/a.esc"), nullptr, 0);
    ASSERT_NE(esc, nullptr) << messages.all();
    EXPECT_EQ(esc->unit->get_descriptor(), &entity_struct_u::unit_descriptor);
    esc->release();

    process_terminate_all();
    // The guard does not go at once when it is terminated; it takes at least three frames, and its
    // loaders are unregistered by the time it has gone.
    EXPECT_GT(frames_until_guard_gone(20), 2);
    EXPECT_EQ(mvshared_guard_proc_t::get(), nullptr);
    for (unsigned i = 0; i < MVSHARED_LOADER_COUNT; ++i)
        EXPECT_EQ(mvshared_loader(i)->registered, 0) << extensions[i];
    EXPECT_EQ(manager->loader_count(), before);
}

TEST_F(startup_test_t, a_held_guard_frees_every_frame_and_holds_mm_until_its_last_state)
{
    write_file("t/a.tga", image_file(4, 4));
    write_file("t/a.tobj", tobj_file(2, {"/t/a.tga"}));
    mvshared_startup();
    mvshared_guard_proc_t* guard = mvshared_guard_proc_t::get();
    ASSERT_NE(guard, nullptr);
    // While this lock is held, the guard stays in its terminating state however many frames run,
    // and "mm" cannot finish either.
    mvshared_dl_lock();
    process_terminate_all();
    for (int i = 0; i < 5; ++i)
        host_frame();
    EXPECT_EQ(guard->state, uint32_t(VPROCESS_TERMINATING));
    ASSERT_NE(mm_process(), nullptr);
    EXPECT_LT(mm_process()->state, uint32_t(VPROCESS_FINISHED));  // held by the guard

    // A texture object loaded and let go while the guard waits goes in the next frame.
    c_item_t* item = manager->obtain(7, string("/t/a.tobj"), nullptr, 0);
    ASSERT_NE(item, nullptr) << messages.all();
    item->release();
    // Releasing the last reference does not remove the item. It can still be found by name until
    // the next frame, in which the waiting guard frees it.
    EXPECT_NE(manager->find(string("/t/a.tobj")), nullptr);
    host_frame();
    EXPECT_EQ(manager->find(string("/t/a.tobj")), nullptr);
    EXPECT_EQ(mvshared_guard_proc_t::get(), guard);

    mvshared_dl_unlock();
    // The guard has been terminating all along, so after the unlock it has only its last steps
    // left.
    EXPECT_LE(frames_until_guard_gone(20), 3);
    EXPECT_EQ(mvshared_guard_proc_t::get(), nullptr);
    // With the guard gone, "mm" may finish.
    for (int i = 0; i < 200 && mm_process(); ++i)
        host_frame();
    // The loop above gives up after 200 frames, so an "mm" that never ends fails here instead of
    // hanging the test.
    EXPECT_EQ(mm_process(), nullptr);
}

}  // namespace

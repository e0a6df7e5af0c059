// host test support: a real host started in the test program, a temporary union folder, message capture
#include "tests/morvane/host_test_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"

using namespace morva;

namespace {
// Kept between SetUp and TearDown, which must unmount and delete the same device.
dir_device_t* test_device = nullptr;
}

void host_test_t::SetUp()
{
    char pattern[] = "/tmp/host_core_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_folder = pattern;
    // Both variables are replaced before the roots start, so a lookup of either during the start
    // finds the temporary folder instead of the user's own.
    setenv("HOME", m_folder.c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", m_folder.c_str(), 1);
    fs_init_roots();
    test_device = new dir_device_t(m_folder.c_str(), false);
    ASSERT_TRUE(ufs_mount_device(test_device, "", 100));
    mvshared_init(dll_handle(nullptr));
    sys_startup();
    cmd_register_builtins();
}

void host_test_t::TearDown()
{
    // Processes are run out first, while the commands and system services they may use are still
    // there.
    process_terminate_all();
    run_until_empty();
    cmd_unregister_builtins();
    sys_shutdown();
    cvar_delete_shadows();
    // The device leaves the union before it is deleted, so no mount refers to freed memory.
    ufs_unmount_device(test_device);
    delete test_device;
    test_device = nullptr;
    fs_shutdown_roots();
    std::filesystem::remove_all(m_folder);
}

void host_test_t::write_file(const std::string& name, const std::string& text)
{
    std::ofstream out(m_folder + "/" + name, std::ios::binary);
    out << text;
}

std::string host_test_t::read_file(const std::string& name)
{
    std::ifstream in(m_folder + "/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

unsigned host_test_t::run_until_empty(unsigned limit)
{
    unsigned frames = 0;
    // The frame that reports no processes is counted too: an idle host gives 1. A result equal to
    // limit does not tell whether the last frame emptied the host.
    while (frames < limit) {
        ++frames;
        if (host_frame() == 0)
            break;
    }
    return frames;
}

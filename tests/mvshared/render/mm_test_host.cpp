// test support: the real host's "mm" process for resources and a scratch folder mounted at "/"
#include "tests/mvshared/render/mm_test_host.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host_api/host_api_exports.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "platform/dl/dl.h"
#include "tests/mvshared/resource_test_host.h"

using namespace morva;

// Builds and takes apart the environment that every test of the fixture runs in. SetUp goes from
// the matrix kernels and a scratch folder mounted as the root to the shared library, the manager
// and the unit classes, since the later steps use the earlier ones. TearDown shuts the effects
// down and frees units and resources while the manager still runs, and deletes the folder last.
// Loaders added by a test are kept in a list so that TearDown can unregister them.
void mm_fixture_t::SetUp()
{
    matrix_kernels_set_generic();
    // mkdtemp overwrites the X characters in place, so the pattern must be a writable array, and
    // m_dir can be copied from it only afterwards.
    char pattern[] = "/tmp/mvshared_render_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_dir = pattern;
    fs_init_roots();
    m_device = std::make_unique<dir_device_t>(string(m_dir.c_str()), false);
    ASSERT_TRUE(ufs_mount_device(m_device.get(), "/", 100));
    mvshared_init(plat::dl_program());
    manager = test_host_mm_start(1 << 20);
    usystem = get_engine_usystem();
    bank = get_engine_ubank();
    ASSERT_TRUE(usystem && bank);
    for (const unit_descriptor_t* type :
         {&r_texobj_u::unit_descriptor, &rfx_u::unit_descriptor, &t_state_u::unit_descriptor,
          &material_u::unit_descriptor, &effect_u::unit_descriptor, &effect_pass_u::unit_descriptor,
          &parameter_packet_u::unit_descriptor, &parameter_packet_holder_u::unit_descriptor,
          &pp_camera_u::unit_descriptor, &pp_model_u::unit_descriptor, &pp_fog_u::unit_descriptor})
        bank->register_class(*type);
    r_effect_manager_init();
}

void mm_fixture_t::free_all()
{
    // Destroying a unit in one round can drop the references that kept other items alive, and a
    // later round then picks those up. The count is fixed, with no test for progress.
    for (int round = 0; round < 8; ++round) {
        manager->hw_free_unreferenced(-1, nullptr);
        manager->mem_free_unreferenced(-1, nullptr);
        manager->remove_unreferenced(-1, nullptr);
        unit_system_t::clean_garbage();
    }
}

void mm_fixture_t::TearDown()
{
    r_effect_shutdown();
    r_effect_manager_shutdown();
    unit_system_t::clean_garbage();
    free_all();
    EXPECT_EQ(manager->item_count(), 0u) << "an item is still referenced";
    for (auto it = loaders.rbegin(); it != loaders.rend(); ++it)
        manager->unregister_loader(*it);
    test_host_mm_stop();
    unit_system_t::clean_garbage();
    mvshared_shutdown();
    ufs_unmount_device(m_device.get());
    fs_shutdown_roots();
    m_device.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_dir, ec);
}

void mm_fixture_t::write_file(const std::string& path, const std::string& content) const
{
    const std::string native = m_dir + "/" + path;
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream out(native, std::ios::binary);
    out << content;
}

void mm_fixture_t::add_loader(resource_loader_t* loader)
{
    // A refused loader leaves the function here, so it never enters the list that TearDown
    // unregisters from.
    ASSERT_TRUE(manager->register_loader(loader));
    loaders.push_back(loader);
}

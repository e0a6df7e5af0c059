// bench support: the real host's resource manager over a scratch folder, the render classes and their loaders, the game bound to the program and the shader library, started and ended in their order
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"
#include "mvshared/render/parameter_packet.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/render/rfx.h"
#include "mvshared/render/t_state.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"
#include "game/scene/shaderlib.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/mvshared/resource_test_host.h"

namespace morva_bench {

// The sample archive: MORVA_BASE_ARCHIVE, else the run folder's base.qvz beside the program's
// folder.
inline std::string base_archive_path()
{
    if (const char* given = std::getenv("MORVA_BASE_ARCHIVE"))
        return given;
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "../run/base.qvz").string();
}

// A loader the host makes: the extension and the unit class it serves.
struct bench_loader_t {
    const char* extension;
    const morva::unit_descriptor_t* type;
};

// The host a benchmark runs in, in three steps each way. Made: generic matrix kernels and
// a scratch folder "/tmp/<name>_XXXXXX" mounted at the root. start: the shared library,
// the resource manager with the memory given, the render classes (and the further ones
// given) in the engine's bank, the engine's unit system the default, the effect manager,
// the ".mat", ".rfx" and ".ts" loaders (and the further ones given), the game bound to
// the program, the shader library's queues, library and classes. stop_effects: the
// effects, the shader library and the effect manager end. stop: the loaders go (last
// first), the resource manager and the shared library end. Destroyed: the folder is
// unmounted and removed.
class bench_host_t {
public:
    explicit bench_host_t(const char* name)
    {
        using namespace morva;
        matrix_kernels_set_generic();
        std::string pattern = std::string("/tmp/") + name + "_XXXXXX";
        m_dir = mkdtemp(pattern.data()) ? pattern : "";
        fs_init_roots();
        m_device = std::make_unique<dir_device_t>(string(m_dir.c_str()), false);
        ufs_mount_device(m_device.get(), "/", 100);
    }

    ~bench_host_t()
    {
        using namespace morva;
        ufs_unmount_device(m_device.get());
        fs_shutdown_roots();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    bench_host_t(const bench_host_t&) = delete;
    bench_host_t& operator=(const bench_host_t&) = delete;

    void start(uint32_t memory, std::initializer_list<const morva::unit_descriptor_t*> classes = {},
               std::initializer_list<bench_loader_t> loaders = {})
    {
        using namespace morva;
        mvshared_init(plat::dl_program());
        m_manager = test_host_mm_start(memory);
        unit_bank_t* bank = get_engine_ubank();
        for (const unit_descriptor_t* type :
             {&r_texobj_u::unit_descriptor, &rfx_u::unit_descriptor, &t_state_u::unit_descriptor,
              &material_u::unit_descriptor, &effect_u::unit_descriptor, &effect_pass_u::unit_descriptor,
              &parameter_packet_u::unit_descriptor, &pp_camera_u::unit_descriptor, &pp_model_u::unit_descriptor,
              &pp_fog_u::unit_descriptor})
            bank->register_class(*type);
        for (const unit_descriptor_t* type : classes)
            bank->register_class(*type);
        get_engine_usystem()->set_default();
        r_effect_manager_init();
        for (const bench_loader_t& loader :
             {bench_loader_t{".mat", &material_u::unit_descriptor}, bench_loader_t{".rfx", &rfx_u::unit_descriptor},
              bench_loader_t{".ts", &t_state_u::unit_descriptor}})
            add_loader(loader);
        for (const bench_loader_t& loader : loaders)
            add_loader(loader);
        game_bind_host(plat::dl_program());
        shaderlib_alloc_queues();
        shaderlib_init();
        shaderlib_register_units();
    }

    void stop_effects()
    {
        using namespace morva;
        r_effect_shutdown();
        shaderlib_unregister_units();
        shaderlib_free_queues();
        r_effect_manager_shutdown();
        unit_system_t::clean_garbage();
    }

    void stop()
    {
        using namespace morva;
        for (auto loader = m_loaders.rbegin(); loader != m_loaders.rend(); ++loader)
            m_manager->unregister_loader(loader->get());
        m_loaders.clear();
        test_host_mm_stop();
        unit_system_t::clean_garbage();
        mvshared_shutdown();
    }

    // Writes a file of the scratch folder (its folders made as needed).
    void write(const std::string& path, const std::string& text) const
    {
        const std::string native = m_dir + "/" + path;
        std::filesystem::create_directories(std::filesystem::path(native).parent_path());
        std::ofstream(native, std::ios::binary) << text;
    }

    // An untextured one-pass effect called name written at path: the benchmarks time the
    // work around drawing, not the drawing itself.
    void write_untextured_effect(const std::string& path, const std::string& name) const
    {
        write(path, "effect \"" + name + "\" { render { class : \"kivq_untextured\" flags : 0 technique_count : 1\n"
                        " technique { predicate { path : arb2 } pass_count : 1\n"
                        "  pass { class : \"default\" state_setup : \"\" texture_setup : \"\" vertex_setup : \"\" "
                        "fragment_setup : \"\" } } } }\n");
    }

    const std::string& dir() const { return m_dir; }
    morva::mm_manager_t* manager() const { return m_manager; }

private:
    void add_loader(const bench_loader_t& loader)
    {
        m_loaders.push_back(std::make_unique<morva::resource_loader_t>(loader.extension, loader.type));
        m_manager->register_loader(m_loaders.back().get());
    }

    std::string m_dir;
    std::unique_ptr<morva::dir_device_t> m_device;
    morva::mm_manager_t* m_manager = nullptr;
    std::vector<std::unique_ptr<morva::resource_loader_t>> m_loaders;
};

}  // namespace morva_bench

// bench support: a host that runs the game's world on a generated map: the base archive mounted, the game's classes, bindings and scene, and a game process whose context records nothing
#pragma once
#include <cstdio>
#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "game/module/game_registration.h"
#include "game/scene/scene.h"
#include "game/scene/shaderlib.h"
#include "game/segments/segment_cache.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/substance/substance_db.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/render/r_view.h"
#include "tests/game/scene/recording_context.h"

namespace morva_bench {

// The errors of the run on the standard error stream, so that a world that does not start
// says why.
class error_printer_t : public morva::message_handler_t {
public:
    void process_message(const morva::string& text, morva::message_t::type_t type) override
    {
        if (type == morva::message_t::ERROR)
            std::fprintf(stderr, "%s\n", text.c_str());
    }
};

// A game process at 60 frames a second drawing into the context, with a 1024 x 768 view of
// 57 degrees projected and pushed; stop_game_process undoes it.
inline std::unique_ptr<morva::game_proc_t> start_game_process(morva_test::game_recording_context_t& context,
                                                             morva::viewport_t& view, double frame_seconds)
{
    using namespace morva;
    auto process = std::make_unique<game_proc_t>();
    process->context = &context;
    process->last_delta = frame_seconds;
    view.rect = rect_t{0, 1024, 768, 0};
    view.near_plane = 0.5f;
    view.far_plane = 1600.0f;
    view.fov = 57.0f;
    scene_set_projection(&view, &context);
    gfx_view_push(&view);
    return process;
}

inline void stop_game_process(std::unique_ptr<morva::game_proc_t>& process)
{
    morva::gfx_view_pop();
    process->context = nullptr;
    process.reset();
}

// The host's resource manager (with the memory given) over a scratch folder with the base
// archive mounted, the model, profile, binding and segment classes, the scene and an
// untextured effect, and a game process at 60 frames a second whose context records
// nothing, with a 1024 x 768 view of 57 degrees pushed. Ended in the reverse order.
class game_world_host_t {
    // Made first and gone last: everything else here lives in it.
    bench_host_t m_host;

public:
    static constexpr double FRAME_SECONDS = 1.0 / 60.0;

    game_world_host_t(const char* name, size_t memory) : m_host(name)
    {
        using namespace morva;
        const std::string archive = base_archive_path();
        m_archive = ufs_mount(FS_DEVICE_ZIP, string(archive.c_str()), string::EMPTY, true, 50);
        if (!m_archive)
            std::fprintf(stderr, "the sample archive %s cannot be mounted\n", archive.c_str());
        m_host.start(memory, {&def_u::unit_descriptor},
                     {{".tobj", &r_texobj_u::unit_descriptor}, {".def", &def_u::unit_descriptor}});
        register_model_units();
        model_register_loaders();
        set_substance_file(string("/material/material.db"));
        substance_db_request();
        scene_setup();
        register_profile_units();
        {
            bindery_t bindery(BINDERY_REGISTER);
            register_game_bindings(bindery);
            register_segment_units(bindery);
        }
        m_host.write_untextured_effect("effect/kivq/bench/b.rfx", "b");
        r_effect_init(&context, 5);
        context.recording = false;
        process = start_game_process(context, view, FRAME_SECONDS);
    }

    ~game_world_host_t()
    {
        using namespace morva;
        stop_game_process(process);
        unit_system_t::clean_garbage();
        {
            bindery_t bindery(BINDERY_UNREGISTER);
            register_segment_units(bindery);
            register_game_bindings(bindery);
        }
        unregister_profile_units();
        scene_teardown();
        substance_db_release();
        m_host.stop_effects();
        model_free_unreferenced();
        model_unregister_loaders();
        m_host.stop();
        if (m_archive)
            ufs_unmount(m_archive);
    }

    game_world_host_t(const game_world_host_t&) = delete;
    game_world_host_t& operator=(const game_world_host_t&) = delete;

    bool has_archive() const { return m_archive != nullptr; }
    // Writes a file of the scratch folder (its path below the folder).
    void write(const std::string& path, const std::string& bytes) const { m_host.write(path, bytes); }

    // A new world with the game's definitions, vehicle storages and resource server loaded,
    // as mapgen builds maps in; null when the controller cannot be made.
    static morva::owner_ptr_t<morva::game_ctrl_u> new_world()
    {
        using namespace morva;
        owner_ptr_t<game_ctrl_u> world;
        world.set(unit_system_t::get_default()->create_unit(game_ctrl_u::unit_descriptor));
        if (world) {
            world->load_definitions();
            world->load_vehicle_storages();
            world->load_resource_server(true);
        }
        return world;
    }

    error_printer_t errors;
    morva_test::game_recording_context_t context;
    std::unique_ptr<morva::game_proc_t> process;
    morva::viewport_t view;

private:
    morva::fs_device_t* m_archive = nullptr;
};

}  // namespace morva_bench

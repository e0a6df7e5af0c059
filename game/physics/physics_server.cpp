// physics server: the list of physics scenes, stepped and drawn together, and the "phys_info" command
#include "game/physics/physics_server.h"

#include <cmath>
#include <new>

#include "game/physics/ode_setup.h"
#include "game/physics/physics_scene_ode.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/timers/profiler.h"
#include "mvshared/render/r_matrix.h"

namespace morva {

namespace {

// Steps, draws and prints a list of physics scenes in list order. create_scene gets a scene from
// the virtual new_scene, initialises it and appends it to m_scenes; remove_scene unlinks a scene
// without destroying it. The servers share current_server, through which phys_info finds what to
// print, and server_count, which decides when that command is registered and taken back.
constexpr unsigned LIST_NODES_PER_PAGE = 256;

const char* const STEP_SAMPLE = "physics_server_t::step";
const char* const DRAW_SAMPLE = "physics_server_t::draw";

cmd_t phys_info_record("phys_info", phys_info_command);

}  // namespace

// Cleared when the server it names is destroyed, with no return to an earlier one: after A and
// then B are built, destroying B leaves null even while A lives.
physics_server_t* physics_server_t::current_server = nullptr;
uint32_t physics_server_t::server_count = 0;

int32_t phys_info_command(const cmd_fn_param_t& param)
{
    (void)param;
    if (physics_server_t* server = physics_server_t::current())
        server->print_info();
    return CMD_DONE;
}

physics_server_t::physics_server_t()
{
    // m_pool is declared before m_scenes, so it is destroyed after the list that was given it.
    m_scenes.init_mm(LIST_NODES_PER_PAGE, &m_pool);
    current_server = this;
    // One record serves every server: it is registered with the first and taken back
    // with the last, so the host's list never holds it twice.
    if (server_count++ == 0 && _cmd_register_command)
        _cmd_register_command(&phys_info_record, CMD_IMMEDIATE);
}

physics_server_t::~physics_server_t()
{
    if (m_scenes.get_count() != 0) {
        error("[phys] Remove all scenes first");
        for (vptrlist_node_t* node = m_scenes.get_first(); node; node = node->next)
            static_cast<physics_scene_t*>(node->ptr)->m_server = nullptr;
    }
    if (current_server == this)
        current_server = nullptr;
    // The count drops before the function pointer is tested, so it stays right when the host has
    // not bound the command functions.
    if (--server_count == 0 && cmd_unregister_command)
        cmd_unregister_command(&phys_info_record);
    m_scenes.remove_all();
}

physics_scene_t* physics_server_t::create_scene(float scale)
{
    // A NaN would pass the second test, since comparing it gives false; isfinite catches it.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        error("[phys] Refusing a scene of scale %g", double(scale));
        return nullptr;
    }
    physics_scene_t* scene = new_scene();
    if (!scene)
        return nullptr;
    scene->init(this, scale);
    if (!m_scenes.append(scene)) {
        error("[phys] Out of memory for the scene list");
        // The scene is not on the list, so its link is cut before deletion to keep it from trying
        // to take itself off.
        scene->m_server = nullptr;
        delete scene;
        return nullptr;
    }
    return scene;
}

void physics_server_t::remove_scene(physics_scene_t* scene)
{
    vptrlist_node_t* node = m_scenes.find_ptr(scene);
    if (!node) {
        error("[phys] Can't delete scene that is not in scene list!");
        return;
    }
    m_scenes.remove_pos(node);
}

void physics_server_t::step(float dt)
{
    profiler_sample_t sample(STEP_SAMPLE, nullptr);
    // The next node is read after the scene's step returns, so a scene must not leave the list
    // during its own step.
    for (vptrlist_node_t* node = m_scenes.get_first(); node; node = node->next)
        static_cast<physics_scene_t*>(node->ptr)->step(dt);
}

void physics_server_t::draw()
{
    profiler_sample_t sample(DRAW_SAMPLE, nullptr);
    gfx_push_identity();
    for (vptrlist_node_t* node = m_scenes.get_first(); node; node = node->next)
        static_cast<physics_scene_t*>(node->ptr)->draw();
    gfx_pop();
}

void physics_server_t::print_info() const
{
    message("Physics server info :");
    message("Scenes count %u", m_scenes.get_count());
    for (vptrlist_node_t* node = m_scenes.get_first(); node; node = node->next)
        static_cast<const physics_scene_t*>(node->ptr)->print_info();
}

physics_server_ode_t::physics_server_ode_t()
{
    message("Starting physics server: \\gOpen Dynamics Engine (svn revision 981)");
    physics_ode_start();
}

physics_scene_t* physics_server_ode_t::new_scene()
{
    // Running out of memory gives null here instead of an exception, which create_scene passes on
    // to its caller.
    return new (std::nothrow) physics_scene_ode_t();
}

}  // namespace morva

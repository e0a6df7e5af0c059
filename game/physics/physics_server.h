// physics server: the list of physics scenes, stepped and drawn together, and the "phys_info" command
#pragma once
#include <cstdint>

#include "mvcore/collections/list.h"
#include "mvshared/cmd/cmd.h"

namespace morva {

class physics_scene_t;

// Owns the list of its scenes (not the scenes: whoever creates a scene destroys it, and
// the scene takes itself off the list). The most recently constructed server is the
// current physics server, which "phys_info" prints; while any server exists the command
// is registered with the host.
class physics_server_t {
public:
    physics_server_t();
    // Reports scenes still listed ("[phys] Remove all scenes first") and cuts them off,
    // so that destroying them later does not reach the dead server.
    virtual ~physics_server_t();

    // Every scene's fixed step with dt, in list order.
    virtual void step(float dt);
    // Every scene's debug drawing under an identity model matrix.
    virtual void draw();
    // The implementation's scene, or null.
    virtual physics_scene_t* new_scene() = 0;

    // A new scene of the implementation with the scale (world units per scene unit),
    // listed; null when the implementation cannot make one or the scale is not a
    // positive number.
    physics_scene_t* create_scene(float scale);
    // Takes a scene off the list; one that is not listed is reported.
    void remove_scene(physics_scene_t* scene);
    uint32_t get_scene_count() const { return m_scenes.get_count(); }
    void print_info() const;

    static physics_server_t* current() { return current_server; }

    physics_server_t(const physics_server_t&) = delete;
    physics_server_t& operator=(const physics_server_t&) = delete;

private:
    static physics_server_t* current_server;
    static uint32_t server_count;

    bmem_manager_t m_pool;
    vptrlist_t m_scenes;
};

// The ODE implementation: its construction installs the library's allocation and report
// handlers and initialises the library once per process.
class physics_server_ode_t : public physics_server_t {
public:
    physics_server_ode_t();
    physics_scene_t* new_scene() override;
};

// The "phys_info" handler: prints the current server when there is one; always done.
int32_t phys_info_command(const cmd_fn_param_t& param);

}  // namespace morva

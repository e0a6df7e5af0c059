// fuzzing target: a binary map, or a prefab descriptor standing in for the sample prefabs' own, with the world running on it: the easy career restored and a few hundred frames of the controller with traffic, particles and the player's truck
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/game_run_host.h"
#include "fuzz/map_oracle.h"
#include "game/control/game_ctrl.h"
#include "game/management/item/prefab_desc.h"
#include "game/management/item/prefab_format.h"
#include "game/management/resource_server.h"

using namespace morva;

namespace {

// Five seconds of play.
constexpr unsigned FRAMES = 300;
const char* const SAVE = "run";
const char* const MAP_FILE = "map/fuzz_run.mbd";

// The scratch names of the sample prefabs' descriptors (the scratch folder lies above the
// samples) and their node counts. An input stands in for those of its node count, whose
// items the map's records fit, or for all of them when none has it.
struct prefab_file_t {
    std::string name;
    uint32_t nodes;
};
std::vector<prefab_file_t> g_prefab_files;

uint32_t u32_at(const uint8_t* data, size_t size, size_t at)
{
    uint32_t value = 0;
    if (size >= at + sizeof value)
        std::memcpy(&value, data + at, sizeof value);
    return value;
}

// The names the input stands in for.
std::vector<std::string> prefab_names(const uint8_t* data, size_t size)
{
    std::vector<std::string> names;
    const uint32_t nodes = u32_at(data, size, 4 * prefab_format::W_NODES);
    for (const prefab_file_t& file : g_prefab_files)
        if (file.nodes == nodes)
            names.push_back(file.name);
    if (names.empty())
        for (const prefab_file_t& file : g_prefab_files)
            names.push_back(file.name);
    return names;
}

// The easy career as saved on the road: on the sample map the truck stands on the country
// road 400 m east of Testville, where traffic spawns on both sides of it and drives through
// the junction. A map without that place starts it at its garage.
std::string career_on_the_road(std::string economy)
{
    const std::string was_new = " new_game: true\n";
    const std::string player = "player : _nameless.0000.0003 {\n";
    const size_t at = economy.find(was_new);
    if (at == std::string::npos || economy.find(player) == std::string::npos)
        return economy;
    economy.replace(at, was_new.size(), " new_game: false\n");
    economy.insert(economy.find(player) + player.size(), " truck_placement: (400, 0.5, 2.25) (0.7071068; 0, -0.7071068, 0)\n");
    return economy;
}

bool is_prefab(const uint8_t* data, size_t size)
{
    return u32_at(data, size, 0) == prefab_format::VERSION;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    game_run_start();
    game_run_write_save(SAVE, "/map/sample.mbd", career_on_the_road(game_run_easy_economy()));
    // The descriptors the sample definitions name, found by starting the career once.
    if (game_ctrl_u* game = game_run_restore(std::string("/save/") + SAVE, std::string()))
        if (const resource_server_u* server = game->resource_server.get())
            for (unsigned i = 0; i < server->prefabs.count(); ++i)
                if (const prefab_desc_u* desc = server->prefabs[i].prefab.get())
                    g_prefab_files.push_back({std::string(desc->path()).substr(1), desc->node_count()});
    game_run_end();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool prefab = is_prefab(data, size);
    const std::vector<std::string> names = prefab ? prefab_names(data, size) : std::vector<std::string>{MAP_FILE};
    for (const std::string& name : names)
        fuzz_host_write(name, data, size);
    const std::string map = prefab ? std::string() : "/" + std::string(MAP_FILE);
    if (game_ctrl_u* game = game_run_restore(std::string("/save/") + SAVE, map)) {
        map_oracle_check(*game);
        game_run_frames(*game, FRAMES);
    }
    game_run_end();
    for (const std::string& name : names)
        fuzz_host_remove(name);
    return 0;
}

// fuzzing target: a binary map, or a prefab descriptor standing in for the sample prefabs' own, with the world running on it: the easy career restored and a few hundred frames of the controller with traffic, particles and the player's truck
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/game_run_host.h"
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

// The scratch names of the sample prefabs' descriptors: an input written there stands in
// for all of them (the scratch folder lies above the samples).
std::vector<std::string> g_prefab_files;

bool is_prefab(const uint8_t* data, size_t size)
{
    uint32_t version = 0;
    if (size >= sizeof version)
        std::memcpy(&version, data, sizeof version);
    return version == prefab_format::VERSION;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    game_run_start();
    game_run_write_save(SAVE, "/map/sample.mbd", game_run_easy_economy());
    // The descriptors the sample definitions name, found by starting the career once.
    if (game_ctrl_u* game = game_run_restore(std::string("/save/") + SAVE, std::string()))
        if (const resource_server_u* server = game->resource_server.get())
            for (unsigned i = 0; i < server->prefabs.count(); ++i)
                if (const prefab_desc_u* desc = server->prefabs[i].prefab.get())
                    g_prefab_files.push_back(std::string(desc->path()).substr(1));
    game_run_end();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const bool prefab = is_prefab(data, size);
    if (prefab)
        for (const std::string& name : g_prefab_files)
            fuzz_host_write(name, data, size);
    else
        fuzz_host_write(MAP_FILE, data, size);
    if (game_ctrl_u* game = game_run_restore(std::string("/save/") + SAVE, prefab ? std::string() : "/" + std::string(MAP_FILE)))
        game_run_frames(*game, FRAMES);
    game_run_end();
    if (prefab)
        for (const std::string& name : g_prefab_files)
            fuzz_host_remove(name);
    return 0;
}

// mapgen: makes a binary map from a map source with the game's own map saver
#include <cstdio>
#include <string>
#include <vector>

#include "game/editor/edit_cities.h"
#include "game/management/base_ctrl.h"
#include "mvcore/units/unit_system.h"
#include "tools/datagen/gen_output.h"
#include "tools/mapgen/map_build.h"
#include "tools/mapgen/mapgen_host.h"

using namespace morva;
using namespace morva::mapgen;

namespace {

// Builds the world in the running host, assigns its cities and saves it into bytes. The definitions are read
// as a game reads them before its map (vehicles first: the cargoes name their trailers);
// data that reports an error while it loads makes no map.
bool make_map(const map_source_t& source, std::vector<uint8_t>& bytes)
{
    unit_system_t* system = unit_system_t::get_default();
    owner_ptr_t<base_ctrl_u> world;
    if (!system || !world.set(system->create_unit(base_ctrl_u::unit_descriptor)) || !world) {
        fprintf(stderr, "mapgen: no world could be made\n");
        return false;
    }
    const unsigned errors_before = host_errors();
    world->load_definitions();
    world->load_vehicle_storages();
    world->load_resource_server(true);
    bool made = host_errors() == errors_before;
    if (!made)
        fprintf(stderr, "mapgen: the data folders could not be loaded without errors (above); no map is made\n");
    made = made && build_map(source, *world.get()) && check_item_values(source, *world.get());
    // The city flags and the places' city tokens follow from the cities, as the editor's
    // save sets them, so that the editor keeps them when it saves this map.
    if (made)
        assign_cities(*world.get());
    made = made && save_map_bytes(*world.get(), bytes);
    world.clear();
    unit_system_t::clean_garbage();
    return made;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        fprintf(stderr, "usage: mapgen SOURCE.mts OUT.mbd [DATA_FOLDER ...]\n");
        return 2;
    }
    map_source_t source;
    if (!read_map_source(argv[1], known_kinds(), source))
        return 1;
    if (!host_start(std::vector<std::string>(argv + 3, argv + argc)))
        return 1;
    std::vector<uint8_t> bytes;
    const bool made = make_map(source, bytes);
    host_stop();
    if (!made)
        return 1;
    datagen::gen_output_t output("mapgen");
    output.add(argv[2], std::move(bytes));
    return output.commit() ? 0 : 1;
}

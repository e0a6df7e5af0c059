// test support: the sample data's definitions and map read into a world
#pragma once
#include "game/management/base_ctrl.h"
#include "game/management/resource_server.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"

// The sample definitions a map needs: roads, terrains, stamps, vegetation, and the
// prefabs and models whose records follow their descriptors.
inline void load_sample_definitions(morva::resource_server_u& server)
{
    server.load_roads();
    server.load_railings();
    server.load_terrains();
    server.load_stamps();
    server.load_vegetation();
    server.load_prefabs();
    server.load_models();
    server.load_buildings();
}

// Reads the map file at the path of the mounted data into the world; false when it does not
// open or does not load.
inline bool read_map_file(morva::base_ctrl_u* world, const char* path)
{
    morva::auto_ptr_t<morva::file_t> map = morva::fs_open(morva::string(path), morva::FS_REALM_UFS);
    return map && world->load_map(*map);
}

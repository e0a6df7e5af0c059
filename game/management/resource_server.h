// resource server: the world's store of definitions that map items name by number, read once when a world starts
#pragma once
#include <cstdint>

#include "game/management/world_defs.h"
#include "mvcore/units/unit_declare.h"

namespace morva {

class effect_u;
class world_def_file_t;

// The four effects of buildings, in the order of resource_server_u::building_effects.
enum building_effect_t : unsigned {
    BUILDING_EFFECT_DAY,
    BUILDING_EFFECT_NIGHT,
    BUILDING_EFFECT_ADD_ENV_DAY,
    BUILDING_EFFECT_ADD_ENV_NIGHT,
    BUILDING_EFFECT_COUNT,
};

// The store of world definitions: the definition files under "/def/world/", the city,
// road and animated-model units of their folders and the cargo and company storages.
// The world container makes a fresh one for every world and loads it once; afterwards it
// is read-only and read by index: the number a map item stores for a road look, sign,
// building and so on is the index of the file's entry. The unit has no attributes and is
// never written to unit files. Every look-up by index answers null (or the not-found
// material) outside its list rather than stopping the program.
class resource_server_u : public unit_base_t {
    MV_UNIT_CLASS_CORE(resource_server_u, unit_base_t)
public:
    // Releases everything the server holds: the definition units first, the building
    // effects last. Then the base unit's destroy.
    void destroy() override;

    // The full load: every definition file, the three unit folders and the two storages,
    // in order, each step reported and (with the game process) advancing the loading
    // screen: 18 steps, whatever is missing.
    void load();
    // The reduced load of the menu: the cities, then the cargoes. The cargo step's result.
    bool load_cities_and_cargo();

    // The steps of the full load, one definition file each.
    void load_roads();
    void load_terrains();
    void load_railings();
    void load_buildings();
    void load_models();
    void load_prefabs();
    void load_signs();
    void load_tr_lights();
    void load_vegetation();
    void load_stamps();
    void load_movers();
    // Orders the road definitions by their id, ascending (equal ids in any order).
    void sort_road_data();

    // The material of a file entry, a new counted reference: entry -1, and any entry
    // outside the list, gives slot 0, the not-found material; empty when the list has no
    // slots (its file could not be read).
    resource_tie_t<material_u> get_road_material(int32_t index) const;
    resource_tie_t<material_u> get_sidewalk_material(int32_t index) const;
    resource_tie_t<material_u> get_terrain_material(int32_t index) const;

    // Records by index; null outside their array (0xFFFFFFFF is outside every array).
    const road_look_t* get_road_look(uint32_t index) const { return find(road_looks, index); }
    const road_decal_t* get_road_decal(uint32_t index) const { return find(road_decals, index); }
    const terrain_profile_t* get_terrain_profile(uint32_t index) const { return find(terrain_profiles, index); }
    const stamp_def_t* get_stamp_def(uint32_t index) const { return find(stamps, index); }
    const railing_def_t* get_railing_def(uint32_t index) const { return find(railings, index); }
    const model_def_t* get_model_def(uint32_t index) const { return find(models, index); }
    const prefab_def_t* get_prefab_def(uint32_t index) const { return find(prefabs, index); }
    const sign_def_t* get_sign_def(uint32_t index) const { return find(signs, index); }
    const tr_light_def_t* get_tr_light_def(uint32_t index) const { return find(tr_lights, index); }
    const mover_def_t* get_mover_def(uint32_t index) const { return find(movers, index); }
    const building_scheme_t* get_building_scheme(uint32_t index) const { return find(building_schemes, index); }
    const vegetation_model_t* get_vegetation_model(uint32_t index) const { return find(vegetation_models, index); }
    const vegetation_scheme_t* get_vegetation_scheme(uint32_t index) const
    {
        return find(vegetation_schemes, index);
    }
    // The consumers fill a building's unit and block: this one may be changed.
    building_def_t* get_building_def(uint32_t index) { return find(buildings, index); }
    const building_def_t* get_building_def(uint32_t index) const { return find(buildings, index); }
    railing_def_t* get_railing_def(uint32_t index) { return find(railings, index); }
    vegetation_model_t* get_vegetation_model(uint32_t index) { return find(vegetation_models, index); }

    // The definition units, owned. Cargoes and companies hold the storages' classes
    // ("cargo_permanent", "company_permanent").
    owner_array_t<> cities;
    owner_array_t<> roads;
    owner_array_t<> animated_models;
    owner_array_t<> cargoes;
    owner_array_t<> companies;
    ref_ptr_t<effect_u> building_effects[BUILDING_EFFECT_COUNT];
    array_dyn_t<uint32_t> random_signs;
    // Material lists: slot 0 holds the not-found material, entry i of the file slot i + 1.
    array_dyn_t<resource_tie_t<material_u>> road_materials;
    array_dyn_t<resource_tie_t<material_u>> road_materials_2;
    array_dyn_t<resource_tie_t<material_u>> sidewalk_materials;
    array_dyn_t<resource_tie_t<material_u>> terrain_materials;
    resource_tie_t<material_u> acc_material;
    resource_tie_t<material_u> crack_material;
    array_dyn_t<road_look_t> road_looks;
    array_dyn_t<road_decal_t> road_decals;
    // The three transition texture objects, each item held by one reference.
    array_dyn_t<c_item_ptr_t> road_transitions;
    array_dyn_t<terrain_profile_t> terrain_profiles;
    array_dyn_t<stamp_def_t> stamps;
    array_dyn_t<railing_def_t> railings;
    array_dyn_t<building_def_t> buildings;
    array_dyn_t<building_scheme_t> building_schemes;
    array_dyn_t<model_def_t> models;
    array_dyn_t<prefab_def_t> prefabs;
    array_dyn_t<sign_def_t> signs;
    array_dyn_t<tr_light_def_t> tr_lights;
    array_dyn_t<mover_def_t> movers;
    array_dyn_t<vegetation_model_t> vegetation_models;
    array_dyn_t<vegetation_scheme_t> vegetation_schemes;

private:
    template <class T>
    static T* find(array_dyn_t<T>& array, uint32_t index)
    {
        return index < array.count() ? &array[index] : nullptr;
    }
    template <class T>
    static const T* find(const array_dyn_t<T>& array, uint32_t index)
    {
        return index < array.count() ? &array[index] : nullptr;
    }

    void load_cities();
    // The definition units of a folder, of the class of that type name (reported and
    // left empty when it is not registered).
    void load_unit_folder(owner_array_t<>& array, const char* type_name, const char* folder);
    // The units of a storage file of that class; false when the class is not registered
    // or the file cannot be read.
    bool load_storage(owner_array_t<>& array, const char* type_name, const char* path);
    // The material lists of road.def.
    void read_road_materials(const world_def_file_t& file);
};

}  // namespace morva

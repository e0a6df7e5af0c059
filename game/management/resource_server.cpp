// resource server: the full and the reduced load, the definition units, the road order, the material look-ups and releasing it all
#include "game/management/resource_server.h"

#include <algorithm>

#include "game/game_proc.h"
#include "game/management/unit_loading.h"
#include "mvcore/messages.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/effect_manager.h"
#include "mvshared/render/material.h"

namespace morva {

// Fills the world's definition arrays and gives them up again. load runs a table of readers, then
// reads the unit folders and storages and fetches the building effects, going on after a failed
// step; load_cities_and_cargo does just two of these jobs. Folder and storage reads first look up
// the unit class by name and only report when it is missing. The material look-ups turn entry
// numbers of the file into list slots.
MV_UNIT_DEFINE(resource_server_u)

namespace {

// The order must match building_effect_t, since load stores name i in building_effects[i].
const char* const BUILDING_EFFECT_NAMES[BUILDING_EFFECT_COUNT] = {
    "kiv.building.day.fx",
    "kiv.building.night.fx",
    "kiv.building.add.env.day.fx",
    "kiv.building.add.env.night.fx",
};

// One step of the loading screen, when the game process runs.
void progress_step()
{
    if (game_proc_t* process = game_proc_t::get())
        process->advance_loading_screen();
}

// Slot index + 1 of a material list; slot 0 for -1 and anything outside the list.
resource_tie_t<material_u> material_slot(const array_dyn_t<resource_tie_t<material_u>>& list, int32_t index)
{
    // The fallback below reads slot 0, which exists only in a list with entries, so the empty list
    // is answered first.
    if (list.is_empty())
        return resource_tie_t<material_u>();
    // Widened to 64 bits because adding 1 to the largest int32_t would overflow. In a list of 5
    // slots, index -1 gives slot 0 and 3 gives slot 4; index 4 gives slot 5, which is outside, and
    // so falls back to slot 0, as does -2.
    const int64_t slot = int64_t(index) + 1;
    if (slot < 0 || slot >= int64_t(list.count()))
        return list[0];
    return list[unsigned(slot)];
}

// A road definition and its ordering key, while the roads are sorted.
struct road_key_t {
    uint32_t id;
    // Carries the ownership taken out of roads until the pointer is attached again.
    unit_base_t* unit;
};

uint32_t road_id(const unit_base_t* unit)
{
    // An empty slot, a class without an "id" attribute and a failed read all count as id 0, so
    // such roads sort ahead of those with larger ids.
    unsigned id = 0;
    if (unit) {
        const unit_attribute_t* attribute =
            unit_system_t::get_attribute_descriptor(unit->get_descriptor(), string("id"));
        if (attribute && !unit->get_value(attribute, &id))
            id = 0;
    }
    return id;
}

}  // namespace

void resource_server_u::destroy()
{
    cities.clear();
    roads.clear();
    animated_models.clear();
    cargoes.clear();
    companies.clear();
    road_materials.clear();
    road_materials_2.clear();
    sidewalk_materials.clear();
    terrain_materials.clear();
    acc_material.clear();
    crack_material.clear();
    road_looks.clear();
    road_decals.clear();
    road_transitions.clear();
    terrain_profiles.clear();
    stamps.clear();
    railings.clear();
    buildings.clear();
    building_schemes.clear();
    models.clear();
    prefabs.clear();
    signs.clear();
    tr_lights.clear();
    movers.clear();
    vegetation_models.clear();
    vegetation_schemes.clear();
    for (ref_ptr_t<effect_u>& effect : building_effects)
        effect.clear();
    unit_base_t::destroy();
}

void resource_server_u::load()
{
    message("Loading resource server data ....");
    // The definition files and the city folder, each a step of the loading screen. The
    // particle and hinge steps have no file but still count.
    struct step_t {
        const char* text;
        void (resource_server_u::*read)();
    };
    // The rows run in this order, and each advances the loading screen once: 14 here and 4 after
    // the table make the 18 steps. A new row changes that total.
    static const step_t steps[] = {
        {"Loading road data ....", &resource_server_u::load_roads},
        {"Loading terrain data ....", &resource_server_u::load_terrains},
        {"Loading railing data ....", &resource_server_u::load_railings},
        {"Loading building data ....", &resource_server_u::load_buildings},
        {"Loading model data ....", &resource_server_u::load_models},
        {"Loading prefab data ....", &resource_server_u::load_prefabs},
        {"Loading sign data ....", &resource_server_u::load_signs},
        {"Loading traffic light data ....", &resource_server_u::load_tr_lights},
        {"Loading city data ....", &resource_server_u::load_cities},
        {"Loading vegetation data ....", &resource_server_u::load_vegetation},
        {"Loading particles data ....", nullptr},
        {"Loading hinges data ....", nullptr},
        {"Loading stamp data ....", &resource_server_u::load_stamps},
        {"Loading movers data ....", &resource_server_u::load_movers},
    };
    for (const step_t& step : steps) {
        message("%s", step.text);
        if (step.read)
            (this->*step.read)();
        progress_step();
    }

    load_unit_folder(roads, "road_data", "/def/road");
    progress_step();
    // Has to follow the road folder, since it orders whatever roads holds at that moment. It is
    // not a loading step of its own.
    sort_road_data();
    load_unit_folder(animated_models, "animated_model_data", "/def/animated_model");
    progress_step();
    // The result is not used: a storage that cannot be read does not stop the rest of the load.
    load_storage(cargoes, "cargo_permanent", "/def/economy/cargo_storage.vkt");
    progress_step();
    load_storage(companies, "company_permanent", "/def/economy/company_storage.vkt");
    progress_step();

    // r_effect_get reports an effect that no registered file provides; the slot stays null.
    for (unsigned i = 0; i < BUILDING_EFFECT_COUNT; ++i)
        building_effects[i].set(r_effect_get(string(BUILDING_EFFECT_NAMES[i])));
}

bool resource_server_u::load_cities_and_cargo()
{
    message("Loading city data ....");
    // load_cities returns nothing, so a failure there is not part of the result below.
    load_cities();
    return load_storage(cargoes, "cargo_permanent", "/def/economy/cargo_storage.vkt");
}

void resource_server_u::load_cities()
{
    load_unit_folder(cities, "city_data", "/def/city");
}

void resource_server_u::load_unit_folder(owner_array_t<>& array, const char* type_name, const char* folder)
{
    unit_system_t* system = unit_system_t::get_default();
    // A missing unit system is handled like an unregistered class: one report, and the array is
    // left as it was.
    const unit_descriptor_t* type = system ? system->find_unit_type(string(type_name)) : nullptr;
    if (!type) {
        error("[game] The definition class '%s' is not registered; the units of '%s' are not read.", type_name, folder);
        return;
    }
    load_unit_directory(array, type, string(folder));
}

bool resource_server_u::load_storage(owner_array_t<>& array, const char* type_name, const char* path)
{
    unit_system_t* system = unit_system_t::get_default();
    const unit_descriptor_t* type = system ? system->find_unit_type(string(type_name)) : nullptr;
    // Unlike load_unit_folder, this tells the caller, and load_cities_and_cargo passes the answer
    // on.
    if (!type) {
        error("[game] The definition class '%s' is not registered; the units of '%s' are not read.", type_name, path);
        return false;
    }
    return load_filtered_unit_array(array, string(path), type);
}

void resource_server_u::sort_road_data()
{
    const unsigned count = roads.count();
    // Each id is looked up by attribute name once and kept beside its pointer, so the sort
    // compares plain numbers instead of repeating the look-up.
    array_dyn_t<road_key_t> keys;
    // The room is obtained before the first pointer is detached; a failure at this point leaves
    // roads whole.
    if (!keys.resize(count)) {
        error("[game] No memory to order %u road definitions; they stay in the order read.", count);
        return;
    }
    // The pointers leave the array without their counts changing and come back in order.
    for (unsigned i = 0; i < count; ++i) {
        keys[i].id = road_id(roads[i].get());
        keys[i].unit = roads[i].detach();
    }
    // Only the key pairs move here, while the slots of roads are without their units. Nothing may
    // return between the detaching loop and the attaching one, or the units would be left without
    // an owner.
    std::sort(keys.begin(), keys.end(), [](const road_key_t& a, const road_key_t& b) { return a.id < b.id; });
    // Covers the same count as the detaching loop, so every slot gets exactly one pointer back.
    // Ids 30, 10, 20 end up as 10, 20, 30.
    for (unsigned i = 0; i < count; ++i)
        roads[i].attach(keys[i].unit);
}

resource_tie_t<material_u> resource_server_u::get_road_material(int32_t index) const
{
    // Callers pass the entry number of the file and do not add 1 themselves: entry 0 is slot 1.
    // The result comes from road_materials, not from road_materials_2.
    return material_slot(road_materials, index);
}

resource_tie_t<material_u> resource_server_u::get_sidewalk_material(int32_t index) const
{
    return material_slot(sidewalk_materials, index);
}

resource_tie_t<material_u> resource_server_u::get_terrain_material(int32_t index) const
{
    // The fallback depends on the length of this list alone, so a number that is valid for roads
    // or sidewalks can give the not-found material here.
    return material_slot(terrain_materials, index);
}

}  // namespace morva

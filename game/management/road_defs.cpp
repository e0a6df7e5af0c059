// road and terrain definitions: road.def (materials, sidewalks, looks, decals, transitions, cracks) and terrain.def (materials, profiles)
#include <cstdio>

#include "game/management/resource_server.h"
#include "game/management/world_def_file.h"
#include "game/management/world_def_resources.h"
#include "mvcore/messages.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/render/material.h"

namespace morva {

namespace {

// Fills the resource server's road and terrain tables from two definition files. Each loader opens
// its file and returns early when it has no block, leaving the tables as they were. Material lists
// are one longer than the count in the file: entry i goes to slot i + 1 and slot 0 holds the
// not-found material, so an index of 0 still finds something. Looks and decals pass through
// read_def_records, which is handed a function that fills one record from one split entry.
const world_def_names_t ROAD_FILE = {
    "/def/world/road.def",
    "roads",
    "[game] Failed to read the road definition file '%s'.",
    "[game] Road definition file '%s' misses the 'roads' block.",
};

const world_def_names_t TERRAIN_FILE = {
    "/def/world/terrain.def",
    "terrains",
    "[game] Failed to read the terrains definition file '%s'.",
    "[game] Terrain definition file '%s' misses the 'terrains' block.",
};

// 10 reals + 2 centre styles + 5 integers + the one-way word + the name = 19. The error texts
// spell out 19 and 5 as words of their own, so they must change together with these constants.
constexpr unsigned ROAD_LOOK_FIELDS = 19;
constexpr unsigned ROAD_DECAL_FIELDS = 5;
constexpr unsigned ROAD_TRANSITIONS = 3;

using material_list_t = array_dyn_t<resource_tie_t<material_u>>;

// count + 1 empty slots; false (reported) when there is no room.
bool size_list(material_list_t& list, unsigned count, const world_def_file_t& file, const char* what)
{
    // Clearing first keeps materials of an earlier load out of the new list.
    list.clear();
    if (list.resize(count + 1))
        return true;
    report_no_room(file, count + 1, what);
    return false;
}

// Slot 0 of a list holds the not-found material.
void put_not_found(material_list_t& list)
{
    // An empty list has no slot 0 to write.
    if (!list.is_empty())
        list[0] = get_material(string(MATERIAL_NOTFOUND_PATH));
}

// Entry i of a list of paths taken as written (count key, entry key format).
void read_material_list(material_list_t& list, const world_def_file_t& file, unsigned count, const char* format,
                        const char* what)
{
    if (!size_list(list, count, file, what))
        return;
    // Entry 0 lands in slot 1: with a count of 2, the list has 3 slots and entries 0 and 1 fill
    // slots 1 and 2.
    for (unsigned i = 0; i < count; ++i)
        list[i + 1] = def_material(view_of(file.entry(format, i)));
    put_not_found(list);
}

// Road look entries: ten reals, the two centre styles, five integers, the one-way word and
// the name.
void read_road_look(road_look_t& look, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    // The count is checked before anything is stored, so a skipped entry leaves its look untouched
    // and the fixed field numbers below are all within range.
    if (fields.count() != ROAD_LOOK_FIELDS) {
        error("[game] Road look 'road_look_data%u' defined in file '%s' does not have 19 attribute fields; skipping.",
              entry.index, entry.file.path());
        return;
    }
    for (unsigned f = 0; f < 10; ++f)
        look.reals[f] = fields.real(f);
    look.center_styles[0] = fields.integer(10);
    look.center_styles[1] = fields.integer(11);
    for (unsigned f = 0; f < 5; ++f)
        look.ints[f] = fields.integer(12 + f);
    // The one-way word is the only flag of the files read without regard to case.
    look.flags = fields.left_trimmed(17).equals_nocase("true") ? ROAD_LOOK_ONE_WAY : 0;
    fields.copy_trimmed(18, &look.name);
    // This only warns; both styles stay as read.
    if (look.center_styles[0] != 0 && look.center_styles[1] == 0)
        warning("Wrong center styles for road look #%u", entry.index);
    // Traffic keeps at most four lanes a side in its queues.
    const int32_t lanes = look.ints[ROAD_LOOK_LANES];
    // A bad lane count is clamped and the look kept: -3 becomes 0, and a count above the limit
    // becomes the limit. road_lane_placement derives the lateral position on one-way roads from
    // this number.
    if (lanes < 0 || lanes > ROAD_LOOK_MAX_LANES) {
        look.ints[ROAD_LOOK_LANES] = lanes < 0 ? 0 : ROAD_LOOK_MAX_LANES;
        error("[game] Road look '%s' defined in file '%s' has %d lanes a side, outside 0 to %d: %d are used.",
              entry.key, entry.file.path(), lanes, ROAD_LOOK_MAX_LANES, look.ints[ROAD_LOOK_LANES]);
    }
}

// Road decal entries: four reals and the material.
void read_road_decal(road_decal_t& decal, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    if (fields.count() != ROAD_DECAL_FIELDS) {
        error("[game] Road decal '%s' defined in file '%s' does not have 5 attribute fields; skipping.", entry.key,
              entry.file.path());
        return;
    }
    // Fields 0 to 3 are the reals, which leaves field 4 for the material.
    for (unsigned f = 0; f < 4; ++f)
        decal.reals[f] = fields.real(f);
    decal.material = def_material(fields.left_trimmed(4));
}

}  // namespace

void resource_server_u::load_roads()
{
    const world_def_file_t file(ROAD_FILE);
    if (!file.block())
        return;
    read_road_materials(file);
    read_material_list(sidewalk_materials, file, file.count_unsigned("sidewalk_material_count"), "sidewalk%d",
                       "sidewalk materials");
    acc_material = def_material(view_of(file.value("acc_material0")));
    read_def_records(road_looks, file.count_unsigned("road_look_count"), file, "road looks", "rl%u", ';',
                     read_road_look);
    read_def_records(road_decals, file.count_unsigned("decal_count"), file, "road decals", "decal%u", ';',
                     read_road_decal);

    road_transitions.clear();
    if (road_transitions.resize(ROAD_TRANSITIONS)) {
        // Transitions come from fixed paths, trans0 to trans2, not from the definition file. They
        // are stored at their own number, without the not-found slot of the material lists.
        for (unsigned i = 0; i < ROAD_TRANSITIONS; ++i) {
            char path[64];
            snprintf(path, sizeof path, "/material/road/trans%u.tobj", i);
            // A shared item, loaded; the manager reports a file it cannot load.
            road_transitions[i].set(mm_obtain(MM_LOAD, string(path), nullptr, 0));
        }
    }
    crack_material = def_material(view_of(file.value("road_cracks")));
}

void resource_server_u::read_road_materials(const world_def_file_t& file)
{
    const unsigned count = file.count_unsigned("material_count");
    // The two lists are parallel: the same index gives both materials of one road entry. If the
    // first cannot be sized, the second is not even tried and may still hold an earlier load, so
    // both are cleared to keep their lengths equal.
    if (!size_list(road_materials, count, file, "road materials") ||
        !size_list(road_materials_2, count, file, "road materials")) {
        road_materials.clear();
        road_materials_2.clear();
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        char key[32];
        snprintf(key, sizeof key, "material%u", i);
        def_fields_t fields;
        // Skipping an entry leaves its slot empty in both lists, so later materials keep their
        // numbers.
        if (!fields.split_entry(file, key, file.value(key), '|'))
            continue;
        if (fields.count() != 2) {
            error("[game] Road material 'material%u' defined in file '%s' does not have 2 attribute fields; skipping.",
                  i, file.path());
            continue;
        }
        road_materials[i + 1] = def_material(fields.trimmed(0));
        road_materials_2[i + 1] = def_material(fields.trimmed(1));
    }
    put_not_found(road_materials);
    put_not_found(road_materials_2);
}

void resource_server_u::load_terrains()
{
    const world_def_file_t file(TERRAIN_FILE);
    if (!file.block())
        return;
    read_material_list(terrain_materials, file, file.count_signed("material_count"), "material%d",
                       "terrain materials");

    const unsigned count = file.count_signed("profile_count");
    if (!size_records(terrain_profiles, count, file, "terrain profiles"))
        return;
    // Profiles sit at their own number, profile 0 at index 0, unlike the materials with their
    // extra first slot.
    for (unsigned i = 0; i < count; ++i) {
        terrain_profile_t& profile = terrain_profiles[i];
        profile.name = file.entry("profile_name%d", i);
        char key[32];
        def_fields_t heights;
        snprintf(key, sizeof key, "profile_height%u", i);
        // The result is not checked, since the number of values found decides below what is used.
        heights.split_entry(file, key, file.value(key), ';');
        def_fields_t steps;
        snprintf(key, sizeof key, "profile_step%u", i);
        steps.split_entry(file, key, file.value(key), ';');
        // The last value given repeats to the end; a list without values gives zeros.
        for (unsigned j = 0; j < TERRAIN_PROFILE_POINTS; ++j) {
            // The previous point is taken from the profile being filled, so the points must be
            // filled in ascending order. Heights "1;3" give 1, 3, 3 and so on; steps are padded
            // separately, so the two lists may differ in length.
            const float previous_height = j ? profile.heights[j - 1] : 0.0f;
            const float previous_step = j ? profile.steps[j - 1] : 0.0f;
            profile.heights[j] = j < heights.count() ? heights.real(j) : previous_height;
            profile.steps[j] = j < steps.count() ? steps.real(j) : previous_step;
        }
    }
}

}  // namespace morva

// resource server: the full and the reduced load, the order of the road definitions, the count limits, cloning and releasing
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/economy/company.h"
#include "game/management/item/item_data.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/material.h"
#include "tests/game/management/resource_server_fixture.h"
#include "tests/sample_files.h"

using namespace morva;

namespace {

// The cargo and company definition classes the storages are read with.
const unit_descriptor_t* const STORAGE_CLASSES[] = {&cargo_permanent_u::unit_descriptor,
                                                   &cargo_trailer_param_u::unit_descriptor,
                                                   &company_permanent_u::unit_descriptor};

// Serves two ways: as the list of sample files to copy, and as the list of files whose absence has
// to be reported.
const char* const WORLD_FILES[] = {"road.def",  "terrain.def", "railing.def",    "building.def",
                                   "model.def", "prefab.def",  "sign.def",       "tr_light.def",
                                   "vegetation.def", "stamp.def", "mover.def"};

class resource_server_test_t : public resource_server_fixture_t {
protected:
    // The server may own units of the storage classes, so it is cleared and collected before those
    // classes are unregistered. The base TearDown then clears the same pointer again, which is
    // empty by that time.
    void TearDown() override
    {
        server.clear();
        unit_system_t::clean_garbage();
        for (const unit_descriptor_t* type : STORAGE_CLASSES)
            bank->unregister_class(*type);
        resource_server_fixture_t::TearDown();
    }

    // Left out of SetUp because some tests need the classes to be missing; a test that wants the
    // storages read calls this before it loads.
    void register_storage_classes()
    {
        for (const unit_descriptor_t* type : STORAGE_CLASSES)
            ASSERT_TRUE(bank->register_class(*type));
    }
    // Two cargoes with different price coefficients, so a test can tell from the value which one
    // stands at an index, and one company to show whether companies are read at all.
    void put_storages()
    {
        write_file("def/economy/cargo_storage.vkt",
                   "VktNunit\n{\ncargo_permanent : cargo.wood {\n price_coef: 20\n}\n"
                   "cargo_permanent : cargo.steel {\n price_coef: 30\n}\n}\n");
        write_file("def/economy/company_storage.vkt", "VktNunit\n{\ncompany_permanent : company.acme {\n}\n}\n");
    }
    // The file name and the id are chosen separately, so a test can make the order of the files
    // disagree with the order of the ids.
    void put_road(const std::string& file, const std::string& name, uint32_t id)
    {
        write_file("def/road/" + file, "VktNunit\n{\nroad_data : " + name + " {\n road_name: \"" + name +
                                           "\"\n id: " + std::to_string(id) + "\n}\n}\n");
    }
    // Every world file but road.def, each with one entry or setting to show it was read.
    void put_world_but_roads()
    {
        put_def("terrain.def", "terrains", "profile_count:\"1\"\n");
        put_def("railing.def", "railings", "model_count:\"1\"\n");
        put_def("building.def", "buildings", "model_count:\"1\"\nscheme_count:\"1\"\n");
        put_def("model.def", "models", "model_count:\"1\"\n");
        put_def("prefab.def", "prefabs", "prefab_count:\"1\"\n");
        put_def("sign.def", "signs", "random_signs:\"4\"\n");
        // An empty block is still a readable file: it gives no entries and no message about a
        // missing count.
        put_def("tr_light.def", "tr_lights", "");
        put_def("vegetation.def", "vegetation", "model_count:\"1\"\n");
        put_def("stamp.def", "stamps", "stamp_count:\"1\"\n");
        put_def("mover.def", "movers", "mover_count:\"1\"\n");
    }
    static std::vector<uint32_t> road_ids(const resource_server_u& s)
    {
        std::vector<uint32_t> ids;
        // The list holds its units under a more general type. The cast relies on road_data_u being
        // the one class the tests put into it.
        for (unsigned i = 0; i < s.roads.count(); ++i)
            ids.push_back(static_cast<road_data_u*>(s.roads[i].get())->id);
        return ids;
    }
};

// One missing file must cost just its own data. The road looks and materials stay empty, while
// every other list gets the single entry its file or folder describes.
TEST_F(resource_server_test_t, a_full_load_without_road_file_reports_it_and_reads_the_rest)
{
    put_world_but_roads();
    write_file("def/city/testville.vkt", "VktNunit\n{\ncity_data : city.testville {\n city_name: \"Testville\"\n}\n}\n");
    put_road("route.vkt", "road.route", 4);
    write_file("def/animated_model/flag.vkt", "VktNunit\n{\nanimated_model_data : anim_model.flag {\n}\n}\n");
    server->load();

    EXPECT_TRUE(messages.has("[game] Failed to read the road definition file '/def/world/road.def'.")) << messages.all();
    EXPECT_EQ(server->road_looks.count(), 0u);
    EXPECT_EQ(server->road_materials.count(), 0u);
    EXPECT_EQ(server->terrain_profiles.count(), 1u);
    EXPECT_EQ(server->railings.count(), 1u);
    EXPECT_EQ(server->buildings.count(), 1u);
    EXPECT_EQ(server->building_schemes.count(), 1u);
    EXPECT_EQ(server->models.count(), 1u);
    EXPECT_EQ(server->prefabs.count(), 1u);
    EXPECT_EQ(server->random_signs.count(), 1u);
    EXPECT_EQ(server->vegetation_models.count(), 1u);
    EXPECT_EQ(server->stamps.count(), 1u);
    EXPECT_EQ(server->movers.count(), 1u);
    EXPECT_EQ(server->cities.count(), 1u);
    // Road units come from the files in /def/road, not from road.def, so this one is read although
    // road.def is missing.
    EXPECT_EQ(server->roads.count(), 1u);
    EXPECT_EQ(server->animated_models.count(), 1u);
    EXPECT_FALSE(messages.has("terrain.def")) << "a file without the count keys it lacks says nothing";

    for (const char* text : {"Loading resource server data ....", "Loading road data ....", "Loading city data ....",
                             "Loading particles data ....", "Loading hinges data ....", "Loading movers data ...."})
        EXPECT_TRUE(messages.has(text, message_t::MESSAGE)) << text;
    // No effect folder is registered here: the four building effects stay null.
    for (const ref_ptr_t<effect_u>& effect : server->building_effects)
        EXPECT_FALSE(effect);
    // An effect that can't be created is named in a message and leaves its pointer null; the load
    // still goes on to the end.
    EXPECT_TRUE(messages.has("kiv.building.add.env.night.fx")) << messages.all();
}

TEST_F(resource_server_test_t, the_sample_definition_files_and_transition_masks_load_without_a_report)
{
    // The definitions and materials are sample files from the data folder, the textures from the
    // generated one. All are copied to the same paths in the test's file system, because the
    // definitions refer to them by path.
    for (const char* file : WORLD_FILES)
        write_file(std::string("def/world/") + file, sample_file("MORVA_DATA_DIR", std::string("def/world/") + file));
    // The road and terrain materials the definitions name, with their textures.
    for (const char* texture : {"road/trans0", "road/trans1", "road/trans2", "road/asphalt", "road/asphalt2",
                                "road/kerb", "road/sidewalk", "terrain/grass", "terrain/gravel", "decal/pool",
                                "decal/trlight", "road/markings", "road/cracks"})
        for (const char* extension : {".tobj", ".tga"})
            write_file(std::string("material/") + texture + extension,
                       sample_file("MORVA_GEN_DIR", std::string("material/") + texture + extension));
    for (const char* material : {"road/asphalt", "road/asphalt2", "road/kerb", "road/sidewalk", "terrain/grass",
                                 "terrain/gravel", "decal/sign_pool", "decal/lamp_pool", "road/markings", "road/cracks"})
        write_file(std::string("material/") + material + ".mat",
                   sample_file("MORVA_DATA_DIR", std::string("material/") + material + ".mat"));
    server->load();
    // Reports about a definition file carry its path, so this one search covers all eleven of
    // them.
    EXPECT_FALSE(messages.has("/def/world/")) << messages.all();
    // The materials' effect belongs to the game's shader library, which is not started
    // here; nothing else of theirs is missing.
    for (const auto& entry : messages.entries) {
        // Any message that names a material must be about one of three known effects. A missing
        // texture or a broken material file would give a different text and fail here.
        if (entry.text.find("/material/") != std::string::npos) {
            const bool effect = entry.text.find("can't create effect 'kiv.dif_spec'") != std::string::npos ||
                                entry.text.find("can't create effect 'kiv.dif.add'") != std::string::npos ||
                                entry.text.find("can't create effect 'kiv.dif.decal'") != std::string::npos;
            EXPECT_TRUE(effect) << entry.text;
        }
    }
    EXPECT_FALSE(messages.has("[material] Can not")) << "keys that are not there name no material";
    EXPECT_EQ(name_of(server->acc_material), "/material/road/markings.mat");
    EXPECT_EQ(name_of(server->crack_material), "/material/road/cracks.mat");
    ASSERT_EQ(server->road_materials.count(), 3u);
    EXPECT_EQ(name_of(server->get_road_material(0)), "/material/road/asphalt.mat");
    EXPECT_EQ(name_of(server->get_road_material(1)), "/material/road/asphalt2.mat");
    // A road material entry names two materials. The first goes to road_materials, the second to
    // road_materials_2 under the same index.
    EXPECT_EQ(name_of(server->road_materials_2[2]), "/material/road/kerb.mat");
    EXPECT_EQ(name_of(server->get_sidewalk_material(0)), "/material/road/sidewalk.mat");
    EXPECT_EQ(name_of(server->get_terrain_material(0)), "/material/terrain/grass.mat");
    EXPECT_EQ(name_of(server->get_terrain_material(1)), "/material/terrain/gravel.mat");
    ASSERT_EQ(server->road_looks.count(), 2u);
    EXPECT_EQ(server->road_looks[1].reals[2], 2.0f) << "the avenue's median";
    EXPECT_EQ(name_of(server->get_terrain_material(1)), "/material/terrain/gravel.mat");
    EXPECT_EQ(server->terrain_profiles.count(), 3u);
    EXPECT_EQ(server->road_transitions.count(), 3u);
    // A mask that failed to load would still count as an entry, so each pointer is checked as well
    // as the count.
    for (const c_item_ptr_t& mask : server->road_transitions)
        EXPECT_TRUE(mask);
    // The signs: the direction sign far-drawn with its pool, the warning sign dynamic, the
    // speed signs at 40 and 41; the lamp post and the warning sign for city roads; one
    // traffic light.
    ASSERT_EQ(server->signs.count(), 42u);
    EXPECT_EQ(server->signs[0].kind, 1);
    EXPECT_TRUE(server->signs[0].flag_b);
    EXPECT_EQ(name_of(server->signs[0].material), "/material/decal/sign_pool.mat");
    EXPECT_EQ(server->signs[1].kind, 2);
    EXPECT_TRUE(server->signs[2].flag_a);
    EXPECT_FALSE(server->signs[3].flag_a);
    ASSERT_EQ(server->random_signs.count(), 2u);
    // The entries are indices into the sign list, not signs, so they stay valid only as long as
    // that list keeps its order.
    EXPECT_EQ(server->random_signs[0], 1u);
    EXPECT_EQ(server->random_signs[1], 2u);
    EXPECT_EQ(server->tr_lights.count(), 1u);
}

TEST_F(resource_server_test_t, every_definition_file_missing_is_reported_and_nothing_stops)
{
    server->load();
    // The closing quote and full stop tie the match to the end of the report, so a path that
    // merely appears inside another message does not count.
    for (const char* file : WORLD_FILES)
        EXPECT_TRUE(messages.has(std::string("/def/world/") + file + "'.")) << file;
    EXPECT_TRUE(messages.has("[game] Failed to read the terrains definition file '/def/world/terrain.def'."));
    EXPECT_TRUE(messages.has("can't init unit directory (/def/city)"));
    EXPECT_TRUE(messages.has("[game] The definition class 'company_permanent' is not registered; the units of "
                             "'/def/economy/company_storage.vkt' are not read."));
    // With neither the road nor the terrain file read, the getters give an empty tie even for
    // index 0, not the not-found material. Callers have to be ready for both answers.
    for (int32_t index : {-1, 0, 1000}) {
        EXPECT_FALSE(server->get_road_material(index));
        EXPECT_FALSE(server->get_terrain_material(index));
    }
}

TEST_F(resource_server_test_t, after_a_full_load_the_material_getters_give_the_not_found_material_outside_their_lists)
{
    // One entry with a pair of paths split by a bar, so 0 is the one valid road index and 1 is the
    // first beyond the end.
    put_def("road.def", "roads", "material_count:\"1\"\nmaterial0:\"/m/a.mat|/m/b.mat\"\n");
    // The terrain list stays empty here, yet its getter still gives the not-found material,
    // because the file itself was read.
    put_def("terrain.def", "terrains", "");
    server->load();
    for (int32_t index : {-1, 1, 1000}) {
        EXPECT_EQ(name_of(server->get_road_material(index)), NOT_FOUND_MAT) << index;
        EXPECT_EQ(name_of(server->get_sidewalk_material(index)), NOT_FOUND_MAT) << index;
        EXPECT_EQ(name_of(server->get_terrain_material(index)), NOT_FOUND_MAT) << index;
    }
    EXPECT_EQ(name_of(server->get_road_material(0)), "/m/a.mat");
    // The caller's copy is one reference more.
    const unsigned before = refs("/m/a.mat");
    {
        resource_tie_t<material_u> copy = server->get_road_material(0);
        EXPECT_EQ(refs("/m/a.mat"), before + 1);
    }
    EXPECT_EQ(refs("/m/a.mat"), before);
}

// The first half shows that a full load ends with sorted roads. The second calls the sort on a
// list built by hand, so its starting order does not depend on how the folder is listed.
TEST_F(resource_server_test_t, road_definitions_end_in_id_order)
{
    put_road("a.vkt", "road.seven", 7);
    put_road("b.vkt", "road.three", 3);
    server->load();
    EXPECT_EQ(road_ids(*server.get()), (std::vector<uint32_t>{3, 7}));

    // Read as 7 then 3, sorted to 3 then 7; equal ids stay together.
    owner_ptr_t<resource_server_u> other(make<resource_server_u>());
    for (uint32_t id : {7u, 3u, 5u, 3u}) {
        owner_ptr_ret_t<road_data_u> road = make<road_data_u>();
        // The id is set before the move, since ownership passes to the list there and the local
        // pointer no longer has the road.
        road.get()->id = id;
        ASSERT_TRUE(other->roads.resize(other->roads.count() + 1));
        other->roads.last().set(std::move(road));
    }
    other->sort_road_data();
    // Both roads with id 3 are kept: sorting does not merge duplicates.
    EXPECT_EQ(road_ids(*other.get()), (std::vector<uint32_t>{3, 3, 5, 7}));
}

// The loaders are called one by one, so each message can come from just the file under test. A
// count outside the range leaves its list empty instead of being cut down to the limit.
TEST_F(resource_server_test_t, counts_out_of_range_are_reported_and_missing_counts_are_silent)
{
    put_def("railing.def", "railings", "");
    // 70000 is above the upper bound of 65536.
    put_def("model.def", "models", "model_count:\"70000\"\n");
    put_def("sign.def", "signs", "sign_count:\"-1\"\n");
    server->load_railings();
    server->load_models();
    server->load_signs();
    EXPECT_EQ(server->railings.count(), 0u);
    EXPECT_FALSE(messages.has("railing.def")) << messages.all();
    EXPECT_TRUE(messages.has("[game] The count 'model_count' of the definition file '/def/world/model.def' is 70000, "
                             "outside 0 to 65536"))
        << messages.all();
    EXPECT_EQ(server->models.count(), 0u);
    // Counts are read as unsigned 32-bit values, so -1 wraps to 4294967295 and is caught by the
    // same upper bound.
    EXPECT_TRUE(messages.has("The count 'sign_count' of the definition file '/def/world/sign.def' is 4294967295"))
        << "an unsigned count of -1";
    EXPECT_EQ(server->signs.count(), 0u);
}

// The first load has the files but not the classes, the second has both, and the third has the
// classes but no cargo file. Only the second may succeed.
TEST_F(resource_server_test_t, the_reduced_load_needs_the_storage_classes)
{
    write_file("def/city/riverton.vkt", "VktNunit\n{\ncity_data : city.riverton {\n}\n}\n");
    put_storages();
    EXPECT_FALSE(server->load_cities_and_cargo());
    EXPECT_TRUE(messages.has("[game] The definition class 'cargo_permanent' is not registered")) << messages.all();
    EXPECT_TRUE(messages.has("Loading city data ....", message_t::MESSAGE));
    // Cities are kept although the call returns false, so a failed reduced load can leave the
    // server partly filled.
    EXPECT_EQ(server->cities.count(), 1u);
    EXPECT_EQ(server->cargoes.count(), 0u);

    // The city's unit name is taken while the first server holds it.
    server.clear();
    // Clearing the pointer alone does not free the city's name; the garbage pass destroys the unit
    // and with it the claim on the name.
    unit_system_t::clean_garbage();
    register_storage_classes();
    owner_ptr_t<resource_server_u> other(make<resource_server_u>());
    EXPECT_TRUE(other->load_cities_and_cargo()) << messages.all();
    EXPECT_EQ(other->cities.count(), 1u);
    ASSERT_EQ(other->cargoes.count(), 2u);
    // Cargoes keep the order of the file, so index 1 is cargo.steel with its coefficient of 30.
    EXPECT_EQ(static_cast<cargo_permanent_u*>(other->cargoes[1].get())->price_coef, 30.0f);
    // The company file is there and its class is registered, so a count of 0 shows that this load
    // leaves companies out on purpose.
    EXPECT_EQ(other->companies.count(), 0u) << "the reduced load reads no companies";

    // Without the storage file the step fails too.
    owner_ptr_t<resource_server_u> third(make<resource_server_u>());
    // The classes are still registered, so this failure is not the one from the first part.
    ASSERT_TRUE(fs_remove(string("/def/economy/cargo_storage.vkt"), FS_REALM_UFS));
    EXPECT_FALSE(third->load_cities_and_cargo());
}

TEST_F(resource_server_test_t, a_clone_is_empty_and_destroying_lets_go_of_units_and_materials)
{
    // Has to come before load(), or the storage files would be reported and skipped and the counts
    // below would be 0.
    register_storage_classes();
    put_storages();
    write_file("def/city/hillcrest.vkt", "VktNunit\n{\ncity_data : city.hillcrest {\n}\n}\n");
    put_def("road.def", "roads", "material_count:\"1\"\nmaterial0:\"/m/a.mat|/m/b.mat\"\n");
    put_def("terrain.def", "terrains", "material_count:\"1\"\nmaterial0:\"/m/t.mat\"\n");
    server->load();
    ASSERT_EQ(server->cities.count(), 1u);
    ASSERT_EQ(server->companies.count(), 1u);
    ASSERT_EQ(server->cargoes.count(), 2u);
    // Makes sure the material was held at all; otherwise the zero at the end would prove nothing.
    ASSERT_GT(refs("/m/a.mat"), 0u);

    owner_ptr_t<resource_server_u> copy;
    copy.set(server->clone());
    ASSERT_TRUE(copy);
    // The clone shares the original's unit system but takes over none of its data.
    EXPECT_EQ(copy->get_system(), server->get_system());
    EXPECT_EQ(copy->cities.count(), 0u);
    EXPECT_EQ(copy->road_materials.count(), 0u);
    EXPECT_EQ(copy->cargoes.count(), 0u);
    // The clone has not taken the not-found material either, so an index outside the list gives an
    // empty tie.
    EXPECT_FALSE(copy->get_road_material(-1));

    // These pointers are taken while the server still owns the units. They do not keep a unit
    // alive and read null once it is destroyed, which is what the checks below rely on.
    ref_ptr_t<> city(server->cities[0].get());
    ref_ptr_t<> cargo(server->cargoes[0].get());
    server.clear();
    // Destruction happens in this pass, not in clear(), so checking before it could still find the
    // units.
    unit_system_t::clean_garbage();
    EXPECT_FALSE(city.get()) << "the city was destroyed with the server";
    EXPECT_FALSE(cargo.get());
    // The clone is still alive here, so counts of 0 also show that it holds no reference to any of
    // these materials.
    for (const char* path : {"/m/a.mat", "/m/b.mat", "/m/t.mat", NOT_FOUND_MAT})
        EXPECT_EQ(refs(path), 0u) << path;
}

// The world's own server is used here, not the fixture's, and just its road step is run.
TEST_F(resource_server_test_t, the_world_answers_road_looks_through_its_server)
{
    EXPECT_EQ(world->road_record_of(0u), nullptr) << "no definitions yet";
    // The fields of a road look are separated by semicolons and the last one is its name, here
    // "Lane".
    put_def("road.def", "roads", "road_look_count:\"1\"\nrl0:\"1;2;3;4;5;6;7;8;9;10;0;0;1;1;3;0;0;true;Lane\"\n");
    world->resource_server.set(make<resource_server_u>());
    world->resource_server->load_roads();
    const road_look_t* look = world->road_record_of(0u);
    ASSERT_NE(look, nullptr);
    EXPECT_STREQ(look->name.c_str(), "Lane");
    EXPECT_EQ(look->ints[2], 3);
    EXPECT_EQ(world->road_record_of(1u), nullptr);
    // The largest unsigned value is tested because index + 1 wraps to 0, so a bounds check written
    // that way would let it through.
    EXPECT_EQ(world->road_record_of(0xFFFFFFFFu), nullptr);
}

}  // namespace

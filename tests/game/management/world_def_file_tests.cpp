// world definition files: the entries of road, terrain, railing, model, sign, traffic light, mover, building, vegetation, stamp and prefab files as the server reads them
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "mvshared/render/material.h"
#include "tests/game/management/resource_server_fixture.h"
#include "tests/mvshared/render/tobj_test_files.h"

using namespace morva;

namespace {

// The 19 fields of a road look: ten reals, two centre styles, five integers, the one-way
// word and the name, with the words given.
std::string road_look(const std::string& center_left, const std::string& center_right, const std::string& one_way,
                      const std::string& name)
{
    // Counted from 0, fields 0 to 9 are the reals 1 to 10, 10 and 11 the centre styles, 12 to 16
    // the integers 11, 12, 2, 13 and 1, 17 the one-way word and 18 the name. The checks on
    // reals[5] = 6 and ints[2] = 2 depend on these values.
    return "1;2;3;4;5;6;7;8;9;10;" + center_left + ";" + center_right + ";11;12;2;13;1;" + one_way + ";" + name;
}

class world_def_test_t : public resource_server_fixture_t {
protected:
    // A model descriptor (and, with collision, its ".zmc") at a union path without the '/'.
    void put_model(const std::string& base, bool collision)
    {
        // Both files come from the same model and share the base name, since the server finds the
        // collision beside the model by its extension.
        const modelc::model_t model = simple_model();
        write_file(base + ".zmd", descriptor_bytes(model));
        if (collision)
            write_file(base + ".zmc", collision_bytes(model));
    }
    // Copies the list into a standard vector, so that a whole list is compared at once and printed
    // when it differs.
    static std::vector<uint32_t> values(const array_t<uint32_t>& list)
    {
        return std::vector<uint32_t>(list.begin(), list.end());
    }
    // A stamp file is a byte of width, a byte of height and then one byte per cell. The number of
    // cells is not held to width times height, so that tests can write files that are too short or
    // too long.
    static std::string stamp_bytes(uint8_t width, uint8_t height, const std::vector<uint8_t>& cells)
    {
        std::string bytes{char(width), char(height)};
        for (uint8_t c : cells)
            bytes.push_back(char(c));
        return bytes;
    }
};

TEST_F(world_def_test_t, a_road_file_without_its_block_is_reported_and_its_lists_have_no_slots)
{
    // The file exists and parses, but its block has another name. That is an error, unlike a block
    // without entries.
    put_def("road.def", "streets", "material_count:\"2\"\n");
    server->load_roads();
    EXPECT_TRUE(messages.has("[game] Road definition file '/def/world/road.def' misses the 'roads' block."))
        << messages.all();
    EXPECT_EQ(server->road_materials.count(), 0u);
    EXPECT_EQ(server->road_materials_2.count(), 0u);
    EXPECT_EQ(server->sidewalk_materials.count(), 0u);
    EXPECT_EQ(server->road_transitions.count(), 0u);
    // Even -1, which otherwise gives the not-found material, gives nothing here, because that
    // material lives in slot 0 and there are no slots.
    EXPECT_FALSE(server->get_road_material(-1));
}

TEST_F(world_def_test_t, no_road_materials_leave_both_lists_one_not_found_slot)
{
    // A count of 0 and no count at all must come to the same result, and neither is worth a
    // message.
    for (const char* body : {"material_count:\"0\"\n", ""}) {
        // A new server for each round, so that the lists of the first cannot pass for those of the
        // second.
        owner_ptr_t<resource_server_u> fresh(make<resource_server_u>());
        put_def("road.def", "roads", body);
        fresh->load_roads();
        ASSERT_EQ(fresh->road_materials.count(), 1u) << body;
        ASSERT_EQ(fresh->road_materials_2.count(), 1u);
        EXPECT_EQ(name_of(fresh->road_materials[0]), NOT_FOUND_MAT);
        EXPECT_EQ(name_of(fresh->road_materials_2[0]), NOT_FOUND_MAT);
    }
    EXPECT_FALSE(messages.has("/def/world/road.def")) << messages.all();
}

TEST_F(world_def_test_t, a_definition_file_is_read_afresh_and_let_go_after_reading)
{
    // Somebody holds the shared item of the file, parsed before the file changed.
    put_def("railing.def", "railings", "model_count:\"1\"\n");
    c_item_t* shared = manager->obtain(MM_LOAD | MM_KEEP_REF, string("/def/world/railing.def"), nullptr, 0);
    ASSERT_NE(shared, nullptr) << messages.all();
    put_def("railing.def", "railings", "model_count:\"2\"\n");
    // Taken while the test's own item is held, so the two counts differ only by what the server
    // leaves behind.
    const unsigned items = manager->item_count();
    server->load_railings();
    EXPECT_EQ(server->railings.count(), 2u) << "an item of its own, not the shared one";
    EXPECT_EQ(manager->item_count(), items) << "the server's copy is gone once read";
    // The test's own reference, which the server's load neither took over nor released.
    shared->release();
}

TEST_F(world_def_test_t, road_materials_are_pairs_and_a_lone_path_is_reported)
{
    // The entries cover a doubled separator, a lone path and blanks around the fields. With the
    // not-found material in slot 0, three entries make four slots.
    put_def("road.def", "roads",
            "material_count:\"3\"\n"
            "material0:\"/m/a.mat||/m/b.mat\"\n"
            "material1:\"/m/c.mat\"\n"
            "material2:\" /m/d.mat | /m/e.mat \"\n"
            "sidewalk_material_count:\"1\"\n"
            "sidewalk0:\"/m/s.mat\"\n"
            "acc_material0:\"/m/acc.mat\"\n"
            "road_cracks:\"/m/cracks.mat\"\n");
    server->load_roads();
    ASSERT_EQ(server->road_materials.count(), 4u);
    EXPECT_EQ(name_of(server->road_materials[1]), "/m/a.mat") << "the empty run between the bars is no field";
    EXPECT_EQ(name_of(server->road_materials_2[1]), "/m/b.mat");
    EXPECT_TRUE(messages.has("[game] Road material 'material1' defined in file '/def/world/road.def' does not have "
                             "2 attribute fields; skipping."))
        << messages.all();
    // The entry with a single path keeps its slot, empty in both lists, so material2 still lands
    // in slot 3 and the indices stored elsewhere do not shift.
    EXPECT_EQ(name_of(server->road_materials[2]), "(none)");
    EXPECT_EQ(name_of(server->road_materials_2[2]), "(none)");
    EXPECT_EQ(name_of(server->road_materials[3]), "/m/d.mat") << "trimmed";
    EXPECT_EQ(name_of(server->road_materials_2[3]), "/m/e.mat");
    ASSERT_EQ(server->sidewalk_materials.count(), 2u);
    EXPECT_EQ(name_of(server->sidewalk_materials[1]), "/m/s.mat");
    EXPECT_EQ(name_of(server->sidewalk_materials[0]), NOT_FOUND_MAT);
    EXPECT_EQ(name_of(server->acc_material), "/m/acc.mat");
    EXPECT_EQ(name_of(server->crack_material), "/m/cracks.mat");

    // Entry i is slot i + 1; -1 and anything outside the list give the not-found material.
    EXPECT_EQ(name_of(server->get_road_material(0)), "/m/a.mat");
    EXPECT_EQ(name_of(server->get_sidewalk_material(0)), "/m/s.mat");
    // Adding 1 to INT32_MAX would overflow, so the range must be tested before the slot is worked
    // out. 3 is the first index past the three road entries, whose last slot is 3.
    for (int32_t index : {-1, -2, 3, 1000, INT32_MAX, INT32_MIN}) {
        EXPECT_EQ(name_of(server->get_road_material(index)), NOT_FOUND_MAT) << index;
        EXPECT_EQ(name_of(server->get_sidewalk_material(index)), NOT_FOUND_MAT) << index;
    }
    EXPECT_FALSE(server->get_terrain_material(-1)) << "no terrain file read: no slots";
}

TEST_F(world_def_test_t, road_looks_decals_and_transitions)
{
    write_file("material/road/t.tga", image_file(32, 32));
    // The three transition textures are loaded from these fixed paths; the definition file below
    // does not mention them.
    for (unsigned i = 0; i < 3; ++i)
        write_file("material/road/trans" + std::to_string(i) + ".tobj", tobj_file(2, {"/material/road/t.tga"}));
    std::string short_look = road_look("0", "0", "false", "Short");
    // Cuts the last separator and the name behind it, which leaves an entry one field short of the
    // 19.
    short_look.resize(short_look.rfind(';'));  // 18 fields
    put_def("road.def", "roads",
            "road_look_count:\"4\"\n"
            "rl0:\"" + short_look + "\"\n"
            "rl1:\"" + road_look("2", "0", "false", " Main ") + "\"\n"
            "rl2:\"" + road_look("0", "0", " TRUE", "One way") + "\"\n"
            "rl3:\"" + road_look("1", "1", "yes", "Two way") + "\"\n"
            "decal_count:\"2\"\n"
            "decal0:\"1;2.5;-3;4;  /m/arrow.mat\"\n"
            "decal1:\"1;2\"\n");
    server->load_roads();
    ASSERT_EQ(server->road_looks.count(), 4u);

    EXPECT_TRUE(messages.has("[game] Road look 'road_look_data0' defined in file '/def/world/road.def' does not have "
                             "19 attribute fields; skipping."))
        << messages.all();
    const road_look_t* skipped = server->get_road_look(0);
    EXPECT_STREQ(skipped->name.c_str(), "");
    // A skipped look stays as a new record is made: 1 in reals 5 and 7, 0 in the others. None of
    // the 18 fields that were there is taken over.
    for (unsigned f = 0; f < 10; ++f)
        EXPECT_EQ(skipped->reals[f], (f == 5 || f == 7) ? 1.0f : 0.0f) << f;
    EXPECT_EQ(skipped->center_styles[0], 0);
    EXPECT_EQ(skipped->ints[2], 0);
    EXPECT_EQ(skipped->flags, 0);

    // Look 1 has the styles 2 and 0. The looks with 0 and 0 or 1 and 1 draw no warning, which the
    // count of 1 further down confirms.
    EXPECT_TRUE(messages.has("Wrong center styles for road look #1", message_t::WARNING)) << messages.all();
    const road_look_t* main = server->get_road_look(1);
    EXPECT_STREQ(main->name.c_str(), "Main");
    EXPECT_EQ(main->reals[2], 3.0f);
    EXPECT_EQ(main->reals[5], 6.0f);
    EXPECT_EQ(main->center_styles[0], 2) << "kept as read";
    EXPECT_EQ(main->center_styles[1], 0);
    EXPECT_EQ(main->ints[2], 2) << "the lane count";
    EXPECT_EQ(main->ints[4], 1);
    EXPECT_EQ(main->flags, 0);
    // The word is written " TRUE", so both the blank in front and the capitals have to be dealt
    // with.
    EXPECT_EQ(server->get_road_look(2)->flags, ROAD_LOOK_ONE_WAY) << "the one-way word in any case";
    EXPECT_EQ(server->get_road_look(3)->flags, 0) << "yes is no one-way word";
    EXPECT_EQ(messages.count_of("Wrong center styles"), 1u);

    // One past the end and the largest unsigned value both give null instead of a default look, so
    // callers have to check the result.
    EXPECT_EQ(server->get_road_look(4), nullptr);
    EXPECT_EQ(server->get_road_look(0xFFFFFFFFu), nullptr);

    // A decal is four reals and a material path. The blanks before the path are trimmed, and the
    // entry with two fields keeps its slot without taking even the first real.
    ASSERT_EQ(server->road_decals.count(), 2u);
    EXPECT_EQ(server->road_decals[0].reals[1], 2.5f);
    EXPECT_EQ(server->road_decals[0].reals[2], -3.0f);
    EXPECT_EQ(name_of(server->road_decals[0].material), "/m/arrow.mat");
    EXPECT_TRUE(messages.has("[game] Road decal 'decal1' defined in file '/def/world/road.def' does not have 5 "
                             "attribute fields; skipping."));
    EXPECT_EQ(server->road_decals[1].reals[0], 0.0f);
    EXPECT_FALSE(server->road_decals[1].material);

    ASSERT_EQ(server->road_transitions.count(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        ASSERT_TRUE(server->road_transitions[i]) << i << "\n" << messages.all();
        EXPECT_EQ(std::string(server->road_transitions[i]->get_name()),
                  "/material/road/trans" + std::to_string(i) + ".tobj");
        // A higher count would mean that loading left a reference behind, and the texture would
        // then outlive the server.
        EXPECT_EQ(server->road_transitions[i]->ref_count, 1u) << "one reference each";
    }
}

TEST_F(world_def_test_t, terrain_profiles_repeat_their_last_value_and_a_negative_count_is_refused)
{
    // Two profiles are announced but only profile 0 has entries, and fewer values than there are
    // points. Its heights 1;2;3 therefore have to be stretched over the whole profile.
    put_def("terrain.def", "terrains",
            "material_count:\"1\"\n"
            "material0:\"/m/grass.mat\"\n"
            "profile_count:\"2\"\n"
            "profile_name0:\" Hills\"\n"
            "profile_height0:\"1;2;3\"\n"
            "profile_step0:\"0.5\"\n");
    server->load_terrains();
    ASSERT_EQ(server->terrain_materials.count(), 2u);
    EXPECT_EQ(name_of(server->get_terrain_material(0)), "/m/grass.mat");
    EXPECT_EQ(name_of(server->get_terrain_material(-1)), NOT_FOUND_MAT);
    ASSERT_EQ(server->terrain_profiles.count(), 2u);
    const terrain_profile_t& hills = server->terrain_profiles[0];
    EXPECT_STREQ(hills.name.c_str(), " Hills") << "taken as written";
    EXPECT_EQ(hills.heights[0], 1.0f);
    EXPECT_EQ(hills.heights[1], 2.0f);
    // The third and last height read, 3, is repeated for every point from index 2 on.
    for (unsigned j = 2; j < TERRAIN_PROFILE_POINTS; ++j)
        EXPECT_EQ(hills.heights[j], 3.0f) << j;
    // A single step value is enough for the whole profile, up to this index.
    EXPECT_EQ(hills.steps[63], 0.5f);
    // With no value to repeat, a profile without entries is all zeros and not an error.
    const terrain_profile_t& flat = server->terrain_profiles[1];
    for (unsigned j = 0; j < TERRAIN_PROFILE_POINTS; ++j)
        EXPECT_TRUE(flat.heights[j] == 0.0f && flat.steps[j] == 0.0f) << j;

    // A server of its own, since the first already holds two profiles. The count of -2 is refused
    // before any slot is made; taken as unsigned it would ask for billions.
    owner_ptr_t<resource_server_u> other(make<resource_server_u>());
    put_def("terrain.def", "terrains", "profile_count:\"-2\"\n");
    other->load_terrains();
    EXPECT_TRUE(messages.has("[game] The count 'profile_count' of the definition file '/def/world/terrain.def' is -2"))
        << messages.all();
    EXPECT_EQ(other->terrain_profiles.count(), 0u);
}

TEST_F(world_def_test_t, railings_and_models_take_their_fields_as_far_as_they_go)
{
    put_model("r", false);
    // A railing is a path and a value. The first entry has a field too many, the second is right,
    // the third is missing.
    put_def("railing.def", "railings",
            "model_count:\"3\"\n"
            "model0:\" /r.zmd |5|x\"\n"
            "model1:\"/r.zmd|7\"\n");
    server->load_railings();
    ASSERT_EQ(server->railings.count(), 3u);
    EXPECT_EQ(name_of(server->railings[0].model), "/r.zmd") << "field 0, trimmed";
    // The 5 in the middle is not taken: the value is read only when there are exactly two fields,
    // while the path is read either way.
    EXPECT_EQ(server->railings[0].value, 0) << "three fields give no value";
    EXPECT_EQ(server->railings[1].value, 7);
    EXPECT_FALSE(server->railings[2].model);
    EXPECT_EQ(server->get_railing_def(3), nullptr);

    // A model entry is a flag, a path and a value. The first stops after the flag, the second is
    // missing and the third is complete.
    put_def("model.def", "models",
            "model_count:\"3\"\n"
            "model0:\"true\"\n"
            "model2:\"false | /r.zmd | 010\"\n");
    server->load_models();
    ASSERT_EQ(server->models.count(), 3u);
    EXPECT_EQ(server->models[0].flags, 1);
    EXPECT_FALSE(server->models[0].model);
    EXPECT_EQ(server->models[0].value, 0);
    EXPECT_EQ(server->models[1].flags, 1) << "an empty entry keeps the new record's flag";
    EXPECT_EQ(server->models[2].flags, 0);
    EXPECT_EQ(name_of(server->models[2].model), "/r.zmd");
    EXPECT_EQ(server->models[2].value, 8) << "a leading 0 is octal";
}

TEST_F(world_def_test_t, signs_keep_their_defaults_for_none_and_for_missing_fields)
{
    // One model without a collision file and one with, so that both outcomes of the search for a
    // ".zmc" are covered.
    put_model("s", false);
    put_model("c", true);
    // The seven fields are the kind, two flags, a material, the dimensions, the offset and the
    // model with an optional look. Inside a field the '-' separates values; alone it means none.
    put_def("sign.def", "signs",
            "sign_count:\"3\"\n"
            "sign0:\"1|true|false|-|-|-|/s.zmd-2\"\n"
            "sign1:\"2|false|true| arrow |1-2.5-3|4-5|/c.zmd\"\n"
            "sign2:\"3|false|false|-\"\n"
            "random_signs:\" 2-5-7 \"\n");
    server->load_signs();
    ASSERT_EQ(server->signs.count(), 3u);

    const sign_def_t* plain = server->get_sign_def(0);
    EXPECT_EQ(plain->kind, 1);
    EXPECT_TRUE(plain->flag_a);
    EXPECT_FALSE(plain->flag_b);
    EXPECT_FALSE(plain->material);
    // The dashes leave the dimensions at 3 each and the offset at zero, as a new record has them.
    EXPECT_EQ(plain->dims, vec3(3.0f, 3.0f, 3.0f));
    EXPECT_EQ(plain->offset, vec3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(name_of(plain->model), "/s.zmd");
    // From "/s.zmd-2": the part before the dash is the path, the part after it the look. The next
    // sign names no look and gets 0.
    EXPECT_EQ(plain->look, 2);
    EXPECT_FALSE(plain->collision) << "no .zmc beside the model";
    EXPECT_FALSE(messages.has("/s.zmc")) << "a missing collision is not even asked for";

    const sign_def_t* decal = server->get_sign_def(1);
    // A bare name is completed with the decal folder and the material extension, after the blanks
    // around it are cut.
    EXPECT_EQ(name_of(decal->material), "/material/decal/arrow.mat");
    EXPECT_EQ(decal->dims, vec3(1.0f, 2.5f, 3.0f));
    // Only two numbers are written for the offset: 4 goes to x and 5 to z, while y, the height,
    // stays 0.
    EXPECT_EQ(decal->offset, vec3(4.0f, 0.0f, 5.0f)) << "sideways and forward";
    EXPECT_EQ(name_of(decal->collision), "/c.zmc");
    EXPECT_EQ(decal->look, 0);

    EXPECT_TRUE(messages.has("[game] Sign 'sign2' defined in file '/def/world/sign.def' has 4 of 7 attribute fields"))
        << messages.all();
    // Unlike a road look, a short sign is not skipped. The fields that are there count, and the
    // others keep the defaults.
    const sign_def_t* short_sign = server->get_sign_def(2);
    EXPECT_EQ(short_sign->kind, 3);
    EXPECT_FALSE(short_sign->flag_a);
    EXPECT_EQ(short_sign->dims, vec3(3.0f, 3.0f, 3.0f));
    EXPECT_FALSE(short_sign->model);
    EXPECT_EQ(server->get_sign_def(3), nullptr);
    EXPECT_EQ(server->get_sign_def(0xFFFFFFFFu), nullptr);

    // The numbers are kept as read, although 5 and 7 lie past the three signs defined here.
    EXPECT_EQ(values(server->random_signs), (std::vector<uint32_t>{2, 5, 7}));
    owner_ptr_t<resource_server_u> other(make<resource_server_u>());
    put_def("sign.def", "signs", "sign_count:\"0\"\n");
    other->load_signs();
    EXPECT_EQ(other->random_signs.count(), 0u);
}

TEST_F(world_def_test_t, traffic_lights_ask_for_every_collision_and_movers_take_none_for_a_dash)
{
    // The third model has no collision file, to show how a light differs from a sign: the file is
    // asked for anyway, and its absence shows up in the messages.
    put_model("t1", true);
    put_model("t2", true);
    put_model("t3", false);
    // A light is a name, a flag and three models separated by dashes, with blanks allowed around
    // each path. The second entry stops after its name.
    put_def("tr_light.def", "tr_lights",
            "tr_light_count:\"2\"\n"
            "tr_light0:\" Crossing | false |/t1.zmd- /t2.zmd -/t3.zmd\"\n"
            "tr_light1:\"Half\"\n");
    server->load_tr_lights();
    ASSERT_EQ(server->tr_lights.count(), 2u);
    const tr_light_def_t* light = server->get_tr_light_def(0);
    EXPECT_STREQ(light->name.c_str(), "Crossing");
    EXPECT_FALSE(light->flags);
    EXPECT_EQ(name_of(light->models[1]), "/t2.zmd");
    EXPECT_EQ(name_of(light->collisions[0]), "/t1.zmc");
    EXPECT_EQ(name_of(light->collisions[1]), "/t2.zmc");
    EXPECT_FALSE(light->collisions[2]);
    EXPECT_TRUE(messages.count_of("/t3.zmc") > 0) << "the third collision was asked for\n" << messages.all();
    EXPECT_TRUE(messages.has("[game] Traffic light 'tr_light1' defined in file '/def/world/tr_light.def' has 1 of 3"));
    EXPECT_STREQ(server->tr_lights[1].name.c_str(), "Half");
    EXPECT_TRUE(server->tr_lights[1].flags) << "the new record's flag stays";

    put_model("mv", true);
    // The animation file needs something to play, so this copy gets a root bone and a clip. The
    // ".zmd" written just before comes from the plain model and does not change.
    modelc::model_t animated = simple_model();
    animated.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
    animated.anims.push_back({"swing", {0}, {1.0f}, {modelc::pose_t()}, {}, {}, -1});
    write_file("mv.zma", animation_bytes(animated));
    // A mover is a model, an animation and a sound. The first entry has a dash for both of the
    // latter, the second has all three with blanks to trim, and the third only its model.
    put_def("mover.def", "movers",
            "mover_count:\"3\"\n"
            "mover0:\"/mv.zmd|-|-\"\n"
            "mover1:\"/mv.zmd| /mv.zma | bell.ogg \"\n"
            "mover2:\"/mv.zmd\"\n");
    server->load_movers();
    ASSERT_EQ(server->movers.count(), 3u);
    EXPECT_EQ(name_of(server->movers[0].model), "/mv.zmd");
    // The collision is not named in the entry; it is found through the model's path.
    EXPECT_EQ(name_of(server->movers[0].collision), "/mv.zmc");
    EXPECT_FALSE(server->movers[0].animation);
    EXPECT_STREQ(server->movers[0].sound.c_str(), "");
    EXPECT_EQ(name_of(server->movers[1].animation), "/mv.zma");
    EXPECT_STREQ(server->movers[1].sound.c_str(), "bell.ogg");
    EXPECT_TRUE(messages.has("[game] Mover 'mover2' defined in file '/def/world/mover.def' has 1 of 3"));
    EXPECT_EQ(server->get_mover_def(3), nullptr);
}

TEST_F(world_def_test_t, buildings_and_their_schemes)
{
    put_model("b", false);
    // A building is a part kind, a model with an optional look, a width and a depth, split at the
    // colons. In "2:/b.zmd-1:0:5" the kind 2 makes it an alternate, the look is 1, the width 0 and
    // the depth 5.
    put_def("building.def", "buildings",
            "model_count:\"3\"\n"
            "model0:\"2:/b.zmd-1:0:5\"\n"
            "model1:\" 1 : /b.zmd \"\n"
            "scheme_count:\"3\"\n"
            "scheme0:\"street:2-0\"\n"
            "scheme1:\"wide:2-3\"\n");
    server->load_buildings();
    ASSERT_EQ(server->buildings.count(), 3u);
    const building_def_t* alternate = server->get_building_def(0);
    EXPECT_TRUE(alternate->alternate);
    EXPECT_FALSE(alternate->single_part);
    EXPECT_EQ(name_of(alternate->model), "/b.zmd");
    EXPECT_EQ(alternate->look, 1);
    EXPECT_TRUE(alternate->has_look);
    EXPECT_EQ(alternate->width, 0.0f);
    EXPECT_EQ(alternate->depth, 5.0f);

    const building_def_t* single = server->get_building_def(1);
    // Kind 1 is a single part. The entry ends after the path, so look, width and depth stay 0.
    EXPECT_TRUE(single->single_part);
    EXPECT_EQ(name_of(single->model), "/b.zmd");
    EXPECT_EQ(single->look, 0);
    // The look is 0 both when it is written as 0 and when it is left out; this flag tells the two
    // apart.
    EXPECT_FALSE(single->has_look);
    EXPECT_EQ(single->width, 0.0f);
    EXPECT_EQ(single->depth, 0.0f);
    // No entry model2 was written, so the slot exists but has no model.
    EXPECT_FALSE(server->buildings[2].model);

    ASSERT_EQ(server->building_schemes.count(), 3u);
    EXPECT_STREQ(server->building_schemes[0].name.c_str(), "street");
    // In a scheme the dash separates indices: "2-0" names the models 2 and 0, in that order.
    EXPECT_EQ(values(server->building_schemes[0].model_indices), (std::vector<uint32_t>{2, 0})) << "not a range";
    // Three models have the indices 0 to 2, so the 3 in scheme1 draws a warning. It stays in the
    // list, and whoever uses the indices has to go through a lookup that can give null.
    EXPECT_TRUE(messages.has("wrong building index (scheme1) points to invalid building model", message_t::WARNING))
        << messages.all();
    EXPECT_EQ(messages.count_of("wrong building index"), 1u);
    EXPECT_EQ(values(server->building_schemes[1].model_indices), (std::vector<uint32_t>{2, 3})) << "kept as read";
    EXPECT_EQ(server->get_building_def(3), nullptr);
    EXPECT_STREQ(server->building_schemes[2].name.c_str(), "");
    EXPECT_EQ(server->building_schemes[2].model_indices.count(), 0u);
}

TEST_F(world_def_test_t, vegetation_models_and_schemes)
{
    put_model("v", false);
    // A scheme has nine fields: the name, the model indices, three reals and four flags. Two
    // schemes are written, one complete and one that ends after the first real.
    put_def("vegetation.def", "vegetation",
            "model_count:\"1\"\n"
            "model0:\" /v.zmd \"\n"
            "scheme_count:\"2\"\n"
            "scheme0:\" Forest |0-0-1| 10 | 200 | 4 |false| true |false|true\"\n"
            "scheme1:\"Meadow|0|5\"\n");
    server->load_vegetation();
    ASSERT_EQ(server->vegetation_models.count(), 1u);
    EXPECT_EQ(name_of(server->vegetation_models[0].model), "/v.zmd");
    const vegetation_scheme_t* forest = server->get_vegetation_scheme(0);
    EXPECT_STREQ(forest->name.c_str(), "Forest");
    // Repeated indices are kept, and so is the 1, although only model 0 is defined.
    EXPECT_EQ(values(forest->model_indices), (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(forest->reals[0], 10.0f);
    EXPECT_EQ(forest->reals[2], 4.0f);
    // The flags false, true, false, true set bits 1 and 3, the first flag being bit 0.
    EXPECT_EQ(forest->flags, 0x2 | 0x8);
    const vegetation_scheme_t* meadow = server->get_vegetation_scheme(1);
    EXPECT_TRUE(messages.has("[game] Vegetation scheme 'scheme1' defined in file '/def/world/vegetation.def' has 3 "
                             "of 9"))
        << messages.all();
    // The 5 is taken as the first real. The second and third keep what a new record has, and these
    // defaults differ: 0 and 1000.
    EXPECT_EQ(meadow->reals[0], 5.0f);
    EXPECT_EQ(meadow->reals[1], 0.0f);
    EXPECT_EQ(meadow->reals[2], 1000.0f) << "the default spacing stays";
    EXPECT_EQ(meadow->flags, 0);
}

TEST_F(world_def_test_t, stamps_read_their_cells_and_a_short_file_gives_none)
{
    // 3 x 2 cells take six bytes, so the seventh, 99, must be ignored.
    write_file("stamp/cross.stp", stamp_bytes(3, 2, {1, 2, 3, 4, 5, 6, 99}));
    write_file("stamp/short.stp", stamp_bytes(2, 2, {1, 2}));  // four bytes: two cells short
    // A single byte: there is a width but no height, so the file ends inside its header.
    write_file("stamp/cut.stp", std::string(1, char(4)));
    put_def("stamp.def", "stamps",
            "stamp_count:\"5\"\n"
            "stamp0:\" cross ; /stamp/cross.stp \"\n"
            "stamp1:\"short;/stamp/short.stp\"\n"
            "stamp2:\"cut;/stamp/cut.stp\"\n"
            "stamp3:\"lost;/stamp/none.stp\"\n"
            "stamp4:\"alone\"\n");
    server->load_stamps();
    ASSERT_EQ(server->stamps.count(), 5u);
    const stamp_def_t* cross = server->get_stamp_def(0);
    EXPECT_STREQ(cross->name.c_str(), "cross");
    EXPECT_EQ(cross->width, 3u);
    EXPECT_EQ(cross->height, 2u);
    ASSERT_TRUE(cross->cells);
    // Widened to 32 bits, so that a mismatch is printed as numbers and not as characters. Only the
    // six cells the header promises are read.
    EXPECT_EQ(std::vector<uint32_t>(cross->cells.get(), cross->cells.get() + 6),
              (std::vector<uint32_t>{1, 2, 3, 4, 5, 6}));

    EXPECT_TRUE(messages.has("[game] The stamp data file '/stamp/short.stp' of 'stamp1' in '/def/world/stamp.def' "
                             "does not hold its 2 x 2 cells"))
        << messages.all();
    // The name comes from the entry and stays even when the data file is of no use. A stamp can
    // therefore have a name and no cells, and the cells must be checked before use.
    EXPECT_STREQ(server->stamps[1].name.c_str(), "short");
    EXPECT_FALSE(server->stamps[1].cells);
    EXPECT_TRUE(messages.has("'/stamp/cut.stp' of 'stamp2' in '/def/world/stamp.def' is shorter than its 2-byte header"));
    EXPECT_FALSE(server->stamps[2].cells);
    EXPECT_STREQ(server->stamps[3].name.c_str(), "lost");
    EXPECT_FALSE(server->stamps[3].cells);
    EXPECT_FALSE(messages.has("/stamp/none.stp")) << "a stamp file that is not there is no error\n" << messages.all();
    EXPECT_TRUE(messages.has("[game] Stamp 'stamp4' defined in file '/def/world/stamp.def' does not have 2 "
                             "attribute fields; skipping."));
    // An entry with one field is skipped as a whole, so here not even the name is kept, unlike for
    // the stamps whose data file failed.
    EXPECT_STREQ(server->stamps[4].name.c_str(), "");
}

TEST_F(world_def_test_t, prefabs_take_their_path_as_written_and_an_empty_entry_has_neither_part)
{
    put_model("p", false);
    // Two prefabs are announced and one is written, so slot 1 is made from an entry that does not
    // exist.
    put_def("prefab.def", "prefabs",
            "prefab_count:\"2\"\n"
            "prefab0:\"/p.zmd\"\n");
    server->load_prefabs();
    ASSERT_EQ(server->prefabs.count(), 2u);
    EXPECT_EQ(name_of(server->get_prefab_def(0)->model), "/p.zmd");
    // An entry without a path leaves a record with both parts null. That is not the same as an
    // index past the end, where there is no record at all.
    EXPECT_FALSE(server->get_prefab_def(1)->model);
    EXPECT_FALSE(server->get_prefab_def(1)->prefab);
    EXPECT_EQ(server->get_prefab_def(2), nullptr);
}

TEST_F(world_def_test_t, an_entry_that_overflows_the_splitter_is_reported_and_left_empty)
{
    // 200 fields, well past the 128 the splitter takes.
    std::string many;
    for (int i = 0; i < 200; ++i)
        many += "x;";
    put_def("stamp.def", "stamps", "stamp_count:\"1\"\nstamp0:\"" + many + "\"\n");
    server->load_stamps();
    EXPECT_TRUE(messages.has("[game] The entry 'stamp0' of the definition file '/def/world/stamp.def' has more than "
                             "128 fields"))
        << messages.all();
    // The slot is still made, but none of the first 128 fields is used: the name stays empty
    // instead of becoming "x".
    ASSERT_EQ(server->stamps.count(), 1u);
    EXPECT_STREQ(server->stamps[0].name.c_str(), "");
}

}  // namespace

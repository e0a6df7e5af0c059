// model resources: loading the four model files, their checks, accessors, lock callbacks and collision shapes
#include <gtest/gtest.h>

#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_geom.h"
#include "game/models/model_template.h"
#include "mvcore/strings/token.h"
#include "mvshared/render/r_buffer.h"
#include "tests/game/models/model_test_fixture.h"

using namespace morva;
using namespace morva::model_format;
using namespace morva::modelc;

namespace {

// Tests that build models in memory, turn them into file bytes, and load them back through the
// obtain functions to compare the answers with values worked out from the input. Cases of bad
// input start from good bytes and alter one thing, such as the leading version word or the length,
// so a refusal can only come from that change. The two static builders supply the richer inputs:
// two_part_model for the geometry accessors and collision_model for the shape chains. A recording
// collector stands at the far end of the collision tests and keeps the calls it receives in order.
class model_resource_test_t : public model_fixture_t {
protected:
    // A geometry file of two parts: part "body" with two pieces and two locators (the
    // second with a hookup), part "body" again with none; with one bone when skinned.
    static model_t two_part_model(bool skinned = false)
    {
        model_t model = simple_model();
        if (skinned) {
            model.bones.push_back({"root", -1, {0, 0, 0}, {1, 0, 0, 0}});
            // Tying the piece to bone 0 is what gives it skinning data: the accessor test then
            // finds one influence, bone number 0 and weight 255.
            model.parts[0].pieces[0].bone = 0;
        }
        piece_t second;
        add_quad(&second, 2, 2, {{0, 5, 0}, {}}, {1, 1});
        // Only this piece gets tangents, so a test can tell an answer given per piece from one
        // given for the whole file.
        second.tangents = true;
        model.parts[0].pieces.push_back(second);
        model.parts[0].locators.push_back({"wheel", {1, 2, 3, 1}, {1, 0, 0, 0}, ""});
        model.parts[0].locators.push_back({"lamp", {0, 0, 0, 1}, {1, 0, 0, 0}, "flare.front"});
        // The repeated name checks that a search stops at the first match, and the lack of pieces
        // and locators checks that an empty part is still a valid index.
        part_t again;
        again.name = "body";
        model.parts.push_back(again);
        return model;
    }

    // Collision of two looks (physics materials 7, 8 and 9, 10 for slots 0, 1) and two
    // variants: every shape kind in "default", nothing in "empty".
    static model_t collision_model()
    {
        model_t model = simple_model(1, {"default", "night"}, {"default", "empty"});
        // A shape's material is looked up by look and then by slot, so slot 1 is material 8 in
        // "default" and 10 in "night".
        model.looks[0].physics = {7, 8};
        model.looks[1].physics = {9, 10};
        // The user values passed below rise from 3 to 7 in chain order, which lets a test check
        // the order as 3 + i.
        auto shape = [&](uint32_t kind, uint32_t slot, uint32_t user) {
            shape_t s;
            s.kind = kind;
            s.slot = slot;
            s.user = user;
            // Naming only "default" leaves the chain of "empty" without a single shape, which the
            // test of the empty chain depends on.
            s.variants = {"default"};
            return s;
        };
        shape_t box = shape(SHAPE_BOX, 0, 3);
        box.position = {1, 2, 3};
        // This orientation differs from the {1, 0, 0, 0} that the capsule keeps by default, so a
        // box that lost its own rotation would not match the expected values.
        box.orientation = {0, 1, 0, 0};
        box.size = {4, 5, 6};
        shape_t sphere = shape(SHAPE_SPHERE, 1, 4);
        sphere.position = {0, 1, 0};
        sphere.radius = 0.5f;
        shape_t capsule = shape(SHAPE_CAPSULE, 0, 5);
        capsule.radius = 0.25f;
        capsule.length = 2;
        shape_t plane = shape(SHAPE_PLANE, 1, 6);
        plane.plane = {0, 1, 0, -1};
        shape_t mesh = shape(SHAPE_MESH, 0, 7);
        // An index into the model's mesh list; 0 is the single triangle added on the next line.
        mesh.mesh = 0;
        // The indices are deliberately not ascending, so the check on the recorded values also
        // shows that their order is kept.
        model.meshes.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 0, 1}}, {0, 2, 1}});
        model.shapes = {box, sphere, capsule, plane, mesh};
        return model;
    }
};

}  // namespace

TEST_F(model_resource_test_t, geometry_size_and_magic_are_checked_first)
{
    // Zeros everywhere except the magic mean that all counts are zero, which makes a complete file
    // out of the header alone.
    std::string header(92, '\0');
    set32(header, 0, GEOM_MAGIC);
    // One byte less than the header, with the right magic in place, so that only the size can be
    // the reason for the refusal: 91 bytes fail and 92 load.
    write_file("g/short.zmg", header.substr(0, 91));
    write_file("g/empty.zmg", header);
    EXPECT_FALSE(obtain_model_geom(string("/g/short.zmg")));
    EXPECT_TRUE(messages.has("[model] Model geometry '/g/short.zmg' is malformed."));
    resource_tie_t<model_geom_u> empty = obtain_model_geom(string("/g/empty.zmg"));
    ASSERT_TRUE(empty) << messages.all();
    EXPECT_EQ(empty->get_piece_count(), 0u);
    EXPECT_EQ(empty->get_locator_count(), 0u);
    EXPECT_EQ(empty->find_locator("bb"), -1);

    // This differs from the expected value by one in the last digit, and the file has its full
    // size, so the magic alone is at fault.
    set32(header, 0, 0x5A6D6711);
    write_file("g/magic.zmg", header);
    EXPECT_FALSE(obtain_model_geom(string("/g/magic.zmg")));
    EXPECT_TRUE(messages.has("[model] Model geometry '/g/magic.zmg' has incorrect file magic/version 5a6d6711 - "
                             "expected magic/version 5a6d6710"))
        << messages.all();
}

TEST_F(model_resource_test_t, wrong_versions_name_the_version_found_and_the_one_expected)
{
    std::string descriptor = descriptor_bytes(simple_model());
    // The two versions lie on either side of the accepted 4, so a check for a minimum or a maximum
    // alone would let one of them through.
    for (uint32_t version : {3u, 5u}) {
        set32(descriptor, 0, version);
        write_file("d/v.zmd", descriptor);
        EXPECT_FALSE(obtain_model_desc(string("/d/v.zmd")));
        EXPECT_TRUE(messages.has("[model] Model descriptor '/d/v.zmd' has incorrect file version " +
                                 std::to_string(version) + " - expected version 4"))
            << messages.all();
        // Both rounds use the same path, so whatever is held for it is dropped before the file is
        // written and obtained again.
        free_all();
    }
    model_t model = simple_model();
    model.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
    model.anims.push_back({"a", {0}, {1.0f}, {pose_t()}, {}, {}, -1});
    std::string anim = animation_bytes(model);
    // As in the descriptor, the version is the first word of the file; the rest of the animation
    // stays as it was written.
    set32(anim, 0, 2);
    write_file("d/a.zma", anim);
    EXPECT_FALSE(obtain_model_anim(string("/d/a.zma")));
    EXPECT_TRUE(messages.has("[model] Model animation '/d/a.zma' has incorrect file version 2 - expected version 3"));
    model.shapes.push_back(shape_t());
    std::string coll = collision_bytes(model);
    set32(coll, 0, 4);
    write_file("d/c.zmc", coll);
    EXPECT_FALSE(obtain_model_coll(string("/d/c.zmc")));
    EXPECT_TRUE(messages.has("[model] Model collision '/d/c.zmc' has incorrect file version 4 - expected version 5"));
}

TEST_F(model_resource_test_t, geometry_accessors_read_pieces_parts_and_locators_in_place)
{
    // The skinned form is needed here, since the bone table and the influence arrays are read
    // below.
    write_file("g/m.zmg", geometry_bytes(two_part_model(true)));
    resource_tie_t<model_geom_u> geom = obtain_model_geom(string("/g/m.zmg"));
    ASSERT_TRUE(geom) << messages.all();
    EXPECT_EQ(geom->get_piece_count(), 2u);
    EXPECT_EQ(geom->get_part_count(), 2u);
    EXPECT_EQ(geom->get_bone_count(), 1u);
    ASSERT_NE(geom->get_bones(), nullptr);
    EXPECT_EQ(geom->get_bones() - geom->get_data(), GEOM_HEADER_SIZE);  // right after the header
    EXPECT_EQ(geom->find_part_by_name("body"), 0);  // the first of two parts of one name
    EXPECT_EQ(geom->find_part(token("nothing")), -1);
    uint32_t count, first;
    ASSERT_TRUE(geom->get_part_pieces(0, &count, &first));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(first, 0u);
    // An empty part succeeds with a count of 0, while an index past the last part fails: of two
    // parts, 1 answers true and 2 answers false.
    ASSERT_TRUE(geom->get_part_locators(1, &count, &first));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(geom->get_part_pieces(2, &count, &first));

    // Six faces with four corners of their own make 24 vertices, and two triangles per face make 6
    // * 2 * 3 = 36 indices.
    EXPECT_EQ(geom->get_vertex_count(0), 24u);
    EXPECT_EQ(geom->get_index_count(0), 36u);
    EXPECT_EQ(geom->get_influences(0), 1u);
    EXPECT_FALSE(geom->has_tangents(0));
    EXPECT_EQ(geom->get_tangents(0), nullptr);
    EXPECT_TRUE(geom->has_tangents(1));
    EXPECT_NE(geom->get_tangents(1), nullptr);
    // The pieces are 0 and 1, so index 2 is the first one outside and must give null instead of an
    // address.
    EXPECT_EQ(geom->get_positions(2), nullptr);
    EXPECT_EQ(geom->get_set_numbers(0)[0], 0u);
    // With a single influence the bone carries the whole weight, which is stored as the largest
    // byte value.
    EXPECT_EQ(geom->get_set_weights(0)[0], 255u);

    aabox_t box;
    geom->get_piece_box(0, &box);
    // The box measures 1 by 2 by 3 around the origin, so each corner lies half of that away.
    EXPECT_EQ(box.min, vec3(-0.5f, -1, -1.5f));
    EXPECT_EQ(box.max, vec3(0.5f, 1, 1.5f));
    sphere_t sphere;
    // Index -1 asks for the sphere around the whole model: y runs from -1 to 5, and the middle is
    // (-1 + 5) / 2 = 2.
    ASSERT_TRUE(geom->get_bounding_sphere(-1, &sphere));
    EXPECT_FLOAT_EQ(sphere.center.y, 2.0f);  // from y -1 up to the quad at 5
    // Other indices count pieces, not parts: number 1 is the flat quad at height 5, although the
    // part with that number is empty.
    ASSERT_TRUE(geom->get_bounding_sphere(1, &sphere));
    EXPECT_FLOAT_EQ(sphere.center.y, 5.0f);
    EXPECT_FALSE(geom->get_bounding_sphere(7, &sphere));

    const int wheel = geom->find_locator("wheel");
    // This has to stop the test on a miss, because the cast to unsigned below would turn -1 into a
    // huge index.
    ASSERT_EQ(wheel, 0);
    float placement[8];
    ASSERT_TRUE(geom->get_locator_placement(unsigned(wheel), placement));
    // The placement is eight floats in a row: the position with its fourth component 1, then the
    // four rotation components in the order they were given to the builder.
    EXPECT_EQ(std::vector<float>(placement, placement + 8), (std::vector<float>{1, 2, 3, 1, 1, 0, 0, 0}));
    // It starts with text in it so that the empty hookup of "wheel" proves that the call
    // overwrites the string and does not merely leave it alone.
    string_dyn_t<> hookup("x");
    EXPECT_TRUE(geom->get_locator_hookup(0, &hookup));
    EXPECT_STREQ(hookup.c_str(), "");
    EXPECT_TRUE(geom->get_locator_hookup(unsigned(geom->find_locator("lamp")), &hookup));
    EXPECT_STREQ(hookup.c_str(), "flare.front");
}

TEST_F(model_resource_test_t, a_piece_without_vertices_keeps_an_empty_box)
{
    model_t model = simple_model();
    model.parts[0].pieces.push_back(piece_t());
    write_file("g/m.zmg", geometry_bytes(model));
    resource_tie_t<model_geom_u> geom = obtain_model_geom(string("/g/m.zmg"));
    ASSERT_TRUE(geom) << messages.all();
    aabox_t box;
    geom->get_piece_box(1, &box);
    // Emptiness shows as a minimum above the maximum. A zero box would be a point at the origin
    // and fails this check, as 0 is not greater than 0.
    EXPECT_GT(box.min.x, box.max.x);
}

TEST_F(model_resource_test_t, lock_callback_runs_once_per_bound_resource_and_unlock_at_unbinding)
{
    write_model("m/a", simple_model());
    {
        // The inner block ends both ties before free_all runs, so that nothing here still holds
        // the resources when they are unbound.
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string("/m/a.zmd"));
        ASSERT_TRUE(desc);
        EXPECT_EQ(lock_calls, 1);
        // The path is already bound, so obtaining it again shares the resource and the lock count
        // stays at 1.
        resource_tie_t<model_desc_u> again = obtain_model_desc(string("/m/a.zmd"));
        EXPECT_EQ(lock_calls, 1);
        // The geometry is a resource of its own and brings its own lock call, which makes two
        // locks, and later two unlocks.
        ASSERT_TRUE(desc->ensure_geometry());
        EXPECT_EQ(lock_calls, 2);
        EXPECT_EQ(unlock_calls, 0);
    }
    free_all();
    EXPECT_EQ(unlock_calls, 2);
}

TEST_F(model_resource_test_t, loaders_find_model_files_by_extension_and_a_resource_of_another_class_is_refused)
{
    write_model("m/a", simple_model());
    // No class is named in this call, so the extension .zmd must pick the loader; the unit's
    // descriptor below shows which class came out.
    c_item_t* item = manager->obtain(MM_LOAD, string("/m/a.zmd"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->unit->get_descriptor(), &model_desc_u::unit_descriptor);
    // The path is now held as a descriptor, and asking for it as a geometry must fail with a
    // message instead of handing out a unit of the wrong class.
    EXPECT_FALSE(obtain_model_geom(string("/m/a.zmd")));
    EXPECT_TRUE(messages.has("does not match the expected 'model_geom'")) << messages.all();
}

TEST_F(model_resource_test_t, a_descriptor_and_a_geometry_of_different_part_counts_fail)
{
    model_t model = simple_model();
    // The descriptor is written while the model has one part; the second part is added afterwards
    // and reaches the geometry file only.
    write_file("m/a.zmd", descriptor_bytes(model));
    model.parts.push_back(part_t{"more", {}, {}, {}});
    write_file("m/a.zmg", geometry_bytes(model));
    resource_tie_t<model_desc_u> desc = obtain_model_desc(string("/m/a.zmd"));
    // The descriptor loads by itself, because the part counts are first compared when the geometry
    // is brought in.
    ASSERT_TRUE(desc);
    EXPECT_FALSE(desc->ensure_geometry());
    // A template needs the geometry too, so it fails for the same reason.
    EXPECT_FALSE(desc->create_template(0, 0, false));
    EXPECT_TRUE(messages.has("[model] Model descriptor '/m/a.zmd' is malformed: its 1 parts differ from the 2 parts"))
        << messages.all();
}

TEST_F(model_resource_test_t, animations_give_their_arrays_and_root_motion_only_when_flagged)
{
    model_t model = simple_model();
    model.bones.push_back({"root", -1, {}, {1, 0, 0, 0}});
    model.bones.push_back({"arm", 0, {0, 1, 0}, {1, 0, 0, 0}});
    pose_t turned;
    turned.rotation = {0, 0, 1, 0};
    // The only channel drives bone 1, and its two frames have one key each. The final -1 leaves
    // the length to be computed: frames of 0.25 and 0.5 give 0.25.
    model.anims.push_back({"wave", {1}, {0.25f, 0.5f}, {pose_t(), turned}, {}, {{1, 0, 0, 0}, {0, 0, 0, 1}}, -1});
    // Two channels in a single frame need two keys but only one duration, and the length of 3.0 is
    // taken as given, whatever the frame lasts.
    model.anims.push_back({"still", {0, 1}, {1.0f}, {pose_t(), pose_t()}, {{0, 0, 2}}, {}, 3.0f});
    write_model("a/m", model);

    resource_tie_t<model_anim_u> wave = obtain_model_anim(string("/a/wave.zma"));
    ASSERT_TRUE(wave) << messages.all();
    EXPECT_EQ(wave->get_anim_name(), token("wave"));
    EXPECT_EQ(wave->get_frame_count(), 2u);
    EXPECT_EQ(wave->get_channel_count(), 1u);
    EXPECT_FLOAT_EQ(wave->get_length(), 0.25f);
    // Only root rotations were supplied, so theirs is the one flag set and the translations below
    // must be null.
    EXPECT_EQ(wave->get_flags(), ANIM_ROOT_ROTATIONS);
    EXPECT_EQ(wave->get_root_translations(), nullptr);  // flag bit 1 clear
    ASSERT_NE(wave->get_root_rotations(), nullptr);
    EXPECT_EQ(wave->get_root_rotations()[1], quat_t(0, 0, 0, 1));
    EXPECT_EQ(wave->get_bone_table()[0], 1u);
    EXPECT_EQ(wave->get_frame_durations()[1], 0.5f);
    EXPECT_EQ(wave->get_keys()[1].rotation, quat_t(0, 0, 1, 0));

    // One frame still has one duration and one key per channel.
    resource_tie_t<model_anim_u> still = obtain_model_anim(string("/a/still.zma"));
    ASSERT_TRUE(still) << messages.all();
    EXPECT_EQ(still->get_frame_count(), 1u);
    EXPECT_EQ(still->get_channel_count(), 2u);
    EXPECT_FLOAT_EQ(still->get_length(), 3.0f);
    ASSERT_NE(still->get_root_translations(), nullptr);
    EXPECT_EQ(still->get_root_translations()[0], vec3(0, 0, 2));
    EXPECT_EQ(still->get_root_rotations(), nullptr);
}

TEST_F(model_resource_test_t, collision_shapes_reach_the_collector_in_chain_order_with_the_look_s_materials)
{
    write_model("c/m", collision_model());
    resource_tie_t<model_coll_u> coll = obtain_model_coll(string("/c/m.zmc"));
    ASSERT_TRUE(coll) << messages.all();
    recording_collector_t collector;
    EXPECT_TRUE(coll->build_shapes(&collector, coll->find_look(token("night")), coll->find_variant(token("default"))));
    ASSERT_EQ(collector.calls.size(), 5u);
    const char* kinds[] = {"box", "sphere", "capsule", "plane", "mesh"};
    // The slots alternate 0, 1, 0, 1, 0 along the chain, and "night" maps them to 9 and 10.
    const uint32_t materials[] = {9, 10, 9, 10, 9};
    for (unsigned i = 0; i < 5; ++i) {
        EXPECT_EQ(collector.calls[i].kind, kinds[i]);
        EXPECT_EQ(collector.calls[i].material, materials[i]);
        EXPECT_EQ(collector.calls[i].user, 3 + i);
    }
    // The recorded order is position, orientation, size: three, four and three numbers.
    EXPECT_EQ(collector.calls[0].values, (std::vector<float>{1, 2, 3, 0, 1, 0, 0, 4, 5, 6}));
    EXPECT_EQ(collector.calls[1].values, (std::vector<float>{0, 1, 0, 0.5f}));
    // Position and orientation were not set for the capsule, so their defaults appear before the
    // radius and the length.
    EXPECT_EQ(collector.calls[2].values, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 0.25f, 2}));
    EXPECT_EQ(collector.calls[3].values, (std::vector<float>{0, 1, 0, -1}));
    // The mesh is recorded as its vertex count and index count, then nine coordinates, then the
    // indices 0, 2, 1.
    EXPECT_EQ(collector.calls[4].values, (std::vector<float>{3, 3, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 1}));
    uint32_t material = 0;
    EXPECT_TRUE(coll->get_material(0, 1, &material));
    EXPECT_EQ(material, 8u);
    // There are two looks, so look 2 is the first outside the table.
    EXPECT_FALSE(coll->get_material(2, 0, &material));
}

TEST_F(model_resource_test_t, a_chain_that_starts_at_its_end_answers_true_without_a_call)
{
    write_model("c/m", collision_model());
    resource_tie_t<model_coll_u> coll = obtain_model_coll(string("/c/m.zmc"));
    ASSERT_TRUE(coll);
    recording_collector_t collector;
    // Variant 1 is "empty": having nothing to build counts as success, unlike variant 2 below,
    // which does not exist and is reported.
    EXPECT_TRUE(coll->build_shapes(&collector, 0, 1));
    EXPECT_TRUE(collector.calls.empty());
    EXPECT_FALSE(coll->build_shapes(&collector, 0, 2));
    EXPECT_TRUE(messages.has("out of range on model '/c/m.zmc'"));
}

TEST_F(model_resource_test_t, a_failing_collector_operation_still_builds_the_later_shapes_and_answers_false)
{
    write_model("c/m", collision_model());
    resource_tie_t<model_coll_u> coll = obtain_model_coll(string("/c/m.zmc"));
    ASSERT_TRUE(coll);
    recording_collector_t collector;
    collector.refuse = "sphere";
    EXPECT_FALSE(coll->build_shapes(&collector, 0, 0));
    // All five calls are recorded, the refused one included, so the failure changes the answer but
    // does not cut the chain short.
    EXPECT_EQ(collector.calls.size(), 5u);
}

TEST_F(model_resource_test_t, shapes_of_unknown_kinds_are_stepped_over)
{
    std::string bytes = collision_bytes(collision_model());
    // Two steps lead to the first shape: the header word, found at four bytes per word, gives the
    // offset of the list table, and the table's first entry gives the offset of the shape, whose
    // first word is its kind.
    const uint32_t first = get32(bytes, get32(bytes, 4 * COLL_W_SHAPE_LISTS));
    set32(bytes, first, 9);  // the box becomes a kind the game does not know
    write_file("c/m.zmc", bytes);
    resource_tie_t<model_coll_u> coll = obtain_model_coll(string("/c/m.zmc"));
    ASSERT_TRUE(coll) << messages.all();
    recording_collector_t collector;
    // A kind without a builder is no failure, and the link to the next shape is still followed, so
    // four calls arrive, starting with the sphere.
    EXPECT_TRUE(coll->build_shapes(&collector, 0, 0));
    ASSERT_EQ(collector.calls.size(), 4u);
    EXPECT_EQ(collector.calls[0].kind, "sphere");
}

TEST_F(model_resource_test_t, collision_look_ups_report_unknown_names_with_their_own_tag)
{
    write_model("c/m", collision_model());
    resource_tie_t<model_coll_u> coll = obtain_model_coll(string("/c/m.zmc"));
    ASSERT_TRUE(coll);
    EXPECT_EQ(coll->find_look(token("night")), 1);
    EXPECT_EQ(coll->find_variant(token("empty")), 1);
    EXPECT_EQ(coll->find_look(token("rusty")), -1);
    // The tag here is [model_coll], where the same look-up on a descriptor reports under [model];
    // the two wordings must stay apart.
    EXPECT_TRUE(messages.has("[model_coll] Unknown look name 'rusty' on model '/c/m.zmc'"));
    EXPECT_EQ(coll->find_variant(token("loaded")), -1);
    EXPECT_TRUE(messages.has("[model_coll] Unknown variant name 'loaded' on model '/c/m.zmc'"));
}

TEST_F(model_resource_test_t, shared_buffer_slots_count_uses_and_empty_at_the_last)
{
    write_file("g/m.zmg", geometry_bytes(simple_model()));
    resource_tie_t<model_geom_u> geom = obtain_model_geom(string("/g/m.zmg"));
    ASSERT_TRUE(geom);
    // The buffer is a local variable, so its count must never fall to zero; the test's own count
    // of 1 keeps it above that.
    r_buffer_t buffer = {};
    buffer.ref_count = 1;  // the creator's count, kept by the test
    EXPECT_EQ(geom->acquire_buffer(1), nullptr);
    // Placing a buffer in the slot takes no count: the 3 found below is the test's 1 plus the two
    // acquires.
    geom->set_buffer(1, &buffer);
    EXPECT_EQ(geom->acquire_buffer(1), &buffer);
    EXPECT_EQ(geom->acquire_buffer(1), &buffer);
    EXPECT_EQ(buffer.ref_count, 3);
    EXPECT_EQ(geom->get_buffer_uses(1), 2u);
    // The first release leaves one use, so the slot keeps its buffer; the second takes the last
    // use and empties it, bringing the count from 3 back to 1.
    geom->release_buffer(1);
    EXPECT_EQ(geom->get_buffer(1), &buffer);
    geom->release_buffer(1);
    EXPECT_EQ(geom->get_buffer(1), nullptr);
    EXPECT_EQ(buffer.ref_count, 1);
    geom->release_buffer(1);  // nothing left to release
    EXPECT_EQ(buffer.ref_count, 1);
    EXPECT_EQ(geom->acquire_buffer(4), nullptr);
}

// model collision shapes: a compiled collision file obtained through the host's "mm" built into a physics scene by look and variant
#include <gtest/gtest.h>

#include <memory>

#include "game/models/model_coll.h"
#include "game/physics/collision_shapes.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"
#include "mvcore/strings/token.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/game/models/model_test_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// Builds physics shapes from a compiled collision file, where the look picks the materials and the
// variant picks the shapes. SetUp writes the model to a file, obtains it as a resource and puts
// one shape into the array. The tests then build by index or by token and expect new shapes behind
// the held one. On failure neither the array nor the scene may change. TearDown releases the
// shapes, the collision resource, the scene and the server in that order, before the base fixture
// goes.
class model_collision_test_t : public model_fixture_t {
protected:
    // A model of two looks (physics materials 1, 2 and 3, 4 for slots 0, 1) and two
    // variants: "default" has two boxes and a mesh, "bare" nothing.
    static model_t collision_model()
    {
        model_t model = simple_model(1, {"default", "night"}, {"default", "bare"});
        // The position in the list is the slot. A shape in slot 1 gets material 2 under the first
        // look and 4 under the second.
        model.looks[0].physics = {1, 2};
        model.looks[1].physics = {3, 4};
        shape_t first;
        first.slot = 0;
        first.user = 11;
        first.position = {0, 1, 0};
        first.size = {1, 2, 3};
        first.variants = {"default"};
        // The copy also takes over the kind and the "default" variant, so only what differs is set
        // below.
        shape_t second = first;
        second.slot = 1;
        second.user = 22;
        second.position = {5, 1, 0};
        second.size = {1, 1, 1};
        shape_t mesh;
        mesh.kind = SHAPE_MESH;
        mesh.slot = 0;
        mesh.user = 33;
        // An index into model.meshes, which gets its single entry below.
        mesh.mesh = 0;
        mesh.variants = {"default"};
        model.shapes = {first, second, mesh};
        // Four corners of a unit square and two triangles that share the edge between vertices 1
        // and 2.
        model.meshes.push_back({{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {1, 0, 1}}, {0, 1, 2, 2, 1, 3}});
        return model;
    }

    void SetUp() override
    {
        model_fixture_t::SetUp();
        game_test_bind();
        server = std::make_unique<physics_server_ode_t>();
        scene = server->create_scene(1.0f);
        ASSERT_NE(scene, nullptr);
        // The file has to exist before it is obtained. It is written without the leading slash and
        // the extension that the resource name carries.
        write_model("prop/crate", collision_model());
        coll = obtain_model_coll(string("/prop/crate.zmc"));
        // If loading fails, the captured messages give the reason, and the tests do not run on an
        // empty description.
        ASSERT_TRUE(coll) << messages.all();
        // One shape the caller already holds.
        ASSERT_TRUE(shapes.resize(1));
        held = scene->create_shape();
        shapes.last().reset(held);
    }
    void TearDown() override
    {
        // The array owns its shapes, so they are deleted while their scene is still there.
        shapes.clear();
        // Assigning an empty tie lets go of the resource before the base fixture is torn down.
        coll = resource_tie_t<model_coll_u>();
        delete scene;
        server.reset();
        model_fixture_t::TearDown();
    }

    std::unique_ptr<physics_server_t> server;
    physics_scene_t* scene = nullptr;
    resource_tie_t<model_coll_u> coll;
    array_dyn_t<auto_ptr_t<physics_shape_t>> shapes;
    physics_shape_t* held = nullptr;
};

TEST_F(model_collision_test_t, two_boxes_and_a_mesh_land_behind_the_held_shape_with_the_look_s_materials)
{
    // Look 1 is "night" and variant 0 is "default".
    ASSERT_TRUE(build_collision_shapes(coll.get(), 1, 0, scene, nullptr, shapes)) << messages.all();
    ASSERT_EQ(shapes.count(), 4u);
    EXPECT_EQ(shapes[0].get(), held);
    const uint32_t kinds[3] = {physics_shape_t::KIND_BOX, physics_shape_t::KIND_BOX, physics_shape_t::KIND_TRIMESH};
    // The shapes use slots 0, 1 and 0, which the look's materials {3, 4} turn into 3, 4 and 3.
    const uint32_t materials[3] = {3, 4, 3};
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(shapes[i + 1]->get_kind(), kinds[i]) << i;
        EXPECT_EQ(shapes[i + 1]->get_material(), materials[i]) << i;
        EXPECT_EQ(shapes[i + 1]->get_user_value(), 11 * (i + 1)) << i;
    }
    EXPECT_EQ(shapes[1]->get_static_position(), vec3(0, 1, 0));
    EXPECT_EQ(shapes[2]->get_static_position(), vec3(5, 1, 0));
    EXPECT_EQ(shapes[3]->get_vertex_count(), 4u);
    EXPECT_EQ(shapes[3]->get_index_count(), 6u);
    // The last index of the second triangle survives the way through the file, so the list was not
    // cut short.
    EXPECT_EQ(shapes[3]->get_indices()[5], 3u);
    EXPECT_EQ(scene->get_shape_count(), 4u);
}

TEST_F(model_collision_test_t, by_token_a_known_look_and_variant_build_and_an_unknown_one_builds_nothing)
{
    ASSERT_TRUE(
        build_collision_shapes_by_token(coll.get(), token("default"), token("default"), scene, nullptr, shapes));
    ASSERT_EQ(shapes.count(), 4u);
    // The second box uses slot 1, which is material 2 under the "default" look.
    EXPECT_EQ(shapes[2]->get_material(), 2u);

    // A variant without shapes builds nothing and is done.
    EXPECT_TRUE(build_collision_shapes_by_token(coll.get(), token("night"), token("bare"), scene, nullptr, shapes));
    // Success with nothing to build leaves the held shape and the three built ones.
    EXPECT_EQ(shapes.count(), 4u);

    // The first row has only an unknown look and the second only an unknown variant, so each
    // message is tied to one cause.
    const struct {
        const char* look;
        const char* variant;
        const char* message;
    } unknown[] = {
        {"dusk", "default", "[model_coll] Unknown look name 'dusk' on model '/prop/crate.zmc'"},
        {"default", "broken", "[model_coll] Unknown variant name 'broken' on model '/prop/crate.zmc'"},
    };
    for (const auto& row : unknown) {
        // Cleared for each row, so that a message can only come from that row's call.
        messages.entries.clear();
        EXPECT_FALSE(build_collision_shapes_by_token(coll.get(), token(row.look), token(row.variant), scene, nullptr,
                                                     shapes))
            << row.look << " " << row.variant;
        EXPECT_TRUE(messages.has(row.message)) << messages.all();
        EXPECT_EQ(shapes.count(), 4u);
        // The scene is counted too, since a shape made and then dropped from the array alone would
        // still be in it.
        EXPECT_EQ(scene->get_shape_count(), 4u);
    }
    // An index out of range is refused by the description, a missing description here.
    EXPECT_FALSE(build_collision_shapes(coll.get(), 2, 0, scene, nullptr, shapes));
    // Drops what the refused index may have sent, so the message checked below comes from the
    // calls without a description.
    messages.entries.clear();
    EXPECT_FALSE(build_collision_shapes(nullptr, 0, 0, scene, nullptr, shapes));
    EXPECT_FALSE(build_collision_shapes_by_token(nullptr, token("default"), token("default"), scene, nullptr, shapes));
    EXPECT_TRUE(messages.has("[phys] No collision description to build shapes from")) << messages.all();
    EXPECT_EQ(shapes.count(), 4u);
}

}  // namespace

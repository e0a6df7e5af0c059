// physics test fixture: an ODE server with one scene at 60 steps per second, and the messages sent meanwhile
#pragma once
#include <gtest/gtest.h>

#include <memory>

#include "game/physics/physics_actor.h"
#include "game/physics/physics_joint.h"
#include "game/physics/physics_scene.h"
#include "game/physics/physics_server.h"
#include "game/physics/physics_shape.h"
#include "tests/game/module/game_host_binding.h"
#include "tests/mvcore/message_capture.h"

// The scene the game controller makes: scale 1 at the world origin, 60 steps per second,
// gravity and the five surface materials; the group matrix keeps its default.
class physics_test_t : public ::testing::Test {
protected:
    void SetUp() override
    {
        game_test_bind();
        server = std::make_unique<morva::physics_server_ode_t>();
        scene = server->create_scene(1.0f);
        ASSERT_NE(scene, nullptr);
        scene->set_step_count(60);
        scene->set_origin(morva::vec3(0.0f, 0.0f, 0.0f));
        scene->set_gravity(morva::vec3(0.0f, -9.81f, 0.0f));
        const float frictions[5] = {0.0f, 80.0f, 30.0f, 10.0f, 10.0f};
        for (uint32_t i = 0; i < 5; ++i)
            scene->set_material(i, morva::physics_material_t{0.0f, frictions[i], 0.0f});
        messages.entries.clear();
    }
    void TearDown() override
    {
        delete scene;
        server.reset();
    }

    // A flat square of side 2 x half at height y, two triangles facing up.
    morva::physics_shape_t* make_ground(float half, float y = 0.0f)
    {
        const morva::vec3 vertices[4] = {{-half, y, -half}, {-half, y, half}, {half, y, half}, {half, y, -half}};
        const uint32_t indices[6] = {0, 1, 2, 0, 2, 3};
        morva::physics_shape_t* shape = scene->create_shape();
        EXPECT_TRUE(shape->set_triangles(nullptr, vertices, 4, indices, 6, nullptr));
        return shape;
    }

    message_capture_t messages;
    std::unique_ptr<morva::physics_server_t> server;
    morva::physics_scene_t* scene = nullptr;
};

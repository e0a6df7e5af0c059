// test support: the display host with the model loaders, the scene under a plain sun, the sample vehicles and a world with its physics, for drawing vehicles
#pragma once
#include <cstdint>
#include <vector>

#include "game/management/base_ctrl.h"
#include "mvcore/math/placement.h"
#include "tests/game/models/model_display_fixture.h"
#include "tests/game/vehicle/vehicle_samples.h"

// The display host with the model loaders and the scene, a sun from the left front
// (ambient 0.2, diffuse 0.7, no specular), a FOV-degree view from 0.5 m to 200 m, the
// sample vehicles loaded and a world container with its physics world. At the end the test
// lets its vehicles go first (in its own drop_drawn, before this one's), then the samples,
// the world, the scene and the loaders go.
class sample_vehicles_display_test_t : public model_scene_display_test_t {
protected:
    static constexpr float FOV = 60.0f;

    explicit sample_vehicles_display_test_t(const char* title) : model_scene_display_test_t(title) {}
    void SetUp() override;
    void drop_drawn() override;

    // What the test starts once the scene is set up, before the samples load, and ends
    // after they go, before the scene ends.
    virtual void start_services() {}
    virtual void stop_services() {}
    // The test's vehicles queued for drawing on the frame begun.
    virtual void queue_vehicles() {}
    // One frame from the camera: queue_vehicles over the background colour, read back.
    std::vector<uint8_t> draw_frame(const morva::placement_t& camera);

    // The pixel a world point lands on, its y counted from the bottom row (the camera looks
    // along its own -z, horizontal field of view FOV over a square view).
    static bool project(const morva::placement_t& camera, const morva::vec3& point, int* x, int* y);

    morva_test::vehicle_samples_t samples;
    morva::owner_ptr_t<morva::base_ctrl_u> world;
};

// actor views: the free camera's turning and flight, the developer's teleport, the projectors and the projected decals of the player's truck
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "game/actors/game_actor.h"
#include "game/economy/player.h"
#include "game/scene/camera.h"
#include "host_api/host_api_exports.h"
#include "mvshared/cvar/cvar.h"
#include "tests/game/actors/actor_fixture.h"

using namespace morva;

namespace {

constexpr float PI = std::numbers::pi_v<float>;

float radians(float degrees) { return degrees * PI / 180.0f; }

class actor_view_test_t : public actor_fixture_t {
protected:
    void TearDown() override
    {
        for (int32_t impulse : {IMPULSE_MLEFT, IMPULSE_MRIGHT, IMPULSE_MLOOKUP, IMPULSE_MLOOKDOWN})
            _inp_get_impulse_code(impulse)->value = 0.0f;
        for (int32_t impulse : {IMPULSE_FORWARD, IMPULSE_BACKWARD, IMPULSE_LEFT, IMPULSE_RIGHT})
            hold(impulse, false);
        for (const char* name : {"g_developer", "g_flyspeed"})
            if (cvar_t* cvar = cvar_get(name))
                cvar->set_default();
        if (world)
            world->active_camera.clear();
        actor_fixture_t::TearDown();
    }
    debug_camera_u* free_camera() const { return actor->free_camera.get(); }
    vec3 truck_position() const { return truck()->get_placement().position; }
};

TEST_F(actor_view_test_t, the_free_camera_turns_wrapped_and_flies_only_with_a_fly_speed)
{
    actor->set_camera_mode(0);
    ASSERT_EQ(world->active_camera.get(), free_camera());
    // With the default speed of 0 the camera only turns; heading 350 degrees plus a mouse
    // step of 20 wraps to 10 degrees, and the pitch wraps below 0 likewise.
    free_camera()->position = vec3(1.0f, 2.0f, 3.0f);
    free_camera()->attitude = attitude_t(radians(350.0f), radians(5.0f), 0.0f);
    _inp_get_impulse_code(IMPULSE_MLEFT)->value = 20.0f;
    _inp_get_impulse_code(IMPULSE_MLOOKDOWN)->value = 10.0f;
    hold(IMPULSE_FORWARD, true);
    process->last_delta = 0.5f;
    actor->update_free_camera();
    EXPECT_NEAR(free_camera()->attitude.yaw, radians(10.0f), 1e-4f);
    EXPECT_NEAR(free_camera()->attitude.pitch, radians(355.0f), 1e-4f);
    EXPECT_NEAR((free_camera()->position - vec3(1.0f, 2.0f, 3.0f)).length(), 0.0f, 1e-6f);

    // g_flyspeed 10 with forward held for 0.5 s: 5 m along the camera's forward (its -z).
    _inp_get_impulse_code(IMPULSE_MLEFT)->value = 0.0f;
    _inp_get_impulse_code(IMPULSE_MLOOKDOWN)->value = 0.0f;
    cvar_get("g_flyspeed")->set("10");
    free_camera()->attitude = attitude_t(radians(90.0f), 0.0f, 0.0f);
    actor->update_free_camera();
    const vec3 forward = free_camera()->attitude.rotate(vec3(0.0f, 0.0f, -1.0f));
    EXPECT_NEAR((free_camera()->position - (vec3(1.0f, 2.0f, 3.0f) + forward * 5.0f)).length(), 0.0f, 1e-4f);
    // Heading 90 degrees looks along -x.
    EXPECT_NEAR(forward.x, -1.0f, 1e-4f);
    // Sideways: right held alone moves along the camera's +x.
    hold(IMPULSE_FORWARD, false);
    hold(IMPULSE_RIGHT, true);
    const vec3 before = free_camera()->position;
    actor->update_free_camera();
    const vec3 side = free_camera()->attitude.rotate(vec3(5.0f, 0.0f, 0.0f));
    EXPECT_NEAR((free_camera()->position - (before + side)).length(), 0.0f, 1e-4f);
}

TEST_F(actor_view_test_t, the_teleport_key_moves_the_truck_to_the_free_camera_only_for_a_developer)
{
    struct {
        const char* developer;
        int32_t mode;
        bool moves;
    } const cases[] = {
        {"0", 0, false},
        {"1", 1, false},
        {"1", 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "g_developer " << k.developer << " mode " << k.mode);
        restart_actor(IDENTITY_PLACEMENT);
        actor->set_camera_mode(k.mode);
        free_camera()->position = vec3(40.0f, 3.0f, -25.0f);
        free_camera()->reset();
        cvar_get("g_developer")->set(k.developer);
        const vec3 start = truck_position();
        press(IMPULSE_TELEPORT);
        frames(1, 0.01f);
        const vec3 expected = k.moves ? vec3(40.0f, 3.0f, -25.0f) : start;
        EXPECT_NEAR((truck_position() - expected).length(), 0.0f, 0.05f);
    }
}

}  // namespace

// test support: the vehicle display host with the host's sound front end and the player's actor on the sample truck, for drawing what the actor shows
#include "tests/game/actors/actor_display_fixture.h"

#include "drivers/sndcommon/snd_common.h"
#include "game/vehicle/physics_vehicle_4wheel.h"
#include "morvane/snd_host.h"
#include "platform/dl/dl.h"

using namespace morva;

void actor_display_test_t::SetUp()
{
    sample_vehicles_display_test_t::SetUp();
    if (HasFatalFailure())
        return;
    actor.set(unit_system_t::get_default()->create_unit(game_actor_u::unit_descriptor));
    ASSERT_TRUE(actor);
    actor->setup(samples.make_owned(samples.truck()), nullptr, nullptr,
                 placement_t(vec3(0.0f, 0.0f, 0.0f), quat_t(1.0f, 0.0f, 0.0f, 0.0f)));
    ASSERT_NE(actor->live_truck(), nullptr) << m_messages.all();
}

void actor_display_test_t::drop_drawn()
{
    actor.clear();
    sample_vehicles_display_test_t::drop_drawn();
}

void actor_display_test_t::start_services()
{
    snd_common_init(plat::dl_program());
    snd_setup();
}

void actor_display_test_t::stop_services() { snd_teardown(); }

void actor_display_test_t::queue_vehicles()
{
    actor->update_vehicle_model();
    actor->update_visuals(false);
}

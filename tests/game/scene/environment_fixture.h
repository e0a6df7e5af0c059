// test support: the environment of a world with the player's actor on the sample truck, its sun data written for the test
#pragma once
#include <string>

#include "game/models/model_template.h"
#include "game/scene/environment.h"
#include "tests/game/actors/actor_fixture.h"

// The actor fixture (the sample archive, the scene's packets, a world that answers the
// player's actor) with the world's environment made on demand. Sun data written by a
// test stand above the sample's.
class environment_fixture_t : public actor_fixture_t {
protected:
    // The environment classes are registered (the sun data names them).
    void SetUp() override;
    void TearDown() override;

    // A new environment of the world (the earlier one goes), both generators seeded.
    morva::environment_u* make_environment();
    // Writes "/def/sun_data.vkt" with the given unit texts.
    void write_sun_data(const std::string& units);
    // The text of a sun profile over the hours whose variant colours are all the grey
    // value (0..255) of each variant, with a sky texture per variant.
    static std::string profile(const std::string& name, unsigned start, unsigned end, unsigned grey0,
                               unsigned grey1 = 60, const char* sky0 = "sky_day", const char* sky1 = "sky_bad");
    morva::environment_u* env() const { return world->environment.get(); }
};

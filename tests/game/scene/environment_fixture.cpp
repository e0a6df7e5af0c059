// test support: the environment of a world with the player's actor on the sample truck, its sun data written for the test
#include "tests/game/scene/environment_fixture.h"

#include "mvcore/random/random.h"
#include "mvshared/bindery/bindery.h"

using namespace morva;

// The base fixture goes first; the bindery then registers the environment classes that
// make_environment creates by descriptor and that the sun data names.
void environment_fixture_t::SetUp()
{
    actor_fixture_t::SetUp();
    bindery_t bindery(BINDERY_REGISTER);
    register_environment_units(bindery);
}

// Undoes SetUp in reverse: the environment goes while its classes are still registered, then the
// classes, then the base fixture.
void environment_fixture_t::TearDown()
{
    if (world)
        world->environment.clear();
    // Collected before the unregistering below, so that no dropped environment unit is still
    // waiting when its class goes.
    unit_system_t::clean_garbage();
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_environment_units(bindery);
    }
    actor_fixture_t::TearDown();
}

environment_u* environment_fixture_t::make_environment()
{
    // Cleared first, so the old environment is released before the new one is created.
    world->environment.clear();
    world->environment.set(usystem->create_unit(environment_u::unit_descriptor));
    if (environment_u* made = world->environment.get()) {
        // A fixed seed for the unit's own generator and the global one makes each run repeat. It
        // is set after creation, so draws made during creation are not covered.
        made->random.seed(7u);
        v_seed(7u);
    }
    return world->environment.get();
}

void environment_fixture_t::write_sun_data(const std::string& units)
{
    write_file("def/sun_data.vkt", "VktNunit\n{\n" + units + "}\n");
}

std::string environment_fixture_t::profile(const std::string& name, unsigned start, unsigned end, unsigned grey0,
                                           unsigned grey1, const char* sky0, const char* sky1)
{
    std::string text = "sun_profile : sun." + name + " {\n start_hour: " + std::to_string(start) +
                       "\n end_hour: " + std::to_string(end) + "\n";
    // Each attribute is an array of two, its count first: a grey0 of 10 gives "ambient: 2" and
    // then "ambient[0]: (10, 10, 10)".
    for (const char* attr : {"ambient", "diffuse", "specular", "env", "fog_color"}) {
        text += std::string(" ") + attr + ": 2\n";
        unsigned i = 0;
        for (unsigned g : {grey0, grey1}) {
            const std::string v = std::to_string(g);
            text += std::string(" ") + attr + "[" + std::to_string(i++) + "]: (" + v + ", " + v + ", " + v + ")\n";
        }
    }
    // The density is the grey over 1000, so greys 20 and 220 give 0.02 and 0.22.
    text += " fog_density: 2\n fog_density[0]: " + std::to_string(grey0 / 1000.0) +
            "\n fog_density[1]: " + std::to_string(grey1 / 1000.0) + "\n";
    text += std::string(" skybox_texture: 2\n skybox_texture[0]: \"/material/environment/") + sky0 +
            ".tobj\"\n skybox_texture[1]: \"/material/environment/" + sky1 + ".tobj\"\n}\n";
    return text;
}

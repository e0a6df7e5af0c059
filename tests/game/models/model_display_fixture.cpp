// test support: the display host with the model loaders and the scene set up, for drawing model objects
#include "tests/game/models/model_display_fixture.h"

#include "game/models/model_object.h"
#include "game/scene/scene.h"

using namespace morva;

void model_scene_display_test_t::SetUp()
{
    gl_display_test_t::SetUp();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(register_model_units());
    ASSERT_TRUE(model_register_loaders());
    ASSERT_TRUE(scene_setup()) << m_messages.all();
}

void model_scene_display_test_t::drop_drawn()
{
    scene_teardown();
    unit_system_t::clean_garbage();
    model_free_unreferenced();
    model_unregister_loaders();
}

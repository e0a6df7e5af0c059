// test support: the display host with the model loaders and the scene set up, for drawing model objects
#pragma once
#include "tests/game/scene/gl_display_fixture.h"

// The shared display host with the model loaders started as the game module starts them
// and the scene set up. At the end the test lets what it drew go first (in its own
// drop_drawn, before this one's), then the scene, the unreferenced models and the loaders go.
class model_scene_display_test_t : public gl_display_test_t {
protected:
    explicit model_scene_display_test_t(const char* title) : gl_display_test_t(title) {}
    void SetUp() override;
    void drop_drawn() override;
};

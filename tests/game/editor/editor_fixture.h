// test support: the map editor's controller in the game host with the game's bindings, its two cameras made without a start, impulses held by hand
#pragma once
#include <cstdint>

#include "game/editor/edit_camera.h"
#include "game/editor/edit_ctrl.h"
#include "tests/game/control/control_fixture.h"

// The control fixture with an editor controller whose cameras are made and reset as its
// start makes them (the top camera current), without loading a world.
class editor_fixture_t : public control_fixture_t {
protected:
    void TearDown() override;

    // A new editor held by the fixture, its two cameras made and the top one current.
    morva::edit_ctrl_u* make_editor();
    // An impulse held (value 1) or let go (0).
    static void hold(int32_t impulse, bool down);
    // n frames of dt seconds through the editor's current camera's frame step.
    void camera_frames(morva::edit_ctrl_u* editor, unsigned n, double dt);
    // A node appended to the editor's world at the position.
    static morva::node_item_u* add_node(morva::base_ctrl_u* world, const morva::vec3& at);

};

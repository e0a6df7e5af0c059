// controller interface: the abstract owner of the one world on show, and the pointer that reaches it
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

// Every world the game shows (the menu, a game, its preview, the map editor) is held by
// one controller, which the game process drives every frame and the world commands swap.
// This class declares the frame steps; start, update and render are implemented by every
// concrete controller, and calling this class's own stops the program.
class controller_u : public unit_t {
    MV_UNIT_CLASS(controller_u, unit_t)
public:
    // Once, by whoever creates the controller, before its first frame.
    virtual void start();
    // Every frame while graphics are active and the world is not held.
    virtual void update();
    // Every frame before update, even while the world is held.
    virtual void pre_update() {}
    // Every frame after it begins, unless rendering is held.
    virtual void render();
    virtual void pre_render() {}
    // No controller implements it and nothing calls it.
    virtual void reserved_operation(uint32_t value);
};

// The one existing controller, or null. Only the world container sets it (to itself when
// constructed, to null when destroyed); the game process owns the controller, this never does.
extern controller_u* current_controller;

// Whether the unit's class, or one of its ancestors, has this type name ("game_ctrl").
// World commands tell controllers apart by these names, so they work with whichever
// classes are registered under them.
bool unit_is_a(const unit_base_t* unit, const char* type_name);

}  // namespace morva

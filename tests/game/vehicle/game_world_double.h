// test support: a world container that, as the game controller will, answers its player actor
#pragma once
#include "game/actors/game_actor.h"
#include "game/management/base_ctrl.h"

namespace morva {

// Stands in for the game controller until it exists: a world container (current from its
// construction) whose actor and player actor are the one the test hands it.
class test_game_world_u : public base_ctrl_u {
    MV_UNIT_CLASS(test_game_world_u, base_ctrl_u)
public:
    game_actor_u* get_actor() const override { return player.get(); }
    game_actor_u* get_player_actor() const override { return player.get(); }

    ref_ptr_t<game_actor_u> player;
};

}  // namespace morva

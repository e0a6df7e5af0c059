// test support: the world container standing in for the game controller
#include "tests/game/vehicle/game_world_double.h"

namespace morva {

MV_UNIT_DEFINE(test_game_world_u)

}  // namespace morva

// cheat words: the developer's company list and teleport, rating, driver, cargo test and money, run on the career
#pragma once
#include <cstdint>

#include "mvcore/units/unit_declare.h"

namespace morva {

class economy_u;
class game_actor_u;
struct cmd_fn_param_t;

// The words of "cheat" on the career: -2 doing nothing unless "g_developer" begins with
// '1'; -3 without word 1 or without an economy; otherwise every matching word runs
// ("company", "driver", "rating", "test_cargo" over the cargo definitions, "money") and
// the answer is -2. "company" with a company and a branch index puts the actor's free
// camera at the branch's depot and moves the truck (and its trailer) there; an unknown
// company or branch, or a branch missing from the map, is reported and nothing moves.
int32_t run_cheat_words(const cmd_fn_param_t& param, economy_u* economy, const owner_array_t<>* cargoes,
                        game_actor_u* actor);

}  // namespace morva

// map items: the squared distances within which signs and traffic lights draw their models
#pragma once

namespace morva {

// Within 250 m a sign or traffic light draws its model; beyond, only its lamps show.
constexpr float ITEM_DRAW_LIMIT_SQ = 62500.0f;

// The two limits of the running frame, by item class. They are ITEM_DRAW_LIMIT_SQ but
// while the vehicle reflection cube draws its faces, which cuts them to its own reach and
// puts them back.
inline float sign_draw_limit_sq = ITEM_DRAW_LIMIT_SQ;
inline float tr_light_draw_limit_sq = ITEM_DRAW_LIMIT_SQ;

}  // namespace morva

// test support: the economy file of an initial save made into a saved career's, its truck at a chosen placement
#pragma once
#include <string>

namespace morva_test {

// The economy file of an initial save as a career saved on the road: no longer a new game,
// the player's truck at the placement ("(x, y, z) (w; x, y, z)"), the trailer without a
// placement of its own (a connected one comes back in line behind the truck). Empty when
// the text lacks the lines it changes.
inline std::string saved_career_economy(std::string economy, const std::string& truck_placement)
{
    const std::string was_new = " new_game: true\n";
    const std::string player = "player : _nameless.0000.0003 {\n";
    const size_t new_at = economy.find(was_new);
    if (new_at == std::string::npos || economy.find(player) == std::string::npos)
        return std::string();
    economy.replace(new_at, was_new.size(), " new_game: false\n");
    economy.insert(economy.find(player) + player.size(), " truck_placement: " + truck_placement + "\n");
    return economy;
}

}  // namespace morva_test

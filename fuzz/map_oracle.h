// fuzzing oracle for maps: what a world that took a map may never hold, in bounds of its own, apart from the loader's checks
#pragma once
#include <string>

namespace morva {
class base_ctrl_u;
}

// Holds every node, the start and every item of the world to the oracle's table of sane
// bounds (positions, directions, lengths, scales, spacings, heights, bounds), and
// describes the first value beyond them ("item 3 holding a road side's height offset in
// centimetres 2e+09"); empty when the world holds none. The bounds are this table's own,
// looser than the loader's, and never taken from the loader: a bound loosened there lets
// absurd values through, and the oracle still finds them.
std::string map_oracle_fault(const morva::base_ctrl_u& world);
// map_oracle_fault, stopping the program with the fault when there is one (a fuzzing
// target's finding).
void map_oracle_check(const morva::base_ctrl_u& world);

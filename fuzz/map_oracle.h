// fuzzing oracle for maps: what a world that took a map may never hold, in bounds of its own, apart from the loader's checks
#pragma once

namespace morva {
class base_ctrl_u;
}

// Holds every node, the start and every item of the world to the oracle's table of sane
// bounds (positions, directions, lengths, scales, spacings, heights, bounds). The
// bounds are this table's own, looser than the loader's, and never taken from the loader:
// a bound loosened there lets absurd values through, and this check stops the program on
// them, naming the value. Returns when the world holds none.
void map_oracle_check(const morva::base_ctrl_u& world);

// random generators: conversions shared by the generators and their tests
#pragma once
#include <cstdint>

namespace morva {

// A twister word as a float in [0, 1): the word less one (unless 0) times 2^-32,
// kept below 1 where single precision would round it up.
float random_unit_float(uint32_t word);

}  // namespace morva

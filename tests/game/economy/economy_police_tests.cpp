// economy police tests: meters, fines held until their box closed, spawning, patrol and chase
#include <gtest/gtest.h>

// economy player tests: the tick, duty time, driving log, unload test, delivery, trailer drops and hiring
#include <gtest/gtest.h>

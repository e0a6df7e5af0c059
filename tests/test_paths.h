// test set-up: the programs, plug-ins and folders of the build and the checkout that CTest hands the test programs
#pragma once
#include <cstdio>
#include <cstdlib>

// The value of a variable the test's CTest entry sets (see morva_test's ENVIRONMENT): a
// path kept out of the compile command lines so the compiler cache serves a checkout in
// any folder. A program run outside CTest without it stops at once, naming the variable.
inline const char* test_path(const char* variable)
{
    const char* value = std::getenv(variable);
    if (!value || !*value) {
        std::fprintf(stderr, "%s is not set: run the test program through ctest\n", variable);
        std::abort();
    }
    return value;
}

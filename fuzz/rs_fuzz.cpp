// fuzzing target: render-state text (".rs")
#include "fuzz/fuzz_target.h"

#include "drivers/gfxcommon/r_state.h"

using namespace morva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFFFFFFu)
        return 0;
    // The input as it is, without a terminator: a reader that passes its end shows up.
    const char* text = reinterpret_cast<const char*>(data);
    r_state_t state;
    r_state_reset(&state);
    r_state_parse_data(&state, text, unsigned(size));
    return 0;
}

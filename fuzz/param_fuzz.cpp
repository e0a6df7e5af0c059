// fuzzing target: the parameter lines ("#var") of shader texts
#include "fuzz/fuzz_target.h"

#include "drivers/gfxcommon/r_param.h"

using namespace morva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as it is, without a terminator: a reader that passes its end shows up.
    const char* text = reinterpret_cast<const char*>(data);
    r_param_info_t info;
    if (r_param_parse_text("fuzz.vp", text, size, &info))
        info.get_address(string("position"));
    return 0;
}

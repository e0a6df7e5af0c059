// fuzzing target: one text shader language of the OpenGL driver (FUZZ_LANGUAGE): fragment shaders, texture stages, register combiners
#include "fuzz/fuzz_target.h"

#include "drivers/ogldrv/ogl_atifs_parse.h"
#include "drivers/ogldrv/ogl_fgl_parse.h"
#include "drivers/ogldrv/ogl_nvrc_parse.h"

using namespace morva;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The input as it is, without a terminator: a reader that passes its end shows up.
    const char* text = reinterpret_cast<const char*>(data);
#if FUZZ_LANGUAGE == 1
    atifs_program_t program{};
    atifs_parse("fuzz.atifs", text, size, &program);
#elif FUZZ_LANGUAGE == 2
    fgl_program_t program{};
    fgl_parse("fuzz.fgl", text, size, &program);
#else
    nvrc_record_t record{};
    nvrc_parse("fuzz.nvrc", text, size, &record);
#endif
    return 0;
}

// fuzzing targets: the two entry points every target defines, for libFuzzer and for the replay program
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// Called once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
// Reads one input; a reader must survive every input (it reports and fails instead).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The input as text (readers that need a terminated text get one).
inline std::string fuzz_text(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// render description files: the number and quoted-text tokens their scanners share
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

// The run of decimal digits at at (at is a digit, before end): its value, its text (the
// first 31 digits) in text; gives the position after the run.
const char* text_scan_number(const char* at, const char* end, mstring_t* text, uint32_t* value);
// The text quoted at at (at is a '"'): its first max characters in text, a NUL byte
// standing as a space; gives the position after the closing quote, or null (text
// unchanged) when none follows.
const char* text_scan_quoted(const char* at, const char* end, unsigned max, mstring_t* text);

}  // namespace morva

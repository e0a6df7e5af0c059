// definition text: the scanner and parser that read .def syntax into a pool
#pragma once

namespace morva {

class def_pool_t;

// Limits of the reader: nesting of definitions and of included files.
constexpr unsigned DEF_PARSE_STACK_MAX = 32;
constexpr unsigned DEF_INCLUDE_MAX = 32;
// A string token keeps at most DEF_STRING_MAX - 1 characters.
constexpr unsigned DEF_STRING_MAX = 8192;

// Clears the pool and parses length characters of definition text into it. directory is
// the folder that relative include and extdefs paths are taken from, source the name
// used in messages. False (reported) on the first parse error.
bool def_parse(def_pool_t* pool, const char* directory, const char* source, const char* text, unsigned length);

}  // namespace morva

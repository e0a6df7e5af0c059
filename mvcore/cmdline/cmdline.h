// command line: the program's words kept once, options looked up by name with the words that follow them
#pragma once

namespace morva {

// At most this many words are kept, in a character store of this many bytes.
constexpr unsigned CDL_MAX_WORDS = 128;
constexpr unsigned CDL_STORE_SIZE = 2048;

// Keeps a copy of the command line. Words past the 128th, and words that no longer fit
// the character store with their terminators, are not kept (the latter with a warning).
// Until the first search the current parameter spans all argc words, so cdl_argc() is
// argc and cdl_argv(0) the program's path.
void cdl_init(int argc, const char* const* argv);

// Finds the first word from index from on that equals name exactly and makes it, with
// the words behind it up to the next one starting with '-', the current parameter.
// Returns the word's index, or ~0 when there is none (the current parameter is then
// empty). Callers pass from = 1 to skip the program's path.
unsigned cdl_param(const char* name, unsigned from);
// The number of words of the current parameter, the option itself included.
unsigned cdl_argc();
// Word i of the current parameter (0 is the option); null past the kept words.
const char* cdl_argv(unsigned i);

}  // namespace morva

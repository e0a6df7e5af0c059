// command line: the program's words kept once, options looked up by name with the words that follow them
#include "mvcore/cmdline/cmdline.h"

#include "mvcore/messages.h"

#include <cstring>

namespace morva {

namespace {

struct command_line_t {
    const char* words[CDL_MAX_WORDS];
    unsigned count;
    char store[CDL_STORE_SIZE];
    // The current parameter: its first word and one past its last.
    unsigned first;
    unsigned end;
};

command_line_t line;

}  // namespace

void cdl_init(int argc, const char* const* argv)
{
    if (argc < 0 || !argv)
        argc = 0;
    unsigned wanted = static_cast<unsigned>(argc) < CDL_MAX_WORDS ? static_cast<unsigned>(argc) : CDL_MAX_WORDS;
    unsigned used = 0;
    line.count = 0;
    for (unsigned i = 0; i < wanted; ++i) {
        const char* word = argv[i] ? argv[i] : "";
        size_t size = strlen(word) + 1;
        if (size > CDL_STORE_SIZE - used) {
            warning("[sys] The command line is too long: words from %u on are not kept", i);
            break;
        }
        memcpy(line.store + used, word, size);
        line.words[i] = line.store + used;
        used += static_cast<unsigned>(size);
        line.count = i + 1;
    }
    line.first = 0;
    line.end = static_cast<unsigned>(argc);
}

unsigned cdl_param(const char* name, unsigned from)
{
    for (unsigned k = from; name && k < line.count; ++k) {
        if (strcmp(line.words[k], name) != 0)
            continue;
        unsigned end = k + 1;
        while (end < line.count && line.words[end][0] != '-')
            ++end;
        line.first = k;
        line.end = end;
        return k;
    }
    // Nothing found: an empty parameter behind the kept words.
    line.first = line.count;
    line.end = line.count;
    return ~0u;
}

unsigned cdl_argc()
{
    return line.end - line.first;
}

const char* cdl_argv(unsigned i)
{
    if (line.first >= line.count || i >= line.count - line.first)
        return nullptr;
    return line.words[line.first + i];
}

}  // namespace morva

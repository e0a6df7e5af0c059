// "-env" and "-lenv": NAME=VALUE words written straight into cvars or new shadow variables
#include <cstring>

#include "host_api/host_api_exports.h"
#include "morvane/host.h"
#include "mvcore/cmdline/cmdline.h"
#include "mvcore/messages.h"
#include "mvshared/cvar/cvar.h"

namespace morva {

namespace {

// Names of 64 characters or more are refused.
constexpr size_t ENV_NAME_MAX = 63;

// The name before the first '=', the value after it; false for a word that is no
// NAME=VALUE pair or that holds control characters.
bool split_env(const char* word, char* name, const char** value)
{
    const char* equals = strchr(word, '=');
    if (!equals || static_cast<size_t>(equals - word) > ENV_NAME_MAX)
        return false;
    for (const char* p = word; *p; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7F)
            return false;
    memcpy(name, word, equals - word);
    name[equals - word] = 0;
    *value = equals + 1;
    return true;
}

// The copy is direct: no callback, no read-only check, no links, no modified flag.
void apply_env_word(const char* word)
{
    char name[ENV_NAME_MAX + 1];
    const char* value = nullptr;
    if (!split_env(word, name, &value)) {
        error("invalid env: %s", word);
        return;
    }
    cvar_t* cvar = cvar_get(name);
    if (!cvar)
        cvar = cvar_create_shadow(name, "");
    if (!cvar) {
        // The name cut to 31 characters is taken already.
        name[CVAR_NAME_SIZE - 1] = 0;
        cvar = cvar_get(name);
    }
    if (cvar)
        cvar_copy_text(cvar->value, value, CVAR_VALUE_SIZE);
}

}  // namespace

void host_apply_env(const char* option)
{
    for (unsigned at = cdl_param(option, 1); at != ~0u; at = cdl_param(option, at + 1)) {
        unsigned count = cdl_argc();
        for (unsigned i = 1; i < count; ++i) {
            // Words are taken one at a time: applying one never searches the command line.
            const char* word = cdl_argv(i);
            if (word)
                apply_env_word(word);
        }
    }
}

}  // namespace morva

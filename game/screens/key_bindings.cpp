// key bindings: the four binding sets of the game library, read at start-up, applied by the world commands and written back
#include "game/screens/key_bindings.h"

#include <cstring>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/def/def_obj.h"

namespace morva {

namespace {

def_pool_t* sets[BINDINGS_COUNT] = {};
// The player's file exists but could not be read: it is not replaced at shutdown by the
// empty set that stands in for it.
bool keep_user_file = false;

void free_sets()
{
    for (def_pool_t*& set : sets) {
        delete set;
        set = nullptr;
    }
}

bool write_user_set()
{
    if (!sets[BINDINGS_USER] || !sets[BINDINGS_USER]->write_to_file(string(CONTROLS_FILE))) {
        error("[inp] Cannot save '%s'", CONTROLS_FILE);
        return false;
    }
    return true;
}

}  // namespace

void bindings_create()
{
    free_sets();
    keep_user_file = false;
    for (unsigned set = 0; set < BINDINGS_COUNT; ++set) {
        sets[set] = new (std::nothrow) def_pool_t;
        if (!sets[set]) {
            error("[inp] Out of memory for the key binding sets.");
            free_sets();
            return;
        }
        const char* text = binding_set_text(binding_set_t(set));
        if (text && !sets[set]->read_from(text, unsigned(strlen(text)), ""))
            error("[inp] The built-in key binding set %u cannot be read.", set);
    }
    if (fs_file_exists(string(CONTROLS_FILE), FS_REALM_UFS) &&
        !sets[BINDINGS_USER]->read_from_file(string(CONTROLS_FILE))) {
        error("[inp] Can not read game bindings '%s'", CONTROLS_FILE);
        sets[BINDINGS_USER]->clear();
        keep_user_file = true;
    }
}

def_pool_t* binding_set(binding_set_t set)
{
    return set < BINDINGS_COUNT ? sets[set] : nullptr;
}

bool bindings_apply_game()
{
    if (!sets[BINDINGS_GAME] || !_inp_restore_bindings)
        return false;
    return _inp_restore_bindings(sets[BINDINGS_GAME], sets[BINDINGS_USER], nullptr);
}

bool save_bindings()
{
    if (!sets[BINDINGS_USER] || !inp_store_bindings || !inp_store_bindings(sets[BINDINGS_USER])) {
        error("[inp] Cannot save '%s'", CONTROLS_FILE);
        return false;
    }
    if (!write_user_set())
        return false;
    keep_user_file = false;
    return true;
}

void bindings_release()
{
    if (sets[BINDINGS_USER] && !keep_user_file)
        write_user_set();
    free_sets();
    keep_user_file = false;
}

}  // namespace morva

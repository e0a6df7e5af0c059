// key bindings: the game's impulse names, its three built-in binding sets and the player's own bindings
#pragma once
#include <cstdint>

namespace morva {

class def_pool_t;
struct inp_impulse_name_t;

// The player's bindings file.
constexpr const char* CONTROLS_FILE = "/home/controls.def";
// The impulses the game names for the host: this many, ended by an entry without a name.
constexpr unsigned GAME_IMPULSE_COUNT = 86;

// The game's impulse table in its order, ended by a null name.
const inp_impulse_name_t* game_impulse_table();

// The binding sets, as definition text: a block "commands" and a block "impulses" whose
// entries are named by keys.
enum binding_set_t : unsigned {
    BINDINGS_GAME = 0,           // the menu, a game and a preview
    BINDINGS_EDITOR = 1,         // the map editor
    BINDINGS_EDITOR_CAMERA = 2,  // the map editor's camera
    BINDINGS_USER = 3,           // the player's own, from the bindings file
    BINDINGS_COUNT = 4,
};
const char* binding_set_text(binding_set_t set);

// Reads the three built-in sets from their texts and creates the player's set, read from
// the bindings file when it exists ("[inp] Can not read game bindings '...'" when it
// cannot be read: the player's set stays empty and the file is left as it is). Sets made
// earlier are released first (without writing).
void bindings_create();
// The set, or null while the sets do not exist.
def_pool_t* binding_set(binding_set_t set);
// Applies the game set with the player's bindings on top; nothing while the sets do not
// exist. False when the host could not restore them.
bool bindings_apply_game();
// Stores the host's current bindings into the player's set and writes it to the bindings
// file; the old file stays when the write fails ("[inp] Cannot save '...'"). False then.
bool save_bindings();
// Frees the built-in sets, writes the player's set to the bindings file and frees it. A
// player's file that could not be read is not overwritten, unless save_bindings wrote
// the set since.
void bindings_release();

}  // namespace morva

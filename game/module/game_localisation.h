// game texts: the localisation table of one language and the translator that every "@@key@@" of the game passes through
#pragma once
#include <cstdint>

namespace morva {

class def_pool_t;
class r_context_t;

// Where the translator takes the screen height from for font keys.
enum font_size_source_t : uint32_t {
    FONT_SIZE_DEFAULT = 0,       // 1024 x 768
    FONT_SIZE_GAME_PROCESS = 1,  // the game process's render context
    FONT_SIZE_CALLBACK = 2,      // the render context a callback gives for index 1
};
using font_size_callback_t = r_context_t* (*)(int32_t index);
void set_font_size_source(font_size_source_t source, font_size_callback_t callback);

// Whether a word can name one folder or file: letters, digits, '_', '.' and '-' only,
// not empty and without "..". Languages, the game's title and map names are checked
// with it before they become part of a path.
bool is_plain_path_component(const char* word);

// Loads "/script/<language>/local.def" as the table, after letting go of the one held.
// A language that is not a plain name is refused with an error; a missing or unreadable
// file leaves no table, so every key then translates to itself. True when a table is held.
bool load_localisation(const char* language);
// Lets go of the table; nothing when none is held.
void release_localisation();
// The table's pool, or null.
def_pool_t* localisation_pool();

// The translator: the value of the key in the definition "translate", or the key itself
// when there is no table, no such entry or an empty one. A key that starts with "__fnt"
// (letter case ignored) is looked up with a suffix for the screen height: "_480" below
// 600, "_600" below 768, "_768" below 1024, otherwise "_1024". A key too long to be an
// entry translates to itself.
const char* game_translate(const char* key);

}  // namespace morva

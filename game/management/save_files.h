// save games on disk: the numbered save folders, the first free number and writing a save's two files safely
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"

namespace morva {

class economy_u;
class unit_base_t;

// The folder that holds the numbered save folders, and the two files of a save.
constexpr const char* SAVE_FOLDER_PREFIX = "/home/save/";
constexpr const char* SAVE_GAME_FILE = "game.vkt";
constexpr const char* SAVE_INFO_FILE = "info.vkt";
// What a file of a save is written under until it is complete.
constexpr const char* SAVE_TEMPORARY_SUFFIX = ".tmp";
// The save number that asks for the first free one.
constexpr int32_t SAVE_FIRST_FREE = -1;

// The smallest n from 1 for which the union folder "<prefix><name_prefix><n>" does not
// exist.
uint32_t find_free_save_slot(const string& prefix, const string& name_prefix);

// "/home/save/<number>"; false when it does not fit.
bool save_folder_path(mstring_t& out, uint32_t number);
// "<folder>/game.vkt", the path the save's container names as its economy.
bool save_game_file_path(mstring_t& out, const string& folder);

// The save number of the "save" command's word: -1 without a word, else the word read as
// a whole number (its base from its prefix). False, with the reason reported, for a word
// that is no number or a number that is no save (below 1 and not -1).
bool parse_save_number(const char* word, int32_t* out);

// Writes the economy as the folder's game.vkt and the container unit as its info.vkt.
// The folder is made when it does not exist. Both files are written under temporary
// names beside their final ones, every write and the close checked; only when both are
// complete is game.vkt renamed over the old one, then info.vkt. On a failure before
// game.vkt's rename the temporary files (and the folder, when this save made it) are
// removed and the old save stays as it was; a failure at info.vkt's rename leaves the new
// game.vkt with the old info.vkt, which names it. Every failure is reported with the final
// path; false then. Without an economy nothing is written.
bool write_save_files(const string& folder, economy_u* economy, unit_base_t* container);

}  // namespace morva

// save games on disk: the numbered save folders, the first free number and writing a save's two files safely
#pragma once
#include <cstdint>

#include "mvcore/strings/string.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {

class economy_u;
class unit_base_t;

// The folder that holds the numbered save folders, and the two files of a save.
constexpr const char* SAVE_FOLDER_PREFIX = "/home/save/";
constexpr const char* SAVE_GAME_FILE = "game.vkt";
constexpr const char* SAVE_INFO_FILE = "info.vkt";
// The save number that asks for the first free one.
constexpr int32_t SAVE_FIRST_FREE = -1;
// The container's time of a single-delivery game (written "nil").
constexpr uint32_t SAVE_NO_TIME = 0xFFFFFFFFu;

// What a save's container records, for the load page to list the save and for the start
// to find its map and career.
struct save_record_t {
    string_dyn_t<> name;
    string_dyn_t<> map_path;      // the game process's map file name
    string_dyn_t<> economy_path;  // the save's own game.vkt
    uint32_t time = 0;            // the career's game minutes; SAVE_NO_TIME for a single delivery
    int64_t file_time = 0;        // seconds since 1970 when saved
};

// Makes the container unit of a record (the game controller's save container); null when
// it cannot.
using save_container_maker_t = owner_ptr_ret_t<unit_base_t> (*)(const save_record_t& record, void* context);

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
// path; false then. Without an economy, or when the folder or a folder it lies in (the
// save folder) is a link, nothing is written.
bool write_save_files(const string& folder, economy_u* economy, unit_base_t* container);

// Removes a save folder: its own regular files, each handed first to `before_remove`
// (when given) so that a holder of it can let it go, then the folder. A folder that is a
// link, or lies in one (the save folder), points at files the save does not own: it is
// refused, reported with the message's area tag, and nothing is removed; inside a real
// folder a link and what it points to stay. False when refused.
bool remove_save_folder(const string& folder, const char* area, void (*before_remove)(const string& name) = nullptr);

// A save game of the career in the numbered folder (SAVE_FIRST_FREE: the first free one):
// the record filled from the name, the map, the folder and the economy's clock and
// difficulty, its container made by the maker and both files written as write_save_files
// does; then the game process (when there is one) is asked for the preview of the next
// frame in the folder. False, reported, when nothing or not all was saved.
bool save_game_in_slot(const string& name, int32_t number, economy_u* economy, const string& map_path,
                       save_container_maker_t make_container, void* context);

}  // namespace morva

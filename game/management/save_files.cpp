// save games on disk: the numbered save folders, the first free number and writing a save's two files safely
#include "game/management/save_files.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "game/economy/economy.h"
#include "game/economy/economy_file.h"
#include "game/game_proc.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/units/unit_save.h"

namespace morva {

namespace {

// Writes the unit and what it owns into the open file, every write checked.
bool write_unit_file(unit_base_t* unit, file_t& file)
{
    unit_save_t saver(file, UTM_OWNED);
    saver.add(unit);
    return saver.save(UPF_TEXT);
}

// The paths of one save: the folder's two files.
struct save_paths_t {
    string_dyn_t<> game;
    string_dyn_t<> info;

    bool form(const string& folder)
    {
        return save_game_file_path(game, folder) && info.printf("%s/%s", folder.c_str(), SAVE_INFO_FILE);
    }
};

}  // namespace

uint32_t find_free_save_slot(const string& prefix, const string& name_prefix)
{
    string_dyn_t<> folder;
    uint32_t n = 1;
    while (n != UINT32_MAX) {
        if (!folder.printf("%s%s%u", prefix.c_str(), name_prefix.c_str(), n) || !fs_directory_exists(folder, FS_REALM_UFS))
            break;
        ++n;
    }
    return n;
}

bool save_folder_path(mstring_t& out, uint32_t number)
{
    return out.printf("%s%u", SAVE_FOLDER_PREFIX, number);
}

bool save_game_file_path(mstring_t& out, const string& folder)
{
    return out.printf("%s/%s", folder.c_str(), SAVE_GAME_FILE);
}

bool parse_save_number(const char* word, int32_t* out)
{
    if (!word) {
        *out = SAVE_FIRST_FREE;
        return true;
    }
    char* end = nullptr;
    errno = 0;
    const long number = std::strtol(word, &end, 0);
    if (end == word || *end != 0 || errno != 0 || number > INT32_MAX || (number < 1 && number != SAVE_FIRST_FREE)) {
        error("The save number '%s' is not a save slot (1 or more, or -1 for the first free one). The game was not saved!",
              word);
        return false;
    }
    *out = static_cast<int32_t>(number);
    return true;
}

bool write_save_files(const string& folder, economy_u* economy, unit_base_t* container)
{
    if (!economy || !economy->is_alive()) {
        error("There is no economy to save in %s. The game was not saved!", folder.c_str());
        return false;
    }
    save_paths_t paths;
    if (!paths.form(folder)) {
        error("Unable to create directory %s. The game was not saved!", folder.c_str());
        return false;
    }
    // A slot or save folder that is a link would take the save to wherever it points and
    // replace the files there.
    string_dyn_t<> linked;
    if (fs_find_linked_folder(folder, FS_REALM_UFS, &linked)) {
        error("The folder '%s' is a link: the game was not saved!", linked.c_str());
        return false;
    }
    bool made_folder = false;
    if (!fs_directory_exists(folder, FS_REALM_UFS)) {
        // A file of that name makes the folder "exist" for some systems' mkdir.
        if (!fs_mkdir(folder, FS_REALM_UFS) || !fs_directory_exists(folder, FS_REALM_UFS)) {
            error("Unable to create directory %s. The game was not saved!", folder.c_str());
            return false;
        }
        made_folder = true;
    }
    // Both files are written whole beside the old ones before either replaces its file.
    fs_whole_file_t game;
    fs_whole_file_t info;
    // Everything written so far goes again; the old files were not touched.
    auto abandon = [&]() {
        game.discard();
        info.discard();
        if (made_folder)
            fs_rmdir(folder, FS_REALM_UFS);
        return false;
    };

    message("Creating save-game file (%s) ...", paths.game.c_str());
    if (!game.open(paths.game, FS_REALM_UFS) || !write_economy(economy, *game.file(), paths.game) || !game.finish()) {
        error("Unable to create the save file (%s) ...", paths.game.c_str());
        return abandon();
    }
    if (!container || !container->is_alive() || !info.open(paths.info, FS_REALM_UFS) ||
        !write_unit_file(container, *info.file()) || !info.finish()) {
        error("Unable to create the container save file (%s) ...", paths.info.c_str());
        return abandon();
    }
    if (!game.commit()) {
        error("Unable to create the save file (%s) ...", paths.game.c_str());
        return abandon();
    }
    // The old info.vkt names the same game.vkt, so the save still loads if this fails.
    if (!info.commit()) {
        error("Unable to create the container save file (%s) ...", paths.info.c_str());
        return false;
    }
    return true;
}

bool remove_save_folder(const string& folder, const char* area, void (*before_remove)(const string& name))
{
    // A slot or save folder that is a link points at a folder the save does not own: its
    // files stay where they are.
    string_dyn_t<> linked;
    if (fs_find_linked_folder(folder, FS_REALM_UFS, &linked)) {
        error("%s Refusing to delete '%s': '%s' is a link, and nothing is removed through it.", area, folder.c_str(),
              linked.c_str());
        return false;
    }
    auto_ptr_t<fs_dirlist_t> entries = fs_read_dir(folder, true, FS_REALM_UFS);
    if (entries) {
        for (const fs_direntry_t& entry : *entries) {
            // Only the save's own files go: a link in the folder, and what it points to, stay.
            if (entry.type != FS_TYPE_FILE || entry.link)
                continue;
            if (before_remove)
                before_remove(entry.name);
            fs_remove(entry.name, FS_REALM_UFS);
        }
    }
    fs_rmdir(folder, FS_REALM_UFS);
    return true;
}

bool save_game_in_slot(const string& name, int32_t number, economy_u* economy, const string& map_path,
                       save_container_maker_t make_container, void* context)
{
    if (number != SAVE_FIRST_FREE && number < 1) {
        error("The save number %d is not a save slot. The game was not saved!", number);
        return false;
    }
    const uint32_t slot = number == SAVE_FIRST_FREE ? find_free_save_slot(string(SAVE_FOLDER_PREFIX), string::EMPTY)
                                                    : static_cast<uint32_t>(number);
    string_dyn_t<> folder;
    if (!save_folder_path(folder, slot)) {
        error("Unable to create directory for the save %u. The game was not saved!", slot);
        return false;
    }
    if (!economy || !economy->is_alive()) {
        error("There is no economy to save in %s. The game was not saved!", folder.c_str());
        return false;
    }
    save_record_t record;
    record.name.copy(name);
    record.map_path.copy(map_path);
    save_game_file_path(record.economy_path, folder);
    record.time = economy->difficulty_level == 0 ? SAVE_NO_TIME : economy->game_time;
    record.file_time = static_cast<int64_t>(std::time(nullptr));
    owner_ptr_t<unit_base_t> container;
    unit_base_t* made = make_container ? make_container(record, context).take() : nullptr;
    if (made && !container.set(made))
        unit_base_t::destroy_unowned(made);
    if (!container) {
        error("Unable to create the container save file (%s/%s) ...", folder.c_str(), SAVE_INFO_FILE);
        return false;
    }
    if (!write_save_files(folder, economy, container.get()))
        return false;
    if (game_proc_t* process = game_proc_t::get()) {
        process->preview_request = 1;
        process->preview_folder.copy(folder);
    }
    return true;
}

}  // namespace morva

// career file: writing the economy tree checked to the end, replacing the old file safely, and reading it back
#include "game/economy/economy_file.h"

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_save.h"

namespace morva {

// Turns the economy tree into a unit file in text form and back again. Saving goes through a
// whole-file writer: it is opened first, then the tree is written, finished and committed, and a
// failure at one step keeps the later ones from running. Loading demands an economy at the root,
// then corrects the driving logs of the player and of the player's drivers before ownership goes
// to the caller.
bool write_economy(economy_u* economy, file_t& file, const string& path)
{
    if (!economy || !economy->is_alive()) {
        error("[economy] There is no economy to write to the file '%s'.", path.c_str());
        return false;
    }
    bool written;
    {
        // The saver lives only in this block, so it is gone before the caller finishes or commits
        // the file.
        unit_save_t saver(file, UTM_OWNED);
        saver.add(economy);
        written = saver.save(UPF_TEXT);
    }
    if (!written)
        error("[economy] Unable to write the economy file '%s'.", path.c_str());
    return written;
}

bool save_economy_file(economy_u* economy, const string& path)
{
    // Tested before the open, so nothing is created for an absent or dead economy.
    if (!economy || !economy->is_alive()) {
        error("[economy] There is no economy to write to the file '%s'.", path.c_str());
        return false;
    }
    fs_whole_file_t whole;
    if (!whole.open(path, FS_REALM_UFS)) {
        error("[economy] Unable to create the economy file '%s'.", path.c_str());
        return false;
    }
    // The order matters: finish runs only after a successful write, and commit is reached only
    // when both succeeded.
    if (!write_economy(economy, *whole.file(), path) || !whole.finish()) {
        error("[economy] The economy file '%s' is left as it was.", path.c_str());
        return false;
    }
    if (!whole.commit()) {
        error("[economy] Unable to replace the economy file '%s'; it is left as it was.", path.c_str());
        return false;
    }
    return true;
}

namespace {

// The events of the day pages starting past the day's last hour (24) start at it; answers
// how many did.
uint32_t end_log_hours(owner_array_t<driving_log_u>& pages)
{
    uint32_t moved = 0;
    // Empty page and event slots are skipped. An event at hour 25 moves to 24, while one at
    // exactly 24 stays and is not counted.
    for (unsigned i = 0; i < pages.count(); ++i)
        if (driving_log_u* page = pages.get(i))
            for (unsigned k = 0; k < page->events.count(); ++k)
                if (driving_log_item_u* event = page->events.get(k); event && event->start_hour > LOG_DAY_HOURS) {
                    event->start_hour = LOG_DAY_HOURS;
                    ++moved;
                }
    return moved;
}

}  // namespace

owner_ptr_ret_t<economy_u> load_economy_file(const string& path)
{
    owner_ptr_ret_t<unit_base_t> root = load_unit_tree(path, &economy_u::unit_descriptor);
    if (!root) {
        error("[economy] Unable to read the economy file '%s'.", path.c_str());
        return owner_ptr_ret_t<economy_u>();
    }
    // The cast relies on the descriptor handed to the loader, which admits only an economy as
    // root.
    economy_u* economy = static_cast<economy_u*>(root.get());
    if (player_u* player = economy->player.get()) {
        uint32_t moved = end_log_hours(player->driving_log);
        for (unsigned i = 0; i < player->drivers.count(); ++i)
            if (driver_u* driver = player->drivers.get(i))
                moved += end_log_hours(driver->driving_log);
        if (moved)
            error("[economy] The economy file '%s' has %u driving log events past hour %u; they start at hour %u.",
                  path.c_str(), moved, LOG_DAY_HOURS, LOG_DAY_HOURS);
    }
    return owner_ptr_ret_t<economy_u>(static_cast<economy_u*>(root.take()));
}

}  // namespace morva

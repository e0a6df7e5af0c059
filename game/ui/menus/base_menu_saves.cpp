// menu handler base: the list of save games, their order, their time texts, deleting one and finding a free slot
#include <clocale>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <cstdlib>
#include <ctime>

#include <algorithm>

#include "game/commands/game_cvars.h"
#include "game/control/game_ctrl.h"
#include "game/control/save_container.h"
#include "game/economy/economy.h"
#include "game/management/controller_unit.h"
#include "game/management/save_files.h"
#include "game/screens/game_texts.h"
#include "game/ui/menus/base_menu.h"
#include "game/ui/widgets/list.h"
#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

namespace {

// Seven days of 1440 game minutes, 10080 in all.
constexpr uint32_t MINUTES_PER_WEEK_OF_SAVE = 7 * 1440;
// Marks a save without a game time; fill_save_list then shows the single delivery text instead of
// a week and clock.
constexpr uint32_t NIL_TIME = 0xFFFFFFFFu;
// The resource manager's lookup that finds an item by name (or makes an empty one) and
// hands out a reference of the caller's own.
constexpr uint32_t MM_FIND_BY_NAME = 1 | 4;
constexpr unsigned DATE_TEXT_SIZE = 128;

// What the list shows of one save.
struct save_info_t {
    string_dyn_t<> name;
    uint32_t time = NIL_TIME;
    // Real time in seconds; 0 makes format_file_time write nothing, and the list puts a blank
    // there.
    int64_t file_time = 0;
};

// Copies the three values out because the container is destroyed with root on return. On failure
// out is left untouched.
bool read_save_info(const string& path, save_info_t* out)
{
    owner_ptr_t<unit_base_t> root(load_save_container(path));
    if (!root)
        return false;
    const save_container_u* container = static_cast<const save_container_u*>(root.get());
    out->name.copy(container->name);
    out->time = container->time;
    out->file_time = container->file_time;
    return true;
}

// "@@ui_week@@ <week>  <day> <clock>" of game minutes, counting weeks from 1.
void format_progress(mstring_t* out, uint32_t minutes)
{
    string_dyn_t<> clock;
    format_clock(&clock, "", minutes, false);
    // Integer division makes minutes 0 to 10079 week 1, and minute 10080 starts week 2.
    out->printf("%s %u  %s", "@@ui_week@@", minutes / MINUTES_PER_WEEK_OF_SAVE + 1, clock.c_str());
}

// The slot a save folder stands for: its last path component as a plain decimal number
// from 1 to the largest slot a save can name, written without leading zeros, so that the
// slot saved to is the folder listed. False for any other name ("010", "abc", "0",
// "4294967295"), which the list leaves out.
bool slot_of(const char* path, uint32_t* slot)
{
    const char* slash = strrchr(path, '/');
    const char* digits = slash ? slash + 1 : path;
    // This one test rejects an empty component, "0" and leading zeros.
    if (*digits < '1' || *digits > '9')
        return false;
    // 64 bits wide, so the step past the limit cannot overflow: the value is at most 2147483647
    // before it is multiplied by ten.
    uint64_t value = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        value = value * 10 + uint64_t(*c - '0');
        // Tested after every digit, so a very long name stops early: 2147483647 passes, 2147483648
        // does not. The slot is written only once the whole name has passed.
        if (value > uint64_t(INT32_MAX))
            return false;
    }
    *slot = uint32_t(value);
    return true;
}

// The career of the game controller on show, or null outside a career.
economy_u* running_career()
{
    controller_u* world = current_controller;
    if (!world || !unit_system_t::inherits_from(world->get_descriptor(), &game_ctrl_u::unit_descriptor))
        return nullptr;
    return static_cast<game_ctrl_u*>(world)->economy.get();
}

// The gate in front of a deletion. Since only digits may follow the folder and its slash, a deeper
// path or one with ".." fails. It is looser than slot_of: leading zeros and numbers of any length
// pass.
bool is_save_folder(const string& folder)
{
    const char* prefix = SAVE_FOLDER;
    const size_t n = strlen(prefix);
    const char* path = folder.c_str();
    // The order matters: a matching prefix proves that path has at least n characters, so path[n]
    // can be read, and a slash there makes path[n + 1] readable.
    if (strncmp(path, prefix, n) != 0 || path[n] != '/' || path[n + 1] == 0)
        return false;
    for (const char* c = path + n + 1; *c; ++c)
        if (*c < '0' || *c > '9')
            return false;
    return true;
}

bool has_extension(const char* name, const char* ext)
{
    const size_t n = strlen(name), e = strlen(ext);
    // The length test comes first, as a name shorter than the extension would put the pointer
    // before its start. Case is ignored, so "PREVIEW.TGA" matches ".tga".
    return n >= e && strcasecmp(name + n - e, ext) == 0;
}

// A save's preview material, texture or picture still held as a resource goes as soon as
// its last holder lets it go.
void let_go_of_resource(const string& name)
{
    const char* text = name.c_str();
    // Filtered before the lookup, which would make an empty item for any name it does not know.
    if (!(has_extension(text, ".mat") || has_extension(text, ".tobj") || has_extension(text, ".tga")) ||
        !_mm_obtain_resource)
        return;
    if (c_item_t* item = _mm_obtain_resource(MM_FIND_BY_NAME, name, nullptr, 0)) {
        // Set before the release below, because that release may be the last one and the flag has
        // to be in place by then.
        item->flags |= CI_IMM_DESTROY;
        item->release();
    }
}

}  // namespace

const char* const SAVE_FOLDER = "/home/save";

owner_ptr_ret_t<unit_base_t> load_save_container(const string& path)
{
    return load_unit_tree(path, &save_container_u::unit_descriptor);
}

save_sort_key_t save_sort_key(const string& folder, uint32_t slot)
{
    save_sort_key_t key;
    key.slot = slot;
    string_dyn_t<> game_file;
    game_file.printf("%s/game.vkt", folder.c_str());
    fs_stat_t stat = {};
    // When the file is missing or is not a plain file, the key keeps write time 0 and no game
    // file, which places the save after those that have one.
    if (fs_stat(game_file, &stat, FS_REALM_UFS) && stat.type == FS_TYPE_FILE) {
        key.has_game_file = true;
        key.write_time = stat.time;
    }
    return key;
}

int compare_save_items(const save_sort_key_t& a, const save_sort_key_t& b)
{
    if (a.has_game_file != b.has_game_file)
        return a.has_game_file ? -1 : 1;
    // Write times count only when both saves have a game file. Slot 3 written at 200 thus comes
    // before slot 5 written at 100, while at equal times slot 5 comes first.
    if (a.has_game_file && a.write_time != b.write_time)
        return a.write_time > b.write_time ? -1 : 1;
    if (a.slot != b.slot)
        return a.slot > b.slot ? -1 : 1;
    // Reached only for equal slots. Listed slots differ, as slot_of accepts one spelling per
    // number, so the sort has a fixed result.
    return 0;
}

void format_file_time(mstring_t* out, int64_t seconds)
{
    if (seconds == 0)
        return;
    const time_t t = time_t(seconds);
    struct tm local = {};
    if (!localtime_r(&t, &local))
        return;
    char clock[64];
    // Only the first character decides: any text that does not start with 0 selects the 24-hour
    // form.
    if (game_vars::g_clock_24.get_text()[0] != '0') {
        snprintf(clock, sizeof clock, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    } else {
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
        snprintf(clock, sizeof clock, "%02d:%02d:%02d %s", hour, local.tm_min, local.tm_sec,
                 local.tm_hour < 12 ? "@@ui_am@@" : "@@ui_pm@@");
    }
    // The user's date form, without touching the process's locale.
    char date[DATE_TEXT_SIZE] = "";
    // A locale object of its own, built from the user's environment; the "C" locale steps in when
    // that one cannot be made.
    locale_t user = newlocale(LC_TIME_MASK, "", locale_t(0));
    if (!user)
        user = newlocale(LC_TIME_MASK, "C", locale_t(0));
    if (user) {
        // strftime_l returns 0 when the text does not fit and leaves the buffer's content
        // undefined, so it is emptied before it is printed.
        if (strftime_l(date, sizeof date, "%x", &local, user) == 0)
            date[0] = 0;
        freelocale(user);
    }
    out->printf("%s  %s", date, clock);
}

void save_item_name_text(mstring_t* out, const string& name)
{
    if (name.is_empty()) {
        out->copy(string(" "));
        return;
    }
    string_dyn_t<> plain;
    // The separator would split the name into two fields and shift those after it: "A|B" becomes
    // "A B" before the markup is escaped.
    plain.replace(name, '|', ' ');
    zml_escape(out, plain);
}

bool base_menu_hdl_u::known_damaged(const string& info_path, const fs_stat_t& stat) const
{
    for (const damaged_save_t& damaged : m_damaged_saves)
        if (damaged.info_path == info_path && damaged.time == stat.time && damaged.size == stat.size)
            return true;
    return false;
}

void base_menu_hdl_u::remember_damaged(const string& info_path, const fs_stat_t& stat)
{
    // Looks for the save's existing record first, so that a file damaged anew replaces its old
    // time and size instead of adding a record.
    unsigned at = 0;
    while (at < m_damaged_saves.count() && !(m_damaged_saves[at].info_path == info_path))
        ++at;
    // When the array cannot grow the record is dropped; the cost is that the file is read and
    // reported again at the next fill.
    if (at == m_damaged_saves.count() && !m_damaged_saves.resize(at + 1))
        return;
    damaged_save_t& damaged = m_damaged_saves[at];
    damaged.info_path.copy(info_path);
    damaged.time = stat.time;
    damaged.size = stat.size;
}

void base_menu_hdl_u::fill_save_list(uint32_t list_id, bool with_new_entry)
{
    view_u* view = m_views.find(this, list_id);
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &list_u::unit_descriptor))
        return;
    list_u* list = static_cast<list_u*>(view);
    // Emptied up front, so a fill replaces the old rows, and the early returns below for lack of
    // memory leave an empty list, not half of one.
    list->clear();

    // Parallel arrays: index i in both stands for the same save, which the sort by index further
    // down relies on.
    array_dyn_t<list_item_t> items;
    array_dyn_t<save_sort_key_t> keys;
    auto_ptr_t<fs_dirlist_t> entries = fs_read_dir(string(SAVE_FOLDER), true, FS_REALM_UFS);
    if (entries) {
        for (const fs_direntry_t& entry : *entries) {
            uint32_t slot = 0;
            if (entry.type != FS_TYPE_DIRECTORY || !slot_of(entry.name.c_str(), &slot))
                continue;
            string_dyn_t<> info_path;
            info_path.printf("%s/info.vkt", entry.name.c_str());
            fs_stat_t stat = {};
            // A file that cannot be stat'ed is still tried below, but its failure is not
            // remembered, as there is no time and size to recognise it by.
            const bool stated = fs_stat(info_path, &stat, FS_REALM_UFS) && stat.type == FS_TYPE_FILE;
            if (stated && known_damaged(info_path, stat))
                continue;
            save_info_t info;
            if (!read_save_info(info_path, &info)) {
                if (stated)
                    remember_damaged(info_path, stat);
                continue;
            }
            string_dyn_t<> saved_at, progress, name;
            format_file_time(&saved_at, info.file_time);
            // A save without a time shows a blank there: a value ending in "|" has no last
            // token, and the row's look would show its placeholder instead.
            if (saved_at.is_empty())
                saved_at.copy(string(" "));
            if (info.time == NIL_TIME)
                progress.copy(string("@@ui_single_delivery@@"));
            else
                format_progress(&progress, info.time);
            save_item_name_text(&name, info.name);
            list_item_t item;
            item.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
            // Four fields split by "|": preview material, name, progress and save time. The name
            // has had its own separators removed by save_item_name_text.
            item.zml.printf("%s/preview.mat|%s|%s|%s", entry.name.c_str(), name.c_str(), progress.c_str(),
                            saved_at.c_str());
            item.text.copy(entry.name);
            item.data = slot;
            // An overwritten save shows its new preview.
            string_dyn_t<> preview;
            preview.printf("%s/preview.tobj", entry.name.c_str());
            const int32_t code = mm_refresh_resource ? mm_refresh_resource(preview) : REFRESH_OK;
            if (code != REFRESH_OK && mm_warn_refresh) {
                // The lookup hands out a reference, which is released once the warning has been
                // given; without the host function the warning gets null.
                c_item_t* held = _mm_obtain_resource ? _mm_obtain_resource(MM_FIND_BY_NAME, preview, nullptr, 0) : nullptr;
                mm_warn_refresh(code, held);
                if (held)
                    held->release();
            }
            if (!items.append(item) || !keys.append(save_sort_key(entry.name, item.data))) {
                error("[ui] No memory for the list of save games.");
                return;
            }
        }
    }
    // Sorts indices rather than rows, so the keys stay in step with the items and no list item is
    // moved.
    array_dyn_t<uint32_t> order;
    if (!order.resize(items.count())) {
        error("[ui] No memory for the list of save games.");
        return;
    }
    for (unsigned i = 0; i < order.count(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return compare_save_items(keys[a], keys[b]) < 0; });
    for (uint32_t i : order)
        list->add_item(items[i], unsigned(-1));

    // The career is looked up only when a new entry is wanted; outside a career the list ends with
    // the existing saves.
    economy_u* career = with_new_entry ? running_career() : nullptr;
    if (!career)
        return;
    const uint32_t slot = first_free_slot();
    string_dyn_t<> progress, saved_at;
    if (career->difficulty_level == 0)
        progress.copy(string("@@ui_single_delivery@@"));
    else
        format_progress(&progress, career->game_time);
    format_file_time(&saved_at, int64_t(time(nullptr)));
    list_item_t entry;
    entry.fields = LIST_ZML | LIST_TEXT | LIST_DATA;
    // Same form as the rows of existing saves, folder path in the text and slot in the data,
    // though this folder does not exist yet.
    entry.text.printf("%s/%u", SAVE_FOLDER, slot);
    entry.data = slot;
    entry.zml.printf("/material/ui/white.mat color=FF000000|@@ui_new_save_game@@|%s|%s", progress.c_str(),
                     saved_at.c_str());
    // Inserted after the sorted rows are in, so it stands first whatever their order.
    list->insert_item(entry, 0);
}

void base_menu_hdl_u::delete_save(const string& folder)
{
    if (!is_save_folder(folder)) {
        error("[ui] Refusing to delete '%s': only save folders \"%s/<number>\" are deleted.", folder.c_str(),
              SAVE_FOLDER);
        return;
    }
    remove_save_folder(folder, "[ui]", let_go_of_resource);
}

bool base_menu_hdl_u::slot_exists(uint32_t slot)
{
    string_dyn_t<> path;
    path.printf("%s/%u", SAVE_FOLDER, slot);
    fs_stat_t stat = {};
    // The type is not looked at: a plain file named "7" occupies slot 7 as well.
    return fs_stat(path, &stat, FS_REALM_UFS);
}

uint32_t base_menu_hdl_u::first_free_slot()
{
    uint32_t slot = 1;
    // One stat per occupied slot, counting up from 1: with saves 1, 2 and 4 the result is 3. The
    // upper bound keeps the counter from wrapping to 0.
    while (slot_exists(slot) && slot < 0xFFFFFFFFu)
        ++slot;
    return slot;
}

}  // namespace ui
}  // namespace morva

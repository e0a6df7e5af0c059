// menu handler base: the Escape guard, yes/no confirmations, the web page buttons and the list of save games
#pragma once
#include <cstdint>

#include "game/ui/menus/handler_views.h"
#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/strings/string.h"
#include "mvshared/ui/handler.h"

namespace morva {

class unit_base_t;
struct unit_descriptor_t;

namespace ui {

class list_u;

// The folder of the save games; a save is "<folder>/<slot>".
extern const char* const SAVE_FOLDER;
// The sound tag of the world's sounds, which a menu over the running game mutes.
constexpr int32_t WORLD_SOUND_TAG = 10;
// Seconds during which a handler ignores Escape after acting on one.
constexpr float ESCAPE_GUARD_SECONDS = 0.1f;
// The buttons that open the first and the second configured web page.
constexpr uint32_t WEB_PAGE_BUTTON_1 = 2000;
constexpr uint32_t WEB_PAGE_BUTTON_2 = 2001;

// The base of the game's menu handlers and notebook pages. It keeps one Escape press from
// closing two windows, asks one yes/no question at a time through the message box and
// calls back with its answer, opens the two configured web pages, and fills a list with
// the save games. Nothing of it is read from or written to window files.
class base_menu_hdl_u : public handler_u {
    MV_UNIT_CLASS(base_menu_hdl_u, handler_u)
public:
    // Per frame: the guard counts down by the last frame's duration; a pending question
    // whose box closed calls on_confirm_yes (answer 2) or on_confirm_no (anything else).
    void handler() override;
    // Buttons 2000 and 2001 open the web pages; the rest goes to the base handler.
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    // Keys pressed before the window showed do not reach it.
    void on_wshow() override;

    virtual void on_confirm_yes(uint32_t id) { (void)id; }
    virtual void on_confirm_no(uint32_t id) { (void)id; }

    // Whether an Escape may act now; when it may, the guard starts. Derived handlers ask
    // this before acting on key code 1.
    bool take_escape();
    // Asks the yes/no question (No focused) unless one is pending. A box the game process
    // refuses (another one is asked or showing) answers no at once, so the question is
    // pending only while its own box is.
    void ask_confirmation(const string& text, uint32_t id);
    // Moves the list's selection one item up or down, with notification; nothing without
    // a selection or at the end.
    void move_list_selection(uint32_t list_id, bool up);
    // Fills the list with the save games, newest first; with with_new_entry and a running
    // career, the entry for a new save (at the first free slot) comes first.
    void fill_save_list(uint32_t list_id, bool with_new_entry);
    // Deletes a save folder "/home/save/<digits>" with its files; previews still held by
    // the resource manager go as soon as they are let go. Other paths are refused, and so
    // is a slot or save folder that is a link; links in the slot folder stay.
    void delete_save(const string& folder);
    // The smallest n >= 1 whose save folder does not exist.
    static uint32_t first_free_slot();
    static bool slot_exists(uint32_t slot);

    float escape_guard = 0.0f;
    bool confirm_pending = false;
    uint32_t confirm_id = 0;

protected:
    handler_views_t m_views;

private:
    // A save whose "info.vkt" could not be read, as its file stood then: the list leaves it
    // out without reading and reporting it again until the file changes.
    struct damaged_save_t {
        string_dyn_t<> info_path;
        uint64_t time = 0;
        uint64_t size = 0;
    };
    bool known_damaged(const string& info_path, const fs_stat_t& stat) const;
    // Keeps the file's time and size, one record per save.
    void remember_damaged(const string& info_path, const fs_stat_t& stat);
    array_dyn_t<damaged_save_t> m_damaged_saves;
};

// The ordering key of a save: whether its "game.vkt" could be stat'ed, that file's last
// write, and the slot. Read once per save before sorting.
struct save_sort_key_t {
    bool has_game_file = false;
    uint64_t write_time = 0;
    uint32_t slot = 0;
};
save_sort_key_t save_sort_key(const string& folder, uint32_t slot);
// Saves with a game file first, the newest first; then the rest; ties by the higher slot.
// Negative when a sorts before b.
int compare_save_items(const save_sort_key_t& a, const save_sort_key_t& b);

// A save's name as plain text of a save item's second field: markup shows as it is, and a
// field separator as a blank.
void save_item_name_text(mstring_t* out, const string& name);
// The date ("%x" of the user's LC_TIME) and the clock (24-hour by "g_clock_24", else 12-hour
// with the am/pm key) of a real time; out stays as it is for 0 or a time that cannot be
// converted.
void format_file_time(mstring_t* out, int64_t seconds);
// Opens an http or https address in the user's browser, after telling the main window it
// lost the focus; any other address is refused with a warning.
void open_web_page(const string& address);
// The save container of a save's "info.vkt" (a save_container_u), owned by the caller, or
// null: mvcore's unit tree reader reports a file that cannot be opened or holds no
// container.
owner_ptr_ret_t<unit_base_t> load_save_container(const string& path);

}  // namespace ui
}  // namespace morva

// load and save pages: the list of save games to load, delete or save the running game into
#include "game/ui/menus/load_save.h"

#include "game/actors/game_hud.h"
#include "game/commands/game_bindings.h"
#include "game/control/game_ctrl.h"
#include "game/game_proc.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/inputline.h"
#include "game/ui/widgets/list.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/cmd/cmd.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/ui_template.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

namespace {

// Runs two pages over the same kind of save list, one that loads the selected save and one that
// writes the running game into the selected slot. Showing a page fills its list and selects the
// first row; later steps read the selection afresh instead of remembering it. Deleting,
// overwriting and loading over a running game go through ask_confirmation(), and the work is done
// when on_confirm_yes() comes back with the same id. On the save page the name line and the
// selected row are kept in step both ways, and save() takes the name from the line.
constexpr action_type_t ACTION_ACTIVATED = action_type_t(2);
constexpr int KEY_ESCAPE = 1;
constexpr int KEY_ENTER = 28;
constexpr int KEY_PAD_ENTER = 156;

// The load and save buttons share id 100 without a clash, since they stand in different windows
// with a handler each.
enum : uint32_t {
    BUTTON_LOAD = 100,
    BUTTON_SAVE = 100,
    BUTTON_DELETE = 110,
    BUTTON_BACK = 200,
    VIEW_LIST = 150,
    VIEW_NAME = 160,
    VIEW_FROM_MAIN = 300,
    VIEW_FROM_PAUSE = 310,
};

// Loading and overwriting share id 2 for the same reason: each page reads back in on_confirm_yes()
// the ids it asked with itself.
enum : uint32_t {
    CONFIRM_DELETE = 1,
    CONFIRM_LOAD = 2,
    CONFIRM_OVERWRITE = 2,
};

// A save item's zml fields: preview, name, progress, time.
constexpr unsigned SAVE_ITEM_FIELDS = 4;

// Returns -1 for anything but a key press, which matches none of the key constants, so callers can
// compare without checking the event first.
int key_of(action_type_t code, const act_param_t* param)
{
    return code == act_key_down && param ? int(param->value & 0xFFFF) : -1;
}

// Answers null when the view is missing or is not a list; the helpers below accept that null.
list_u* save_list(handler_views_t& views, handler_u* handler, const char* file)
{
    view_u* view = views.find(handler, VIEW_LIST, file);
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &list_u::unit_descriptor))
        return nullptr;
    return static_cast<list_u*>(view);
}

// The selected item's text and data; false without a selection.
bool selected_item(list_u* list, list_item_t* item)
{
    if (!list || list->selected < 0)
        return false;
    // The field mask is set before the call to say which parts of the item are wanted.
    item->fields = LIST_ZML | LIST_TEXT | LIST_DATA;
    return list->get_item(unsigned(list->selected), item);
}

// An empty or missing list is left without a selection, and then the buttons that need one do
// nothing.
void select_first(list_u* list)
{
    if (list && list->count() > 0)
        list->select(0, true);
}

}  // namespace

MV_UNIT_DEFINE(load_game_hdl_u)
MV_UNIT_DEFINE(save_game_hdl_u)

constexpr const char* LOAD_FILE = "/ui/load_game.vkt";
constexpr const char* SAVE_FILE = "/ui/save_game.vkt";

// Shows one of the two views and hides the other. The flag also decides whether loading asks first
// and which menu the back button opens.
void load_game_hdl_u::set_from_pause(bool pause)
{
    from_pause = pause;
    if (view_u* main = m_views.find(this, VIEW_FROM_MAIN, LOAD_FILE))
        main->show(!pause);
    if (view_u* in_game = m_views.find(this, VIEW_FROM_PAUSE, LOAD_FILE))
        in_game->show(pause);
}

// For callers that hold just the window: other windows and null are ignored.
void set_load_page_from_pause(window_u* window, bool pause)
{
    handler_u* handler = window ? window->get_handler() : nullptr;
    if (handler && unit_system_t::inherits_from(handler->get_descriptor(), &load_game_hdl_u::unit_descriptor))
        static_cast<load_game_hdl_u*>(handler)->set_from_pause(pause);
}

void load_game_hdl_u::on_wshow()
{
    base_menu_hdl_u::on_wshow();
    fill_save_list(VIEW_LIST, false);
    select_first(save_list(m_views, this, LOAD_FILE));
}

// From the main menu there is no progress to lose, so the load starts at once. From the pause menu
// it waits for CONFIRM_LOAD, and without a selection no question is asked.
void load_game_hdl_u::request_load()
{
    if (!from_pause) {
        load();
        return;
    }
    list_item_t item;
    if (selected_item(save_list(m_views, this, LOAD_FILE), &item))
        ask_confirmation(string("@@ui_load_progress_lost@@"), CONFIRM_LOAD);
}

void load_game_hdl_u::load()
{
    list_item_t item;
    if (!selected_item(save_list(m_views, this, LOAD_FILE), &item))
        return;
    if (from_pause) {
        pshow(-1);
        change_pause_counters(false);
    }
    // The folder is one quoted word, whatever it holds.
    string_dyn_t<> command;
    command.copy(string("map "));
    // Nothing is run when the folder name could not be appended, so a bare map command is not
    // sent.
    if (!cmd_append_quoted(&command, item.text.c_str()) || !_cmd_execute)
        return;
    _cmd_execute(command, CMD_IMMEDIATE);
}

bool load_game_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    const uint32_t id = view ? view->id : 0;
    const int key = key_of(code, param);
    if (code == ACTION_ACTIVATED && id == BUTTON_LOAD) {
        request_load();
        return true;
    }
    if (code == ACTION_ACTIVATED && id == BUTTON_DELETE) {
        list_item_t item;
        if (selected_item(save_list(m_views, this, LOAD_FILE), &item))
            ask_confirmation(string("@@ui_save_delete@@"), CONFIRM_DELETE);
        return true;
    }
    // take_escape() is asked only when the key is Escape, because && stops before it otherwise.
    if ((code == ACTION_ACTIVATED && id == BUTTON_BACK) || (key == KEY_ESCAPE && take_escape())) {
        whide(window_link.get());
        wshow(wget("menu", from_pause ? "pause" : "main", false), 0);
        return true;
    }
    // An Escape that take_escape() turned down still ends here, so the base handler does not act
    // on it.
    if (key == KEY_ESCAPE)
        return true;
    // Does not return: the base handler gets the event as well.
    if (code == act_item_activated && id == VIEW_LIST)
        request_load();
    return base_menu_hdl_u::handle(view, code, param);
}

// Reads the selection again when the answer arrives; if the list has none by then, nothing is
// deleted or loaded.
void load_game_hdl_u::on_confirm_yes(uint32_t id)
{
    list_item_t item;
    if (!selected_item(save_list(m_views, this, LOAD_FILE), &item))
        return;
    if (id == CONFIRM_DELETE) {
        delete_save(item.text);
        fill_save_list(VIEW_LIST, false);
    } else if (id == CONFIRM_LOAD) {
        load();
    }
}

void save_game_hdl_u::on_wshow()
{
    base_menu_hdl_u::on_wshow();
    fill_save_list(VIEW_LIST, true);
    select_first(save_list(m_views, this, SAVE_FILE));
}

// Copies the selected row's name into the name line and moves the focus there, ready for typing.
void save_game_hdl_u::name_from_item()
{
    view_u* name = m_views.find(this, VIEW_NAME, SAVE_FILE);
    list_item_t item;
    if (!selected_item(save_list(m_views, this, SAVE_FILE), &item))
        return;
    if (name && window_link)
        window_link->focus(name);
    array_dyn_t<string_dyn_t<>> fields;
    common_template_u::tokenize_value(&fields, item.zml);
    // The check guarantees that fields[1], the name, exists before it is read.
    if (fields.count() != SAVE_ITEM_FIELDS) {
        error("Wrong ZML format !");
        return;
    }
    if (name && unit_system_t::inherits_from(name->get_descriptor(), &inputline_u::unit_descriptor)) {
        // A save's own name stands escaped in the item: the line shows it as it was typed.
        const char* translated = lcl_translate(fields[1].c_str());
        // Translation comes before unescaping, so the lookup sees the name as the item stores it.
        // A missing translation result gives an empty line.
        string_dyn_t<> plain;
        zml_unescape(&plain, string(translated ? translated : ""));
        static_cast<inputline_u*>(name)->set_text(plain, false);
    }
}

// The way back from name_from_item(): puts the typed name into the row and leaves the other three
// fields as they were. A row "p|Old|12%|10:00" with "New" typed becomes "p|New|12%|10:00".
void save_game_hdl_u::name_to_item()
{
    view_u* name = m_views.find(this, VIEW_NAME, SAVE_FILE);
    list_u* list = save_list(m_views, this, SAVE_FILE);
    list_item_t item;
    if (!name || !unit_system_t::inherits_from(name->get_descriptor(), &inputline_u::unit_descriptor) ||
        !selected_item(list, &item))
        return;
    array_dyn_t<string_dyn_t<>> fields;
    common_template_u::tokenize_value(&fields, item.zml);
    if (fields.count() != SAVE_ITEM_FIELDS) {
        error("Wrong ZML format !");
        return;
    }
    string_dyn_t<> shown;
    // The typed text is converted for the item before it is joined in, since the row's fields are
    // split at "|".
    save_item_name_text(&shown, static_cast<inputline_u*>(name)->text);
    list_item_t rewritten;
    // Only the zml is marked as given, as the row's folder and slot number are not being changed.
    rewritten.fields = LIST_ZML;
    rewritten.zml.printf("%s|%s|%s|%s", fields[0].c_str(), shown.c_str(), fields[2].c_str(), fields[3].c_str());
    list->set_item(unsigned(list->selected), rewritten);
}

// item.data is the slot number. A slot that already holds a save needs the player's yes first, and
// on_confirm_yes() then calls save(); a free one is written at once.
void save_game_hdl_u::request_save()
{
    list_item_t item;
    if (!selected_item(save_list(m_views, this, SAVE_FILE), &item))
        return;
    if (slot_exists(item.data))
        ask_confirmation(string("@@ui_overwrite_save@@"), CONFIRM_OVERWRITE);
    else
        save();
}

void save_game_hdl_u::save()
{
    list_u* list = save_list(m_views, this, SAVE_FILE);
    list_item_t item;
    game_ctrl_u* game = running_game_ctrl();
    view_u* name = m_views.find(this, VIEW_NAME, SAVE_FILE);
    // Without a selected slot or a running game, nothing is written and the page stays open.
    if (!selected_item(list, &item) || !game)
        return;
    string_dyn_t<> save_name;
    if (name && unit_system_t::inherits_from(name->get_descriptor(), &inputline_u::unit_descriptor))
        save_name.copy(static_cast<inputline_u*>(name)->text);
    // The slot number comes from the copied item, so the refill on the next line cannot disturb
    // it. The refill runs after a failure too.
    const bool saved = game->save_game(save_name, int32_t(item.data));
    fill_save_list(VIEW_LIST, true);
    if (!saved) {
        // The page stays with the list as the folder holds it now.
        if (game_proc_t* proc = game_proc_t::get())
            proc->show_message_box(string("@@ui_warning@@"), string("@@ui_save_failed@@"), MSGBOX_CLOSE_ONLY, 0, -1);
        return;
    }
    go_back();
}

void save_game_hdl_u::go_back()
{
    whide(window_link.get());
    wshow(wget("menu", "pause", false), 0);
}

bool save_game_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    const uint32_t id = view ? view->id : 0;
    const int key = key_of(code, param);
    // Neither this nor the next two cases return, so the base handler sees these events as well.
    if (code == act_item_selected && id == VIEW_LIST)
        name_from_item();
    if (code == act_edit_done && id == VIEW_NAME)
        name_to_item();
    if (code == act_item_activated && id == VIEW_LIST) {
        // The name line is filled from the row before the request, because save() reads the name
        // from the line and not from the row.
        name_from_item();
        request_save();
    }
    if (code == ACTION_ACTIVATED && id == BUTTON_SAVE) {
        request_save();
        return true;
    }
    if (code == ACTION_ACTIVATED && id == BUTTON_DELETE) {
        list_item_t item;
        if (selected_item(save_list(m_views, this, SAVE_FILE), &item)) {
            string_dyn_t<> info;
            // A row may stand for a slot without a save; the question is asked only when the
            // folder holds its info.vkt.
            info.printf("%s/info.vkt", item.text.c_str());
            if (fs_file_exists(info, FS_REALM_UFS))
                ask_confirmation(string("@@ui_save_delete@@"), CONFIRM_DELETE);
        }
        return true;
    }
    if ((code == ACTION_ACTIVATED && id == BUTTON_BACK) || (key == KEY_ESCAPE && take_escape())) {
        go_back();
        return true;
    }
    // Enter saves under the same take_escape() check as Escape; a press that is turned down is
    // swallowed by the test below.
    if ((key == KEY_ENTER || key == KEY_PAD_ENTER) && take_escape()) {
        request_save();
        return true;
    }
    if (key == KEY_ESCAPE || key == KEY_ENTER || key == KEY_PAD_ENTER)
        return true;
    return base_menu_hdl_u::handle(view, code, param);
}

void save_game_hdl_u::on_confirm_yes(uint32_t id)
{
    list_item_t item;
    if (!selected_item(save_list(m_views, this, SAVE_FILE), &item))
        return;
    if (id == CONFIRM_DELETE) {
        delete_save(item.text);
        fill_save_list(VIEW_LIST, true);
        // The refilled list gets a selection again, so the save and delete buttons have a row to
        // work on.
        select_first(save_list(m_views, this, SAVE_FILE));
    } else if (id == CONFIRM_OVERWRITE) {
        save();
    }
}

}  // namespace ui
}  // namespace morva

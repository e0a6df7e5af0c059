// radio window: the track list filled on show, the playing name followed each frame, the buttons and Escape, the pointer and the pause counters
#include "game/ui/menus/radio_window.h"

#include "game/actors/game_hud.h"
#include "game/control/game_ctrl.h"
#include "game/management/radio.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/widgets/list.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_common.h"
#include "mvcore/strings/v_path.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/window.h"
#include "mvshared/ui/zml/zml_escape.h"

namespace morva {
namespace ui {

namespace {

// Runs the radio window on top of the game controller's radio. Showing the window scans the music,
// fills the list and the playing name, sets the pointer and raises the pause counters; hiding it
// resets the pointer and lowers the counters, so the two must stay paired. While the window is
// open, the radio's playing name is compared with the text on screen, and the views change only
// when the two differ. Names are compared after the same conversion to markup, since that is the
// form the rows and the text hold.
constexpr uint16_t KEY_ESCAPE = 1;
// The pointer shown while the window is open.
constexpr int RADIO_POINTER = 2;

}  // namespace

const char* const RADIO_WINDOW_FILE = "/ui/radio.vkt";

MV_UNIT_DEFINE(radio_hdl_u)

radio_u* radio_hdl_u::radio()
{
    // The controller may still hold a radio that is no longer alive, so this is tested on each
    // call and callers need only a null test.
    game_ctrl_u* game = running_game_ctrl();
    radio_u* held = game ? game->radio.get() : nullptr;
    return held && held->is_alive() ? held : nullptr;
}

void radio_hdl_u::shown_name(mstring_t* out, const string& path_or_name, bool is_path)
{
    // A path is cut down to its file name, while the name the radio reports is taken as it is.
    // Both then get the same escaping, which lets fill_list match a row against the playing name.
    string_dyn_t<> name;
    if (is_path)
        v_fnsplit(path_or_name, nullptr, &name);
    else
        name.copy(path_or_name);
    // File names are the player's: they show as written, never as markup.
    if (name.is_empty())
        out->copy(string::EMPTY);
    else
        zml_escape(out, name);
}

void radio_hdl_u::fill_list(radio_u* radio)
{
    auto* list = static_cast<list_u*>(m_views.find(this, RADIO_TRACKS, RADIO_WINDOW_FILE));
    // The scan must come before the loop below, which lists the tracks as the scan left them.
    radio->scan_music();
    if (list)
        list->clear();
    string_dyn_t<> playing, playing_shown;
    radio->get_track_name(playing);
    shown_name(&playing_shown, playing, false);
    int32_t playing_item = -1;
    for (const string_dyn_t<>& track : radio->tracks) {
        list_item_t item;
        item.fields = LIST_ZML | LIST_TEXT;
        shown_name(&item.zml, track, true);
        // Keeps the track's entry unchanged beside the shown name, because the shown name has lost
        // its folder. Play hands this field to play_track.
        item.text.copy(track);
        if (!list)
            continue;
        const unsigned index = list->add_item(item, ~0u);
        // The first match wins when two tracks show the same name. An empty playing name matches
        // no row.
        if (playing_item < 0 && !playing.is_empty() && item.zml == playing_shown)
            playing_item = int32_t(index);
    }
    if (list && playing_item >= 0)
        list->select(unsigned(playing_item), true);
    if (auto* name = static_cast<text_u*>(m_views.find(this, RADIO_PLAYING, RADIO_WINDOW_FILE)))
        name->set_zml(playing_shown, true);
}

void radio_hdl_u::on_wshow()
{
    base_menu_hdl_u::on_wshow();
    if (radio_u* held = radio())
        fill_list(held);
    pshow(RADIO_POINTER);
    change_pause_counters(true);
}

void radio_hdl_u::on_whide()
{
    handler_u::on_whide();
    pshow(-1);
    // Takes back the raise made in on_wshow. These are counts, so a pause raised elsewhere stays
    // in force.
    change_pause_counters(false);
}

void radio_hdl_u::handler()
{
    base_menu_hdl_u::handler();
    radio_u* held = radio();
    auto* name = static_cast<text_u*>(m_views.find(this, RADIO_PLAYING, RADIO_WINDOW_FILE));
    if (!held || !name)
        return;
    string_dyn_t<> playing, playing_shown;
    held->get_track_name(playing);
    shown_name(&playing_shown, playing, false);
    // The text on screen serves as the memory of the last name. While it is unchanged the list is
    // not touched, so a row the player has picked stays selected.
    if (name->text == playing_shown)
        return;
    name->set_zml(playing_shown, true);
    if (!held->is_playing())
        return;
    if (auto* list = static_cast<list_u*>(m_views.find(this, RADIO_TRACKS, RADIO_WINDOW_FILE))) {
        // The search runs over the markup field, which fill_list filled with the shown names, so
        // the key is the converted name too.
        list_find_t key;
        key.text = playing_shown.c_str();
        key.field = LIST_ZML;
        const int32_t found = list->find_item(key, 0);
        if (found >= 0)
            list->select(unsigned(found), true);
    }
}

bool radio_hdl_u::handle(view_u* view, action_type_t code, act_param_t* param)
{
    if (code == act_activated && view && view != window_link.get()) {
        radio_u* held = radio();
        switch (view->id) {
        case RADIO_CLOSE:
            if (window_u* window = window_link.get())
                whide(window);
            return true;
        case RADIO_PLAY:
            if (auto* list = static_cast<list_u*>(m_views.find(this, RADIO_TRACKS, RADIO_WINDOW_FILE));
                held && list && list->selected >= 0) {
                // Asks for the stored track entry only, as the row's markup is no use to
                // play_track.
                list_item_t item;
                item.fields = LIST_TEXT;
                if (list->get_item(unsigned(list->selected), &item))
                    held->play_track(item.text);
            }
            return true;
        case RADIO_STOP:
            if (held)
                held->stop();
            return true;
        case RADIO_SKIP_NEXT:
            if (held)
                held->suppress_next_play();
            return true;
        default:
            break;
        }
    }
    // Only the low 16 bits of the value are compared with the key code.
    if (code == act_key_down && param && uint16_t(param->value & 0xFFFF) == KEY_ESCAPE) {
        if (window_u* window = window_link.get())
            whide(window);
        return true;
    }
    return base_menu_hdl_u::handle(view, code, param);
}

}  // namespace ui
}  // namespace morva

// radio window: the handler that lists the radio's music, plays, stops and names the playing track
#pragma once
#include <cstdint>

#include "game/ui/menus/base_menu.h"

namespace morva {

class radio_u;

namespace ui {

// The views of the radio window.
enum radio_view_t : uint32_t {
    RADIO_TRACKS = 100,
    RADIO_PLAYING = 110,
    RADIO_CLOSE = 500,
    RADIO_PLAY = 600,
    RADIO_STOP = 610,
    RADIO_SKIP_NEXT = 620,
};
extern const char* const RADIO_WINDOW_FILE;

// The music chooser of the driving display over the game controller's radio: the music is
// scanned again and listed on every show, with the playing track selected; the name of the
// playing track follows the radio every frame. The game is paused while the window shows.
// Without a game controller with a live radio nothing is listed and the buttons do nothing.
class radio_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(radio_hdl_u, base_menu_hdl_u)
public:
    void handler() override;
    bool handle(view_u* view, action_type_t code, act_param_t* param) override;
    void on_wshow() override;
    void on_whide() override;

private:
    // The current game controller's radio while it lives, else null.
    static radio_u* radio();
    // The list and the playing name from the radio's tracks.
    void fill_list(radio_u* radio);
    // The marked-up text of a track's file name (shown as written), or of the playing name.
    static void shown_name(mstring_t* out, const string& path_or_name, bool is_path);
};

}  // namespace ui
}  // namespace morva

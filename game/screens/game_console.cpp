// game console record: the one record, its window made from the console file while "g_console" asks for it
#include "game/screens/game_console.h"

#include "game/commands/game_cvars.h"
#include "game/game_proc.h"
#include "mvshared/ui/ui_manager.h"

namespace morva {

namespace {

constexpr unsigned CONSOLE_WINDOW_FLAGS = ui::WF_MODAL | ui::WF_TOPMOST;
game_console_t* the_console = nullptr;

}  // namespace

game_console_t::game_console_t() : version(GAME_VERSION), revision(GAME_REVISION)
{
    the_console = this;
}

game_console_t::~game_console_t()
{
    release();
    if (the_console == this)
        the_console = nullptr;
}

game_console_t* game_console_t::get()
{
    return the_console;
}

void game_console_t::create_window()
{
    if (game_vars::g_console.get_int() == 0)
        return;
    window.set(ui::winsert(string("system_02"), string("console"), CONSOLE_WINDOW_FLAGS,
                           string("/system/console/console.vkt")));
}

void game_console_t::hide()
{
    if (ui::window_u* shown = window.get())
        ui::whide(shown);
}

void game_console_t::release()
{
    window.clear();
}

}  // namespace morva

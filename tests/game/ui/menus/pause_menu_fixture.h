// pause menu test support: the notebook's career with the pause menu of data/base, its counters, frames and the "map" and "g_mode" commands recorded
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "game/actors/game_actor.h"
#include "game/actors/game_hud.h"
#include "game/ui/menus/load_save.h"
#include "game/ui/menus/pause_menu.h"
#include "game/ui/widgets/list.h"
#include "host_api/host_api_exports.h"
#include "host_api/inp_records.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/notebook_fixture.h"

namespace pause_test {

using namespace morva;
using notebook_test::notebook_test_t;


// The recorded commands: each as its words joined by blanks, and as its words.
inline std::vector<std::string> g_commands;
inline std::vector<std::vector<std::string>> g_command_words;

// Both recorders share this function. The first argument is the command's own name, so a load
// arrives as "map /home/save/2"; g_command_words keeps the bounds between words that the joined
// line loses when a word holds blanks.
inline int32_t record_command(const cmd_fn_param_t& param)
{
    std::string line;
    std::vector<std::string> words;
    for (unsigned i = 0; i < param.args.count(); ++i) {
        line += (i ? " " : "") + std::string(param.args[i].c_str());
        words.push_back(param.args[i].c_str());
    }
    g_commands.push_back(line);
    g_command_words.push_back(words);
    return CMD_DONE;
}

inline constexpr int KEY_ESCAPE = 1;
inline constexpr int KEY_ENTER = 28;

// The counters the pause menu and the options raise, in the order update, physics,
// visibility, render.
struct counters_t {
    // Initialisers rely on this order: {2, 2, 2, 1} means that update, physics and visibility were
    // raised from 1 and render was not.
    uint32_t update, physics, visibility, render;
    bool operator==(const counters_t&) const = default;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside counters_t for
// a failed comparison to print the four numbers.
inline void PrintTo(const counters_t& c, std::ostream* os)
{
    *os << "{" << c.update << ", " << c.physics << ", " << c.visibility << ", " << c.render << "}";
}

class pause_menu_test_t : public notebook_test_t {
protected:
    void SetUp() override
    {
        notebook_test_t::SetUp();
        // A fatal failure inside the base's SetUp ends only that function, so it has to be checked
        // here before going on.
        if (HasFatalFailure())
            return;
        // The records are globals and outlive a test, so each test starts by emptying them.
        g_commands.clear();
        g_command_words.clear();
        for (cmd_t* c : {&m_map, &m_mode}) {
            cmd_t* host = cmd_get(string(c->name));
            if (host) {
                // The host's command is only borrowed: its pointer and queue are noted before it
                // is unregistered, so that TearDown can register it again as it was.
                m_hosts.push_back({host, host->queue_id});
                cmd_unregister_command(host);
            }
            _cmd_register_command(c, CMD_IMMEDIATE);
        }
        // The helpers below dereference pause() without a check, so a missing window has to stop
        // the test here.
        ASSERT_NE(pause(), nullptr) << messages.all();
    }
    void TearDown() override
    {
        // The recorders are members of the fixture and must leave the command table before it is
        // destroyed; only then are the names free for the host's commands.
        cmd_unregister_command(&m_map);
        cmd_unregister_command(&m_mode);
        for (const auto& h : m_hosts)
            _cmd_register_command(h.first, h.second);
        notebook_test_t::TearDown();
    }

    ui::window_u* pause() const { return ui::wget("menu", "pause", false); }
    ui::pause_menu_hdl_u* pause_handler() const
    {
        return static_cast<ui::pause_menu_hdl_u*>(pause()->get_handler());
    }
    ui::window_u* load_page() const { return pause_handler()->load_game_window.get(); }
    ui::window_u* save_page() const { return pause_handler()->save_game_window.get(); }
    ui::window_u* options() const { return pause_handler()->options_window.get(); }
    ui::options_menu_hdl_u* options_handler() const
    {
        return static_cast<ui::options_menu_hdl_u*>(options()->get_handler());
    }
    counters_t counters() const
    {
        return {proc->update_suspend, proc->physics_suspend, proc->visibility_suspend, proc->render_suspend};
    }
    void set_counters(uint32_t n)
    {
        proc->update_suspend = proc->physics_suspend = proc->visibility_suspend = proc->render_suspend = n;
    }
    // The cancel key as the display reads it in a frame.
    void press_cancel()
    {
        // The impulse is only marked here; the display's update that follows reads it.
        _inp_get_impulse_code(HUD_IMPULSE_CANCEL)->activated = 1;
        game->actor->get_hud()->update(0.02f);
    }
    bool key_on(ui::window_u* w, int code)
    {
        ui::act_param_t param;
        param.value = code;
        return w->action(nullptr, ui::act_key_down, &param);
    }
    // A frame of the given length: the message box shows, every menu window's handler runs.
    void step(float seconds = 0.02f, unsigned n = 1)
    {
        // The message box gets its frame before the handlers run. They run for hidden windows too,
        // so step(0.02f, 5) passes 0.1 s for all four.
        for (unsigned i = 0; i < n; ++i) {
            frame(seconds);
            box_frame();
            for (ui::window_u* w : {pause(), load_page(), save_page(), options()})
                if (w && w->get_handler())
                    w->get_handler()->handler();
        }
    }
    void answer(bool yes)
    {
        // The first step brings up the box that the last click asked for, the second lets the
        // page's handler act on the button. Yes is the first button and No the third.
        step();
        box_action(yes ? ui::MSGBOX_BUTTON_FIRST : ui::MSGBOX_BUTTON_THIRD, ui::action_type_t(2), 1);
        step();
    }
    // The load page and the save page both keep their list in view 150; the cast is unchecked, so
    // other windows must not be passed.
    ui::list_u* list_of(ui::window_u* w) const { return static_cast<ui::list_u*>(w->get(150, false)); }
    std::vector<std::string> zmls(ui::window_u* w) const
    {
        std::vector<std::string> out;
        ui::list_u* l = list_of(w);
        for (unsigned i = 0; i < l->count(); ++i)
            out.push_back(l->item_zml[i].c_str());
        return out;
    }

    cmd_t m_map{"map", record_command};
    cmd_t m_mode{"g_mode", record_command};
    std::vector<std::pair<cmd_t*, uint32_t>> m_hosts;
};

}  // namespace pause_test

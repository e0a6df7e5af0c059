// menu test support: the widget fixture with the menu classes, a game process without start-up holding the message box, pointers and a save container class
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/game_proc.h"
#include "game/ui/menus/base_menu.h"
#include "game/ui/views/msgbox.h"
#include "tests/game/ui/widgets/widget_fixture.h"

namespace menu_test {

using morva::ui::base_menu_hdl_u;

// A menu handler that records the answers of its confirmations.
class probe_menu_hdl_u : public base_menu_hdl_u {
    MV_UNIT_CLASS(probe_menu_hdl_u, base_menu_hdl_u)
public:
    void on_confirm_yes(uint32_t id) override { yes.push_back(id); }
    void on_confirm_no(uint32_t id) override { no.push_back(id); }
    std::vector<uint32_t> yes, no;
};

// The widget fixture with the menu classes and the save container registered, a game process
// without start-up whose message box window is inserted from a file of the tests (title
// 100, text 110, buttons 10, 20, 30), the three mouse pointers, and a menu window
// "/ui/menu.vkt" driven by a probe_menu_hdl_u with a list 50.
class menu_test_t : public widget_test::widget_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // The game process's frame step that shows a waiting box.
    void box_frame() { proc->show_pending_message_box(); }
    morva::ui::msgbox_hdl_u* box() const { return proc->message_box_handler(); }
    morva::ui::window_u* box_window() const { return proc->message_box_window.get(); }
    morva::ui::view_u* box_view(unsigned id) const { return box_window()->get(id, false); }
    // An action of a view of the message box, as its window delivers it.
    bool box_action(unsigned id, morva::ui::action_type_t code, int value = 0);
    // Opens the menu window; null on failure.
    probe_menu_hdl_u* open_menu();
    // A save folder under "/home/save": its info.vkt (a broken one without a name),
    // and a game.vkt when asked, last written seconds after a fixed time.
    void write_save(const std::string& slot, const std::string& name, const char* time, int64_t file_time,
                    int game_file_age = -1);
    int sound_tag() const;

    std::unique_ptr<morva::game_proc_t> proc;
    morva::owner_ptr_t<morva::ui::window_u> menu_window;
};

}  // namespace menu_test

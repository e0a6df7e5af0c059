// menu test support: the widget fixture with the menu classes, a game process without start-up holding the message box, pointers and a save container class
#include "tests/game/ui/menus/menu_fixture.h"

#include <filesystem>

#include "game/control/save_container.h"
#include "game/ui/menus/menu_registration.h"
#include "morvane/snd_host.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"

using namespace morva;

namespace menu_test {

// Builds and takes down the surroundings in which menu tests run. SetUp registers the classes
// first, since window files name their handlers and views by class, then creates the game process
// and inserts its message box and the pointers from files it writes itself. The box helpers go
// through the process's window and so need a completed SetUp. TearDown lets go of the windows
// before the process and unregisters the classes before the base fixture ends.
MV_UNIT_DEFINE(probe_menu_hdl_u)

namespace {

// The index goes into the unit's name, so that the three pointer windows can exist side by side: 2
// gives a 16 by 16 window named p2.
std::string pointer_window(unsigned i)
{
    return "VktNunit\n{\nui::window : p" + std::to_string(i) + R"( {
 window_handler: null
 coords_l: 0
 coords_r: 16
 coords_t: 16
 coords_b: 0
}
}
)";
}

}  // namespace

void menu_test_t::SetUp()
{
    widget_test_t::SetUp();
    // A fatal assertion in the base SetUp returns only from that function, so it has to be asked
    // for here.
    if (HasFatalFailure())
        return;
    unit_system_t* system = unit_system_t::get_default();
    probe_menu_hdl_u::register_class(system->get_bank());
    save_container_u::register_class(system->get_bank());
    bindery_t bindery(BINDERY_REGISTER);
    ASSERT_TRUE(register_menu_units(bindery));
    proc = std::make_unique<game_proc_t>();

    write_window("/ui/dialog/msgbox.vkt", "box",
                 {{"title", "ui::text_common", "box", widget_test::at(ui::MSGBOX_TITLE, 0, 400, 200, 180)},
                  {"text", "ui::text_common", "box", widget_test::at(ui::MSGBOX_TEXT, 0, 400, 170, 60)},
                  {"first", "ui::button_common", "box", widget_test::at(ui::MSGBOX_BUTTON_FIRST, 10, 110, 40, 10)},
                  {"close", "ui::button_common", "box", widget_test::at(ui::MSGBOX_BUTTON_CLOSE, 150, 250, 40, 10)},
                  {"third", "ui::button_common", "box", widget_test::at(ui::MSGBOX_BUTTON_THIRD, 290, 390, 40, 10)}},
                 true, "", "msgbox_hdl");
    proc->message_box_window.set(ui::winsert(string("dialog"), string("msgbox"), 9, string("/ui/dialog/msgbox.vkt")));
    ASSERT_NE(box(), nullptr) << "the message box window and its handler";
    for (unsigned i = 0; i < 3; ++i) {
        const std::string file = "ui/p" + std::to_string(i) + ".vkt";
        write_file(file, pointer_window(i));
        ASSERT_TRUE(ui::pinsert(i, string(("/" + file).c_str()))) << messages.all();
    }
    // Tests start from pointer 0 and can tell a changed pointer from it.
    ui::pshow(0);
}

void menu_test_t::TearDown()
{
    menu_window.clear();
    // SetUp may have stopped before it created the process.
    if (proc)
        proc->message_box_window.clear();
    for (unsigned i = 0; i < 3; ++i)
        ui::premove(i);
    proc.reset();
    unit_system_t::clean_garbage();
    if (unit_system_t* system = unit_system_t::get_default()) {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_menu_units(bindery);
        system->get_bank().unregister_class(probe_menu_hdl_u::unit_descriptor);
        system->get_bank().unregister_class(save_container_u::unit_descriptor);
    }
    widget_test_t::TearDown();
}

// False means either that the box has no view with this id or that the window did not handle the
// action. The box window itself must exist, as the lookup goes through it unchecked.
bool menu_test_t::box_action(unsigned id, ui::action_type_t code, int value)
{
    ui::act_param_t param;
    param.value = value;
    ui::view_u* view = box_view(id);
    return view && box_window()->action(view, code, &param);
}

// The cast is unchecked and holds because the file written here names probe_menu_hdl as its
// handler. The window belongs to menu_window, so the returned handler is not the caller's to
// delete.
probe_menu_hdl_u* menu_test_t::open_menu()
{
    write_window("/ui/menu.vkt", "menu", {{"list", "ui::list", "menu", widget_test::at(50, 0, 400, 300, 0)}}, true, "",
                 "probe_menu_hdl");
    menu_window.set(ui::winsert(string("menu"), string("menu"), ui::WF_SELF_MANAGED, string("/ui/menu.vkt")));
    if (!menu_window)
        return nullptr;
    return static_cast<probe_menu_hdl_u*>(menu_window->get_handler());
}

// The name "broken" selects an info.vkt that ends before its closing braces. The time goes into
// the file as given, unlike the name, so a caller supplies any quotes it needs. A negative age
// writes no game.vkt.
void menu_test_t::write_save(const std::string& slot, const std::string& name, const char* time, int64_t file_time,
                             int game_file_age)
{
    const std::string folder = "home/save/" + slot;
    if (name == "broken") {
        write_file(folder + "/info.vkt", "VktNunit\n{\nsave_container : s {\n name: \"x\"\n");
    } else {
        write_file(folder + "/info.vkt", "VktNunit\n{\nsave_container : s {\n name: " + widget_test::quoted(name) +
                                             "\n time: " + time + "\n file_time: " + std::to_string(file_time) +
                                             "\n}\n}\n");
    }
    if (game_file_age >= 0) {
        write_file(folder + "/game.vkt", "VktNunit\n{\n}\n");
        // The base is taken from the clock at each call, one hour back: ages 0 and 60 give files
        // about a minute apart, the second newer, and both still in the past.
        const auto base = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(m_dir + "/" + folder + "/game.vkt", base + std::chrono::seconds(game_file_age));
    }
}

int menu_test_t::sound_tag() const
{
    return snd_state().current_tag;
}

}  // namespace menu_test

// test support: the README's start (the easy career begun at Testville's garage) saved into slot 9, its economy text edited and restored on the sample map with the game's physics
#include "tests/game/control/saved_start_fixture.h"

#include <algorithm>

#include "game/module/game_localisation.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/views/msgbox.h"
#include "game/ui/widgets/text.h"
#include "game/ui/widgets/widget_registration.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/lcl/localize.h"
#include "mvshared/ui/group.h"
#include "mvshared/ui/handler.h"
#include "mvshared/ui/ui_manager.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/sample_files.h"

using namespace morva;

// Makes one real save through the game controller, hands its economy text to the tests as a
// string, and writes the edited text back over slot 9 to be restored. The free functions at the
// end edit that text by plain search and return an empty string when their anchor is absent, so a
// failed edit carries through nested calls. The box readers show something only once
// open_message_box has built the interface. TearDown drops the game first, then the interface, and
// the base fixture last.
void saved_start_fixture_t::TearDown()
{
    game.clear();
    if (process)
        process->message_box_window.clear();
    // Set only by open_message_box, so a test that opened no box skips all of this.
    if (ui_manager) {
        templates.clear();
        ui_manager.reset();
        // Leftover units are collected while their classes are still registered; the unregistering
        // comes next.
        unit_system_t::clean_garbage();
        bindery_t bindery(BINDERY_UNREGISTER);
        register_ui_widget_units(bindery);
        register_menu_units(bindery);
        lcl_set_callback(nullptr);
        lcl_api_release();
        release_localisation();
    }
    game_process_fixture_t::TearDown();
}

void saved_start_fixture_t::open_message_box()
{
    unit_bank_t& classes = usystem->get_bank();
    for (const unit_descriptor_t* type :
         {&ui::view_u::unit_descriptor, &ui::group_u::unit_descriptor, &ui::window_u::unit_descriptor,
          &ui::handler_u::unit_descriptor, &ui::template_manager_u::unit_descriptor,
          &ui::common_template_u::unit_descriptor})
        classes.register_class(*type);
    {
        bindery_t bindery(BINDERY_REGISTER);
        ASSERT_TRUE(register_ui_widget_units(bindery));
        ASSERT_TRUE(register_menu_units(bindery));
    }
    ui_manager = std::make_unique<ui::manager_t>();
    templates.set(usystem->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    templates->load_ui_templates();
    // The game's translator, as its library sets it up when it starts.
    lcl_api_request();
    lcl_set_callback(game_translate);
    ASSERT_TRUE(load_localisation("en")) << messages.all();
    process->message_box_window.set(ui::winsert(string("dialog"), string("msgbox"), 9, string("/ui/dialog/msgbox.vkt")));
    ASSERT_NE(process->message_box_handler(), nullptr) << messages.all();
    // The game's pointer, hidden as while the truck drives.
    ASSERT_TRUE(ui::pinsert(2, string("/ui/pointer.vkt"))) << messages.all();
    ui::pshow(-1);
}

namespace {

std::string shown_text(game_proc_t* process, unsigned id)
{
    // A box asked for during a restore is still pending. Showing it here lets a test read it
    // without running a frame, as after a refused restore.
    process->show_pending_message_box();
    ui::window_u* box = process->message_box_window.get();
    ui::view_u* view = box && box->is_visible() ? box->get(id, false) : nullptr;
    // The type is checked before the static_cast below, so an id that belongs to another kind of
    // view reads as empty.
    if (!view || !unit_system_t::inherits_from(view->get_descriptor(), &ui::text_common_u::unit_descriptor))
        return std::string();
    return lcl_translate(static_cast<ui::text_common_u*>(view)->value.c_str());
}

}  // namespace

std::string saved_start_fixture_t::box_title() { return shown_text(process.get(), ui::MSGBOX_TITLE); }

std::string saved_start_fixture_t::box_text() { return shown_text(process.get(), ui::MSGBOX_TEXT); }

std::string saved_start_fixture_t::logged(const std::string& start) const
{
    // rfind from position 0 can match only at the start of the entry. Tests clear the entries
    // before each case, so that an earlier case's error is not found.
    for (const auto& entry : messages.entries)
        if (entry.type == message_t::ERROR && entry.text.rfind(start, 0) == 0)
            return entry.text;
    return std::string();
}

// Pass only the names and log lines: the break tags between them are markup and have to stay
// unescaped in the expected text.
std::string saved_start_fixture_t::shown(const std::string& text)
{
    string_dyn_t<> out;
    zml_escape(&out, string(text.c_str()));
    return out.c_str();
}

std::string saved_start_fixture_t::saved_start()
{
    game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
    if (!game || !game->restore_game(string::EMPTY, string("/def/economy/initial_saves/easy"), string("testville"),
                                     string("Driver")) ||
        !game->actor || !game->actor->live_truck())
        return std::string();
    if (!game->save_game(string("start"), 9))
        return std::string();
    // The first world is gone before the text is handed out, so each restore builds its own
    // controller.
    game.clear();
    unit_system_t::clean_garbage();
    return slot_text();
}

bool saved_start_fixture_t::restore(const std::string& economy)
{
    write_file("home/save/9/game.vkt", economy);
    game.set(usystem->create_unit(game_ctrl_u::unit_descriptor));
    return game && game->restore_game(string::EMPTY, string("/home/save/9"), string::EMPTY, string::EMPTY);
}

bool saved_start_fixture_t::restore_and_run(const std::string& economy)
{
    if (!restore(economy))
        return false;
    frames(60);
    return true;
}

void saved_start_fixture_t::frames(unsigned n)
{
    for (unsigned i = 0; i < n; ++i) {
        game->pre_update();
        game->update();
    }
}

std::string saved_start_fixture_t::slot_text() const
{
    // Lines as the tests write them, without the carriage returns of the save.
    std::string text = native_file(m_dir + "/home/save/9/game.vkt");
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

std::string with_orientation(std::string economy, const std::string& attribute, const std::string& orientation)
{
    const size_t line = economy.find(" " + attribute + ": (");
    if (line == std::string::npos)
        return std::string();
    // The end of the position and the start of the orientation. A match past the line's end
    // belongs to another attribute and is rejected below.
    const size_t turn = economy.find(") (", line);
    const size_t end = economy.find('\n', line);
    if (turn == std::string::npos || end == std::string::npos || turn > end)
        return std::string();
    return economy.replace(turn + 2, end - (turn + 2), orientation);
}

std::string with_value(std::string economy, const std::string& attribute, const std::string& value)
{
    // The leading space keeps "trailer" from matching inside "assigned_trailer". The first match
    // in the whole file wins, so an attribute that several units have needs with_unit_value.
    const size_t line = economy.find(" " + attribute + ": ");
    const size_t end = line == std::string::npos ? line : economy.find('\n', line);
    if (end == std::string::npos)
        return std::string();
    // Skips the space before the name and the colon and space after it: for "fuel" the value
    // starts 4 + 3 = 7 past the match.
    const size_t from = line + attribute.size() + 3;
    return economy.replace(from, end - from, value);
}

std::string with_unit_value(std::string economy, const std::string& type, const std::string& attribute,
                            const std::string& value)
{
    // The " : " right after the type keeps "vehicle" from matching "vehicle_engine_accessory".
    const size_t unit = economy.find("\n" + type + " : ");
    const size_t close = unit == std::string::npos ? unit : economy.find("\n}", unit);
    const size_t line = close == std::string::npos ? close : economy.find("\n " + attribute + ": ", unit);
    // A match beyond the closing brace is the same attribute in a later unit.
    if (line == std::string::npos || line > close)
        return std::string();
    // One more than in with_value, as the match begins at the line break: for "wear", 4 + 4 = 8.
    // The newline searched for next exists, because the one before the closing brace follows.
    const size_t from = line + attribute.size() + 4;
    return economy.replace(from, economy.find('\n', from) - from, value);
}

std::string with_unit(std::string economy, const std::string& unit)
{
    // The last brace closes the file, so the unit goes in just before it and its text should end
    // with a newline.
    const size_t close = economy.rfind('}');
    return close == std::string::npos ? std::string() : economy.insert(close, unit);
}

std::string truck_position(const std::string& economy)
{
    const size_t line = economy.find(" truck_placement: (");
    const size_t end = line == std::string::npos ? line : economy.find(')', line);
    // 18 is the length of the searched text without its parenthesis. Both parentheses are kept, so
    // a test can append an orientation to form a whole placement.
    return end == std::string::npos ? std::string() : economy.substr(line + 18, end + 1 - (line + 18));
}

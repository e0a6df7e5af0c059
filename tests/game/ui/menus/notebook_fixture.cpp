// notebook test support: the menu fixture with a running career, the sample notebook window files and the depot and service map items the pages stand at
#include "tests/game/ui/menus/notebook_fixture.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "game/actors/game_actor.h"
#include "game/management/item/city_item.h"
#include "game/management/item/company_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/kdop_link.h"
#include "game/management/item/node_item.h"
#include "game/management/item/services_item.h"
#include "game/ui/widgets/button.h"
#include "game/ui/widgets/text.h"
#include "game/vehicle/vehicle_storage.h"
#include "host_api/host_api_binder.h"
#include "morvane/inp_host.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/test_paths.h"

using namespace morva;

namespace notebook_test {

// Static because record_exit is a plain function without a fixture to reach; SetUp sets it back to
// zero, so each test counts from its own start.
int notebook_test_t::exits = 0;

namespace {

int32_t record_exit(const cmd_fn_param_t&)
{
    ++notebook_test_t::exits;
    return CMD_DONE;
}

// SetUp registers from this table and TearDown unregisters from the same one, so a map class added
// here is handled at both ends.
const unit_descriptor_t* const MAP_CLASSES[] = {&kdop_link_u::unit_descriptor,     &city_data_u::unit_descriptor,
                                                &node_item_u::unit_descriptor,     &company_item_u::unit_descriptor,
                                                &services_item_u::unit_descriptor, &city_item_u::unit_descriptor};

std::string read_text(const std::filesystem::path& path)
{
    // Binary keeps the bytes as they are. A file that can't be opened yields an empty string, with
    // no error raised here.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

notebook_test_t::notebook_test_t() : m_exit("exit", record_exit) {}

void notebook_test_t::load_sample_templates()
{
    // The sample windows name the sample templates: they replace the widget tests' own.
    const std::filesystem::path data = test_path("MORVA_DATA_DIR");
    for (const char* kind : {"text", "button", "frame", "slider", "inputline"})
        write_file(std::string("ui/template/") + kind + ".vkt", read_text(data / "ui/template" / (std::string(kind) + ".vkt")));
    // The old manager is released and collected first, so that the name manager_name is free for
    // the one created next.
    templates.clear();
    unit_system_t::clean_garbage();
    unit_system_t* system = unit_system_t::get_default();
    templates.set(system->create_unit(ui::template_manager_u::unit_descriptor));
    ASSERT_TRUE(templates && templates->set_name(ui::template_manager_u::manager_name));
    templates->load_ui_templates();
}

void notebook_test_t::SetUp()
{
    menu_test_t::SetUp();
    if (HasFatalFailure())
        return;
    load_sample_templates();
    if (HasFatalFailure())
        return;
    const std::filesystem::path data = test_path("MORVA_DATA_DIR");
    write_file("ui/notebook.vkt", read_text(data / "ui/notebook.vkt"));
    for (const char* file : {"ui/ghud.vkt", "ui/microsleep.vkt", "ui/radio.vkt", "ui/pause_menu.vkt",
                             "ui/options.vkt", "ui/load_game.vkt", "ui/save_game.vkt"})
        write_file(file, read_text(data / file));
    // directory_iterator throws when the directory is missing, so the options pages are optional;
    // ui/notebook below has no such test and must exist.
    if (std::filesystem::is_directory(data / "ui/options"))
        for (const auto& entry : std::filesystem::directory_iterator(data / "ui/options"))
            write_file("ui/options/" + entry.path().filename().string(), read_text(entry.path()));
    for (const auto& entry : std::filesystem::directory_iterator(data / "ui/notebook"))
        write_file("ui/notebook/" + entry.path().filename().string(), read_text(entry.path()));

    unit_system_t* system = unit_system_t::get_default();
    bindery_t bindery(BINDERY_REGISTER);
    register_vehicle_data_units(bindery);
    register_economy_units(bindery);
    for (const unit_descriptor_t* type : MAP_CLASSES)
        system->get_bank().register_class(*type);

    // The host's own exit, if it has one, is set aside so that the name reaches record_exit; its
    // queue is kept to register it again in TearDown.
    m_host_exit = cmd_get(string("exit"));
    if (m_host_exit) {
        m_host_queue = m_host_exit->queue_id;
        cmd_unregister_command(m_host_exit);
    }
    _cmd_register_command(&m_exit, CMD_IMMEDIATE);
    exits = 0;

    game.set(system->create_unit(test_game_ctrl_u::unit_descriptor));
    ASSERT_TRUE(game);
    game->economy.set(system->create_unit(economy_u::unit_descriptor));
    // A plain pointer for the tests; the controller owns the economy, so it is valid until game is
    // cleared.
    economy = game->economy.get();
    ASSERT_NE(economy, nullptr);
    economy->bank.set(system->create_unit(bank_u::unit_descriptor));
    economy->player.set(system->create_unit(player_u::unit_descriptor));
    economy->game_log.set(system->create_unit(game_log_u::unit_descriptor));
    economy->restore_links();
    economy->set_world(game.get());
    economy->difficulty_level = 1;
    economy->world_state_pending = false;

    // The player's actor with its heads-up display of data/base's window; the display
    // names the keys of its impulses, so the host's input bindings are set up.
    inp_setup();
    // Set once the bindings are up, so TearDown undoes them only if SetUp got this far.
    m_input = true;
    game->actor.set(game->create_actor());
    ASSERT_TRUE(game->actor && game->actor->get_hud()) << messages.all();

    game->notebook_window.set(ui::winsert(string("menu"), string("notebook"), 64, string("/ui/notebook.vkt")));
    ASSERT_NE(notebook(), nullptr) << messages.all();
}

// Runs even when SetUp stopped at a failed assertion, so game, the input bindings and the host
// command are tested before they are undone.
void notebook_test_t::TearDown()
{
    if (game) {
        // The window and the actor go while the controller still exists, and the economy drops its
        // pointer to the controller before that is released.
        game->notebook_window.clear();
        game->actor.clear();
        if (economy_u* e = game->economy.get())
            e->set_world(nullptr);
    }
    game.clear();
    held.clear();
    if (m_input)
        inp_teardown();
    m_input = false;
    unit_system_t::clean_garbage();
    cmd_unregister_command(&m_exit);
    if (m_host_exit)
        _cmd_register_command(m_host_exit, m_host_queue);
    if (unit_system_t* system = unit_system_t::get_default()) {
        for (const unit_descriptor_t* type : MAP_CLASSES)
            system->get_bank().unregister_class(*type);
        // The same register functions run with an unregistering bindery, in the reverse of SetUp's
        // order.
        bindery_t bindery(BINDERY_UNREGISTER);
        register_economy_units(bindery);
        register_vehicle_data_units(bindery);
    }
    menu_test_t::TearDown();
}

ui::notebook_hdl_u* notebook_test_t::notebook() const
{
    ui::window_u* w = game ? game->notebook_window.get() : nullptr;
    ui::handler_u* h = w ? w->get_handler() : nullptr;
    // The class is tested before the cast; a missing game, window or handler, or a handler of
    // another class, gives null.
    return h && unit_system_t::inherits_from(h->get_descriptor(), &ui::notebook_hdl_u::unit_descriptor)
               ? static_cast<ui::notebook_hdl_u*>(h)
               : nullptr;
}

ui::window_u* notebook_test_t::page(const char* name) const
{
    const int32_t index = ui::notebook_page_index(name);
    ui::notebook_hdl_u* n = notebook();
    // The index is tested for a negative value before the cast to unsigned, which would make -1 a
    // huge number. Null also results when there is no notebook or the page's slot is empty.
    return n && index >= 0 && unsigned(index) < n->page_windows.count() ? n->page_windows[index].get() : nullptr;
}

bool notebook_test_t::act(ui::window_u* w, unsigned id, ui::action_type_t code, int value)
{
    ui::act_param_t param;
    param.value = value;
    // The value goes in twice, as the whole int and as one byte: 27 is the same in both, while 300
    // leaves 44 in the byte.
    param.bytes[0] = uint8_t(value);
    ui::view_u* view = w ? w->get(id, false) : nullptr;
    return view && w->action(view, code, &param);
}

void notebook_test_t::pointer_click(ui::window_u* w, float rest_x, float rest_y, float x, float y)
{
    // The pointer starts at the rest point, moves to one unit left of the target and then onto it,
    // so the window sees motion before button 1 goes down and up at the same spot.
    const ui::event_t::mouse_t steps[] = {{rest_x, rest_y, 0, false, false, 0},
                                          {x - 1, y, 0, false, false, 0},
                                          {x, y, 0, false, false, 0},
                                          {x, y, 1, true, false, 0},
                                          {x, y, 1, false, false, 0}};
    for (const ui::event_t::mouse_t& m : steps) {
        ui::event_t e;
        e.type = ui::EV_MOUSE;
        e.mouse = m;
        w->handle_event(&e);
    }
}

std::string notebook_test_t::text_of(ui::window_u* w, unsigned id) const
{
    ui::view_u* view = w ? w->get(id, false) : nullptr;
    if (!view)
        return "<missing>";
    // Text and button views keep their value in different classes, so the class picks the cast.
    // The bracketed results make a wrong id readable in a failed comparison.
    if (unit_system_t::inherits_from(view->get_descriptor(), &ui::text_common_u::unit_descriptor))
        return static_cast<ui::text_common_u*>(view)->value.c_str();
    if (unit_system_t::inherits_from(view->get_descriptor(), &ui::button_common_u::unit_descriptor))
        return static_cast<ui::button_common_u*>(view)->value.c_str();
    return "<other>";
}

node_item_u* notebook_test_t::add_node(const vec3& position)
{
    node_item_u* node = make<node_item_u>();
    if (node)
        node->position = position;
    return node;
}

void notebook_test_t::add_city_item(const char* token, const vec3& position)
{
    auto* item = static_cast<city_item_u*>(unit_system_t::get_default()->create_unit(city_item_u::unit_descriptor));
    ASSERT_NE(item, nullptr);
    // The city's data unit has to exist under this name first: token mid looks up city.mid.
    const std::string name = std::string("city.") + token;
    unit_base_t* city = unit_system_t::find_unit(string(name.c_str()));
    ASSERT_TRUE(city && unit_system_t::inherits_from(city->get_descriptor(), &city_data_u::unit_descriptor)) << name;
    item->city = static_cast<city_data_u*>(city);
    item->node = add_node(position);
    // Grown by one, then the new last slot takes the item; depots and services go through
    // register_item instead.
    ASSERT_TRUE(game->items.resize(game->items.count() + 1));
    game->items.last().set(item);
}

vec3 notebook_test_t::city_position(const char* token) const
{
    token_t t = 0;
    vec3 at(0.0f, 0.0f, 0.0f);
    // A text that can't be turned into a token leaves the origin as the result.
    if (string_to_token(&t, string(token)))
        game->get_city_position(t, &at);
    return at;
}

company_item_u* notebook_test_t::add_depot_item(const std::vector<vec3>& positions, const char* company,
                                                const char* city)
{
    company_item_u* item = make<company_item_u>();
    string_to_token(&item->company, string(company));
    string_to_token(&item->city_token, string(city));
    // The next free index is the current node count, so the nodes keep the order of positions.
    for (const vec3& p : positions)
        item->set_node(item->get_node_count(), add_node(p));
    return item;
}

company_item_u* notebook_test_t::add_depot_place(const std::vector<vec3>& positions, const char* company,
                                                 const char* city)
{
    company_item_u* item = add_depot_item(positions, company, city);
    game->register_item(item);
    return item;
}

services_item_u* notebook_test_t::add_services_place(uint32_t kind, const vec3& position)
{
    services_item_u* item = make<services_item_u>();
    item->service_kind = kind;
    item->node = add_node(position);
    game->register_item(item);
    return item;
}

std::vector<std::string> notebook_test_t::log_lines() const
{
    std::vector<std::string> lines;
    // Without an economy or a log the result is empty. The lines are copies in the log's own
    // order, so they outlast later changes to it.
    if (const game_log_u* log = economy ? economy->game_log.get() : nullptr)
        for (unsigned i = 0; i < log->messages.count(); ++i)
            lines.push_back(log->messages[i].c_str());
    return lines;
}

}  // namespace notebook_test

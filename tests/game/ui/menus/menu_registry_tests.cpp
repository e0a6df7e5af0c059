// handler class registration: the interface's classes registered in their order and gone after the unregister phase, a refused class named in the log, the two bases that no file can create, every window file of the sample data made whole and its templated buttons at the size the file gives them
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/editor/editor_hud.h"
#include "game/ui/menus/menu_registration.h"
#include "game/ui/widgets/button.h"
#include "game/ui/views/ui_map.h"
#include "mvshared/bindery/bindery.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/notebook_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// The table in registration order.
const char* const TABLE[] = {
    "bug_report_hdl",  "msgbox_hdl",       "base_menu_hdl",     "main_menu_hdl",     "pause_menu_hdl",
    "load_game_hdl",   "save_game_hdl",    "new_game_hdl",      "options_menu_hdl",  "showroom_hdl",
    "truck_list_hdl",  "notebook_hdl",     "credits_hdl",       "radio_hdl",         "display_hdl",
    "gfx_test_hdl",    "controls_kbd_hdl", "controls_joy_hdl",  "audio_hdl",         "gameplay_hdl",
    "company_hdl",     "driver_hdl",       "service_hdl",       "trailer_hdl",       "truck_hdl",
    "parking_man_hdl", "parking_lot_hdl",  "truck_dealer_hdl",  "trailer_dealer_hdl", "event_log_hdl",
    "job_offer_hdl",   "world_map_hdl",    "advance_time_hdl",  "used_trucks_hdl",   "upgrade_truck_hdl",
    "bank_hdl",        "ui_vehicle",       "ui_gauge",          "ui_pip",            "ui_map",
    "ui_color_picker", "map_pins",
};
std::string read_text(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The window files of the sample data (the templates left out), relative to its folder and
// sorted.
std::vector<std::filesystem::path> sample_window_files(const std::filesystem::path& data)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data / "ui"))
        if (entry.path().extension() == ".vkt" && entry.path().parent_path().filename() != "template")
            files.push_back(std::filesystem::relative(entry.path(), data));
    std::sort(files.begin(), files.end());
    return files;
}

// A templated button of a window file with the coords the file gives it.
struct file_button_t {
    std::string name;
    float l, r, t, b;
};

std::vector<file_button_t> templated_buttons_of(const std::string& text)
{
    std::vector<file_button_t> buttons;
    static const std::regex block(R"(^ui::button_common : (\S+) \{\n([^}]*)\})", std::regex::multiline);
    static const std::regex coord(R"(coords_([lrtb]): (\S+))");
    for (std::sregex_iterator it(text.begin(), text.end(), block), end; it != end; ++it) {
        file_button_t button{(*it)[1].str(), 0, 128, 128, 0};
        const std::string body = (*it)[2].str();
        for (std::sregex_iterator c(body.begin(), body.end(), coord); c != end; ++c) {
            const float value = std::stof((*c)[2].str());
            switch ((*c)[1].str()[0]) {
            case 'l': button.l = value; break;
            case 'r': button.r = value; break;
            case 't': button.t = value; break;
            default: button.b = value; break;
            }
        }
        buttons.push_back(button);
    }
    return buttons;
}

class menu_registry_test_t : public notebook_test::notebook_test_t {
protected:
    static bool known(const char* name)
    {
        return unit_system_t::get_default()->get_bank().get_descriptor(string(name)) != nullptr;
    }
};

}  // namespace

TEST(menu_registry_table, holds_42_classes)
{
    EXPECT_EQ(sizeof TABLE / sizeof TABLE[0], 42u);
}

TEST_F(menu_registry_test_t, the_classes_register_in_the_tables_order_and_none_is_left_after_the_unregister_phase)
{
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        EXPECT_TRUE(register_menu_units(bindery));
    }
    for (const char* name : TABLE)
        EXPECT_FALSE(known(name)) << name;
    // The two bases are never registered.
    EXPECT_FALSE(known("notebook_base_hdl"));
    EXPECT_FALSE(known("options_base_hdl"));

    {
        bindery_t bindery(BINDERY_REGISTER);
        EXPECT_TRUE(register_menu_units(bindery));
    }
    std::vector<std::string> expected(std::begin(TABLE), std::end(TABLE));
    EXPECT_EQ(class_names_from("bug_report_hdl"), expected);
    EXPECT_EQ(messages.count_of("could not be"), 0u) << messages.all();
}

TEST_F(menu_registry_test_t, a_class_the_bank_refuses_is_named_and_the_call_still_answers_true)
{
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_menu_units(bindery);
    }
    // Another class holds the map view's type name.
    static const string taken("ui_map");
    unit_descriptor_t other = ui::ui_map_u::unit_descriptor;
    other.class_name = &taken;
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(bank.register_class(other));
    messages.entries.clear();
    {
        bindery_t bindery(BINDERY_REGISTER);
        EXPECT_TRUE(register_menu_units(bindery));
    }
    EXPECT_EQ(messages.count_of("The interface class 'ui_map' could not be registered."), 1u) << messages.all();
    EXPECT_EQ(messages.count_of("could not be registered"), 1u) << messages.all();
    // The classes after it registered all the same.
    EXPECT_TRUE(known("ui_color_picker"));
    EXPECT_TRUE(known("map_pins"));
    bank.unregister_class(other);
    ASSERT_TRUE(bank.register_class(ui::ui_map_u::unit_descriptor));
}

TEST_F(menu_registry_test_t, a_window_file_naming_either_base_handler_gets_no_handler)
{
    for (const char* base : {"notebook_base_hdl", "options_base_hdl"}) {
        SCOPED_TRACE(base);
        messages.entries.clear();
        write_window("/ui/base_probe.vkt", "base_probe", {}, true, "", base);
        owner_ptr_t<ui::window_u> w;
        w.set(ui::winsert(string("probe"), string("base_probe"), 9, string("/ui/base_probe.vkt")));
        if (w) {
            EXPECT_EQ(w->get_handler(), nullptr);
        }
        EXPECT_GE(messages.count_of("is not a unit type name"), 1u) << messages.all();
        w.clear();
        unit_system_t::clean_garbage();
    }
}

TEST_F(menu_registry_test_t, every_window_file_of_the_sample_data_makes_its_handlers_and_views)
{
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(bank.register_class(editor_hud_hdl_u::unit_descriptor));
    ASSERT_TRUE(bank.register_class(editor_help_hdl_u::unit_descriptor));
    const std::filesystem::path data = test_path("MORVA_DATA_DIR");
    const std::vector<std::filesystem::path> files = sample_window_files(data);
    ASSERT_GT(files.size(), 30u);
    // Windows insert others by their files: every file is there first.
    for (const std::filesystem::path& file : files)
        write_file(file.string(), read_text(data / file));
    unsigned slot = 100;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        // A window the fixture or an earlier window made already (the display, the
        // notebook and its pages, the menus' own) was made by the same classes.
        const std::string text = read_text(data / file);
        const size_t at = text.find("ui::window : ");
        if (at == std::string::npos)
            continue;
        const std::string name = text.substr(at + 13, text.find(' ', at + 13) - (at + 13));
        if (file == "ui/ghud.vkt" || unit_system_t::find_unit(string(name.c_str())))
            continue;
        messages.entries.clear();
        const std::string path = "/" + file.string();
        owner_ptr_t<ui::window_u> w;
        w.set(ui::winsert(string("registry"), string(file.stem().string().c_str()), slot++, string(path.c_str())));
        // A window's handler may insert windows that another file made already: their
        // names are taken, which says nothing of the classes.
        EXPECT_TRUE(w) << messages.all();
        for (const char* fault : {"is not a unit type name", "has no view"})
            EXPECT_EQ(messages.count_of(fault), 0u) << messages.all();
        if (w)
            ui::wremove(w.get());
        w.clear();
        unit_system_t::clean_garbage();
    }
    bank.unregister_class(editor_hud_hdl_u::unit_descriptor);
    bank.unregister_class(editor_help_hdl_u::unit_descriptor);
}

// A template that gives a size resizes every button using it; a button whose window gives it
// another size then overlaps its neighbours and takes their clicks.
TEST_F(menu_registry_test_t, every_templated_button_of_the_sample_data_keeps_the_size_its_window_gives_it)
{
    unit_bank_t& bank = unit_system_t::get_default()->get_bank();
    ASSERT_TRUE(bank.register_class(editor_hud_hdl_u::unit_descriptor));
    ASSERT_TRUE(bank.register_class(editor_help_hdl_u::unit_descriptor));
    const std::filesystem::path data = test_path("MORVA_DATA_DIR");
    const std::vector<std::filesystem::path> files = sample_window_files(data);
    for (const std::filesystem::path& file : files)
        write_file(file.string(), read_text(data / file));
    unsigned slot = 100, checked = 0;
    for (const std::filesystem::path& file : files) {
        SCOPED_TRACE(file.string());
        const std::string text = read_text(data / file);
        const size_t at = text.find("ui::window : ");
        if (at == std::string::npos || file == "ui/ghud.vkt")
            continue;
        const std::string name = text.substr(at + 13, text.find(' ', at + 13) - (at + 13));
        // The notebook and its pages, made by the fixture, are checked as they stand.
        owner_ptr_t<ui::window_u> w;
        if (!unit_system_t::find_unit(string(name.c_str()))) {
            const std::string path = "/" + file.string();
            w.set(ui::winsert(string("registry"), string(file.stem().string().c_str()), slot++, string(path.c_str())));
            ASSERT_TRUE(w) << messages.all();
        }
        for (const file_button_t& expected : templated_buttons_of(text)) {
            SCOPED_TRACE(expected.name);
            auto* button = static_cast<ui::button_common_u*>(unit_system_t::find_unit(string(expected.name.c_str())));
            ASSERT_NE(button, nullptr);
            ASSERT_EQ(button->get_descriptor(), &ui::button_common_u::unit_descriptor);
            EXPECT_FLOAT_EQ(button->coords_r - button->coords_l, expected.r - expected.l);
            EXPECT_FLOAT_EQ(button->coords_t - button->coords_b, expected.t - expected.b);
            ++checked;
        }
        if (w)
            ui::wremove(w.get());
        w.clear();
        unit_system_t::clean_garbage();
    }
    EXPECT_GT(checked, 100u);
    bank.unregister_class(editor_hud_hdl_u::unit_descriptor);
    bank.unregister_class(editor_help_hdl_u::unit_descriptor);
}

// map pins: the projection of city places onto a map view, the pins, markers and labels, the route and the point test
#include <gtest/gtest.h>

#include <string>

#include "game/management/item/item_data.h"
#include "game/ui/views/map_pins.h"
#include "game/ui/widgets/text.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/ui_manager.h"
#include "tests/game/ui/menus/menu_fixture.h"

using namespace morva;
using menu_test::menu_test_t;
using widget_test::at;

namespace {

// The check is EXPECT because ASSERT cannot be used in a function that returns a value; a failed
// conversion is reported and the test goes on.
token_t token_of(const char* text)
{
    token_t token = 0;
    EXPECT_TRUE(string_to_token(&token, string(text))) << text;
    return token;
}

// The fixture builds a page with a map view, pins, markers and labels, plus three cities whose
// projected places are easy to work out. Tests call the pins' methods through map() and read the
// result from the page's views by id; no frame has to be drawn.
class map_pins_test_t : public menu_test_t {
protected:
    void SetUp() override
    {
        menu_test_t::SetUp();
        if (HasFatalFailure())
            return;
        unit_system_t* system = unit_system_t::get_default();
        city_data_u::register_class(system->get_bank());
        // The cities span the map's whole extent: nw is its upper left corner, se its lower right
        // and mid its centre. Tests address them by index in this order.
        add_city("nw", "North West", 0, 0);
        add_city("se", "South East", 2041, 1342);
        add_city("mid", "Middle", 1020.5f, 671);
        write_window("/ui/pins.vkt", "p",
                     {{"p_map", "ui::view", "p", at(10, 100, 500, 700, 300)},
                      {"p_opin", "ui::view", "p", at(20, 0, 11, 11, 0)},
                      {"p_dpin", "ui::view", "p", at(21, 0, 11, 11, 0)},
                      {"p_olabel", "ui::text", "p", at(30, 600, 900, 700, 680)},
                      {"p_dlabel", "ui::text", "p", at(31, 600, 900, 670, 650)},
                      {"p_omark", "ui::view", "p", at(40, 0, 5, 5, 0)},
                      {"p_dmark", "ui::view", "p", at(41, 0, 5, 5, 0)},
                      {"p_spin", "ui::view", "p", at(50, 0, 11, 11, 0)},
                      {"p_smark", "ui::view", "p", at(60, 0, 5, 5, 0)},
                      {"p_slabel", "ui::text", "p", at(61, 600, 900, 640, 620)}},
                     false);
        page.set(ui::winsert(string("test"), string("pins"), ui::WF_SELF_MANAGED, string("/ui/pins.vkt")));
        ASSERT_TRUE(page) << messages.all();
        pins.set(system->create_unit(ui::map_pins_u::unit_descriptor));
        ASSERT_TRUE(pins);
        ui::map_pins_u* p = static_cast<ui::map_pins_u*>(pins.get());
        // The ids are plain numbers, so their order matters: map, origin and destination pin,
        // their labels, their markers, then the spot's pin and marker. The spot's label 61 is not
        // passed, though the route test reads the text set there.
        p->setup(page.get(), 10, 20, 21, 30, 31, 40, 41, 50, 60);
    }
    void TearDown() override
    {
        // The pins were set up with the page's views, so they are released before it. The cities
        // must be collected before their class is unregistered.
        pins.clear();
        page.clear();
        cities.clear();
        unit_system_t::clean_garbage();
        unit_system_t::get_default()->get_bank().unregister_class(city_data_u::unit_descriptor);
        menu_test_t::TearDown();
    }
    void add_city(const char* token, const char* display, float x, float y)
    {
        cities.emplace_back();
        cities.back().set(unit_system_t::get_default()->create_unit(city_data_u::unit_descriptor));
        city_data_u* city = static_cast<city_data_u*>(cities.back().get());
        // The unit is named with a "city." prefix, while the tests pass the bare token such as
        // "nw". A failure here leaves only this helper, not SetUp.
        ASSERT_TRUE(city->set_name(string(("city." + std::string(token)).c_str())));
        city->city_name = display;
        city->ui_x = x;
        city->ui_y = y;
    }
    ui::map_pins_u* map() { return static_cast<ui::map_pins_u*>(pins.get()); }
    ui::view_u* v(unsigned id) { return page->get(id, false); }
    // The cast is unchecked, so only ids declared as ui::text in the window may be passed: 30, 31
    // and 61.
    std::string text(unsigned id) { return static_cast<ui::text_u*>(v(id))->text.c_str(); }
    city_data_u* city(size_t i) { return static_cast<city_data_u*>(cities[i].get()); }

    owner_ptr_t<ui::window_u> page;
    owner_ptr_t<> pins;
    std::vector<owner_ptr_t<>> cities;
};

TEST_F(map_pins_test_t, the_projection_centres_the_pin_on_the_city_by_its_lower_left_corner)
{
    const ui_rect_t map_rect = {100, 500, 700, 300};
    const ui_rect_t pin = {0, 11, 11, 0};
    // City y grows downward while view y grows upward. For mid, x is 100 + 1020.5 / 2041 * 400 =
    // 300 and y is 700 - 671 / 1342 * 400 = 500; half the 11-unit pin is then taken off each,
    // giving 294.5 and 494.5.
    struct {
        size_t city;
        float x, y;
    } const cases[] = {{0, 94.5f, 694.5f}, {1, 494.5f, 294.5f}, {2, 294.5f, 494.5f}};
    for (const auto& c : cases) {
        EXPECT_NEAR(ui::map_label_offset_x(*city(c.city), map_rect, pin), c.x, 0.01f) << c.city;
        EXPECT_NEAR(ui::map_label_offset_y(*city(c.city), map_rect, pin), c.y, 0.01f) << c.city;
    }
    // One call moves the pin, shows it with its marker and fills the label; the untranslated key
    // stands in front of the city's display name.
    map()->set_origin_text("se");
    EXPECT_NEAR(v(20)->coords_l, 494.5f, 0.01f);
    EXPECT_NEAR(v(20)->coords_b, 294.5f, 0.01f);
    EXPECT_NEAR(v(20)->coords_r, 505.5f, 0.01f) << "the pin keeps its size";
    EXPECT_TRUE(v(20)->is_visible());
    EXPECT_TRUE(v(40)->is_visible());
    EXPECT_EQ(text(30), "@@ui_origin@@ - South East");

    // The rectangle is given as left, right, top, bottom. The first two points are its corners, so
    // the edges count as inside.
    const ui_rect_t r = {10, 20, 40, 30};
    struct {
        float x, y;
        bool inside;
    } const points[] = {{10, 30, true}, {20, 40, true}, {15, 35, true}, {9.99f, 35, false}, {15, 40.01f, false}};
    for (const auto& p : points)
        EXPECT_EQ(ui::rect_contains_point(r, p.x, p.y), p.inside) << p.x << ", " << p.y;
}

TEST_F(map_pins_test_t, empty_names_hide_all_three_and_unknown_cities_hide_only_the_pin)
{
    map()->set_destination_text("nw");
    EXPECT_EQ(text(31), "@@ui_destination@@ - North West");
    map()->set_destination_text("");
    EXPECT_FALSE(v(21)->is_visible());
    EXPECT_FALSE(v(41)->is_visible());
    EXPECT_FALSE(v(31)->is_visible());

    // A known city comes first so that the marker and label are already showing; the unknown name
    // must then take away the pin alone.
    map()->set_origin_text("nw");
    map()->set_origin_text("nowhere");
    EXPECT_FALSE(v(20)->is_visible());
    EXPECT_TRUE(v(40)->is_visible()) << "the marker stays as it was";
    EXPECT_TRUE(v(30)->is_visible());
}

TEST_F(map_pins_test_t, the_route_puts_the_spot_between_the_pins_and_parked_names_the_city)
{
    // The spot moves in a straight line between the two pin positions: at 0.5 it is at (294.5,
    // 494.5), the place of mid.
    for (float f : {0.0f, 0.5f, 1.0f}) {
        map()->show_route(token_of("nw"), token_of("se"), f);
        EXPECT_NEAR(v(50)->coords_l, 94.5f + f * 400.0f, 0.01f) << f;
        EXPECT_NEAR(v(50)->coords_b, 694.5f - f * 400.0f, 0.01f) << f;
        EXPECT_TRUE(v(50)->is_visible());
        EXPECT_TRUE(v(60)->is_visible());
        EXPECT_EQ(text(61), "@@ui_progress_position@@");
    }
    // The loop left the spot at se, x 494.5, so finding it at 294.5 proves that parking moved it.
    map()->set_parked_text("mid");
    EXPECT_NEAR(v(50)->coords_l, 294.5f, 0.01f);
    // Without a translation the key's own text stands, with "$CITY$" replaced where it is.
    const std::string parked = text(61);
    EXPECT_EQ(parked.find("$CITY$"), std::string::npos) << parked;
    EXPECT_NE(parked.find("ui_parked_in"), std::string::npos) << parked;
}

}  // namespace

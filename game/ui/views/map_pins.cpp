// map pins: placing city pins, their markers and labels on a window's small country map
#include "game/ui/views/map_pins.h"

#include <cmath>
#include <string.h>

#include "game/economy/economy_services.h"
#include "game/management/item/item_data.h"
#include "game/ui/widgets/text.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/lcl/localize.h"

namespace morva {
namespace ui {

namespace {

// 1 / 2041 and 1 / 1342 in single precision: the extent of the cities' map places.
constexpr float MAP_SCALE_X = 0.0004899559f;
// A city's ui_y times this is its share of the map's height, counted from the top: 671 gives about
// 0.5, half way down.
constexpr float MAP_SCALE_Y = 0.0007451565f;

void set_label(view_u* view, const char* text)
{
    if (!view)
        return;
    // The type test picks the call that fits the view; a view of neither type keeps what it shows.
    if (unit_system_t::inherits_from(view->get_descriptor(), &text_common_u::unit_descriptor))
        static_cast<text_common_u*>(view)->set_text(string(text));
    else if (unit_system_t::inherits_from(view->get_descriptor(), &text_u::unit_descriptor))
        static_cast<text_u*>(view)->set_zml(string(text), true);
}

}  // namespace

float map_label_offset_x(const city_data_u& city, const ui_rect_t& map, const ui_rect_t& pin)
{
    // Gives the pin's left edge so that its middle falls on the city. On a map from 100 to 500, a
    // city with ui_x 1020.5 and a pin 20 wide give 100 + 400 x 0.5 - 10 = 290.
    return map.left + std::fabs(map.left - map.right) * (city.ui_x * MAP_SCALE_X) - std::fabs(pin.right - pin.left) / 2.0f;
}

float map_label_offset_y(const city_data_u& city, const ui_rect_t& map, const ui_rect_t& pin)
{
    // Screen heights grow upwards while ui_y counts down from the top, hence the subtraction. The
    // result is the pin's bottom edge: with the map's top at 400, its bottom at 100, ui_y 671 and
    // a pin 20 high, 400 - 300 x 0.5 - 10 = 240.
    return map.top - std::fabs(map.bottom - map.top) * (city.ui_y * MAP_SCALE_Y) - std::fabs(pin.top - pin.bottom) / 2.0f;
}

bool rect_contains_point(const ui_rect_t& rect, float x, float y)
{
    // Points on the edges count as inside. The top must not be below the bottom, or no point is
    // inside.
    return rect.left <= x && x <= rect.right && rect.bottom <= y && y <= rect.top;
}

MV_UNIT_DEFINE(map_pins_u)

void map_pins_u::destroy()
{
    window.clear();
    unit_base_t::destroy();
}

void map_pins_u::setup(window_u* w, uint32_t map, uint32_t origin_pin, uint32_t destination_pin, uint32_t origin_label,
                       uint32_t destination_label, uint32_t origin_marker, uint32_t destination_marker,
                       uint32_t spot_pin, uint32_t spot_marker)
{
    // Only the link and the ids are stored; the views are looked up at each use. An id of NONE
    // stands for a view the window does not have.
    window.set(w);
    map_id = map;
    origin_pin_id = origin_pin;
    destination_pin_id = destination_pin;
    origin_label_id = origin_label;
    destination_label_id = destination_label;
    origin_marker_id = origin_marker;
    destination_marker_id = destination_marker;
    spot_pin_id = spot_pin;
    spot_marker_id = spot_marker;
}

view_u* map_pins_u::get(uint32_t id) const
{
    window_u* w = window.get();
    // A lost window and an id of NONE both give null, so callers treat a view left out of setup
    // like a missing one.
    return w && id != NONE ? w->get(id, false) : nullptr;
}

city_data_u* map_pins_u::place(const char* city, const char* prefix, uint32_t pin_id, uint32_t marker_id,
                               uint32_t label_id)
{
    // The pin is the one view that is required: without it nothing is changed, while a missing
    // marker or label is just passed over.
    view_u* pin = get(pin_id);
    if (!pin)
        return nullptr;
    view_u* marker = get(marker_id);
    view_u* label = get(label_id);
    // A null or empty name means there is no city to show, so the pin, its marker and its label
    // are all hidden.
    if (!city || !*city) {
        pin->show(false);
        if (marker)
            marker->show(false);
        if (label)
            label->show(false);
        return nullptr;
    }
    city_data_u* found = find_city_by_name(city);
    pin->show(found != nullptr);
    if (!found)
        return nullptr;
    if (view_u* map = get(map_id)) {
        // The pin's size is needed to centre it on the city, and its rectangle is read once before
        // the move.
        const ui_rect_t pin_rect = pin->get_coords();
        pin->move_to(map_label_offset_x(*found, map->get_coords(), pin_rect),
                     map_label_offset_y(*found, map->get_coords(), pin_rect));
    }
    if (marker)
        marker->show(true);
    if (label) {
        label->show(true);
        string_dyn_t<> text;
        text.printf("%s%s", prefix, found->city_name.c_str());
        set_label(label, text.c_str());
    }
    return found;
}

void map_pins_u::set_origin_text(const char* city)
{
    place(city, "@@ui_origin@@ - ", origin_pin_id, origin_marker_id, origin_label_id);
}

void map_pins_u::set_destination_text(const char* city)
{
    place(city, "@@ui_destination@@ - ", destination_pin_id, destination_marker_id, destination_label_id);
}

void map_pins_u::set_parked_text(const char* city)
{
    // No label id is passed, because the spot's text is built below and goes to the view right
    // after its marker.
    city_data_u* found = place(city, "", spot_pin_id, spot_marker_id, NONE);
    if (!found || spot_marker_id == NONE)
        return;
    // "$CITY$" in the translated text stands for the city's name.
    const char* pattern = lcl_translate("@@ui_parked_in@@");
    string_dyn_t<> text;
    // Only the first "$CITY$" is replaced. In "Parked in $CITY$ now" the 10 characters before it
    // are copied, then the city's name, then the rest from at + 6, the length of the mark. A
    // pattern without the mark is shown whole.
    const char* at = pattern ? strstr(pattern, "$CITY$") : nullptr;
    if (at)
        text.printf("%.*s%s%s", int(at - pattern), pattern, found->city_name.c_str(), at + 6);
    else
        text.printf("%s", pattern ? pattern : "");
    set_label(get(spot_marker_id + 1), text.c_str());
}

void map_pins_u::show_route(token_t origin, token_t destination, float fraction)
{
    string_dyn_t<> origin_name, destination_name;
    token_to_string(&origin_name, origin);
    token_to_string(&destination_name, destination);
    // Both pins must be placed before the spot, whose position is worked out from theirs.
    set_origin_text(origin_name.c_str());
    set_destination_text(destination_name.c_str());
    if (spot_pin_id == NONE || spot_marker_id == NONE)
        return;
    view_u* spot = get(spot_pin_id);
    view_u* from = get(origin_pin_id);
    view_u* to = get(destination_pin_id);
    // The spot lies on the straight line between the two pins: fraction 0 is the origin and 1 the
    // destination. With left edges at 100 and 300, a fraction of 0.25 gives 0.75 x 100 + 0.25 x
    // 300 = 150.
    if (spot && from && to)
        spot->move_to((1.0f - fraction) * from->coords_l + fraction * to->coords_l,
                      (1.0f - fraction) * from->coords_b + fraction * to->coords_b);
    set_label(get(spot_marker_id + 1), "@@ui_progress_position@@");
    if (spot)
        spot->show(true);
    if (view_u* marker = get(spot_marker_id))
        marker->show(true);
}

}  // namespace ui
}  // namespace morva

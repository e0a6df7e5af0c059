// map pins: placing city pins, their markers and labels on a window's small country map
#pragma once
#include <cstdint>

#include "mvcore/strings/token.h"
#include "mvcore/units/unit_base.h"
#include "mvshared/ui/ui_types.h"
#include "mvshared/ui/window.h"

namespace morva {

class city_data_u;

namespace ui {

// The pin's left edge and bottom edge that centre a pin of the rectangle's size on the
// city's place (ui_x over 0..2041, ui_y over 0..1342 downwards) within the map rectangle.
float map_label_offset_x(const city_data_u& city, const ui_rect_t& map, const ui_rect_t& pin);
float map_label_offset_y(const city_data_u& city, const ui_rect_t& map, const ui_rect_t& pin);
// Points on the edges count as inside.
bool rect_contains_point(const ui_rect_t& rect, float x, float y);

// The pins of a window's map: origin and destination, each with a marker and a label, and
// a spot (a parked vehicle, or how far a delivery has come) with its marker and the label
// at the marker's id + 1. An id of -1 is a view the window does not use.
class map_pins_u : public unit_base_t {
    MV_UNIT_CLASS_CORE(map_pins_u, unit_base_t)
public:
    static constexpr uint32_t NONE = uint32_t(-1);

    // Lets go of the window, then the base.
    void destroy() override;

    void setup(window_u* window, uint32_t map, uint32_t origin_pin, uint32_t destination_pin, uint32_t origin_label,
               uint32_t destination_label, uint32_t origin_marker, uint32_t destination_marker, uint32_t spot_pin,
               uint32_t spot_marker);
    // An empty name hides the pin, marker and label; an unknown city hides the pin.
    void set_origin_text(const char* city);
    void set_destination_text(const char* city);
    void set_parked_text(const char* city);
    // Origin and destination, and the spot pin the fraction of the way between their corners.
    void show_route(token_t origin, token_t destination, float fraction);

    ref_ptr_t<window_u> window;
    uint32_t map_id = NONE;
    uint32_t origin_pin_id = NONE;
    uint32_t destination_pin_id = NONE;
    uint32_t origin_label_id = NONE;
    uint32_t destination_label_id = NONE;
    uint32_t origin_marker_id = NONE;
    uint32_t destination_marker_id = NONE;
    uint32_t spot_pin_id = NONE;
    uint32_t spot_marker_id = NONE;

private:
    view_u* get(uint32_t id) const;
    // Places one pin for the city; answers the city when it exists.
    city_data_u* place(const char* city, const char* prefix, uint32_t pin, uint32_t marker, uint32_t label);
};

}  // namespace ui
}  // namespace morva

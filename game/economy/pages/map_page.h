// map page: a notebook page with a small map whose pins show a route or a place
#pragma once
#include <cstdint>

#include "game/ui/menus/notebook_base.h"
#include "mvcore/units/unit_ptr.h"

namespace morva {
namespace ui {

class map_pins_u;

// A notebook page with a small map and its pins, made with the page and set up on the page's
// views when its window is made. The views are numbered from the map's id: the origin pin
// +10 and its marker +12, the destination pin +20 and its marker +22, the spot pin +30 and
// its marker +35 (on pages that show a storage spot), the origin label +40 and the
// destination label +50.
class map_page_hdl_u : public notebook_base_hdl_u {
    MV_UNIT_ABSTRACT_CLASS_CORE(map_page_hdl_u, notebook_base_hdl_u)
public:
    map_page_hdl_u(unit_system_t* system, uint32_t map_id, bool with_spot);
    ~map_page_hdl_u() override;
    // Lets go of the map pins, then the base.
    void destroy() override;
    // The base's set-up, then the pins on the map's views.
    void on_wcreate() override;

    owner_ptr_t<map_pins_u> pins;

private:
    uint32_t m_map_id;
    bool m_with_spot;
};

}  // namespace ui
}  // namespace morva

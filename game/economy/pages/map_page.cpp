// map page: a notebook page with a small map whose pins show a route or a place
#include "game/economy/pages/map_page.h"

#include "game/ui/views/map_pins.h"

namespace morva {
namespace ui {

MV_UNIT_DEFINE_ABSTRACT(map_page_hdl_u)

namespace {

// The pin views' offsets from the map's id.
enum : uint32_t {
    ORIGIN_PIN = 10,
    ORIGIN_MARKER = 12,
    DESTINATION_PIN = 20,
    DESTINATION_MARKER = 22,
    SPOT_PIN = 30,
    SPOT_MARKER = 35,
    ORIGIN_LABEL = 40,
    DESTINATION_LABEL = 50,
};

}  // namespace

map_page_hdl_u::map_page_hdl_u(unit_system_t* system, uint32_t map_id, bool with_spot)
    : notebook_base_hdl_u(system), m_map_id(map_id), m_with_spot(with_spot)
{
    if (unit_system_t* own = system ? system : unit_system_t::get_default())
        pins.set(own->create_unit(map_pins_u::unit_descriptor));
}

map_page_hdl_u::~map_page_hdl_u()
{
    pins.clear();
}

void map_page_hdl_u::destroy()
{
    pins.clear();
    _destroy_attributes(unit_descriptor);
    notebook_base_hdl_u::destroy();
}

void map_page_hdl_u::on_wcreate()
{
    notebook_base_hdl_u::on_wcreate();
    const uint32_t m = m_map_id;
    if (map_pins_u* map = pins.get())
        map->setup(window_link.get(), m, m + ORIGIN_PIN, m + DESTINATION_PIN, m + ORIGIN_LABEL, m + DESTINATION_LABEL,
                   m + ORIGIN_MARKER, m + DESTINATION_MARKER, m_with_spot ? m + SPOT_PIN : map_pins_u::NONE,
                   m_with_spot ? m + SPOT_MARKER : map_pins_u::NONE);
}

}  // namespace ui
}  // namespace morva

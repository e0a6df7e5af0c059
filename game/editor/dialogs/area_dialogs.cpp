// area dialogs: the city, no-weather and misc item dialogs, the items that mark a place or an area
#include <cstdint>

#include "game/editor/dialogs/dialog_lists.h"
#include "game/editor/dialogs/item_dialogs.h"
#include "game/management/item/city_item.h"
#include "game/management/item/item_data.h"
#include "game/management/item/no_weather_item.h"
#include "game/management/item/services_item.h"

namespace morva {

namespace {

// Copies the values of three kinds of map item into the controls of their dialogs and back. Each
// on_init shows the item's values, and store reads them back when the base class handles a storing
// button. A control that yields no value leaves the item's own value unchanged.
constexpr int ID_LIST = 1020, ID_WIDTH = 1000, ID_HEIGHT = 1001;

// The position in this table is the datum kept in `service_kind`, so reordering the entries would
// change the meaning of values already set.
const char* const service_names[] = {"Gas station", "Service station", "Unused",      "Scales station",
                                     "Truck Dealer", "Hotel",           "Custom check", "Photo point"};

}  // namespace

void city_item_dialog_t::on_init()
{
    if (!m_item)
        return;
    dialog_fill_cities(*this, ID_LIST);
    const resource_server_u* store = dialog_store();
    const int32_t city = store ? dialog_unit_position(store->cities, m_item->city.get()) : -1;
    if (city >= 0)
        combo_select(ID_LIST, uint32_t(city));
    set_float(ID_WIDTH, m_item->width);
    set_float(ID_HEIGHT, m_item->height);
}

void city_item_dialog_t::store()
{
    if (!m_item)
        return;
    const resource_server_u* store = dialog_store();
    uint32_t datum = 0;
    // The datum is a position in the cities array. With nothing selected, or a position past the
    // end, the item keeps its city.
    if (store && combo_get(ID_LIST, &datum) && datum < store->cities.count())
        m_item->city.set(static_cast<city_data_u*>(store->cities.get(datum)));
    get_float(ID_WIDTH, &m_item->width);
    get_float(ID_HEIGHT, &m_item->height);
}

void no_weather_item_dialog_t::on_init()
{
    if (!m_item)
        return;
    set_float(ID_WIDTH, m_item->width);
    set_float(ID_HEIGHT, m_item->height);
}

void no_weather_item_dialog_t::store()
{
    if (!m_item)
        return;
    get_float(ID_WIDTH, &m_item->width);
    get_float(ID_HEIGHT, &m_item->height);
}

void misc_item_dialog_t::on_init()
{
    // The list is filled even without an item; only the selection below needs one.
    for (uint32_t i = 0; i < sizeof service_names / sizeof service_names[0]; ++i)
        combo_add(ID_LIST, service_names[i], i);
    if (m_item)
        combo_select(ID_LIST, m_item->service_kind);
}

void misc_item_dialog_t::store()
{
    if (m_item)
        combo_get(ID_LIST, &m_item->service_kind);
}

}  // namespace morva

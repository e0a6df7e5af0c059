// item dialogs: the property dialogs of the map's smaller items and of the node
#pragma once
#include <cstdint>

#include "game/editor/dialogs/editor_dialog.h"
#include "game/management/item/node_list_item.h"

namespace morva {

class animated_model_item_u;
class buildings_item_u;
class city_item_u;
class company_item_u;
class kdop_item_u;
class model_item_u;
class mover_item_u;
class no_weather_item_u;
class node_item_u;
class parking_item_u;
class services_item_u;

constexpr int NODE_TEMPLATE = 102;
constexpr int MODEL_ITEM_TEMPLATE = 105;
constexpr int MISC_ITEM_TEMPLATE = 109;
constexpr int BUILDINGS_EDGE_TEMPLATE = 110;
constexpr int MOVER_TEMPLATE = 112;
constexpr int CITY_ITEM_TEMPLATE = 115;
constexpr int PARKING_PLACE_TEMPLATE = 116;
constexpr int NO_WEATHER_ITEM_TEMPLATE = 117;
constexpr int ANIMATED_MODEL_ITEM_TEMPLATE = 119;
constexpr int COMPANY_TEMPLATE = 123;
extern const plat::dialog_template_t node_template;
extern const plat::dialog_template_t model_item_template;
extern const plat::dialog_template_t misc_item_template;
extern const plat::dialog_template_t buildings_edge_template;
extern const plat::dialog_template_t mover_template;
extern const plat::dialog_template_t city_item_template;
extern const plat::dialog_template_t parking_place_template;
extern const plat::dialog_template_t no_weather_item_template;
extern const plat::dialog_template_t animated_model_item_template;
extern const plat::dialog_template_t company_template;

// The item dialogs whose node list the user lengthens and shortens while they are open
// ("Append node", "Remove last node"), each change marking the map modified.
class node_list_dialog_t : public editor_dialog_t {
public:
    explicit node_list_dialog_t(node_list_kdop_t* item) : m_kdop_list(item) {}
    explicit node_list_dialog_t(node_list_registrable_t* item) : m_registrable_list(item) {}
    void on_button(int id) override;

private:
    node_list_kdop_t* m_kdop_list = nullptr;
    node_list_registrable_t* m_registrable_list = nullptr;
};

// The animated model's definition, set at once; nothing is written on OK.
class animated_model_item_dialog_t : public node_list_dialog_t {
public:
    explicit animated_model_item_dialog_t(animated_model_item_u* item);
    int get_template_id() override { return ANIMATED_MODEL_ITEM_TEMPLATE; }
    void on_init() override;
    void on_selection_change(int id) override;

private:
    animated_model_item_u* m_item;
};

// The company of a company item by its definition's token.
class company_dialog_t : public node_list_dialog_t {
public:
    explicit company_dialog_t(company_item_u* item);
    int get_template_id() override { return COMPANY_TEMPLATE; }
    void on_init() override;
    void store() override;

private:
    company_item_u* m_item;
};

// A mover's model, speed, delay, distance class and flags.
class mover_dialog_t : public node_list_dialog_t {
public:
    explicit mover_dialog_t(mover_item_u* item);
    int get_template_id() override { return MOVER_TEMPLATE; }
    void on_init() override;
    void store() override;

private:
    mover_item_u* m_item;
};

// A parking place: its node list only.
class parking_place_dialog_t : public node_list_dialog_t {
public:
    explicit parking_place_dialog_t(parking_item_u* item);
    int get_template_id() override { return PARKING_PLACE_TEMPLATE; }
};

// A city area: the city and the area's size.
class city_item_dialog_t : public editor_dialog_t {
public:
    explicit city_item_dialog_t(city_item_u* item) : m_item(item) {}
    int get_template_id() override { return CITY_ITEM_TEMPLATE; }
    void on_init() override;
    void store() override;

private:
    city_item_u* m_item;
};

// An area without weather: its size.
class no_weather_item_dialog_t : public editor_dialog_t {
public:
    explicit no_weather_item_dialog_t(no_weather_item_u* item) : m_item(item) {}
    int get_template_id() override { return NO_WEATHER_ITEM_TEMPLATE; }
    void on_init() override;
    void store() override;

private:
    no_weather_item_u* m_item;
};

// A services item's type.
class misc_item_dialog_t : public editor_dialog_t {
public:
    explicit misc_item_dialog_t(services_item_u* item) : m_item(item) {}
    int get_template_id() override { return MISC_ITEM_TEMPLATE; }
    void on_init() override;
    void store() override;

private:
    services_item_u* m_item;
};

// A model item: its node's position, its angles, model, look and distance class.
class model_item_dialog_t : public editor_dialog_t {
public:
    explicit model_item_dialog_t(model_item_u* item) : m_item(item) {}
    int get_template_id() override { return MODEL_ITEM_TEMPLATE; }
    void on_init() override;
    void store() override;
    void on_select_end(int id) override;

private:
    model_item_u* m_item;
};

// A row of buildings: scheme, first building and its look, distance class, seed, flags.
class buildings_edge_dialog_t : public editor_dialog_t {
public:
    explicit buildings_edge_dialog_t(buildings_item_u* item) : m_item(item) {}
    int get_template_id() override { return BUILDINGS_EDGE_TEMPLATE; }
    void on_init() override;
    void store() override;
    void on_selection_change(int id) override;

private:
    // The look list for the chosen first building, the item's look selected (0 past it).
    void fill_looks();
    buildings_item_u* m_item;
};

// A map node: position, direction, the items on it, road name and two flags.
class node_dialog_t : public editor_dialog_t {
public:
    explicit node_dialog_t(node_item_u* node) : m_node(node) {}
    int get_template_id() override { return NODE_TEMPLATE; }
    void on_init() override;
    // A road name picked is the node's at once: it stays whatever the dialog's result.
    void on_selection_change(int id) override;
    void store() override;

private:
    node_item_u* m_node;
};

}  // namespace morva

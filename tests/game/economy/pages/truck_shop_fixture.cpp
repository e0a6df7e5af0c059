// truck shop test support: the notebook's career with a truck storage, accessory templates and a headquarters garage
#include "tests/game/economy/pages/truck_shop_fixture.h"

#include "game/models/model_desc.h"
#include "game/models/model_resource.h"
#include "game/models/model_template.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/window.h"
#include "tools/modelc/model_source.h"
#include "tools/modelc/model_writer.h"

using namespace morva;

namespace shop_test {

// Prepares and takes down the world that the truck shop tests run in, and gives them helpers to
// stock it. SetUp builds on the notebook fixture: it makes the first truck storage, registers the
// model units and loaders, and adds an open headquarters garage and money. The helpers then append
// truck definitions and accessory templates to the game's storages, where the pages under test
// find them. Storage order is insertion order, and tests rely on it when they expect the first
// part of a class. TearDown releases things in the reverse direction, from pages to units to
// models to loaders.
void shop_test_t::SetUp()
{
    notebook_test_t::SetUp();
    if (HasFatalFailure())
        return;
    game->vehicle_storages[0].set(unit_system_t::get_default()->create_unit(vehicle_storage_u::unit_descriptor));
    ASSERT_TRUE(game->vehicle_storages[0]);
    ASSERT_TRUE(register_model_units());
    ASSERT_TRUE(model_register_loaders());
    hq = make<vehicle_garage_u>();
    ASSERT_NE(hq, nullptr);
    hq->open = true;
    economy->base_hq_pound.set(hq);
    economy->bank->money_account = 200000;
}

void shop_test_t::TearDown()
{
    // The game can be null when the base SetUp failed, and TearDown still runs then.
    if (game) {
        // Hiding comes before the storages are cleared, because pages undo unpaid previews on
        // hiding and need the truck's units for that.
        game->show_notebook(false);
        game->vehicle_storages[0].clear();
        game->accessory_storage.clear();
    }
    // Released units go first, since a definition holds its model. Then the models have no holder
    // left and can be freed while their loaders are still registered.
    unit_system_t::clean_garbage();
    model_free_unreferenced();
    model_unregister_loaders();
    notebook_test_t::TearDown();
}

driveable_vehicle_data_u* shop_test_t::add_truck_definition(const char* token, const char* name, uint32_t price,
                                                           bool sleeper)
{
    vehicle_storage_u* storage = game->vehicle_storages[0].get();
    unit_base_t* made = unit_system_t::get_default()->create_unit(driveable_vehicle_data_u::unit_descriptor);
    auto* definition = static_cast<driveable_vehicle_data_u*>(made);
    // The unit name, such as "truck.hauler", identifies the definition, while its name field below
    // holds the text shown to the player.
    std::string unit_name = std::string("truck.") + token;
    EXPECT_TRUE(definition->set_name(string(unit_name.c_str())));
    definition->name.copy(string(name));
    definition->price = price;
    definition->sleeper = sleeper;
    // The array grows by one empty place, which then receives the unit. The returned pointer lets
    // a test go on changing the definition that the storage holds.
    storage->units.resize(storage->units.count() + 1);
    storage->units.last().set(definition);
    return definition;
}

void shop_test_t::give_model(driveable_vehicle_data_u* definition, const char* folder, const std::string& source)
{
    modelc::model_t model;
    modelc::source_error_t fault;
    ASSERT_TRUE(modelc::parse_model_source(source.data(), source.size(), &model, &fault))
        << fault.line << ": " << fault.what;
    std::string descriptor, geometry, reason;
    ASSERT_TRUE(modelc::write_descriptor(model, &descriptor, &reason)) << reason;
    ASSERT_TRUE(modelc::write_geometry(model, &geometry, &reason)) << reason;
    // One path serves both uses: write_file takes it without a leading slash, while the model is
    // obtained with one. Both files must be written before the model is asked for.
    const std::string path = std::string("vehicle/truck/") + folder + "/body";
    write_file(path + ".zmd", descriptor);
    write_file(path + ".zmg", geometry);
    resource_tie_t<model_desc_u> desc = obtain_model_desc(string(("/" + path + ".zmd").c_str()));
    ASSERT_TRUE(desc) << messages.all();
    // The model is set through the unit system's attribute named "model", after desc has kept it
    // alive up to this point.
    const unit_attribute_t* attr =
        unit_system_t::get_attribute_descriptor(definition->get_descriptor(), string("model"));
    ASSERT_NE(attr, nullptr);
    ASSERT_TRUE(definition->set_value(attr, static_cast<unit_base_t*>(desc.get())));
}

vehicle_accessory_u* shop_test_t::add_template_of(const unit_descriptor_t& type, const char* token, const char* name,
                                                  uint32_t price, std::initializer_list<const char*> suits)
{
    unit_base_t* made = unit_system_t::get_default()->create_unit(type);
    auto* accessory = static_cast<vehicle_accessory_u*>(made);
    std::string unit_name = std::string("accessory.") + token;
    EXPECT_TRUE(accessory->set_name(string(unit_name.c_str())));
    accessory->name.copy(string(name));
    accessory->price = price;
    // Each suit becomes a token in the list of suitable vehicles. Callers that name none get "all"
    // from the default in add_template.
    for (const char* suit : suits) {
        token_t t = 0;
        string_to_token(&t, string(suit));
        accessory->suitable_vehicles.append(t);
    }
    game->accessory_storage.resize(game->accessory_storage.count() + 1);
    game->accessory_storage.last().set(accessory);
    return accessory;
}

void shop_test_t::add_sample_shop()
{
    add_truck_definition("boxtruck", "Box truck", 100000, true);
    add_truck_definition("hauler", "Hauler", 90000);
    // The dearer engine is added first, so a page that takes the first part shows a different
    // total from one that takes the cheapest.
    add_template<vehicle_engine_accessory_u>("engine_420", "Diesel 420", 17000, {"boxtruck", "hauler"});
    add_template<vehicle_engine_accessory_u>("engine_300", "Diesel 300", 14000, {"boxtruck", "hauler"});
    add_template<vehicle_transmission_accessory_u>("gearbox_8", "Eight-speed gearbox", 5000);
    add_template<vehicle_transmission_accessory_u>("gearbox_10", "Ten-speed gearbox", 8000);
    add_template<vehicle_brakes_accessory_u>("brakes_drum", "Drum brakes", 2000);
    add_template<vehicle_wheel_accessory_u>("tyres_road", "Road tyres", 1000);
}

void shop_test_t::open(const char* name, const char* title)
{
    game->show_notebook(true);
    notebook()->open_page(name, title);
}

ui::list_u* shop_test_t::list(ui::window_u* w, unsigned id) const
{
    // A missing window, a missing view and a view that is not a list all give null, so the cast is
    // made just on a checked type.
    ui::view_u* view = w ? w->get(id, false) : nullptr;
    return view && unit_system_t::inherits_from(view->get_descriptor(), &ui::list_u::unit_descriptor)
               ? static_cast<ui::list_u*>(view)
               : nullptr;
}

void shop_test_t::page_frame(ui::window_u* w, float seconds)
{
    frame(seconds);
    if (ui::handler_u* h = w ? w->get_handler() : nullptr)
        h->handler();
}

}  // namespace shop_test

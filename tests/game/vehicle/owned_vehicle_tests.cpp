// owned vehicle tests: wear, value, usability, add-ons, the accessory list, ticks, a save round trip and the sample templates
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/management/unit_loading.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_save.h"
#include "mvshared/bindery/bindery.h"
#include "tests/game/vehicle/owned_vehicle_classes.h"
#include "tests/mvcore/ufs/mem_file.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// Builds up one vehicle in a unit system and checks what it works out from its parts. Each test
// starts with a bare vehicle; the helpers fit accessories or point it at a definition, and the
// test reads the results back. The vehicle owns its accessories, while the definition belongs to
// the fixture and outlives it. Classes are registered before the first unit is made and
// unregistered only after the units are released and the garbage is cleaned. The last two tests
// work on files, one on a saved text and one on the sample data.
class owned_vehicle_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        // Static calls used later, such as find_unit(), are given no system, so this one is made
        // the default.
        usystem->set_default();
        bindery_t bindery(BINDERY_REGISTER);
        register_vehicle_data_units(bindery);
        // The list has the general classes before the ones built on them, such as
        // vehicle_accessory_u, then the complex accessory, then the engine.
        for (const unit_descriptor_t* type : morva_test::OWNED_VEHICLE_CLASSES)
            ASSERT_TRUE(bank->register_class(*type));
        m_vehicle.set(usystem->create_unit(vehicle_u::unit_descriptor));
        ASSERT_TRUE(m_vehicle);
    }
    void TearDown() override
    {
        // The vehicle goes before the definition it points at, and the garbage is cleaned while
        // the classes are still registered.
        m_vehicle.clear();
        m_definition.clear();
        unit_system_t::clean_garbage();
        for (const unit_descriptor_t* type : morva_test::OWNED_VEHICLE_CLASSES)
            bank->unregister_class(*type);
        bindery_t bindery(BINDERY_UNREGISTER);
        register_vehicle_data_units(bindery);
        mm_fixture_t::TearDown();
    }

    template <class T>
    T* make()
    {
        // The cast holds because the unit is made from T's own descriptor. The result has no owner
        // yet: the caller must hand it to a vehicle or an owner pointer.
        return static_cast<T*>(usystem->create_unit(T::unit_descriptor));
    }
    // Fits a new complex accessory of that wear and price.
    vehicle_complex_accessory_u* fit(float wear, uint32_t price = 0)
    {
        // An engine stands for any complex accessory here; callers get it back as the more general
        // type.
        auto* part = make<vehicle_engine_accessory_u>();
        part->wear = wear;
        part->price = price;
        // A fatal assertion cannot be used in a function that returns a value, so a refusal is
        // noted and the test goes on.
        EXPECT_TRUE(m_vehicle->add_accessory(part));
        return part;
    }
    vehicle_addon_accessory_u* fit_addon(uint32_t type, uint32_t price = 0)
    {
        auto* addon = make<vehicle_addon_accessory_u>();
        addon->addon_type = type;
        addon->price = price;
        EXPECT_TRUE(m_vehicle->add_accessory(addon));
        return addon;
    }
    // Gives the vehicle a definition of that class and price.
    template <class T = driveable_vehicle_data_u>
    T* define(uint32_t price)
    {
        T* definition = make<T>();
        definition->price = price;
        // The fixture owns the definition. A second call replaces the first definition, and the
        // next line points the vehicle at the new one.
        m_definition.set(definition);
        m_vehicle->permanent_vehicle_data.set(definition);
        return definition;
    }

    owner_ptr_t<vehicle_u> m_vehicle;
    owner_ptr_t<> m_definition;
};

// Wear starts at 0 and goes through the list in order, each complex accessory giving (wear so far
// + its own) / 2; the vehicle's own wear is added at the end. Later parts therefore weigh more:
// 0.8 then 0.2 gives 0.3, while 0.2 then 0.8 would give 0.45.
TEST_F(owned_vehicle_test_t, wear_halves_at_every_complex_accessory_and_adds_the_vehicles_own)
{
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.0f);
    EXPECT_TRUE(m_vehicle->is_usable());
    fit(0.8f);
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.4f);
    fit_addon(1);
    m_vehicle->add_accessory(make<vehicle_accessory_u>());
    // Had the two counted as parts without wear, two more halvings would have brought 0.4 down to
    // 0.1.
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.4f) << "plain accessories and add-ons are skipped";
    fit(0.2f);
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.3f);
    m_vehicle->trailer_wear = 0.25f;
    // Added in full and not halved: 0.3 + 0.25.
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.55f);
}

TEST_F(owned_vehicle_test_t, a_vehicle_is_usable_up_to_wear_0_9)
{
    // The limit itself is still usable. Values above 1 are let in, so wear is not taken to end
    // there.
    const struct {
        float wear;
        bool usable;
    } cases[] = {{0.0f, true}, {0.9f, true}, {0.9001f, false}, {1.5f, false}};
    for (const auto& c : cases) {
        // With no accessory fitted, this field is the vehicle's whole wear.
        m_vehicle->trailer_wear = c.wear;
        EXPECT_EQ(m_vehicle->is_usable(), c.usable) << c.wear;
    }
}

// The price is multiplied by two factors, 1 - odometer / 500000 and 1 - wear. For 100000 km and
// wear 0.5 that is 100000 x 0.8 x 0.5 = 40000. The result does not fall below 0, but negative wear
// raises it: -1 doubles the price.
TEST_F(owned_vehicle_test_t, the_value_falls_with_wear_and_mileage)
{
    define(100000);
    const struct {
        uint32_t odometer;
        float wear;
        uint32_t value;
    } cases[] = {
        {0, 0.0f, 100000},       {250000, 0.0f, 50000}, {500000, 0.0f, 0}, {4000000000u, 0.0f, 0},
        {0, 0.4f, 60000},        {100000, 0.5f, 40000}, {0, 1.0f, 0},      {0, 1.5f, 0},
        {0, -1.0f, 200000},
    };
    for (const auto& c : cases) {
        m_vehicle->odometer = c.odometer;
        m_vehicle->trailer_wear = c.wear;
        EXPECT_EQ(m_vehicle->get_value(), c.value) << c.odometer << " km, wear " << c.wear;
    }
    m_vehicle->odometer = 0;
    m_vehicle->trailer_wear = 0.0f;
    // Must not count: 0.9 km would take 0.225 off 125000, and the result would no longer be exact.
    m_vehicle->odometer_float_part = 0.9f;
    // Fitted without wear, so only the prices change: 100000 + 20000 + 5000.
    fit(0.0f, 20000);
    fit_addon(0, 5000);
    EXPECT_EQ(m_vehicle->get_value(), 125000u) << "every accessory's price adds";
    EXPECT_EQ(m_vehicle->price, 0u) << "the vehicle's own price is not part of it";
}

TEST_F(owned_vehicle_test_t, the_price_sum_is_limited_to_what_money_holds)
{
    define(4000000000u);
    fit(0.0f, 1000000000u);
    // The sum of 5000000000 does not fit 32 bits. It stops at the largest value instead of
    // wrapping round to 705032704.
    EXPECT_EQ(m_vehicle->get_value(), 4294967295u);
    m_vehicle->trailer_wear = 0.5f;
    // Shows the order of steps: the sum is limited first and wear applied after, which gives
    // 2147483647.5 with the fraction dropped. The other way round it would be 2500000000.
    EXPECT_EQ(m_vehicle->get_value(), 2147483647u);
}

TEST_F(owned_vehicle_test_t, an_accessory_is_fitted_once_and_removed_with_its_end)
{
    vehicle_complex_accessory_u* first = fit(0.1f);
    vehicle_addon_accessory_u* second = fit_addon(2);
    // A part already in the list and a null are both refused, and the count of 2 shows that the
    // list stays as it was.
    EXPECT_FALSE(m_vehicle->add_accessory(first));
    EXPECT_FALSE(m_vehicle->add_accessory(nullptr));
    EXPECT_EQ(m_vehicle->accessories.count(), 2u);

    // An extra reference keeps the pointer usable after the removal destroys the part, so that
    // is_alive() can still be asked. It is given back after the last use.
    ASSERT_TRUE(first->add_ref());
    EXPECT_TRUE(m_vehicle->remove_accessory(first));
    EXPECT_FALSE(first->is_alive()) << "a removed accessory is destroyed";
    ASSERT_EQ(m_vehicle->accessories.count(), 1u);
    EXPECT_EQ(m_vehicle->accessories.get(0), second) << "later entries move up";
    // The part is no longer in the list, so a second removal finds nothing.
    EXPECT_FALSE(m_vehicle->remove_accessory(first));
    first->release_ref();

    // Never fitted, so the test must own it. A refused removal must leave it alive.
    owner_ptr_t<vehicle_accessory_u> loose;
    loose.set(make<vehicle_accessory_u>());
    EXPECT_FALSE(m_vehicle->remove_accessory(loose.get()));
    EXPECT_TRUE(loose->is_alive());
}

TEST_F(owned_vehicle_test_t, setting_the_wear_reaches_complex_accessories_only)
{
    vehicle_complex_accessory_u* engine = fit(0.8f);
    // The hood counts as a complex accessory too, so the setting must reach more than the engine.
    auto* hood = make<vehicle_hood_accessory_u>();
    hood->wear = 0.6f;
    ASSERT_TRUE(m_vehicle->add_accessory(hood));
    fit_addon(3);
    m_vehicle->trailer_wear = 0.2f;
    m_vehicle->set_accessories_wear(0.0f);
    EXPECT_FLOAT_EQ(engine->wear, 0.0f);
    EXPECT_FLOAT_EQ(hood->wear, 0.0f);
    // With both parts at 0, all that remains is the vehicle's own 0.2, which the call left alone.
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.2f) << "the vehicle's own wear is no accessory's";
    m_vehicle->set_accessories_wear(0.5f);
    EXPECT_FLOAT_EQ(engine->wear, 0.5f);
    // Two parts at 0.5 give 0.25 and then 0.375, not 0.5, because the running value starts at 0.
    EXPECT_FLOAT_EQ(m_vehicle->get_wear(), 0.375f + 0.2f);
}

TEST_F(owned_vehicle_test_t, busy_ticks_count_down_to_0_and_never_wrap)
{
    m_vehicle->busy_ticks = 10;
    m_vehicle->decrease_ticks(3);
    EXPECT_EQ(m_vehicle->busy_ticks, 7u);
    m_vehicle->decrease_ticks(7);
    EXPECT_EQ(m_vehicle->busy_ticks, 0u);
    m_vehicle->busy_ticks = 5;
    // Plain unsigned subtraction of 4000000000 from 5 would wrap round to 294967301.
    m_vehicle->decrease_ticks(4000000000u);
    EXPECT_EQ(m_vehicle->busy_ticks, 0u);
    m_vehicle->decrease_ticks(1);
    EXPECT_EQ(m_vehicle->busy_ticks, 0u);
}

TEST_F(owned_vehicle_test_t, add_ons_are_found_by_type_among_add_ons_only)
{
    // The engine and the brakes are there to be passed over: they are no add-ons, so no type may
    // match them, type 0 included.
    fit(0.0f);
    m_vehicle->add_accessory(make<vehicle_brakes_accessory_u>());
    for (uint32_t type = 0; type < 4; ++type)
        EXPECT_FALSE(m_vehicle->has_addon(type)) << type;
    fit_addon(2);
    EXPECT_TRUE(m_vehicle->has_addon(2));
    EXPECT_FALSE(m_vehicle->has_addon(1));
}

TEST_F(owned_vehicle_test_t, the_sleeper_flag_comes_from_a_driveable_definition_only)
{
    EXPECT_FALSE(m_vehicle->get_driveable_data_flag()) << "no definition";
    // A trailer's definition is of another class, so the class must be checked before the flag is
    // read.
    define<trailer_vehicle_data_u>(0);
    EXPECT_FALSE(m_vehicle->get_driveable_data_flag());
    // Replaces the trailer definition with a driveable one, the default type of define().
    define(0)->sleeper = true;
    EXPECT_TRUE(m_vehicle->get_driveable_data_flag());
    // Changes the definition after it was assigned: the vehicle reads the flag on each call and
    // keeps no copy.
    static_cast<driveable_vehicle_data_u*>(m_definition.get())->sleeper = false;
    EXPECT_FALSE(m_vehicle->get_driveable_data_flag());
}

// Writes the unit and what it owns in the unit text format.
std::string save_text(unit_base_t* unit)
{
    fs_test::mem_file_t out("", "/vehicle.vkt");
    unit_save_t saver(out, UTM_OWNED);
    saver.add(unit);
    // Only noted as a failure, since the function returns a string; the caller checks that the
    // text is not empty.
    EXPECT_TRUE(saver.save(UPF_TEXT));
    return out.data;
}

TEST_F(owned_vehicle_test_t, a_vehicle_with_every_accessory_kind_writes_back_the_same_text)
{
    auto* gears = make<transmission_visual_data_u>();
    auto* longitudinal = make<pacejka_data_u>();
    auto* lateral = make<pacejka_data_u>();
    // The vehicle only links to these three units, so the test owns them. They must outlive the
    // cleared vehicle, and they have names so that the saved text can refer to them.
    owner_ptr_t<> held[3];
    held[0].set(gears);
    held[1].set(longitudinal);
    held[2].set(lateral);
    ASSERT_TRUE(gears->set_name("transmission.visual.test"));
    ASSERT_TRUE(longitudinal->set_name("pacejka.test_long"));
    ASSERT_TRUE(lateral->set_name("pacejka.test_lat"));
    // Lateral gets half of each longitudinal value, so a mix-up of the two links would change the
    // text.
    for (float a : {0.0f, 1.0f, 0.2f, 25.0f, 1.65f, 0.0f, 0.3f})
        longitudinal->a.append(a), lateral->a.append(a * 0.5f);
    driveable_vehicle_data_u* definition = define(90000);
    ASSERT_TRUE(definition->set_name("truck.test"));

    ASSERT_TRUE(m_vehicle->set_name("player.truck"));
    m_vehicle->odometer = 12345;
    m_vehicle->color = 0xFF2040C0u;
    m_vehicle->fuel = 0.75f;
    string_to_token(&m_vehicle->look, "default");
    m_vehicle->busy_ticks = 3;
    m_vehicle->trailer_wear = 0.125f;

    auto* plain = make<vehicle_accessory_u>();
    plain->name = "CB radio";
    plain->info.append(string_dyn_t<>("talk"));
    auto* engine = make<vehicle_engine_accessory_u>();
    engine->torque = 1500.0f;
    engine->wear = 0.25f;
    token_t token = 0;
    string_to_token(&token, "all");
    engine->suitable_vehicles.append(token);
    auto* brakes = make<vehicle_brakes_accessory_u>();
    auto* gearbox = make<vehicle_transmission_accessory_u>();
    // One negative and one positive ratio, so the sign has to survive the round trip as well.
    gearbox->ratios.append(-11.0f);
    gearbox->ratios.append(12.0f);
    gearbox->transmission_visual_data.set(gears);
    auto* wheels = make<vehicle_wheel_accessory_u>();
    wheels->pacejka_longitudinal.set(longitudinal);
    wheels->pacejka_lateral.set(lateral);
    auto* hood = make<vehicle_hood_accessory_u>();
    auto* addon = make<vehicle_addon_accessory_u>();
    addon->addon_type = 3;
    string_to_token(&addon->part_name, "spoiler");
    // The order matters: the add-on comes last and gets index 6, which the check of the written
    // name relies on.
    for (vehicle_accessory_u* part :
         std::vector<vehicle_accessory_u*>{plain, engine, brakes, gearbox, wheels, hood, addon})
        ASSERT_TRUE(m_vehicle->add_accessory(part));

    const std::string first = save_text(m_vehicle.get());
    ASSERT_FALSE(first.empty()) << messages.all();
    EXPECT_NE(first.find("vehicle : player.truck {"), std::string::npos) << first;
    EXPECT_NE(first.find("pacejka_lateral: pacejka.test_lat"), std::string::npos) << first;
    // The saved vehicle must be gone before the text is read into the same system, where the name
    // player.truck comes up again. The definition and the three held units stay.
    m_vehicle.clear();
    unit_system_t::clean_garbage();

    fs_test::mem_file_t in(first, "/vehicle.vkt");
    unit_load_t loader(in, *usystem);
    owner_ptr_t<> back(loader.load_tree_as(vehicle_u::unit_descriptor));
    ASSERT_TRUE(back) << messages.all();
    auto* vehicle = static_cast<vehicle_u*>(back.get());
    EXPECT_EQ(vehicle->accessories.count(), 7u);
    // The same address as before: the link was resolved by name to the living definition, not to a
    // second one.
    EXPECT_EQ(vehicle->permanent_vehicle_data.get(), definition);
    // Nameless accessories are written under their place in the file, not their address.
    EXPECT_EQ(save_text(vehicle), first);
    // The vehicle takes the first place in the file and its accessories the places 2 to 8, so
    // index 6 carries number 8.
    EXPECT_NE(first.find("accessories[6]: _nameless.0000.0008"), std::string::npos) << "seven owned accessories";
}

TEST_F(owned_vehicle_test_t, every_sample_template_loads_and_a_clone_can_be_fitted)
{
    dir_device_t data(string(test_path("MORVA_DATA_DIR")), true);
    ASSERT_TRUE(ufs_mount_device(&data, "/", 50));
    {
        // These arrays own what is loaded. They end with the inner block, so the units are
        // released before the last garbage cleaning and before the device is unmounted.
        unit_owner_array_t tyres, gears, templates;
        ASSERT_TRUE(load_filtered_unit_array(tyres, "/def/vehicle/pacejka/pacejka.vkt", nullptr));
        ASSERT_TRUE(load_filtered_unit_array(gears, "/def/economy/transmission_visual.vkt",
                                             &transmission_visual_data_u::unit_descriptor));
        // Comes after tyres and gears because wheel and transmission templates link to them, as
        // checked further down. The filter takes classes built on the accessory class as well.
        ASSERT_TRUE(load_filtered_unit_array(templates, "/def/economy/template_accessories.vkt",
                                             &vehicle_accessory_u::unit_descriptor))
            << messages.all();
        ASSERT_EQ(tyres.count(), 2u);
        for (const owner_ptr_t<>& tyre : tyres)
            EXPECT_GE(static_cast<pacejka_data_u*>(tyre.get())->a.count(), 7u);
        // One template at least of every class.
        for (const unit_descriptor_t* type : morva_test::OWNED_VEHICLE_CLASSES) {
            // The first two are no accessories, and the complex accessory is the common base of
            // the fitted kinds, so no template of its own is asked for.
            if (type == &vehicle_u::unit_descriptor || type == &pacejka_data_u::unit_descriptor ||
                type == &vehicle_complex_accessory_u::unit_descriptor)
                continue;
            unsigned found = 0;
            // Only an exact class counts here: an engine template does not stand in for a plain
            // accessory.
            for (const owner_ptr_t<>& item : templates)
                found += item->get_descriptor() == type;
            EXPECT_GE(found, 1u) << type->class_name->c_str();
        }
        for (const owner_ptr_t<>& item : templates) {
            if (item->get_descriptor() == &vehicle_wheel_accessory_u::unit_descriptor) {
                auto* wheels = static_cast<vehicle_wheel_accessory_u*>(item.get());
                EXPECT_NE(wheels->pacejka_longitudinal.get(), nullptr);
                EXPECT_NE(wheels->pacejka_lateral.get(), nullptr);
            }
            if (item->get_descriptor() == &vehicle_transmission_accessory_u::unit_descriptor) {
                EXPECT_NE(static_cast<vehicle_transmission_accessory_u*>(item.get())->transmission_visual_data.get(),
                          nullptr);
            }
        }

        // Found by name in the default unit system; it still belongs to the templates array and
        // must not be fitted itself.
        auto* engine = static_cast<vehicle_accessory_u*>(unit_system_t::find_unit("accessory.engine_300"));
        ASSERT_NE(engine, nullptr);
        // The copy has no owner until the vehicle takes it. It comes without a name, as the
        // template keeps its own.
        auto* copy = static_cast<vehicle_accessory_u*>(engine->clone());
        ASSERT_NE(copy, nullptr);
        EXPECT_TRUE(m_vehicle->add_accessory(copy));
        EXPECT_EQ(m_vehicle->accessories.get(0), copy);
        EXPECT_TRUE(copy->is_nameless());
        EXPECT_EQ(copy->price, engine->price);
        EXPECT_STREQ(copy->name.c_str(), engine->name.c_str());
        // Reaches the fitted copy only; shared state would show as wear 0.5 on the template.
        m_vehicle->set_accessories_wear(0.5f);
        EXPECT_FLOAT_EQ(static_cast<vehicle_complex_accessory_u*>(engine)->wear, 0.0f) << "the template stays new";
        // Clears the copy inside the block, while the template it came from is still loaded.
        m_vehicle.clear();
        unit_system_t::clean_garbage();
    }
    unit_system_t::clean_garbage();
    // The device is a local object, so it must be unmounted before the test function ends.
    ufs_unmount_device(&data);
}

}  // namespace

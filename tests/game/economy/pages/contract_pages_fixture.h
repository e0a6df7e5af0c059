// test support: a career of three companies in three cities with hired drivers, trucks and trailers, for the company and driver pages
#pragma once
#include <string>
#include <vector>

#include "game/economy/driver.h"
#include "game/economy/economy.h"
#include "game/economy/pages/company_page.h"
#include "game/management/item/item_data.h"
#include "game/ui/widgets/list.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_data.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/ui/zml/zml_escape.h"
#include "tests/game/ui/menus/notebook_fixture.h"

// acme at testville ships food and takes steel, riverworks at riverton takes food and
// ships steel, hillmart at hillcrest takes food; each allows three contracts. The
// headquarters is a garage at testville.
class contract_pages_test_t : public notebook_test::notebook_test_t {
protected:
    // Builds on the base fixture's world. Cargoes are made before companies because a company's
    // definition links to the cargo units it ships and takes.
    void SetUp() override
    {
        notebook_test_t::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the code below would go on with a half-built economy.
        if (HasFatalFailure())
            return;
        add_city("testville", "Testville", {0, 0, 0}, 600, 700);
        add_city("riverton", "Riverton", {10000, 0, 0}, 1400, 700);
        add_city("hillcrest", "Hillcrest", {0, 0, 20000}, 600, 1200);
        food = add_cargo("food", "Food");
        steel = add_cargo("steel", "Steel");
        acme = add_company("acme", "Acme", "testville", {food}, {steel});
        riverworks = add_company("riverworks", "Riverworks", "riverton", {steel}, {food});
        hillmart = add_company("hillmart", "Hillmart", "hillcrest", {}, {food});
        auto* hq = static_cast<morva::vehicle_garage_u*>(
            morva::unit_system_t::get_default()->create_unit(morva::vehicle_garage_u::unit_descriptor));
        hq->city_name = "testville";
        hq->open = true;
        economy->vehicle_pounds.resize(economy->vehicle_pounds.count() + 1);
        economy->vehicle_pounds.last().set(hq);
        // The headquarters is the same garage unit that was just appended to the economy's list,
        // not a second one.
        economy->base_hq_pound.set(hq);
        economy->bank->money_account = 100000;
    }

    static morva::token_t token(const char* text)
    {
        morva::token_t t = 0;
        morva::string_to_token(&t, morva::string(text));
        return t;
    }
    // A city at the world position and at its place on the interface map.
    void add_city(const char* name, const char* display, morva::vec3 at, float ui_x, float ui_y)
    {
        // The unit carries the prefixed name, such as "city.testville", while companies and the
        // headquarters refer to the city by the bare "testville".
        morva::city_data_u* city = make<morva::city_data_u>((std::string("city.") + name).c_str());
        city->city_name = display;
        city->ui_x = ui_x;
        city->ui_y = ui_y;
        add_city_item(name, at);
    }
    morva::cargo_permanent_u* add_cargo(const char* name, const char* display)
    {
        morva::cargo_permanent_u* cargo = make<morva::cargo_permanent_u>((std::string("cargo.permanent.") + name).c_str());
        cargo->name = display;
        cargo->price_coef = 1.0f;
        return cargo;
    }
    // Either cargo list may be empty, as hillmart's outgoing one is. The permanent unit holds the
    // name and cargoes; the company unit created after it holds the cities and ratings and links
    // back to it.
    morva::company_u* add_company(const char* name, const char* display, const char* city,
                                  std::vector<morva::cargo_permanent_u*> out, std::vector<morva::cargo_permanent_u*> in)
    {
        auto* definition = make<morva::company_permanent_u>((std::string("company.permanent.") + name).c_str());
        definition->name = display;
        for (morva::cargo_permanent_u* c : out) {
            // The array grows by one default element, and the link in that new last element is
            // then set.
            definition->out_cargo.resize(definition->out_cargo.count() + 1);
            definition->out_cargo.last().set(c);
        }
        for (morva::cargo_permanent_u* c : in) {
            definition->in_cargo.resize(definition->in_cargo.count() + 1);
            definition->in_cargo.last().set(c);
        }
        auto* company = static_cast<morva::company_u*>(
            morva::unit_system_t::get_default()->create_unit(morva::company_u::unit_descriptor));
        // EXPECT rather than ASSERT, because gtest's ASSERT macros need a function that returns
        // void. A failure is recorded and the helper carries on.
        EXPECT_TRUE(company->set_name((std::string("company.volatile.") + name).c_str()));
        company->permanent_data.set(definition);
        company->city_names.append(token(city));
        // The three contracts come from these two numbers: 0.75 / 0.25 = 3. Both are exact in
        // binary floating point, so the quotient has no rounding error.
        company->rating_per_contract = 0.25f;
        company->rating = 0.75f;
        economy->companies.resize(economy->companies.count() + 1);
        economy->companies.last().set(company);
        return company;
    }
    morva::driver_u* hire(const char* name, uint32_t age = 30, float quality = 0.5f)
    {
        auto* driver = static_cast<morva::driver_u*>(
            morva::unit_system_t::get_default()->create_unit(morva::driver_u::unit_descriptor));
        driver->name = name;
        driver->age = age;
        driver->quality = quality;
        // Each driver hired here gets the same id, which the driver page tests expect to see as
        // 007. Tell drivers apart by name or list position, not by id.
        driver->id = 7;
        EXPECT_TRUE(economy->player->hire_driver(driver));
        return driver;
    }
    // A truck or trailer of a new definition with that name, given to the player.
    morva::vehicle_u* give_vehicle(const char* definition_name, bool trailer, const char* suitable = nullptr)
    {
        // The two branches make different types, so both are cast to the shared base to give the
        // conditional one type. Each call makes its own definition, so two vehicles with the same
        // name don't share one.
        morva::base_vehicle_data_u* definition =
            trailer ? static_cast<morva::base_vehicle_data_u*>(make<morva::trailer_vehicle_data_u>())
                    : static_cast<morva::base_vehicle_data_u*>(make<morva::driveable_vehicle_data_u>());
        definition->name = definition_name;
        definition->preview = "box";
        // The suitable cargo is used for trailers only; for a truck the argument is ignored.
        if (trailer && suitable)
            static_cast<morva::trailer_vehicle_data_u*>(definition)->suitable_cargos.append(token(suitable));
        auto* vehicle = static_cast<morva::vehicle_u*>(
            morva::unit_system_t::get_default()->create_unit(morva::vehicle_u::unit_descriptor));
        vehicle->permanent_vehicle_data.set(definition);
        vehicle->look = token("blue");
        EXPECT_TRUE(trailer ? economy->player->add_trailer(vehicle) : economy->player->add_truck(vehicle));
        return vehicle;
    }
    // Fills the contract directly, without going through the pages' choosing. A null argument
    // leaves that place empty, which is how a test gets a slot to fill. The company must have room
    // for one more contract, since the last in its list is taken to be the new one.
    morva::contract_u* add_contract(morva::company_u* company, morva::driver_u* driver = nullptr,
                                    morva::vehicle_u* truck = nullptr, morva::vehicle_u* trailer = nullptr)
    {
        EXPECT_TRUE(company->add_contract());
        morva::contract_u* contract = company->contracts.get(company->contracts.count() - 1);
        contract->driver.set(driver);
        contract->truck.set(truck);
        contract->trailer.set(trailer);
        return contract;
    }
    // Compares by pointer and gives ~0u, which is no valid index, for a company not in the
    // economy.
    uint32_t index_of(const morva::company_u* company) const
    {
        for (unsigned i = 0; i < economy->companies.count(); ++i)
            if (economy->companies.get(i) == company)
                return i;
        return ~0u;
    }

    void open(const char* name)
    {
        game->show_notebook(true);
        notebook()->open_page(name, "");
    }
    // The cast is unchecked, so the id must belong to a list. A view that isn't found stays null
    // through the cast.
    morva::ui::list_u* list(morva::ui::window_u* w, unsigned id) const
    {
        return static_cast<morva::ui::list_u*>(w->get(id, false));
    }
    // The item zml of the list whose data is the value, or "<none>".
    std::string item_with_data(morva::ui::window_u* w, unsigned id, uint32_t data) const
    {
        morva::ui::list_u* l = list(w, id);
        for (unsigned i = 0; l && i < l->count(); ++i)
            if (l->item_data[i] == data)
                return l->item_zml[i].c_str();
        return "<none>";
    }
    // A view the window lacks counts as not shown, so a false result alone doesn't prove that the
    // id exists.
    bool shown(morva::ui::window_u* w, unsigned id) const
    {
        morva::ui::view_u* view = w->get(id, false);
        return view && view->is_shown();
    }
    bool active(morva::ui::window_u* w, unsigned id) const
    {
        morva::ui::view_u* view = w->get(id, false);
        return view && view->is_active();
    }

    // The text a marked-up label shows.
    static std::string plain(const std::string& zml)
    {
        // The unescaped text is copied into the returned std::string before this buffer goes out
        // of scope.
        morva::string_dyn_t<> out;
        morva::zml_unescape(&out, morva::string(zml.c_str()));
        return out.c_str();
    }

    // Set by SetUp and not deleted by the fixture. If SetUp fails fatally they stay unset, but
    // gtest then skips the test body.
    morva::cargo_permanent_u *food, *steel;
    morva::company_u *acme, *riverworks, *hillmart;
};

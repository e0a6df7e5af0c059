// truck shop test support: the notebook's career with a truck storage, accessory templates and a headquarters garage
#pragma once
#include <initializer_list>
#include <string>

#include "game/economy/vehicle_pound.h"
#include "game/vehicle/vehicle.h"
#include "game/vehicle/vehicle_accessory.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "game/ui/widgets/list.h"
#include "tests/game/ui/menus/notebook_fixture.h"

namespace shop_test {

// The notebook fixture with the world's truck storage and accessory templates made by the
// test, a headquarters garage, $200,000 in the bank and a fixed frame time.
class shop_test_t : public notebook_test::notebook_test_t {
protected:
    void SetUp() override;
    void TearDown() override;

    // A truck definition "truck.<token>" appended to the world's truck storage.
    morva::driveable_vehicle_data_u* add_truck_definition(const char* token, const char* name, uint32_t price,
                                                          bool sleeper = false);
    // An accessory template "accessory.<token>" of the class appended to the templates.
    template <class T>
    T* add_template(const char* token, const char* name, uint32_t price,
                    std::initializer_list<const char*> suits = {"all"})
    {
        T* unit = static_cast<T*>(add_template_of(T::unit_descriptor, token, name, price, suits));
        return unit;
    }
    // Gives the definition the body model "/vehicle/truck/<folder>/body.zmd" compiled from the
    // model source text (descriptor and geometry), the definition holding it.
    void give_model(morva::driveable_vehicle_data_u* definition, const char* folder, const std::string& source);
    morva::vehicle_accessory_u* add_template_of(const morva::unit_descriptor_t& type, const char* token,
                                                const char* name, uint32_t price,
                                                std::initializer_list<const char*> suits);
    // The sample set: a truck of 100,000 (sleeper) and one of 90,000; engines of 17,000
    // (listed first) and 14,000, gearboxes of 5,000 and 8,000, brakes of 2,000, tyres of 1,000:
    // the first truck with its first parts costs 125,000.
    void add_sample_shop();
    void open(const char* name, const char* title = "");
    morva::ui::list_u* list(morva::ui::window_u* w, unsigned id) const;
    // A frame of the seconds on the host's clock, then the window's per-frame step.
    void page_frame(morva::ui::window_u* w, float seconds = 0.05f);
    // A key pressed on the window's view.
    bool key(morva::ui::window_u* w, unsigned view, int code) { return act(w, view, morva::ui::act_key_down, code); }

    morva::vehicle_garage_u* hq = nullptr;
    morva::owner_ptr_t<morva::vehicle_storage_u> saved_storage;
};

}  // namespace shop_test

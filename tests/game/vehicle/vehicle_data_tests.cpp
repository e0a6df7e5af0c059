// vehicle definition tests: the sample storages, set-up from the model's locators with its messages, storages and cargos
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/management/unit_loading.h"
#include "game/scene/actor_cameras.h"
#include "mvshared/bindery/bindery.h"
#include "mvcore/strings/token.h"
#include "game/vehicle/sound_data.h"
#include "game/vehicle/interior_data.h"
#include "game/vehicle/vehicle_data.h"
#include "game/vehicle/vehicle_storage.h"
#include "tests/game/vehicle/vehicle_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// The camera classes registered while it lives.
struct camera_classes_t {
    // Tied to the object's lifetime, so a test that leaves early through a failed ASSERT still
    // unregisters the classes and the next test can register them.
    camera_classes_t()
    {
        bindery_t bindery(BINDERY_REGISTER);
        register_camera_units(bindery);
    }
    ~camera_classes_t()
    {
        bindery_t bindery(BINDERY_UNREGISTER);
        register_camera_units(bindery);
    }
};

// Each test writes small models and unit files, loads them into a storage and checks the
// definition and the exact error texts. The helpers keep a test to what it varies: the locators of
// the body, the wheel and the extra attribute lines.
class vehicle_data_test_t : public vehicle_fixture_t {
protected:
    void SetUp() override
    {
        vehicle_fixture_t::SetUp();
        // Two wheels alike but for the "bb" locator, from which the set-up takes the wheel radius.
        write_model("model/wheel", wheel_model(true));
        write_model("model/nobb", wheel_model(false));
        // A wheel whose "bb" has no height: no radius to turn by.
        modelc::model_t flat = wheel_model(true);
        // The "bb" is the last locator wheel_model puts in the first part, and its third
        // coordinate is the height read as radius.
        flat.parts[0].locators.back().position[2] = 0.0f;
        write_model("model/flatbb", flat);
    }

    // The error texts reported since the mark.
    std::vector<std::string> errors_since(size_t mark) const
    {
        // The mark is the size of the message list before the step under test; warnings and other
        // types after it are passed over.
        std::vector<std::string> out;
        for (size_t i = mark; i < messages.entries.size(); ++i)
            if (messages.entries[i].type == message_t::ERROR)
                out.push_back(messages.entries[i].text);
        return out;
    }
    // Writes a body model with these locators at "/model/<name>.zm*".
    void body(const std::string& name, const std::vector<std::string>& locators)
    {
        // The model's locators stand at places that follow from their index: number i lies at (i,
        // 0.5, i + 1) once loaded. The expected positions in the tests come from this.
        write_model("model/" + name, body_model(locators));
    }
    // A definition of the class named n, with the sample wheel, the given body and its
    // collision, the lod and further attribute lines.
    static std::string definition(const std::string& type, const std::string& body, const std::string& more = "",
                                  const std::string& unit = "def.one", const std::string& wheel = "wheel")
    {
        std::string text = type + " : " + unit + " {\n name: \"N\"\n";
        // Without a body both model and collision are left out; a test that needs one without the
        // other writes its text by hand.
        if (!body.empty())
            text += " model: \"/model/" + body + ".zmd\"\n collision: \"/model/" + body + ".zmc\"\n";
        text += " lod: \"/model/wheel.zmd\"\n rwheel_model: \"/model/" + wheel + ".zmd\"\n";
        // The front wheel is the good one whatever wheel was passed, so a bad wheel model is
        // tested at the rear.
        if (type == "driveable_vehicle_data")
            text += " fwheel_model: \"/model/wheel.zmd\"\n";
        return text + more + "}\n";
    }
    // Loads the unit file "/defs.vkt" into a new storage keeping the class.
    template <class T>
    T* load(const std::string& text)
    {
        // The same file is written anew for each call and the unit is called def.one unless told
        // otherwise, so the tests finish with one definition before they load the next.
        write_units("defs", text);
        vehicle_storage_u* storage = make_storage();
        // A definition whose set-up failed still counts and stays in the storage, which is how the
        // failure tests can look at it.
        EXPECT_EQ(unit_array_append_setup(storage, &T::unit_descriptor, "/defs.vkt"), 1u) << messages.all();
        return static_cast<T*>(storage->get(0));
    }
    // A failed set-up shows by its three main models being null. The definition must name a lod,
    // as that one has to remain.
    static void expect_disarmed(const base_vehicle_data_u* data)
    {
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(data->model, nullptr);
        EXPECT_EQ(data->collision, nullptr);
        EXPECT_EQ(data->rwheel_model, nullptr);
        EXPECT_NE(data->lod, nullptr) << "the lower-detail model stays";
    }
    static std::vector<std::string> rear(const std::vector<int>& numbers)
    {
        std::vector<std::string> names;
        for (int n : numbers)
            names.push_back("wheel_r_" + std::to_string(n));
        return names;
    }
    // The first list is taken by value, so the caller's own is not changed.
    static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b)
    {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
};

void expect_vec(const vec3& v, float x, float y, float z)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

// Loads the storages with the definitions they link to, in the order the links need, then checks
// the values read from them. The counts and positions here follow the sample data and change with
// it.
TEST_F(vehicle_data_test_t, the_sample_storages_load_with_their_wheels_hooks_and_links)
{
    unit_owner_array_t cameras, interiors, chassis, sounds, gears;
    // The cameras and interiors first: the truck definitions name them.
    camera_classes_t camera_classes;
    ASSERT_TRUE(load_filtered_unit_array(cameras, "/def/camera/camera_storage.vkt", &base_camera::unit_descriptor));
    ASSERT_TRUE(load_filtered_unit_array(interiors, "/vehicle/interior/interior_storage.vkt",
                                         &interior_data_u::unit_descriptor));
    EXPECT_EQ(interiors.count(), 1u);
    ASSERT_TRUE(load_unit_directory(chassis, &chasis_data_u::unit_descriptor, "/def/vehicle/chasis"));
    ASSERT_TRUE(load_unit_directory(sounds, &sound_group_data_u::unit_descriptor, "/def/vehicle/sound"));
    ASSERT_TRUE(load_filtered_unit_array(gears, "/def/economy/transmission_visual.vkt",
                                         &transmission_visual_data_u::unit_descriptor));
    EXPECT_EQ(chassis.count(), 2u);
    EXPECT_EQ(sounds.count(), 2u);
    EXPECT_EQ(gears.count(), 2u);

    // The count is what the storage must hold after loading. The order matters too: the checks
    // below pick loaded[0] to loaded[5] by their place in this table.
    struct {
        const char* path;
        const unit_descriptor_t* type;
        uint32_t count;
    } const storages[] = {
        {"/vehicle/truck/truck_storage.vkt", &driveable_vehicle_data_u::unit_descriptor, 3},
        {"/vehicle/trailer/trailer_storage.vkt", &trailer_vehicle_data_u::unit_descriptor, 3},
        {"/vehicle/trailer/trailer_traffic_storage.vkt", &trailer_vehicle_data_u::unit_descriptor, 1},
        {"/vehicle/ai/traffic_storage.vkt", &traffic_vehicle_data_u::unit_descriptor, 5},
        {"/vehicle/truck/traffic_storage.vkt", &traffic_vehicle_data_u::unit_descriptor, 1},
        {"/unit/police/police_vehicle.vkt", &driveable_vehicle_data_u::unit_descriptor, 1},
    };
    std::vector<owner_ptr_t<vehicle_storage_u>> loaded;
    for (const auto& s : storages) {
        // The storage is created inside the list, so it is already owned when the loading starts.
        loaded.emplace_back();
        loaded.back().set(usystem->create_unit(vehicle_storage_u::unit_descriptor));
        EXPECT_EQ(unit_array_append_setup(loaded.back().get(), s.type, s.path), s.count) << s.path;
    }
    // Counted from the first message, so an error from the cameras, interiors, chassis, sounds or
    // gears fails it as well.
    EXPECT_EQ(errors_since(0), std::vector<std::string>()) << messages.all();

    auto* truck = static_cast<driveable_vehicle_data_u*>(loaded[0]->get(0));
    ASSERT_NE(truck, nullptr);
    ASSERT_TRUE(truck->is_usable());
    ASSERT_NE(truck->fwheel_model, nullptr);
    ASSERT_EQ(truck->fwheel_positions.count(), 2u);
    ASSERT_EQ(truck->rwheel_positions.count(), 4u);
    // Positions keep the locator order, left wheel before right; index 3 below is the right wheel
    // of the second rear pair.
    expect_vec(truck->fwheel_positions[0], -1.05f, 0.5f, -2.5f);
    expect_vec(truck->rwheel_positions[3], 1.05f, 0.5f, 2.6f);
    EXPECT_FLOAT_EQ(truck->wheel_radius, 0.5f);
    expect_vec(truck->thook_position, 0.0f, 1.2f, 3.2f);
    expect_vec(truck->driver_pos, -0.5f, 2.3f, -2.4f);
    EXPECT_TRUE(truck->sleeper);
    EXPECT_EQ(truck->chasis_data.get(), unit_system_t::find_unit("chasis.boxtruck"));
    EXPECT_EQ(truck->sdata_int.get(), unit_system_t::find_unit("sound.truck_int"));
    EXPECT_EQ(truck->sdata_ext.get(), unit_system_t::find_unit("sound.truck_ext"));
    // Needed beside the comparisons above: if neither the link nor the named unit were found, both
    // would be null and compare equal.
    EXPECT_NE(truck->chasis_data.get(), nullptr);
    EXPECT_NE(truck->sdata_int.get(), nullptr);
    EXPECT_NE(truck->sdata_ext.get(), nullptr);
    token_t boxtruck = 0;
    ASSERT_TRUE(string_to_token(&boxtruck, "boxtruck"));
    EXPECT_EQ(truck->get_name_suffix(), boxtruck) << "the token accessories name";

    auto* trailer = static_cast<trailer_vehicle_data_u*>(loaded[1]->get(0));
    ASSERT_NE(trailer, nullptr);
    ASSERT_TRUE(trailer->is_usable());
    // The trailer's hook lies ahead of its origin, at negative z, while the truck's above lies
    // behind.
    expect_vec(trailer->hook, 0.0f, 1.2f, -5.2f);
    EXPECT_EQ(trailer->rwheel_positions.count(), 4u);
    EXPECT_FALSE(trailer->suitable_cargos.is_empty());
    EXPECT_TRUE(trailer->shop);

    // AI traffic: one car of ten slots in speed class 1 and four unlimited ones in class 2, an
    // attachable truck and a traffic trailer with a skin and an empty variant.
    for (unsigned s = 2; s <= 4; ++s)
        for (unsigned i = 0; i < loaded[s]->count(); ++i)
            EXPECT_TRUE(static_cast<base_vehicle_data_u*>(loaded[s]->get(i))->is_usable()) << s << "/" << i;
    for (unsigned i = 0; i < 5; ++i) {
        const auto* car = static_cast<traffic_vehicle_data_u*>(loaded[3]->get(i));
        EXPECT_NE(car->fwheel_model, nullptr) << i;
        // All bits set is what allowed_count holds when the file gives no limit.
        EXPECT_EQ(car->allowed_count, i == 0 ? 10u : 0xFFFFFFFFu) << i;
        EXPECT_EQ(car->speed_class, i == 0 ? 1u : 2u) << i;
    }
    EXPECT_TRUE(static_cast<traffic_vehicle_data_u*>(loaded[4]->get(0))->attachable);
    const auto* traffic_trailer = static_cast<trailer_vehicle_data_u*>(loaded[2]->get(0));
    EXPECT_FALSE(traffic_trailer->skins.is_empty());
    EXPECT_NE(traffic_trailer->empty_variant, token_t(0));

    auto* police = static_cast<driveable_vehicle_data_u*>(loaded[5]->get(0));
    ASSERT_NE(police, nullptr);
    ASSERT_TRUE(police->is_usable());
    EXPECT_EQ(police->fwheel_positions.count(), 2u);
    EXPECT_EQ(police->rwheel_positions.count(), 2u);
    EXPECT_FLOAT_EQ(police->wheel_radius, 0.35f);
    expect_vec(police->thook_position, 0.0f, 1.0f, 5.0f);
    EXPECT_EQ(police->chasis_data.get(), unit_system_t::find_unit("chasis.police"));
    // The definitions go while the cameras, interiors, chassis and sounds they link to are still
    // held.
    loaded.clear();
}

TEST_F(vehicle_data_test_t, rear_wheel_locators_are_counted_from_0_to_5_after_the_files_positions)
{
    // Gaps in the numbering are no matter: 0, 2 and 5 are found and counted as three wheels, which
    // cannot make pairs.
    body("odd", join(rear({0, 2, 5}), {"wheel_f_0", "wheel_f_1"}));
    body("six", rear({0, 1, 6}));
    size_t mark = messages.entries.size();
    auto* odd = load<traffic_vehicle_data_u>(definition("traffic_vehicle_data", "odd"));
    EXPECT_EQ(errors_since(mark), std::vector<std::string>{"Odd number (3) of rear wheels in model N."});
    // An odd number must not leave a half-built vehicle: the models are dropped so that it cannot
    // be used.
    expect_disarmed(odd);

    mark = messages.entries.size();
    auto* six = load<traffic_vehicle_data_u>(definition("traffic_vehicle_data", "six"));
    EXPECT_TRUE(errors_since(mark).empty()) << messages.all();
    ASSERT_EQ(six->rwheel_positions.count(), 2u) << "wheel_r_6 is never looked for";
    EXPECT_TRUE(six->is_usable());
    // Locator 1 of the body, so (1, 0.5, 2).
    expect_vec(six->rwheel_positions[1], 1.0f, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(six->wheel_radius, 0.45f);

    // The file's own positions come first and count with the model's.
    mark = messages.entries.size();
    // One position from the file and two from the model make three, so the check for pairs looks
    // at the sum and not at either source.
    auto* given = load<traffic_vehicle_data_u>(
        definition("traffic_vehicle_data", "six", " rwheel_positions: 1\n rwheel_positions[0]: (7, 8, 9)\n"));
    EXPECT_EQ(errors_since(mark), std::vector<std::string>{"Odd number (3) of rear wheels in model N."});
    EXPECT_EQ(given->rwheel_positions.count(), 3u);
    expect_disarmed(given);
    given = load<traffic_vehicle_data_u>(definition(
        "traffic_vehicle_data", "six",
        " rwheel_positions: 2\n rwheel_positions[0]: (7, 8, 9)\n rwheel_positions[1]: (-7, 8, 9)\n"));
    // Two and two make four. The file's positions keep indices 0 and 1, and the model's first
    // locator, (0, 0.5, 1), follows at 2.
    ASSERT_EQ(given->rwheel_positions.count(), 4u);
    EXPECT_TRUE(given->is_usable());
    expect_vec(given->rwheel_positions[0], 7.0f, 8.0f, 9.0f);
    expect_vec(given->rwheel_positions[2], 0.0f, 0.5f, 1.0f);
}

// Drives one loop over definitions that are each wrong in a known way and compares the whole list
// of errors, so an extra or missing message fails as well as a wrong one.
TEST_F(vehicle_data_test_t, each_setup_failure_reports_with_the_name_and_disarms_the_definition)
{
    body("good", join(rear({0, 1}), {"wheel_f_0", "wheel_f_1"}));
    body("one_rear", rear({3}));
    body("one_front", join(rear({0, 1}), {"wheel_f_0"}));
    // Front locator 4 is found although 2 and 3 are absent, which makes three front wheels.
    body("three_front", join(rear({0, 1}), {"wheel_f_0", "wheel_f_1", "wheel_f_4"}));
    // Written out because definition() gives the model and the collision together.
    const std::string no_collision = "traffic_vehicle_data : def.one {\n name: \"N\"\n model: \"/model/good.zmd\"\n"
                                     " lod: \"/model/wheel.zmd\"\n rwheel_model: \"/model/wheel.zmd\"\n}\n";
    // It has no collision either, yet just the rear wheel model is reported below: that check
    // comes first and ends the base set-up.
    const std::string no_rear = "traffic_vehicle_data : def.one {\n name: \"N\"\n model: \"/model/good.zmd\"\n"
                                " lod: \"/model/wheel.zmd\"\n}\n";
    // The lists also fix which checks go on after a failure. A missing model hides the missing
    // collision, since the base set-up stops at its first error. The front wheel model and the
    // trailer's hook are checked by the derived classes even then, so those cases give two errors,
    // the base class's first.
    const struct {
        std::string text;
        std::vector<std::string> errors;
    } cases[] = {
        {definition("traffic_vehicle_data", ""), {"No base model found: N"}},
        {no_rear, {"No rwheel model found: N"}},
        {no_collision, {"No collision found: N"}},
        {definition("traffic_vehicle_data", "one_rear"), {"Not enough (1) rear wheels in model N."}},
        {definition("traffic_vehicle_data", "good", "", "def.one", "nobb"),
         {"Missing bb bone in wheel. Model: N."}},
        {definition("traffic_vehicle_data", "good", "", "def.one", "flatbb"),
         {"The bb bone of the wheel of N gives the radius 0; a wheel needs one above 0."}},
        {definition("driveable_vehicle_data", "one_front"), {"Not enough (1) front wheels in model N."}},
        {definition("driveable_vehicle_data", "three_front"), {"Odd number (3) of front wheels in model N."}},
        // The front wheel model is checked whatever happened before.
        {"driveable_vehicle_data : def.one {\n name: \"N\"\n lod: \"/model/wheel.zmd\"\n}\n",
         {"No base model found: N", "Unable to load front wheel model for vehicle: N"}},
        {definition("trailer_vehicle_data", "one_rear"),
         {"Not enough (1) rear wheels in model N.", "Missing hook locator in model N."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const size_t mark = messages.entries.size();
        write_units("defs", c.text);
        vehicle_storage_u* storage = make_storage();
        // Loading by the base class accepts the traffic, driveable and trailer definitions of the
        // table alike. The result is 1 in the failing cases too: a bad set-up does not drop the
        // unit.
        ASSERT_EQ(unit_array_append_setup(storage, &base_vehicle_data_u::unit_descriptor, "/defs.vkt"), 1u)
            << messages.all();
        EXPECT_EQ(errors_since(mark), c.errors);
        expect_disarmed(static_cast<base_vehicle_data_u*>(storage->get(0)));
    }
}

TEST_F(vehicle_data_test_t, the_model_decides_the_hook_and_the_driver_only_where_it_has_a_locator)
{
    // The order gives the expected places: hook_t is number 4, driver 5 and hook 6, so they lie at
    // (4, 0.5, 5), (5, 0.5, 6) and (6, 0.5, 7).
    body("hooked", join(rear({0, 1}), {"wheel_f_0", "wheel_f_1", "hook_t", "driver", "hook"}));
    body("plain", join(rear({0, 1}), {"wheel_f_0", "wheel_f_1"}));
    // Both values differ from the locators' and from the fallback hook, so the results below show
    // which source won.
    const std::string given = " thook_position: (4, 4, 4)\n driver_pos: (1, 2, 3)\n";

    auto* hooked = load<driveable_vehicle_data_u>(definition("driveable_vehicle_data", "hooked", given));
    EXPECT_TRUE(hooked->is_usable()) << messages.all();
    expect_vec(hooked->thook_position, 4.0f, 0.5f, 5.0f);
    expect_vec(hooked->driver_pos, 5.0f, 0.5f, 6.0f);

    auto* plain = load<driveable_vehicle_data_u>(definition("driveable_vehicle_data", "plain", given));
    EXPECT_TRUE(plain->is_usable()) << messages.all();
    // Without a hook_t locator the hook falls back to a fixed (0, 1, 5); the (4, 4, 4) in the file
    // is not used.
    expect_vec(plain->thook_position, 0.0f, 1.0f, 5.0f);
    // The driver's place behaves otherwise: without a locator the file's value stays.
    expect_vec(plain->driver_pos, 1.0f, 2.0f, 3.0f);

    // A trailer reads the locator "hook" and not "hook_t", though this body has both.
    auto* trailer = load<trailer_vehicle_data_u>(definition("trailer_vehicle_data", "hooked"));
    EXPECT_TRUE(trailer->is_usable()) << messages.all();
    expect_vec(trailer->hook, 6.0f, 0.5f, 7.0f);
}

TEST_F(vehicle_data_test_t, optional_models_may_be_missing)
{
    body("good", rear({0, 1}));
    const size_t mark = messages.entries.size();
    // Neither lod nor front wheel model is named. A traffic vehicle may lack both without an
    // error, while a driveable one reports a missing front wheel model.
    write_units("defs",
                "traffic_vehicle_data : def.car {\n name: \"Car\"\n model: \"/model/good.zmd\"\n"
                " collision: \"/model/good.zmc\"\n rwheel_model: \"/model/wheel.zmd\"\n}\n");
    vehicle_storage_u* storage = make_storage();
    ASSERT_EQ(unit_array_append_setup(storage, &traffic_vehicle_data_u::unit_descriptor, "/defs.vkt"), 1u);
    auto* car = static_cast<traffic_vehicle_data_u*>(storage->get(0));
    EXPECT_TRUE(errors_since(mark).empty()) << messages.all();
    EXPECT_TRUE(car->is_usable());
    EXPECT_EQ(car->lod, nullptr);
    EXPECT_EQ(car->fwheel_model, nullptr);
    // These are the defaults, as the file sets neither: no limit on the number and speed class 1.
    EXPECT_EQ(car->allowed_count, 0xFFFFFFFFu);
    EXPECT_EQ(car->speed_class, 1u);
}

TEST_F(vehicle_data_test_t, a_storage_sets_up_only_what_it_appended_and_keeps_its_class)
{
    body("good", rear({0, 1}));
    // The first file mixes two classes; the storage asks for traffic vehicles, so the trailer must
    // not get in.
    write_units("first", definition("traffic_vehicle_data", "good", "", "def.first") +
                             definition("trailer_vehicle_data", "good", "", "def.other"));
    write_units("second", definition("traffic_vehicle_data", "good", "", "def.second"));
    vehicle_storage_u* storage = make_storage();
    EXPECT_EQ(unit_array_append_setup(storage, &traffic_vehicle_data_u::unit_descriptor, "/first.vkt"), 1u);
    // The result is the storage's total, not the number added: one from before and one new.
    EXPECT_EQ(unit_array_append_setup(storage, &traffic_vehicle_data_u::unit_descriptor, "/second.vkt"), 2u);
    for (unsigned i = 0; i < 2; ++i) {
        auto* data = static_cast<traffic_vehicle_data_u*>(storage->get(i));
        ASSERT_NE(data, nullptr);
        // The set-up appends the model's wheels to the list, so running it again on def.first
        // would leave four.
        EXPECT_EQ(data->rwheel_positions.count(), 2u) << "set up once";
    }
    EXPECT_EQ(unit_system_t::find_unit("def.other"), nullptr) << "units of another class are dropped";

    const size_t mark = messages.entries.size();
    // A file that cannot be opened leaves the storage as it was, and the total comes back
    // unchanged.
    EXPECT_EQ(unit_array_append_setup(storage, &traffic_vehicle_data_u::unit_descriptor, "/missing.vkt"), 2u);
    const std::vector<std::string> errors = errors_since(mark);
    ASSERT_FALSE(errors.empty());
    // Compares the last error, since opening the file may report something of its own before it.
    EXPECT_EQ(errors.back(), "load_filtered_unit_array() - Failed to open file (/missing.vkt)");
}

TEST_F(vehicle_data_test_t, links_name_their_class)
{
    // The list keeps the linked units alive while the definitions load. Passing no class keeps
    // units of both kinds.
    write_units("links", "sound_group_data : sound.g {\n}\nchasis_data : chasis.c {\n}\n");
    unit_owner_array_t linked;
    ASSERT_TRUE(load_filtered_unit_array(linked, "/links.vkt", nullptr));
    // A chassis link naming a sound group fails the whole file.
    write_units("defs", "driveable_vehicle_data : def.bad {\n chasis_data: sound.g\n}\n"
                        "driveable_vehicle_data : def.good {\n chasis_data: chasis.c\n}\n");
    vehicle_storage_u* storage = make_storage();
    // One wrong link costs the good definition in the same file as well, so the storage stays
    // empty.
    EXPECT_EQ(unit_array_append_setup(storage, &driveable_vehicle_data_u::unit_descriptor, "/defs.vkt"), 0u);
    EXPECT_TRUE(messages.has("The requested value 'sound.g' of the attribute 'chasis_data'")) << messages.all();
    EXPECT_EQ(unit_system_t::find_unit("def.good"), nullptr);
}

TEST_F(vehicle_data_test_t, cargo_names_resolve_to_cargo_units_and_a_missing_one_leaves_its_slot_empty)
{
    // The test's own references; they make the counts at the end exact. Plain units will do, since
    // the cargos are looked up by name.
    owner_ptr_t<> cargos[2];
    const char* names[2] = {"cargo.permanent.machinery", "cargo.permanent.food"};
    for (int i = 0; i < 2; ++i) {
        cargos[i].set(usystem->create_unit(unit_t::unit_descriptor));
        // A definition lists short names such as machinery, which resolve to units named
        // cargo.permanent.machinery.
        ASSERT_TRUE(static_cast<unit_t*>(cargos[i].get())->set_name(names[i]));
    }
    body("good", join(rear({0, 1}), {"hook"}));
    auto* trailer = load<trailer_vehicle_data_u>(definition(
        "trailer_vehicle_data", "good",
        " suitable_cargos: 3\n suitable_cargos[0]: machinery\n suitable_cargos[1]: x\n suitable_cargos[2]: food\n"));
    ASSERT_NE(trailer, nullptr);
    // Marked after loading: an unknown cargo is reported when the names are resolved, a step of
    // its own after set-up, so that the cargos may be loaded later than the trailers.
    const size_t mark = messages.entries.size();
    trailer->resolve_cargos();
    EXPECT_EQ(errors_since(mark), std::vector<std::string>{"[trailer_vehicle_data_u] Unable to find cargo x..."});
    // The unknown name keeps its slot as null, so index 2 still means the third name in the file.
    // Callers must expect null from get_cargo.
    ASSERT_EQ(trailer->get_cargo_count(), 3u);
    EXPECT_EQ(trailer->get_cargo(0), cargos[0].get());
    EXPECT_EQ(trailer->get_cargo(1), nullptr);
    EXPECT_EQ(trailer->get_cargo(2), cargos[1].get());
    // One reference is the test's and one the trailer's.
    EXPECT_EQ(cargos[0]->get_ref_count(), 2u) << "the trailer holds a counted reference";
    // Releasing the storage destroys the trailer in it, so its pointer must not be used after
    // this.
    m_storage.clear();
    EXPECT_EQ(cargos[0]->get_ref_count(), 1u) << "and lets it go with itself";
}

}  // namespace

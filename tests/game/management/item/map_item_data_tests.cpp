// map item tests: the city, road name and animated model definition units and their sample files
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/management/item/item_data.h"
#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "tests/game/management/item/map_item_fixture.h"
#include "tests/test_paths.h"

using namespace morva;

namespace {

// Checks that city, road and animated model units read from text carry the right values and hold
// exactly the resource references they should. A test hands a union path to load, or unit text to
// load_text, which writes a scratch file and goes through load as well. The resulting unit is then
// compared with the manager's view of its resources through refs and name_of. Both loaders give
// the unit to the caller, so clearing that pointer is how a test ends the unit's life and sees its
// references go.
class map_data_test_t : public map_item_fixture_t {
protected:
    // Loads the unit file at a union path and hands out its one unit.
    template <class T>
    owner_ptr_ret_t<T> load(const char* path)
    {
        auto_ptr_t<file_t> file(fs_open(string(path), FS_REALM_UFS));
        // The checks here are EXPECTs because gtest's ASSERT macros cannot be used in a function
        // that returns a value. A failure therefore comes back as a null pointer, and the caller
        // has to assert on it before using the unit.
        EXPECT_TRUE(file) << path;
        if (!file)
            return nullptr;
        unit_load_t loader(*file, *usystem);
        owner_ptr_ret_t<unit_base_t> unit = loader.load_tree_as(T::unit_descriptor);
        EXPECT_TRUE(unit) << path << "\n" << messages.all();
        // The cast is unchecked and relies on load_tree_as having been asked for T's own
        // descriptor.
        return owner_ptr_ret_t<T>(static_cast<T*>(unit.take()));
    }
    // Loads a unit file written into the scratch folder.
    template <class T>
    owner_ptr_ret_t<T> load_text(const std::string& text)
    {
        // Callers pass only the unit's own block; the file header and the outer braces are added
        // here. The file name is fixed, so a second text in one test takes the place of the first.
        write_file("unit.vkt", "VktNunit\n{\n" + text + "}\n");
        return load<T>("/unit.vkt");
    }
    unsigned refs(const char* path) const
    {
        // Gives 0 both for a path the manager does not know and for an item without references, so
        // a test for 0 holds whether or not the item has been dropped.
        c_item_t* item = manager->find(string(path));
        return item ? item->ref_count : 0;
    }
    std::string name_of(unit_base_t* resource) const
    {
        c_item_t* item = resource ? static_cast<resource_unit_u*>(resource)->get_item() : nullptr;
        return item ? item->get_name() : "(none)";
    }
};

// The last two rows guard the conversion to an integer: 1e30 times 500000 is far beyond the
// int64_t range and must stop at its maximum, and NaN must give 0. A plain cast of either would be
// undefined behaviour.
TEST_F(map_data_test_t, the_garage_price_is_the_coefficient_times_half_a_million)
{
    struct {
        float coef;
        int64_t price;
    } const cases[] = {
        {1.2f, 600000},
        {1.0f, 500000},
        {0.0f, 0},
        {-0.5f, -250000},
        {1.0e30f, std::numeric_limits<int64_t>::max()},
        {std::nanf(""), 0},
    };
    for (const auto& c : cases) {
        owner_ptr_t<city_data_u> city(make<city_data_u>());
        EXPECT_EQ(city->price_coef, 1.0f);
        city->price_coef = c.coef;
        EXPECT_EQ(city->get_garage_price(), c.price) << c.coef;
    }
}

TEST_F(map_data_test_t, a_city_obtains_its_shadow_map_once_and_lets_it_go_with_it)
{
    owner_ptr_t<city_data_u> plain(load_text<city_data_u>("city_data : city.plain {\n city_name: \"Plain\"\n}\n"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->get_shadow_map(), nullptr);
    // A city without a shadow map must not even create an item in the manager.
    EXPECT_EQ(manager->item_count(), 0u);

    owner_ptr_t<city_data_u> city(load_text<city_data_u>(
        "city_data : city.shady {\n city_name: \"Shady\"\n shadow_map: \"/map/shady.tga\"\n price_coef: 1.2\n}\n"));
    ASSERT_TRUE(city);
    ASSERT_NE(city->get_shadow_map(), nullptr);
    EXPECT_STREQ(city->get_shadow_map()->get_name(), "/map/shady.tga");
    EXPECT_EQ(refs("/map/shady.tga"), 1u);
    EXPECT_EQ(city->get_garage_price(), 600000);

    // A second post-load lets the earlier one go: still one reference.
    ASSERT_TRUE(city->_call_post_load());
    EXPECT_EQ(refs("/map/shady.tga"), 1u);

    city.clear();
    EXPECT_EQ(refs("/map/shady.tga"), 0u);
    EXPECT_TRUE(messages.entries.empty()) << messages.all();
}

TEST_F(map_data_test_t, a_shadow_map_the_manager_cannot_give_leaves_the_city_without_one)
{
    // An item that can take no further reference is refused by the manager.
    c_item_t* held = manager->obtain(5, string("/map/full.tga"), nullptr, 0);
    ASSERT_NE(held, nullptr);
    // The counter is at the top of its 32-bit range, where one more reference would wrap it to 0.
    held->ref_count = UINT32_MAX;
    owner_ptr_t<city_data_u> city(
        load_text<city_data_u>("city_data : city.full {\n shadow_map: \"/map/full.tga\"\n}\n"));
    ASSERT_TRUE(city);  // the load still succeeds
    EXPECT_EQ(city->get_shadow_map(), nullptr);
    EXPECT_TRUE(messages.has("The shadow map '/map/full.tga' of the city 'city.full' could not be had",
                             message_t::WARNING))
        << messages.all();
    // Puts back the single reference that obtain gave, so that the release below is the one that
    // brings the count to zero.
    held->ref_count = 1;
    held->release();
}

TEST_F(map_data_test_t, an_animated_model_ties_its_three_files_and_destroy_lets_them_go)
{
    owner_ptr_t<animated_model_data_u> data(load_text<animated_model_data_u>(
        "animated_model_data : anim_model.spinner {\n name: \"Spinner\"\n model: \"/model/s/s.zmd\"\n"
        " collision: \"/model/s/s.zmc\"\n animation: \"/model/s/spin.zma\"\n trigger_distance_sq: 400\n"
        " one_shot: true\n}\n"));
    ASSERT_TRUE(data);
    EXPECT_STREQ(data->name.c_str(), "Spinner");
    EXPECT_EQ(data->trigger_distance_sq, 400.0f);
    EXPECT_TRUE(data->one_shot);
    // Each tie has its own class, the collision's too although no loader reads ".zmc".
    ASSERT_NE(data->model, nullptr);
    ASSERT_NE(data->collision, nullptr);
    ASSERT_NE(data->animation, nullptr);
    // Comparing descriptor addresses checks the exact class, which a non-null pointer alone would
    // not show.
    EXPECT_EQ(data->model->get_descriptor(), &model_desc_u::unit_descriptor);
    EXPECT_EQ(data->collision->get_descriptor(), &model_coll_u::unit_descriptor);
    EXPECT_EQ(data->animation->get_descriptor(), &model_anim_u::unit_descriptor);
    for (const char* path : {"/model/s/s.zmd", "/model/s/s.zmc", "/model/s/spin.zma"})
        EXPECT_EQ(refs(path), 1u) << path;

    // The owner's release destroys the unit; its memory stays until the garbage is emptied.
    animated_model_data_u* dropped = data.get();
    // This extra reference must be taken before the owner lets go; it keeps the destroyed unit's
    // memory in place so that its fields can still be read below.
    ASSERT_TRUE(dropped->add_ref());
    data.clear();
    EXPECT_FALSE(dropped->is_alive());
    EXPECT_EQ(dropped->model, nullptr);
    EXPECT_EQ(dropped->collision, nullptr);
    EXPECT_EQ(dropped->animation, nullptr);
    EXPECT_TRUE(dropped->name.is_empty());
    for (const char* path : {"/model/s/s.zmd", "/model/s/s.zmc", "/model/s/spin.zma"})
        EXPECT_EQ(refs(path), 0u) << path;
    // Gives up the test's own hold, after which the unit's fields must not be touched.
    dropped->release_ref();
}

TEST_F(map_data_test_t, the_sample_definitions_load)
{
    dir_device_t data(string(test_path("MORVA_DATA_DIR")), true);
    // The sample folder is mounted at the root, so the definitions are reached by the same kind of
    // absolute path that the scratch files use.
    ASSERT_TRUE(ufs_mount_device(&data, "/", 50));
    struct {
        const char* file;
        const char* name;
        const char* city_name;
    } const cities[] = {
        {"/def/city/testville.vkt", "city.testville", "Testville"},
        {"/def/city/riverton.vkt", "city.riverton", "Riverton"},
        {"/def/city/hillcrest.vkt", "city.hillcrest", "Hillcrest"},
    };
    for (const auto& c : cities) {
        owner_ptr_t<city_data_u> city(load<city_data_u>(c.file));
        ASSERT_TRUE(city) << c.file;
        string_dyn_t<> name;
        city->get_name(&name);
        EXPECT_STREQ(name.c_str(), c.name);
        EXPECT_STREQ(city->city_name.c_str(), c.city_name);
        EXPECT_GT(city->price_coef, 0.0f) << c.file;
        // Follows from the positive coefficient only while that is large enough not to round down
        // to nothing: 0.000001 would give half a unit of money.
        EXPECT_GT(city->get_garage_price(), 0) << c.file;
        EXPECT_EQ(city->get_shadow_map(), nullptr);
    }
    for (const char* file : {"/def/road/route_1.vkt", "/def/road/route_2.vkt"}) {
        owner_ptr_t<road_data_u> road(load<road_data_u>(file));
        ASSERT_TRUE(road) << file;
        EXPECT_FALSE(road->road_name.is_empty()) << file;
        EXPECT_FALSE(road->ui_name.is_empty()) << file;
    }
    owner_ptr_t<animated_model_data_u> beacon(load<animated_model_data_u>("/def/animated_model/beacon.vkt"));
    ASSERT_TRUE(beacon);
    string_dyn_t<> name;
    beacon->get_name(&name);
    EXPECT_STREQ(name.c_str(), "anim_model.beacon");
    EXPECT_EQ(name_of(beacon->model), "/model/point/generic.zmd");
    EXPECT_EQ(name_of(beacon->animation), "/model/point/generic.zma");
    EXPECT_EQ(beacon->collision, nullptr);
    beacon.clear();
    // The device is a local variable, so it has to leave the file system before the test returns.
    ufs_unmount_device(&data);
}

}  // namespace

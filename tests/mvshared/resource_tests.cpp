// resource tests: loaders, the shared library's resource-tie handler and plain file loading
#include <gtest/gtest.h>

#include <vector>

#include "morvane/mm_manager.h"
#include "morvane/mm_plain.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/resource/resource_tie.h"
#include "platform/dl/dl.h"
#include "tests/mvcore/message_capture.h"
#include "tests/mvshared/resource_test_host.h"

using namespace morva;

namespace {

// A unit holding one resource and an array of them.
class holder_u : public unit_t {
    MV_UNIT_CLASS(holder_u, unit_t)
public:
    unit_base_t* tie = nullptr;
    array_dyn_t<unit_base_t*> ties;
};

}  // namespace

// The order fixes the indexes that tie_attr() and ties_attr() use: tie is 0 and ties is 1. A new
// attribute belongs at the end, or those two must change.
MV_UNIT_DEFINE(holder_u, MV_ATTR(tie, UA_RESOURCE, nullptr), MV_ATTR(ties, UA_RESOURCE_ARRAY, nullptr))

namespace {

// Runs the shared library's tie handler against the host's real manager. Three items with resource
// units serve as values, and one holder_u has the attributes that the handler changes. Tests
// follow the order in the array and the reference counts of the items.
struct resource_test_t : ::testing::Test {
    void SetUp() override
    {
        fs_init_roots();
        mvshared_init(plat::dl_program());
        holder_u::register_class(bank);
        usystem = new unit_system_t(bank);
        manager = test_host_mm_start(1 << 16);
        for (int i = 0; i < 3; ++i) {
            std::string name = "/r" + std::to_string(i);
            // The fixture keeps one reference to each item. That is the base for the counts in the
            // tests: a ref_count of 3 means two references from the holder's attributes.
            items[i] = manager->obtain(5, string(name.c_str()), &resource_unit_u::unit_descriptor, 0);
            resources[i] = items[i]->unit;
        }
        holder = static_cast<holder_u*>(usystem->create_unit(holder_u::unit_descriptor));
        holder->add_ref();
    }
    void TearDown() override
    {
        // The holder goes first, then the fixture's references, then the host, because "mm" frees
        // only what nobody holds. Garbage units are cleaned up while the unit system still exists,
        // and the library shuts down after that.
        holder->release_owned();
        for (c_item_t* item : items)
            item->release();
        test_host_mm_stop();
        unit_system_t::clean_garbage();
        delete usystem;
        mvshared_shutdown();
        fs_shutdown_roots();
    }
    unit_resource_tie_t& handler() { return *unit_resource_tie_t::current(); }
    const unit_attribute_t* tie_attr() { return &holder_u::unit_attributes[0]; }
    const unit_attribute_t* ties_attr() { return &holder_u::unit_attributes[1]; }
    // A copy as a std::vector, so that one comparison checks length and order together.
    std::vector<unit_base_t*> ties() { return std::vector<unit_base_t*>(holder->ties.begin(), holder->ties.end()); }

    unit_bank_t bank;
    unit_system_t* usystem = nullptr;
    mm_manager_t* manager = nullptr;
    c_item_t* items[3] = {};
    unit_base_t* resources[3] = {};
    holder_u* holder = nullptr;
    message_capture_t messages;
};

}  // namespace

TEST(resource_tie_install, init_installs_the_shared_handler_and_shutdown_the_default)
{
    mvshared_init(plat::dl_program());
    EXPECT_NE(dynamic_cast<mvshared_resource_tie_t*>(unit_resource_tie_t::current()), nullptr);
    mvshared_shutdown();
    // Must come before the cast below: casting a null pointer also gives null, so a missing
    // handler would pass for the default one.
    ASSERT_NE(unit_resource_tie_t::current(), nullptr);
    EXPECT_EQ(dynamic_cast<mvshared_resource_tie_t*>(unit_resource_tie_t::current()), nullptr);
}

TEST(resource_loader, detects_its_extension_ignoring_case)
{
    resource_loader_t loader(".mat", nullptr);
    for (const char* yes : {".mat", ".MAT", ".Mat"})
        EXPECT_TRUE(loader.detect_resource(string("/a"), string(yes))) << yes;
    // The whole extension has to match; one letter more or less is refused.
    for (const char* no : {".mats", ".ma", ""})
        EXPECT_FALSE(loader.detect_resource(string("/a"), string(no))) << no;
}

TEST_F(resource_test_t, append_prepend_and_remove_follow_their_index_rules)
{
    unit_base_t* a = resources[0];
    unit_base_t* b = resources[1];
    unit_base_t* c = resources[2];
    EXPECT_FALSE(handler().remove_value(holder, ties_attr(), UNIT_INDEX_END));  // empty
    // An index must name an existing element, so 0 is refused while the array is empty.
    // UNIT_INDEX_END has no such condition and works on an empty array when appending.
    EXPECT_FALSE(handler().append_value(holder, ties_attr(), 0, a));            // index = size
    EXPECT_TRUE(ties().empty());
    EXPECT_TRUE(handler().append_value(holder, ties_attr(), UNIT_INDEX_END, a));
    // Appending at an index puts the value behind that element, while prepending puts it in front.
    // With {c, a, b}, appending b at 0 gives {c, b, a, b}.
    EXPECT_TRUE(handler().append_value(holder, ties_attr(), 0, b));
    EXPECT_EQ(ties(), (std::vector<unit_base_t*>{a, b}));
    EXPECT_TRUE(handler().prepend_value(holder, ties_attr(), 0, c));
    EXPECT_EQ(ties(), (std::vector<unit_base_t*>{c, a, b}));
    EXPECT_TRUE(handler().append_value(holder, ties_attr(), 0, b));  // after the first
    EXPECT_EQ(ties(), (std::vector<unit_base_t*>{c, b, a, b}));
    // One reference from the fixture and one for each of the two places where b stands in the
    // array. A resource listed twice is counted twice.
    EXPECT_EQ(items[1]->ref_count, 3u);
    EXPECT_TRUE(handler().remove_value(holder, ties_attr(), UNIT_INDEX_END));
    EXPECT_EQ(ties(), (std::vector<unit_base_t*>{c, b, a}));
    EXPECT_EQ(items[1]->ref_count, 2u);
    // The array has three elements, so 3 is one past the last index and is refused for removing as
    // well as for prepending.
    EXPECT_FALSE(handler().remove_value(holder, ties_attr(), 3));
    EXPECT_FALSE(handler().prepend_value(holder, ties_attr(), 3, a));
    handler().destroy_array(holder, ties_attr());
    EXPECT_TRUE(ties().empty());
    for (c_item_t* item : items)
        EXPECT_EQ(item->ref_count, 1u);
}

TEST_F(resource_test_t, setting_the_same_resource_keeps_the_count)
{
    EXPECT_TRUE(handler().set_value(holder, tie_attr(), resources[0]));
    EXPECT_EQ(items[0]->ref_count, 2u);
    // Setting the value it already has must neither add a reference nor drop one: the fixture's
    // and the attribute's remain.
    EXPECT_TRUE(handler().set_value(holder, tie_attr(), resources[0]));
    EXPECT_EQ(items[0]->ref_count, 2u);
    EXPECT_TRUE(handler().set_value(holder, tie_attr(), resources[1]));
    EXPECT_EQ(items[0]->ref_count, 1u);
    EXPECT_EQ(items[1]->ref_count, 2u);
    string_fixed_t<64> name;
    EXPECT_TRUE(handler().get_resource_name(&name, resources[1]));
    EXPECT_STREQ(name.c_str(), "/r1");
    EXPECT_TRUE(handler().check_resource(resources[1]));
    // The holder is a unit too, but not a resource, and the handler tells them apart.
    EXPECT_FALSE(handler().check_resource(holder));
    handler().destroy_value(holder, tie_attr());
    EXPECT_EQ(items[1]->ref_count, 1u);
}

TEST_F(resource_test_t, load_resource_asks_the_host_by_name)
{
    string name("/r2");
    // The item exists already, so the name leads to the fixture's own unit and no second one is
    // made.
    EXPECT_EQ(handler().load_resource(&name, holder, tie_attr()), resources[2]);
}

TEST_F(resource_test_t, load_resource_creates_the_class_its_domain_requires)
{
    // Only the fall-back loader (plain files) knows ".zzz"; the domain's class wins.
    const unit_attr_t<UA_RESOURCE> domain = {{&resource_unit_u::unit_descriptor, 0}};
    // A copy, because the attribute table belongs to the class and is shared; changing the domain
    // there would reach every other test.
    unit_attribute_t attr = *tie_attr();
    attr.domain = &domain;
    string name("/typed.zzz");
    unit_base_t* resource = handler().load_resource(&name, holder, &attr);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->get_descriptor(), &resource_unit_u::unit_descriptor);
    handler().unload_resource(resource, holder, &attr);
    // A class the manager cannot create leaves the choice to the loaders.
    const unit_attr_t<UA_RESOURCE> abstract = {{&unit_t::unit_descriptor, 0}};
    attr.domain = &abstract;
    // Needs another name than the first half, so that the class found below cannot come from the
    // item made there.
    string other("/other.zzz");
    resource = handler().load_resource(&other, holder, &attr);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->get_descriptor(), &plain_u::unit_descriptor);
    handler().unload_resource(resource, holder, &attr);
}

TEST_F(resource_test_t, plain_load_of_a_missing_file_reports_and_gives_nothing)
{
    // This obtain only makes the item, which is why it succeeds without a file. The load is then
    // called directly, and its failure must leave the item without valid memory.
    c_item_t* item = manager->obtain(5, string("/nope.bin"), &plain_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ufs_plain_load(item), nullptr);
    EXPECT_TRUE(messages.has("[ld] failed to open /nope.bin"));
    EXPECT_FALSE(item->has(CI_MEM_VALID));
    item->release();
}

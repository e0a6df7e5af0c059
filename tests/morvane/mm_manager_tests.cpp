// resource manager tests: obtaining by kind, loaders and the type guess, free operations, compaction, listings
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "morvane/mm_manager.h"
#include "morvane/mm_plain.h"
#include "host_api/host_api_exports.h"
#include "mvshared/process/vprocess.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "tests/mvcore/message_capture.h"

using namespace morva;

namespace {

// A resource whose data are written by the test and which records moves.
class probe_u : public resource_unit_u {
    MV_UNIT_CLASS(probe_u, resource_unit_u)
public:
    // Static, so the moves of all probes land in one list in the order they happen; SetUp clears
    // it for each test.
    static std::vector<std::pair<void*, void*>> moves;
    // Takes its 100 bytes from the manager's pool and reads no file, so the .probe names used
    // below need not exist on disk. A null block makes the load fail. The 0x5a filling lets a test
    // see whether the contents survived a move.
    bool load_memory() override
    {
        void* data = m_item->manager->alloc_data(m_item, 100);
        if (data)
            memset(data, 0x5a, 100);
        return data != nullptr;
    }
    void post_move(void* old_data, void* new_data) override { moves.push_back({old_data, new_data}); }
};
std::vector<std::pair<void*, void*>> probe_u::moves;

// Adds no behaviour; it exists to have a descriptor of its own, derived from that of probe_u, for
// the class checks and the loader order.
class special_probe_u : public probe_u {
    MV_UNIT_CLASS(special_probe_u, probe_u)
};

}  // namespace

MV_UNIT_DEFINE(probe_u)
MV_UNIT_DEFINE(special_probe_u)

namespace {

// Plain resources hold the host's "mm" process while bound. The manager under test is
// not that process's, so a process of that name stands in the scheduler for the holds.
struct mm_hold_target_t : vprocess_t {
    mm_hold_target_t() : vprocess_t(0)
    {
        set_name("mm");
        process_add(this, nullptr);
    }
};

// Creates the process on the first call and returns its present hold count. The object stays for
// the rest of the run and is shared by the tests, so callers compare with an earlier reading
// instead of expecting zero.
int mm_holds()
{
    static mm_hold_target_t* target = new mm_hold_target_t;
    return target->hold_count;
}

// Each test gets its own folder, mounted as the root, and its own chain of unit bank, unit system,
// manager and pool. SetUp builds these in order of dependence, and TearDown empties the manager
// before it takes them apart.
struct mm_manager_test_t : ::testing::Test {
    void SetUp() override
    {
        // Called for its side effect: the "mm" process has to exist before a plain resource is
        // bound.
        mm_holds();
        // mkdtemp writes the final name into this buffer, so it must be a writable array and not a
        // string literal.
        char pattern[] = "/tmp/mm_manager_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        fs_init_roots();
        device = new dir_device_t(string(folder.c_str()), false);
        ASSERT_TRUE(ufs_mount_device(device, string("/"), 50));
        // The classes are registered before the unit system is built over the bank and before an
        // obtain needs one of them.
        resource_unit_u::register_class(bank);
        plain_u::register_class(bank);
        probe_u::register_class(bank);
        special_probe_u::register_class(bank);
        usystem = new unit_system_t(bank);
        manager = new mm_manager_t;
        manager->set_usystem(usystem);
        // The pool works inside this 1 MiB buffer, so the vector must keep its size and address
        // until the manager is deleted.
        memory.resize(1 << 20);
        ASSERT_TRUE(manager->pool().add_pool(memory.data(), memory.size()));
        ASSERT_TRUE(manager->register_loader(&fallback));
        probe_u::moves.clear();
    }
    void TearDown() override
    {
        // Data copies go first and the items after them, since an item can be dropped only when
        // nothing holds it. This has to happen while the loader, the pool and the unit system
        // still exist.
        manager->hw_free_all(-1, nullptr);
        manager->mem_free_all(-1, nullptr);
        manager->remove_unreferenced(-1, nullptr);
        manager->unregister_loader(&fallback);
        delete manager;
        // Released units wait on a garbage list, so they are freed here while the unit system they
        // came from is still alive.
        unit_system_t::clean_garbage();
        delete usystem;
        // Unmounted before it is deleted, so the file system is not left with a dangling device.
        ufs_unmount_device(device);
        delete device;
        fs_shutdown_roots();
        std::string command = "rm -rf " + folder;
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // Binary mode keeps the bytes as given. The temporary stream is closed at the end of the
    // statement, so the file is complete when this returns.
    void write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder + "/" + name, std::ios::binary) << text;
    }

    std::string folder;
    dir_device_t* device = nullptr;
    unit_bank_t bank;
    unit_system_t* usystem = nullptr;
    mm_manager_t* manager = nullptr;
    std::vector<char> memory;
    plain_loader_t fallback;
    message_capture_t messages;
};

}  // namespace

// Kind 5 shares by name: a second request returns the same item with one more reference.
// CI_NOT_SHARED makes a separate item which a search by name does not return, so find() still
// gives the first one.
TEST_F(mm_manager_test_t, kind_5_twice_counts_two_and_unshared_gives_a_new_item)
{
    c_item_t* a = manager->obtain(5, string("/a.probe"), &probe_u::unit_descriptor, 0);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(manager->obtain(5, string("/a.probe"), &probe_u::unit_descriptor, 0), a);
    EXPECT_EQ(a->ref_count, 2u);
    c_item_t* b = manager->obtain(5, string("/a.probe"), &probe_u::unit_descriptor, CI_NOT_SHARED);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(b, a);
    EXPECT_EQ(manager->find(string("/a.probe")), a);
    b->release();  // an unshared item goes with its last reference
    EXPECT_EQ(manager->item_count(), 1u);
    a->release();
    a->release();
}

// Kind 4 does not share. The item is stored under the name "anonymous" instead of the requested
// path, so a search for the path finds nothing, and both items are gone after their single
// release.
TEST_F(mm_manager_test_t, anonymous_kind_gives_a_new_item_each_time)
{
    c_item_t* a = manager->obtain(4, string("/x.probe"), &probe_u::unit_descriptor, 0);
    c_item_t* b = manager->obtain(4, string("/x.probe"), &probe_u::unit_descriptor, 0);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b);
    EXPECT_STREQ(a->get_name(), "anonymous");
    EXPECT_EQ(manager->find(string("/x.probe")), nullptr);
    a->release();
    b->release();
    EXPECT_EQ(manager->item_count(), 0u);
}

// With no class given, the loaders decide. No loader here is registered for ".bin", so the
// fallback supplies the plain class, and kind 7 returns the item with its data loaded and a
// reference held.
TEST_F(mm_manager_test_t, unknown_extension_gets_the_file_bytes_through_the_fallback)
{
    write("data.bin", "hello pool");
    // A baseline, because the process and its count outlive the single test.
    const int holds = mm_holds();
    c_item_t* item = manager->obtain(7, string("/data.bin"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->unit->get_descriptor()->class_name->c_str(), "plain");
    ASSERT_TRUE(item->has(CI_MEM_VALID));
    // data_size is the file's exact length, 10 bytes here, without a terminator or the pool's
    // rounding.
    EXPECT_EQ(std::string(static_cast<char*>(item->data), item->data_size), "hello pool");
    EXPECT_EQ(mm_holds(), holds + 1);
    item->release();
    // The release gives up the reference; freeing the unreferenced memory and removing the item
    // then end the hold on "mm".
    manager->mem_free_unreferenced(-1, nullptr);
    manager->remove_unreferenced(-1, nullptr);
    EXPECT_EQ(manager->item_count(), 0u);
    EXPECT_EQ(mm_holds(), holds);
}

// The two kinds treat a failed load differently: kind 3 gives back null and drops the item it had
// begun, while kind 2 still returns the item and reports the failure as a warning.
TEST_F(mm_manager_test_t, kind_3_for_an_unreadable_file_returns_null_and_leaves_no_item)
{
    EXPECT_EQ(manager->obtain(3, string("/missing.bin"), nullptr, 0), nullptr);
    EXPECT_TRUE(messages.has("[ld] failed to open /missing.bin"));
    EXPECT_EQ(manager->item_count(), 0u);
    // Kind 2 keeps the item and warns.
    c_item_t* item = manager->obtain(2, string("/missing.bin"), nullptr, 0);
    EXPECT_NE(item, nullptr);
    EXPECT_TRUE(messages.has("[mem] Caching of the resource '/missing.bin' failed.", message_t::WARNING));
}

TEST_F(mm_manager_test_t, last_registered_loader_wins_and_a_65th_is_refused)
{
    resource_loader_t first(".probe", &probe_u::unit_descriptor);
    // The upper-case extension still has to match "/a.probe", so the comparison ignores case; this
    // loader wins because it was registered later.
    resource_loader_t second(".PROBE", &special_probe_u::unit_descriptor);
    ASSERT_TRUE(manager->register_loader(&first));
    ASSERT_TRUE(manager->register_loader(&second));
    // The same object is refused a second time, so one unregister call is enough to remove it.
    EXPECT_FALSE(manager->register_loader(&second));
    EXPECT_TRUE(messages.has("[mem] Attemp to register a resource loader for second time."));
    c_item_t* item = manager->obtain(1, string("/a.probe"), nullptr, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->unit->get_descriptor(), &special_probe_u::unit_descriptor);

    std::vector<resource_loader_t*> more;
    // Loops on the manager's count instead of a fixed number, since the loaders registered before
    // this already take up places.
    while (manager->loader_count() < MM_LOADERS_MAX) {
        more.push_back(new resource_loader_t(".x", &probe_u::unit_descriptor));
        ASSERT_TRUE(manager->register_loader(more.back()));
    }
    resource_loader_t extra(".y", &probe_u::unit_descriptor);
    EXPECT_FALSE(manager->register_loader(&extra));
    EXPECT_TRUE(messages.has("[mem] Tried to register too many resource loaders at once (already 64 of them)."));
    // A refused loader must not be left marked as registered.
    EXPECT_EQ(extra.registered, 0);
    // Unregistered before deletion, because the manager keeps pointers to the loader objects.
    for (resource_loader_t* loader : more) {
        EXPECT_TRUE(manager->unregister_loader(loader));
        delete loader;
    }
    EXPECT_TRUE(manager->unregister_loader(&first));
    EXPECT_FALSE(manager->unregister_loader(&first));
    EXPECT_TRUE(messages.has("[mem] Attempt to unregister a resource loader for second time."));
    EXPECT_TRUE(manager->unregister_loader(&second));
}

// A request names the class it expects. The item's class may be that one or derived from it;
// otherwise the request returns null and must leave the item as it was.
TEST_F(mm_manager_test_t, a_resource_of_another_class_is_not_handed_out)
{
    c_item_t* item = manager->obtain(5, string("/a.probe"), &probe_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    // A derived class is accepted, an unrelated one is not.
    EXPECT_EQ(manager->obtain(1, string("/a.probe"), &resource_unit_u::unit_descriptor, 0), item);
    EXPECT_EQ(manager->obtain(5, string("/a.probe"), &special_probe_u::unit_descriptor, CI_IMM_DESTROY), nullptr);
    EXPECT_TRUE(messages.has("[mem] The resource '/a.probe' type 'probe' does not match the expected 'special_probe'!"));
    // The failed request added neither a reference nor its CI_IMM_DESTROY flag to the shared item.
    EXPECT_EQ(item->ref_count, 1u);
    EXPECT_FALSE(item->has(CI_IMM_DESTROY));
    item->release();
}

// Kind 7 holds a reference, while kinds 1 and 3 return an item without one. That difference
// decides which items the calls below may drop.
TEST_F(mm_manager_test_t, free_operations_keep_referenced_and_fixed_items)
{
    c_item_t* held = manager->obtain(7, string("/held.probe"), &probe_u::unit_descriptor, 0);
    c_item_t* cached = manager->obtain(3, string("/cached.probe"), &probe_u::unit_descriptor, 0);
    ASSERT_TRUE(held && cached);
    EXPECT_TRUE(cached->has(CI_MEM_VALID));
    manager->mem_free_unreferenced(-1, nullptr);
    EXPECT_TRUE(held->has(CI_MEM_VALID));
    // Without its memory copy nobody keeps the unreferenced item.
    EXPECT_EQ(manager->find(string("/cached.probe")), nullptr);
    c_item_t* empty = manager->obtain(1, string("/empty.probe"), &probe_u::unit_descriptor, 0);
    ASSERT_NE(empty, nullptr);
    manager->remove_unreferenced(-1, nullptr);
    EXPECT_EQ(manager->find(string("/empty.probe")), nullptr);
    // mem_free_all takes the data even of a referenced item, so here it is fix() and not the
    // reference that protects it. After unfix() the same call succeeds.
    held->fix();
    manager->mem_free_all(-1, nullptr);
    EXPECT_TRUE(held->has(CI_MEM_VALID));
    held->unfix();
    manager->mem_free_all(-1, nullptr);
    EXPECT_FALSE(held->has(CI_MEM_VALID));
    held->release();
}

// Five items lie in the pool. Unloading 0 and 2 opens gaps, item 1 is free to slide into the first
// one, and items 3 and 4 must stay put, one because it is fixed and the other because it is busy.
TEST_F(mm_manager_test_t, compaction_moves_item_data_and_leaves_fixed_or_busy_items)
{
    c_item_t* items[5];
    for (int i = 0; i < 5; ++i) {
        std::string name = "/i" + std::to_string(i) + ".probe";
        items[i] = manager->obtain(7, string(name.c_str()), &probe_u::unit_descriptor, 0);
        ASSERT_NE(items[i], nullptr);
    }
    items[3]->fix();
    items[4]->flags |= CI_BUSY;
    void* fixed_at = items[3]->data;
    void* busy_at = items[4]->data;
    // This drops the data and not the item: the references remain, so the loop at the end can
    // release all five.
    items[0]->unit->unload_memory();
    items[2]->unit->unload_memory();
    manager->pool().compact(SIZE_MAX);
    EXPECT_EQ(items[3]->data, fixed_at);
    EXPECT_EQ(items[4]->data, busy_at);
    ASSERT_FALSE(probe_u::moves.empty());
    EXPECT_EQ(probe_u::moves[0].second, items[1]->data);  // post_move saw the new place
    // The last of the 100 bytes shows that the move copied the block to its end.
    EXPECT_EQ(static_cast<unsigned char*>(items[1]->data)[99], 0x5a);
    EXPECT_TRUE(manager->pool().check());
    items[3]->unfix();
    items[4]->flags &= ~CI_BUSY;
    for (c_item_t* item : items)
        item->release();
}

TEST_F(mm_manager_test_t, full_pool_evicts_the_oldest_lru_item)
{
    // A second manager with a pool of its own, small enough to fill up; it borrows the fixture's
    // unit system.
    mm_manager_t small;
    small.set_usystem(usystem);
    std::vector<char> block(4096);
    ASSERT_TRUE(small.pool().add_pool(block.data(), block.size()));
    std::vector<c_item_t*> items;
    for (int i = 0; i < 64; ++i) {
        std::string name = "/e" + std::to_string(i) + ".probe";
        // Kind 3 loads the data without holding a reference, so an item can be evicted as soon as
        // room is needed. 64 items of 100 bytes need 6400 bytes before headers, and the pool has
        // 4096.
        c_item_t* item = small.obtain(3, string(name.c_str()), &probe_u::unit_descriptor, 0);
        if (!item)
            break;
        // Inserting right after each load makes the order of creation the order of age, with e0
        // the oldest.
        item->lru_insert();
        // Evicted items are gone, so these pointers serve for counting and must not be followed.
        items.push_back(item);
    }
    ASSERT_EQ(items.size(), 64u);  // far more than the pool holds at once
    EXPECT_EQ(small.find(string("/e0.probe")), nullptr);  // the oldest went first
    c_item_t* newest = small.find(string("/e63.probe"));
    ASSERT_NE(newest, nullptr);
    EXPECT_TRUE(newest->has(CI_MEM_VALID));
    EXPECT_TRUE(small.pool().check());
    // TearDown empties the fixture's manager alone, so this one is cleared before it goes out of
    // scope.
    small.mem_free_all(-1, nullptr);
    small.remove_unreferenced(-1, nullptr);
    EXPECT_EQ(small.item_count(), 0u);
}

TEST_F(mm_manager_test_t, dump_lists_items_with_long_names_cut)
{
    std::string name = "/" + std::string(55, 'n') + ".dat";
    ASSERT_EQ(name.size(), 60u);
    char cut[64];
    // A limit of 50 leaves 47 characters after the three dots. The end of the name is kept: 60 -
    // 47 = 13, so the cut text starts at character 13.
    mm_fit_name(name.c_str(), 50, cut, sizeof(cut));
    EXPECT_EQ(std::string(cut), "..." + name.substr(60 - 47));
    c_item_t* item = manager->obtain(5, string(name.c_str()), &probe_u::unit_descriptor, 0);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(manager->dump("ic"));
    EXPECT_TRUE(messages.has("Items in memory manager", message_t::MESSAGE));
    EXPECT_TRUE(messages.has(cut, message_t::MESSAGE));
    // Kind 5 makes the item without loading it, hence one entry and 0 bytes.
    EXPECT_TRUE(messages.has("1 entries, 0 bytes occupied", message_t::MESSAGE));
    EXPECT_FALSE(manager->dump("x"));
    EXPECT_TRUE(messages.has("Usage: mm_dump [?bim] (help, blocks, items, mlru) [c] (children)", message_t::MESSAGE));
    item->release();

    char size[16];
    // A unit is used from ten of it upwards, and the division truncates: 10239 stays in bytes,
    // 10240 is 10 * 1024 and gives 10K, 10485759 is one byte short of 10 MiB and still gives
    // 10239K.
    const std::pair<size_t, const char*> sizes[] = {{10239, "10239"}, {10240, "10K"}, {10485759, "10239K"}, {10485760, "10M"}};
    for (auto& [bytes, text] : sizes) {
        mm_format_size(bytes, size, sizeof(size));
        EXPECT_STREQ(size, text);
    }
}

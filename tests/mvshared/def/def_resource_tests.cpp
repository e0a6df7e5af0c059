// definition resource tests: .def files through the memory manager, plain or enciphered, external sources, refresh
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host_api/host_api_exports.h"
#include "morvane/mm_manager.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/def/data_cipher.h"
#include "mvshared/def/def_obj.h"
#include "mvshared/def/def_unit.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/resource/resource_loader.h"
#include "platform/dl/dl.h"
#include "tests/mvshared/def/def_test_support.h"
#include "tests/mvshared/resource_test_host.h"

using namespace morva;

namespace {

std::string written(const def_pool_t* pool)
{
    // Pools are compared through their written text, so equal strings stand for equal content
    // without walking the objects.
    string_dyn_t<> out;
    EXPECT_TRUE(pool->write_to(&out, nullptr, -1));
    return out.c_str();
}

}  // namespace

// The host's "mm" process serving the resource functions, with the ".def" loader
// registered as the shared library's start-up will do.
class def_resource : public def_fs_fixture_t {
protected:
    void SetUp() override
    {
        // The scratch folder has to be mounted first, since the loader reads its files there. The
        // manager must run before the loader can be registered with it.
        def_fs_fixture_t::SetUp();
        mvshared_init(plat::dl_program());
        m_manager = test_host_mm_start(1 << 16);
        def_u::register_class(*get_engine_ubank());
        ASSERT_TRUE(m_manager->register_loader(&m_loader));
    }
    void TearDown() override
    {
        // The references kept by obtain are dropped first, as the passes below free just what
        // nobody holds.
        for (c_item_t* item : m_held)
            item->release();
        // Unloading a pool lets go of its external sources, which a later pass frees.
        for (int pass = 0; pass < 4; ++pass) {
            // With /lib/trucks.def and its source, freeing the first pool releases /lib/base.def,
            // which a following pass can then free. The number of passes bounds how deep a chain
            // of sources may be.
            m_manager->mem_free_unreferenced(-1, nullptr);
            m_manager->remove_unreferenced(-1, nullptr);
        }
        // An item left here means that a test or a pool still holds a reference.
        EXPECT_EQ(m_manager->item_count(), 0u);
        // The loader is a member of the fixture, so it is taken out while the manager still runs,
        // and the rest is undone in reverse order of SetUp.
        m_manager->unregister_loader(&m_loader);
        test_host_mm_stop();
        mvshared_shutdown();
        def_fs_fixture_t::TearDown();
    }
    // The item of a .def resource with a reference kept until the end of the test.
    c_item_t* obtain(const char* name)
    {
        c_item_t* item = m_manager->obtain(7, string(name), nullptr, 0);
        if (item)
            m_held.push_back(item);
        return item;
    }
    // The data of a loaded .def item is its pool. Call it for items whose memory is valid, and
    // again after a refresh, which may put another pool there.
    static def_pool_t* pool_of(c_item_t* item) { return static_cast<def_pool_t*>(item->data); }

    mm_manager_t* m_manager = nullptr;
    resource_loader_t m_loader{".def", &def_u::unit_descriptor};
    std::vector<c_item_t*> m_held;
};

TEST_F(def_resource, an_enciphered_copy_loads_the_same_pool_as_the_plain_file)
{
    // Covers a parent, a value and a nested object, so the comparison reaches more than flat
    // entries.
    const std::string text = "def base { size:\"1\" }\r\ndef truck:base {\r\n\tspeed:\"5\"\r\n\tdef wheel { r:\"0.5\" }\r\n}\r\n";
    write_native("plain/t.def", text);
    write_native("secret/t.def", text);
    cipher_key_t key{CIPHER_METHOD_OBFUSCATE, 0x5A};
    ASSERT_TRUE(cipher_file("/secret/t.def", &key));

    c_item_t* plain = obtain("/plain/t.def");
    c_item_t* secret = obtain("/secret/t.def");
    ASSERT_TRUE(plain && secret) << m_messages.all();
    ASSERT_TRUE(plain->has(CI_MEM_VALID) && secret->has(CI_MEM_VALID));
    EXPECT_TRUE(secret->has(CI_NO_MEM_LRU));  // kept while bound
    EXPECT_STREQ(pool_of(secret)->find("truck.wheel")->get_value("r"), "0.5");
    // Neither file name nor header leaves a trace in the pool: both write out the same text.
    EXPECT_EQ(written(pool_of(plain)), written(pool_of(secret)));

    // A file that does not parse gives no resource.
    write_native("bad.def", "def a { x }");
    // The syntax error makes the load fail as a whole, so the caller gets null and has nothing to
    // release.
    EXPECT_EQ(m_manager->obtain(3, string("/bad.def"), nullptr, 0), nullptr);
    EXPECT_TRUE(m_messages.has("syntax error"));
}

TEST_F(def_resource, external_sources_lend_parents_and_are_written_back)
{
    write_native("lib/base.def", "def vehicle { wheels:\"4\" }\n");
    // The source is named relative to the folder of the file that names it, so "base.def" here
    // means /lib/base.def. The pool writes it back with the full path.
    write_native("lib/trucks.def", "extdefs \"base.def\"\ndef truck:vehicle { load:\"9\" }\n");
    c_item_t* item = obtain("/lib/trucks.def");
    ASSERT_NE(item, nullptr) << m_messages.all();
    def_pool_t* pool = pool_of(item);
    ASSERT_EQ(pool->get_extdefs_count(), 1u);
    EXPECT_STREQ(pool->find("truck")->get_value("wheels"), "4");
    // Objects of a source are not members of the pool. A search finds them when the last argument
    // is true, yet truck has already copied the parent's wheels.
    EXPECT_EQ(pool->find("vehicle"), nullptr);
    EXPECT_NE(pool->find("vehicle", DEF_NO_INDEX, true), nullptr);
    // rfind from position 0 tests whether the text starts with the source line.
    EXPECT_EQ(written(pool).rfind("extdefs\"/lib/base.def\"\r\n", 0), 0u) << written(pool);

    // The source stays held and locked by the pool until it lets go.
    c_item_t* base = m_manager->find(string("/lib/base.def"));
    ASSERT_NE(base, nullptr);
    // The one reference is the pool's own, as find adds none. The lock makes refresh answer
    // REFRESH_FIXED, which keeps the objects that the pool refers to in place.
    EXPECT_EQ(base->ref_count, 1u);
    EXPECT_TRUE(base->is_locked());
    EXPECT_EQ(base->unit->refresh_item(), REFRESH_FIXED);
    def_pool_t copy;
    ASSERT_TRUE(copy.read_from(written(pool).c_str(), unsigned(written(pool).size()), ""));
    // Reading the same text into a second pool takes a second reference to the same item. Clearing
    // that pool gives back both its reference and its lock.
    EXPECT_EQ(base->ref_count, 2u);
    copy.clear();
    EXPECT_EQ(base->ref_count, 1u);
    EXPECT_EQ(base->lock_count, 1u);
}

TEST_F(def_resource, a_ninth_source_a_cycle_and_a_missing_file_are_refused)
{
    for (int i = 0; i < 9; ++i)
        write_native("s" + std::to_string(i) + ".def", "def o" + std::to_string(i) + " { }\n");
    def_pool_t pool;
    // add_extdefs returns the new number of sources, 1 to 8. Zero means refused, and the eight
    // already there stay.
    for (unsigned i = 0; i < 8; ++i)
        EXPECT_EQ(pool.add_extdefs(("/s" + std::to_string(i) + ".def").c_str()), i + 1);
    EXPECT_EQ(pool.add_extdefs("/s8.def"), 0u);
    EXPECT_EQ(pool.get_extdefs_count(), 8u);
    EXPECT_NE(pool.find("o0", DEF_NO_INDEX, true), nullptr);
    // Lets go of the eight sources, so that TearDown finds no items still held and the pool can be
    // used again below.
    pool.clear();

    // In turn: a file naming itself, two files naming each other, a source that doesn't exist, and
    // a source name of 76 characters, over the limit of 63.
    struct case_t {
        const char* file;
        const char* text;
    } cases[] = {
        {"self.def", "extdefs \"self.def\"\ndef a { }\n"},
        {"ring_a.def", "extdefs \"ring_b.def\"\n"},
        {"ring_b.def", "extdefs \"ring_a.def\"\n"},
        {"lost.def", "extdefs \"nowhere.def\"\n"},
        {"long.def", "extdefs \"a_name_far_too_long_for_any_definition_path_to_hold_in_its_63_characters.def\"\n"},
    };
    // All files are written before the first is loaded, because ring_a.def leads to ring_b.def.
    // The second is not asked for by itself below.
    for (const case_t& c : cases)
        write_native(c.file, c.text);
    for (const char* name : {"/self.def", "/ring_a.def", "/lost.def", "/long.def"}) {
        m_messages.entries.clear();
        EXPECT_EQ(m_manager->obtain(3, string(name), nullptr, 0), nullptr) << name;
        // A refused source fails the whole file that names it. In the ring, ring_b.def is refused
        // ring_a.def, which is still loading, and the failure passes back up.
        EXPECT_TRUE(m_messages.has("error loading external definitions from")) << name << m_messages.all();
    }
    // Read as a plain file, a self-naming source is refused one level down.
    m_messages.entries.clear();
    EXPECT_FALSE(pool.read_from_file("/self.def"));
    EXPECT_TRUE(m_messages.has("Malformed definition file '/self.def'."));
}

TEST_F(def_resource, refresh_reloads_keeps_the_old_pool_on_failure_and_leaves_locked_items)
{
    write_native("r.def", "def a { v:\"1\" }\n");
    c_item_t* item = m_manager->obtain(5, string("/r.def"), nullptr, 0);
    m_held.push_back(item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->unit->refresh_item(), REFRESH_OK);  // not loaded yet: nothing to do
    EXPECT_FALSE(item->has(CI_MEM_VALID));

    // Loading is asked for explicitly, since the item above was obtained without its memory.
    ASSERT_TRUE(item->unit->load_memory());
    def_pool_t* old = pool_of(item);
    // The closing brace is missing, so the new text does not parse.
    write_native("r.def", "def a { v:\"1\"");
    EXPECT_EQ(m_manager->refresh(string("/r.def")), REFRESH_CHANGED_TOO_MUCH);
    // The same pool stays in place after the failed refresh, so pointers into it remain valid and
    // the value is still "1".
    EXPECT_EQ(pool_of(item), old);
    EXPECT_TRUE(item->has(CI_MEM_VALID));
    EXPECT_STREQ(old->find("a")->get_value("v"), "1");

    write_native("r.def", "def a { v:\"2\" }\n");
    // A lock rules out the refresh even though the new text is valid. After the unlock the same
    // call succeeds.
    item->lock();
    EXPECT_EQ(m_manager->refresh(string("/r.def")), REFRESH_FIXED);
    item->unlock();
    EXPECT_EQ(m_manager->refresh(string("/r.def")), REFRESH_OK);
    // The pool is fetched from the item again, because the earlier pointer need not hold after a
    // successful refresh.
    EXPECT_STREQ(pool_of(item)->find("a")->get_value("v"), "2");
}

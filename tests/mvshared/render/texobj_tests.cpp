// texture objects: reading .tobj files, the not-found stand-in, cube maps, size, creation in memory, precaching
#include <gtest/gtest.h>

#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tests/mvshared/render/tobj_test_files.h"

using namespace morva;

namespace {

// Writes .tobj files and images, loads them through the manager and looks at the item and its
// texobj_t record. What load returns carries a reference, so a test either releases it or attaches
// it to a c_item_ptr_t.
class texobj_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        add_loader(&tobj_loader);
    }
    // The item of a loaded texture object with a reference for the test, or null.
    c_item_t* load(const char* name) { return manager->obtain(MM_LOAD | MM_KEEP_REF, string(name), nullptr, 0); }
    // The cast is unchecked, so this is only for items of texture objects, not for the images they
    // use as maps.
    static texobj_t* record(c_item_t* item) { return static_cast<texobj_t*>(item->data); }

    resource_loader_t tobj_loader{".tobj", &r_texobj_u::unit_descriptor};
};

TEST_F(texobj_test_t, a_two_dimensional_map_loads_with_its_header_and_map)
{
    write_file("tex/a.tga", image_file(64, 32));
    write_file("tex/a.tobj", tobj_file(2, {"/tex/a.tga"}));
    c_item_t* item = load("/tex/a.tobj");
    ASSERT_NE(item, nullptr) << messages.all();
    EXPECT_EQ(item->hw_kind, 5);
    texobj_t* t = record(item);
    EXPECT_EQ(t->header.version, TOBJ_VERSION);
    EXPECT_EQ(t->header.map_type, TOBJ_MAP_2D);
    // These two come from the file: tobj_file writes 2 into byte 25 and 1 into byte 30 of the
    // header, so the checks also pin the offsets of the fields.
    EXPECT_EQ(t->header.precision, 2);
    EXPECT_EQ(t->header.wrap[0], 1);
    EXPECT_EQ(t->driver_values[0], -1);
    // The record's own size stays 0 for an object read from a file. get_size below takes the
    // numbers from the map instead, whose first three words are 64, 32 and 1.
    EXPECT_EQ(t->width, 0u);
    ASSERT_NE(t->maps[0], nullptr);
    EXPECT_STREQ(t->maps[0]->get_name(), "/tex/a.tga");
    c_item_t* map = t->maps[0];
    // The texture object holds the only reference to its map, so unloading its memory further down
    // must bring the count to 0.
    EXPECT_EQ(map->ref_count, 1u);

    unsigned w = 0, h = 0, d = 0;
    EXPECT_TRUE(t->get_size(&w, &h, &d));
    EXPECT_EQ(w, 64u);
    EXPECT_EQ(h, 32u);
    EXPECT_EQ(d, 1u);

    // Without a render context the hardware copy is still gone after freeing.
    item->flags |= CI_HW_VALID;
    // Flag and size are set by hand to imitate an uploaded object; hw_unload has to clear both.
    item->hw_size = 64;
    item->unit->hw_unload();
    EXPECT_FALSE(item->has(CI_HW_VALID));
    EXPECT_EQ(item->hw_size, 0u);

    item->unit->unload_memory();  // releases the map
    EXPECT_EQ(map->ref_count, 0u);
    item->release();
}

TEST_F(texobj_test_t, broken_files_are_refused_with_their_message)
{
    std::string bad_version = tobj_file(2, {"/x.tga"}, 0x70B10A00);
    std::string long_name = tobj_file(2, {"/x.tga"});
    // Byte 40 is the first after the header and the lowest of the eight length bytes. It turns the
    // length 6 of "/x.tga" into 100 while only six bytes follow.
    long_name[40] = 100;  // a name length beyond the bytes left
    // Some contents fail only after the header is accepted: a single byte behind it is too short
    // for an eight-byte name length, and a cube map with five names fails on reading the sixth.
    // The wrong version differs from the expected one by 1.
    struct case_t {
        std::string content;
        const char* message;
    } cases[] = {
        {std::string(40, '\1'), "[tobj] The .tobj file '/t/bad.tobj' is malformed."},
        {tobj_file(2, {}) + "x", "[tobj] Failed reading map name from file '/t/bad.tobj'."},
        {bad_version, "[tobj] The file '/t/bad.tobj' has incorrect version - found 70b10a00, expected 70b10a01."},
        {tobj_file(5, {"/1", "/2", "/3", "/4", "/5"}), "[tobj] Failed reading cubemap name from file '/t/bad.tobj'."},
        {tobj_file(3, {"/x.tga"}), "[tobj] Unexpected texture map type 3 in file '/t/bad.tobj'."},
        {long_name, "[tobj] Failed reading map name from file '/t/bad.tobj'."},
    };
    for (const case_t& c : cases) {
        messages.entries.clear();
        // All cases share one path. A failed load must therefore leave nothing behind that would
        // keep the next content from being read.
        write_file("t/bad.tobj", c.content);
        EXPECT_EQ(load("/t/bad.tobj"), nullptr) << c.message;
        EXPECT_TRUE(messages.has(c.message)) << messages.all();
        // No stand-in exists here, so the load fails after trying it.
        EXPECT_TRUE(messages.has("[tobj] Can not open '/system/notfound/notfound.tobj'")) << messages.all();
    }
}

TEST_F(texobj_test_t, a_missing_file_loads_the_stand_in_under_its_own_name)
{
    write_file("system/notfound/nf.tga", image_file(8, 8));
    write_file("system/notfound/notfound.tobj", tobj_file(2, {"/system/notfound/nf.tga"}));
    c_item_t* item = load("/t/missing.tobj");
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->get_name(), "/t/missing.tobj");
    EXPECT_STREQ(record(item)->maps[0]->get_name(), "/system/notfound/nf.tga");
    EXPECT_TRUE(messages.has("[tobj] Can not open '/t/missing.tobj'"));
    item->release();
}

TEST_F(texobj_test_t, a_map_that_cannot_be_loaded_fails_the_load)
{
    write_file("t/a.tobj", tobj_file(2, {"/t/none.tga"}));
    // The .tobj file itself can be read here. A missing image still gives null rather than an
    // object without its map.
    EXPECT_EQ(load("/t/a.tobj"), nullptr);
    EXPECT_TRUE(messages.has("[tobj] Can not load the map '/t/none.tga' of '/t/a.tobj'.")) << messages.all();
}

TEST_F(texobj_test_t, a_map_that_is_a_texture_object_is_refused_before_it_loads)
{
    // Texture objects naming themselves or each other would load each other without end.
    write_file("t/i.tga", image_file(4, 4));
    write_file("t/self.tobj", tobj_file(2, {"/t/self.tobj"}));
    write_file("t/a.tobj", tobj_file(2, {"/t/b.tobj"}));
    write_file("t/b.tobj", tobj_file(2, {"/t/a.tobj"}));
    write_file("t/c.tobj", tobj_file(2, {"/t/i.tga"}));
    // Only the third of the six faces is a texture object, so checking just the first name would
    // not be enough.
    write_file("t/d.tobj", tobj_file(5, {"/t/i.tga", "/t/i.tga", "/t/c.tobj", "/t/i.tga", "/t/i.tga", "/t/i.tga"}));
    // Held to the end of the test, so that /t/c.tobj is already loaded when /t/d.tobj names it.
    // The refusal must not depend on the map still having to be loaded.
    c_item_ptr_t loaded;
    loaded.attach(load("/t/c.tobj"));
    ASSERT_TRUE(loaded) << messages.all();
    const struct {
        const char* path;
        const char* map;
    } cases[] = {{"/t/self.tobj", "/t/self.tobj"}, {"/t/a.tobj", "/t/b.tobj"}, {"/t/d.tobj", "/t/c.tobj"}};
    for (const auto& c : cases) {
        messages.entries.clear();
        EXPECT_EQ(load(c.path), nullptr) << c.path;
        const std::string expected =
            std::string("[tobj] The map '") + c.map + "' of '" + c.path + "' is a texture object, not an image.";
        EXPECT_TRUE(messages.has(expected.c_str())) << expected << "\n" << messages.all();
    }
}

TEST_F(texobj_test_t, a_cube_map_holds_its_six_faces_in_file_order)
{
    std::vector<std::string> faces;
    for (int i = 0; i < 6; ++i) {
        faces.push_back("/c/f" + std::to_string(i) + ".tga");
        // write_file takes the path without the leading slash, while the names inside a .tobj file
        // have it.
        write_file(faces.back().substr(1), image_file(16, 16));
    }
    write_file("c/sky.tobj", tobj_file(5, faces));
    c_item_t* item = load("/c/sky.tobj");
    ASSERT_NE(item, nullptr) << messages.all();
    texobj_t* t = record(item);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(t->maps[i]->get_name(), faces[i]);
    unsigned w = 0;
    // A null pointer may be passed for each dimension that is not wanted.
    EXPECT_TRUE(t->get_size(&w, nullptr, nullptr));
    EXPECT_EQ(w, 16u);
    item->release();
}

TEST_F(texobj_test_t, size_follows_the_map_type)
{
    write_file("m.tga", image_file(64, 32, 4));
    // All types use the same 64 x 32 x 4 image. Type 1 takes the width, type 2 width and height,
    // type 4 all three, and dimensions a type does not use become 1. Type 3 gives zeros but still
    // returns true, so the result alone does not tell that there is a size.
    struct case_t {
        uint8_t type;
        unsigned w, h, d;
    } cases[] = {{1, 64, 1, 1}, {2, 64, 32, 1}, {3, 0, 0, 0}, {4, 64, 32, 4}};
    c_item_ptr_t map;
    map.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string("/m.tga"), nullptr, 0));
    for (const case_t& c : cases) {
        texobj_t t;
        t.header.map_type = c.type;
        t.maps[0] = map.get();
        // Starting from 99 shows that get_size writes all three values, also the zeros of type 3.
        unsigned w = 99, h = 99, d = 99;
        EXPECT_TRUE(t.get_size(&w, &h, &d));
        EXPECT_EQ(w, c.w) << int(c.type);
        EXPECT_EQ(h, c.h) << int(c.type);
        EXPECT_EQ(d, c.d) << int(c.type);
    }
    texobj_t empty;
    empty.header.map_type = 2;
    // Without a first map there is nothing to measure, and the call reports that by returning
    // false.
    EXPECT_FALSE(empty.get_size(nullptr, nullptr, nullptr));
    EXPECT_TRUE(messages.has("[tobj] NULL texture data ()"));
}

TEST_F(texobj_test_t, a_simple_cube_map_is_made_in_memory_and_found_by_name)
{
    c_item_ptr_t cube = r_texobj_create_simple_cubemap(string("/rt/cube.tobj"), 128);
    ASSERT_TRUE(cube);
    texobj_t* t = record(cube.get());
    EXPECT_EQ(t->header.map_type, TOBJ_MAP_CUBE);
    EXPECT_EQ(t->width, 128u);
    EXPECT_EQ(t->height, 128u);
    EXPECT_EQ(t->depth, 128u);
    EXPECT_EQ(t->header.precision, 2);
    EXPECT_EQ(t->header.min_filter, 1);
    EXPECT_EQ(t->header.mag_filter, 1);
    EXPECT_EQ(t->header.mipmaps, 2);
    EXPECT_EQ(t->header.driver_byte29, 1);
    for (uint8_t wrap : t->header.wrap)
        EXPECT_EQ(wrap, 2);
    // No image stands behind this object. Its size is in the record itself, unlike an object
    // loaded from a file, whose width stays 0.
    EXPECT_EQ(t->maps[0], nullptr);
    EXPECT_TRUE(cube->has(CI_NO_MEM_LRU));
    // The same name gives the same item with the record written again.
    c_item_ptr_t again = r_texobj_create_simple_cubemap(string("/rt/cube.tobj"), 64);
    EXPECT_EQ(again.get(), cube.get());
    // Read through the first pointer on purpose: the item is shared, so whoever got it earlier
    // sees the size change from 128 to 64.
    EXPECT_EQ(record(cube.get())->width, 64u);
    c_item_ptr_t anonymous = r_texobj_create_simple_cubemap(string(""), 32);
    ASSERT_TRUE(anonymous);
    EXPECT_NE(anonymous.get(), cube.get());
}

TEST_F(texobj_test_t, precache_loads_the_maps_that_are_not_resident)
{
    write_file("p/a.tga", image_file(4, 4));
    write_file("p/a.tobj", tobj_file(2, {"/p/a.tga"}));
    c_item_t* item = load("/p/a.tobj");
    ASSERT_NE(item, nullptr);
    c_item_t* map = record(item)->maps[0];
    // Drops the image's memory behind the texture object's back. The object still holds the map,
    // and precaching has to bring back its content only.
    map->unit->unload_memory();
    EXPECT_FALSE(map->has(CI_MEM_VALID));
    r_texobj_precache(item);
    EXPECT_TRUE(map->has(CI_MEM_VALID));
    // Precaching must not leave the item locked.
    EXPECT_FALSE(item->is_locked());
    item->release();
}

TEST_F(texobj_test_t, refresh_reads_the_file_again_and_swaps_the_maps)
{
    write_file("r/a.tga", image_file(4, 4));
    write_file("r/b.tga", image_file(8, 8));
    write_file("r/t.tobj", tobj_file(2, {"/r/a.tga"}));
    c_item_t* item = load("/r/t.tobj");
    ASSERT_NE(item, nullptr);
    c_item_t* old_map = record(item)->maps[0];
    // Keeps the old map readable after the swap. It has two references now, the object's and this
    // one, and refreshing must give back the object's.
    old_map->add_ref();
    write_file("r/t.tobj", tobj_file(1, {"/r/b.tga"}));
    EXPECT_EQ(item->unit->refresh_item(), 0);
    EXPECT_EQ(record(item)->header.map_type, TOBJ_MAP_1D);
    EXPECT_STREQ(record(item)->maps[0]->get_name(), "/r/b.tga");
    EXPECT_EQ(old_map->ref_count, 1u);  // only the test's own reference is left
    old_map->release();
    write_file("r/t.tobj", "broken");
    // A refresh reports a file it cannot read through a nonzero result; success above gave 0.
    EXPECT_EQ(item->unit->refresh_item(), 6);
    item->release();
}

}  // namespace

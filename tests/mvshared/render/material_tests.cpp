// materials: the .mat language, relative names, the constants bank, creation, lookup and precaching
#include <gtest/gtest.h>

#include <string>

#include "mvshared/render/material.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_ptr.h"
#include "tests/mvshared/render/mm_test_host.h"
#include "tests/mvshared/render/tobj_test_files.h"

using namespace morva;

namespace {

// Tests the parser directly through parse(), and the loading of whole materials through the
// manager. No effect folder is registered, so the effect name in these files is mere text to the
// parser.
class material_test_t : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        add_loader(&mat_loader);
        add_loader(&tobj_loader);
    }
    void TearDown() override
    {
        // The record refers to texture items of the manager, so it goes before the base fixture
        // takes the manager down.
        record.reset();
        mm_fixture_t::TearDown();
    }
    // Parses text as the material at path into a fresh record.
    bool parse(const std::string& text, const char* path = "/model/x/y.mat")
    {
        // A new record each time; values left by an earlier text could otherwise hide a statement
        // that was not read.
        record.reset(new material_t);
        return material_parse(text.c_str(), path, record.get());
    }
    // Gives a readable text for a null item, so a missing texture shows up as a failed comparison
    // instead of a crash.
    static std::string name_of(const c_item_t* item) { return item ? item->get_name() : "(none)"; }

    resource_loader_t mat_loader{".mat", &material_u::unit_descriptor};
    resource_loader_t tobj_loader{".tobj", &r_texobj_u::unit_descriptor};
    std::unique_ptr<material_t> record;
};

TEST_F(material_test_t, texture_names_are_relative_to_the_material_unless_absolute)
{
    // The lines also vary the spelling: keywords in capitals, a space before the bracket, and no
    // index at all, which means index 0. None of the files exist; only the names are compared.
    ASSERT_TRUE(parse("material : \"e\" {\n"
                      "  texture[1] : \"a.tobj\"\n"
                      "  TEXTURE [2] : \"b.tobj\"\n"
                      "  texture : \"/abs/c.tobj\"\n"
                      "  normalmap[2] : \"n.tobj\"\n"
                      "  specularmap : \"s.tobj\"\n"
                      "}\n"))
        << messages.all();
    // The folder of the material's path, "/model/x/", is put in front of the name.
    EXPECT_EQ(name_of(record->textures[1]), "/model/x/a.tobj");
    EXPECT_EQ(name_of(record->textures[2]), "/model/x/b.tobj");
    EXPECT_EQ(name_of(record->textures[0]), "/abs/c.tobj");
    EXPECT_EQ(name_of(record->normal_maps[2]), "/model/x/n.tobj");
    EXPECT_EQ(name_of(record->specular_map), "/model/x/s.tobj");
    // A path without '/' gives the name alone.
    ASSERT_TRUE(parse("material : \"e\" { texture : \"a.tobj\" }", "y.mat"));
    EXPECT_EQ(name_of(record->textures[0]), "a.tobj");
}

TEST_F(material_test_t, colours_and_the_constants_bank)
{
    // The order of the lines matters, because several names write the same constant and the last
    // one wins. The text ends in a comment without a line break, which must be accepted too.
    ASSERT_TRUE(parse("material : \"e\" {\n"
                      "  diffuse : { 0.5, .25, 1 }\n"
                      "  ambient : { -1.5 }\n"
                      "  shininess : 12\n"
                      "  color[2] : { 3 }\n"
                      "  aux[0] : { 1, 2, 3, 4 }\n"
                      "  tint : { 5, 5 }\n"
                      "  env_factor : { 6 }\n"
                      "  tint_opacity : 0.5\n"
                      "  queue_bias : 010\n"
                      "  normalize\n"
                      "}\n# a comment on the last line"))
        << messages.all();
    // Components left out become 0, not the default: the alpha here is 0, although an untouched
    // colour such as specular has 1.
    EXPECT_EQ(record->diffuse, vec4(0.5f, 0.25f, 1, 0));
    EXPECT_EQ(record->ambient, vec4(-1.5f, 0, 0, 0));
    EXPECT_EQ(record->specular, vec4(0, 0, 0, 1));  // default
    EXPECT_FLOAT_EQ(record->shininess, 12);
    // aux[n] is constant n + 2, so aux[0] overwrites the 3 that color[2] had stored.
    EXPECT_EQ(record->constants[2], vec4(1, 2, 3, 4));  // aux[0] after color[2]: the same constant
    // The whole vector is replaced: nothing of tint's second 5 remains.
    EXPECT_EQ(record->constants[0], vec4(6, 0, 0, 0));  // env_factor after tint
    EXPECT_EQ(record->constants[1], vec4(0.5f, 0, 0, 0));
    // A leading zero makes the number octal, so 010 is 8.
    EXPECT_EQ(record->queue_bias, 8);
    EXPECT_EQ(record->not_found, 1);
}

TEST_F(material_test_t, broken_materials_are_parse_errors)
{
    // The indices are the first ones refused: textures go up to 7, normal maps up to 2 and colours
    // up to 10. aux[9] would be constant 11 and fails at the same limit as color[11]. Lines are
    // counted from 1.
    struct case_t {
        const char* text;
        const char* message;
    } cases[] = {
        {"material { }", "[material] 'syntax error' at line 1 in file '/model/x/y.mat'."},
        {"material : \"e\" {\n texture[8] : \"a.tobj\"\n}", "[material] 'index out of range' at line 2"},
        {"material : \"e\" {\n normalmap[3] : \"a.tobj\"\n}", "[material] 'index out of range' at line 2"},
        {"material : \"e\" {\n color[11] : { 1 }\n}", "[material] 'index out of range' at line 2"},
        {"material : \"e\" {\n aux[9] : { 1 }\n}", "[material] 'index out of range' at line 2"},
        {"material : \"e\" {\n shininess = 1\n}", "[material] 'syntax error' at line 2"},
        {"material : \"e\" {\n shininess : 1 ?\n}", "unknown token : '?' at line 2"},
    };
    for (const case_t& c : cases) {
        // Cleared for each case, so a message from an earlier text cannot satisfy the check.
        messages.entries.clear();
        EXPECT_FALSE(parse(c.text)) << c.text;
        EXPECT_TRUE(messages.has(c.message)) << c.text << "\n" << messages.all();
    }
}

TEST_F(material_test_t, a_missing_file_reads_the_stand_in_with_its_own_name_for_relative_names)
{
    EXPECT_FALSE(get_material(string("/m/other.mat")));
    EXPECT_TRUE(messages.has("[material] Can not load even '/system/notfound/notfound.mat'"));
    write_file("system/notfound/notfound.mat", "material : \"e\" { texture : \"nf.tobj\" notfound }\n");
    resource_tie_t<material_u> tie = get_material(string("/m/missing.mat"));
    ASSERT_TRUE(tie) << messages.all();
    EXPECT_TRUE(messages.has("[material] Can not open '/m/missing.mat'"));
    material_t* m = tie->get_material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->not_found, 1);
    EXPECT_EQ(name_of(m->textures[0]), "/m/nf.tobj");
    EXPECT_EQ(tie.get_item()->hw_kind2, MATERIAL_CONTENT_TYPE);
    tie.clear();
    // A stand-in that does not parse fails the load.
    messages.entries.clear();
    // An empty text is no material. The next request uses a name not loaded before, so the file
    // has to be read again.
    write_file("system/notfound/notfound.mat", "");
    EXPECT_FALSE(get_material(string("/m/third.mat")));
    EXPECT_TRUE(messages.has("[material] Error parsing material file '/m/third.mat'.")) << messages.all();
}

// These materials have no file behind them, so their content could not be read in again if memory
// were reclaimed; this is why the item's flag is checked.
TEST_F(material_test_t, created_materials_hold_defaults_and_are_kept_in_memory)
{
    resource_tie_t<material_u> named = create_material(string("/gen/a.mat"));
    ASSERT_TRUE(named);
    material_t* m = named->get_material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->ambient, vec4(1, 1, 1, 1));
    EXPECT_EQ(m->emission, vec4(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(m->shininess, 100);
    EXPECT_TRUE(named.get_item()->has(CI_NO_MEM_LRU));
    // Changes the record to show that creating the name again resets it. The unit stays the same
    // while its record returns to the defaults, so the record is fetched anew below.
    m->queue_bias = 3;
    resource_tie_t<material_u> again = create_material(string("/gen/a.mat"));
    EXPECT_EQ(again.get(), named.get());
    EXPECT_EQ(again->get_material()->queue_bias, 0);  // a default record again
    resource_tie_t<material_u> anonymous = create_material();
    ASSERT_TRUE(anonymous);
    // Without a name, creation gives a separate unit and not the one made before.
    EXPECT_NE(anonymous.get(), named.get());
    EXPECT_EQ(unit_get_material(string("/gen/a.mat")), named.get());
    // A resource of another class is not handed out as a material.
    write_file("t/x.tga", "x");
    c_item_ptr_t other;
    // Loads the image first, so the manager already holds an item of this name with a unit of
    // another class when get_material asks for it.
    other.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string("/t/x.tga"), nullptr, 0));
    EXPECT_FALSE(get_material(string("/t/x.tga")));
}

TEST_F(material_test_t, size_and_precache_go_through_texture_zero)
{
    // The size differs in width and height, so swapped results would be noticed. The material
    // reaches the image through texture 0 and its .tobj.
    write_file("m/a.tga", image_file(32, 16));
    write_file("m/a.tobj", tobj_file(2, {"/m/a.tga"}));
    write_file("m/x.mat", "material : \"e\" { texture : \"a.tobj\" }\n");
    resource_tie_t<material_u> tie = get_material(string("/m/x.mat"));
    ASSERT_TRUE(tie) << messages.all();
    unsigned w = 0, h = 0;
    EXPECT_TRUE(tie->get_material()->get_size(&w, &h, nullptr));
    EXPECT_EQ(w, 32u);
    EXPECT_EQ(h, 16u);
    c_item_t* texture = tie->get_material()->textures[0];
    // Unloading the texture while the material stays loaded leaves exactly one thing for the
    // precache to do: bring texture 0 back.
    texture->unit->unload_memory();
    EXPECT_EQ(gfx_material_precache(tie.get_item()), tie.get_item());
    EXPECT_TRUE(texture->has(CI_MEM_VALID));

    material_t empty;
    // A default record has no texture to ask. The size pointers are optional, as the null ones
    // here and above show.
    EXPECT_FALSE(empty.get_size(&w, nullptr, nullptr));
    EXPECT_TRUE(messages.has("[material] get_size() failed, NULL texture item."));
    c_item_ptr_t plain;
    plain.attach(manager->obtain(MM_LOAD | MM_KEEP_REF, string("/m/a.tga"), nullptr, 0));
    // An item that is not a material is reported by name.
    gfx_material_precache(plain.get());
    EXPECT_TRUE(messages.has("[material_precache] precache called on unknown item type \"/m/a.tga\""));
}

}  // namespace

// model descriptors and templates: looks, variants, materials, per-piece arrays, data uses, unit files and duplicates
#include <gtest/gtest.h>

#include "game/models/model_desc.h"
#include "game/models/model_duplicate.h"
#include "game/models/model_template.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/token.h"
#include "mvcore/units/unit_load.h"
#include "tests/game/models/model_test_fixture.h"

using namespace morva;
using namespace morva::modelc;

namespace {

// Checks the way from a model descriptor to the templates made from it: how names of looks and
// variants are resolved, which materials and arrays a template gets, and which uses it holds until
// it is destroyed. The tests write their files, obtain the descriptor and then create templates
// under an owning pointer or read them from a unit file. Failed calls answer with null, false or
// -1, so the captured messages are checked as well to tell one cause from another. A slot without
// a material is turned into a printable name, so it can be compared like the rest.
std::string name_of(const resource_tie_t<material_u>& material)
{
    return material.get_item() ? material.get_item()->get_name() : "(none)";
}

class model_template_test_t : public model_fixture_t {
protected:
    // Writes the model as /model/a/a and its materials, and obtains the descriptor.
    resource_tie_t<model_desc_u> load(const model_t& model)
    {
        write_model("model/a/a", model);
        // The materials of all looks are written, not just those of the look a template will use,
        // because a template can also be asked for another look's material.
        for (const look_t& look : model.looks)
            for (const std::string& path : look.materials)
                write_file(path[0] == '/' ? path.substr(1) : "model/a/" + path, "material : \"e\" { }\n");
        resource_tie_t<model_desc_u> desc = obtain_model_desc(string("/model/a/a.zmd"));
        // A fatal assertion cannot be used in a function that returns a value, so callers assert
        // on the tie themselves.
        EXPECT_TRUE(desc) << messages.all();
        return desc;
    }

    // Only entries of type ERROR count, so a test can require that there are no errors while other
    // messages are still allowed.
    static bool has_error(const message_capture_t& capture)
    {
        for (const auto& e : capture.entries)
            if (e.type == message_t::ERROR)
                return true;
        return false;
    }
};

}  // namespace

TEST_F(model_template_test_t, looks_and_variants_by_name_variant_first)
{
    resource_tie_t<model_desc_u> desc = load(simple_model(1, {"default", "plain"}, {"default", "empty"}));
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template("plain", "empty", false));
    ASSERT_TRUE(made.get());
    EXPECT_EQ(made.get()->look, token("plain"));
    EXPECT_EQ(made.get()->variant, token("empty"));

    EXPECT_FALSE(desc->create_template("rusty", "default", false));
    EXPECT_TRUE(messages.has("[model] Unknown look name 'rusty' on model '/model/a/a.zmd'"));
    // A fresh capture is needed because the earlier one already holds the complaint about 'rusty',
    // which would spoil the check for its absence.
    message_capture_t local;
    EXPECT_FALSE(desc->create_template("rusty", "loaded", false));
    EXPECT_TRUE(local.has("[model] Unknown variant name 'loaded' on model '/model/a/a.zmd'"));
    // Both names are wrong but only the variant is reported: it is resolved first, and its failure
    // ends the call.
    EXPECT_FALSE(local.has("Unknown look name"));
    // Token 0 names no look either.
    EXPECT_EQ(desc->find_look(0), -1);
    EXPECT_TRUE(local.has("[model] Unknown look name '' on model '/model/a/a.zmd'"));
}

TEST_F(model_template_test_t, names_that_are_no_tokens_create_nothing_and_report_nothing)
{
    resource_tie_t<model_desc_u> desc = load(simple_model());
    ASSERT_TRUE(desc);
    message_capture_t local;
    // A hyphen in one name and thirteen letters in the other keep them from being tokens. Such
    // names give null without an error, unlike well-formed names that the model lacks.
    EXPECT_FALSE(desc->create_template("bad-name", "default", false));
    EXPECT_FALSE(desc->create_template("default", "abcdefghijklm", false));
    EXPECT_FALSE(has_error(local)) << local.all();
    // An index is reported when it is out of range: the model has a single look, so 3 is far past
    // it.
    EXPECT_FALSE(desc->create_template(3, 0, false));
    EXPECT_TRUE(local.has("[model] Look index 3 is out of range on model '/model/a/a.zmd'"));
}

TEST_F(model_template_test_t, material_paths_resolve_against_the_descriptor_s_folder_unless_absolute)
{
    model_t model = simple_model(2);
    model.looks[0].materials = {"paint.mat", "/material/x.mat"};
    resource_tie_t<model_desc_u> desc = load(model);
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template(0, 0, false));
    ASSERT_TRUE(made.get());
    ASSERT_EQ(made.get()->get_material_count(), 2u);
    // The relative path is joined to the folder of the descriptor, "/model/a" and "paint.mat",
    // while the absolute one below comes through unchanged.
    EXPECT_EQ(name_of(made.get()->get_material(0)), "/model/a/paint.mat") << messages.all();
    EXPECT_EQ(name_of(made.get()->get_material(1)), "/material/x.mat");
    EXPECT_EQ(name_of(made.get()->get_piece_material(0)), "/model/a/paint.mat");
    EXPECT_STREQ(desc->get_folder().c_str(), "/model/a");
}

TEST_F(model_template_test_t, an_empty_material_path_leaves_its_slot_without_a_material)
{
    model_t model = simple_model(2);
    model.looks[0].materials = {"", "/material/x.mat"};
    // The files are written here and not through load, whose loop would also try to write a file
    // for the empty path.
    write_model("model/a/a", model);
    write_file("material/x.mat", "material : \"e\" { }\n");
    resource_tie_t<model_desc_u> desc = obtain_model_desc(string("/model/a/a.zmd"));
    ASSERT_TRUE(desc) << messages.all();
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template(0, 0, false));
    ASSERT_TRUE(made.get());
    // The empty slot still counts, so the second material keeps index 1 and pieces that refer to
    // it stay right.
    ASSERT_EQ(made.get()->get_material_count(), 2u);
    EXPECT_EQ(name_of(made.get()->get_material(0)), "(none)");
    EXPECT_EQ(name_of(made.get()->get_material(1)), "/material/x.mat");
}

TEST_F(model_template_test_t, a_look_gives_one_material_per_slot_in_slot_order)
{
    resource_tie_t<model_desc_u> desc = load(simple_model(4, {"a", "b", "c"}));
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    // Index 2 is look "c". The material files are named by look and slot, so its last slot must be
    // m2_3.mat and a mix-up of either index would show.
    made.set(desc->create_template(2, 0, false));
    ASSERT_TRUE(made.get());
    ASSERT_EQ(made.get()->get_material_count(), 4u);
    for (unsigned slot = 0; slot < 4; ++slot)
        EXPECT_EQ(name_of(made.get()->get_material(slot)), "/model/a/m2_" + std::to_string(slot) + ".mat");
    // Another look's material without changing the template.
    resource_tie_t<material_u> other;
    // The arguments are piece 0 and look 1, and the result goes to the caller's tie; the template
    // itself stays on look "c".
    ASSERT_TRUE(made.get()->obtain_piece_material(&other, 0, 1));
    EXPECT_EQ(name_of(other), "/model/a/m1_0.mat");
    EXPECT_EQ(made.get()->look, token("c"));
}

TEST_F(model_template_test_t, templates_of_one_descriptor_share_the_geometry_obtained_once)
{
    resource_tie_t<model_desc_u> desc = load(simple_model());
    ASSERT_TRUE(desc);
    EXPECT_EQ(desc->get_geometry(), nullptr);  // nothing created, nothing loaded
    owner_ptr_t<model_template_u> first, second;
    first.set(desc->create_template(0, 0, false));
    // The count is taken after the first template, whose creation brings in the geometry, so that
    // any further lock would come from the second one.
    const int locks = lock_calls;
    second.set(desc->create_template(0, 0, true));
    ASSERT_TRUE(first.get() && second.get());
    EXPECT_EQ(lock_calls, locks);  // no second geometry resource was bound
    EXPECT_EQ(first.get()->get_geom(), second.get()->get_geom());
    EXPECT_EQ(desc->get_geometry(), first.get()->get_geom());
    // Rigidity belongs to the template, not to the geometry, so two templates can differ in it and
    // still share the same data.
    EXPECT_TRUE(second.get()->rigid);
}

TEST_F(model_template_test_t, a_template_holds_a_use_of_both_files_until_it_is_destroyed)
{
    resource_tie_t<model_desc_u> desc = load(simple_model());
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template(0, 0, false));
    ASSERT_TRUE(made.get());
    // The items are kept as plain pointers because the counters are read again after the template
    // is gone.
    c_item_t* desc_item = desc.get_item();
    c_item_t* geom_item = desc->get_geometry()->get_item();
    // This one use is the template's. The tie in desc does not show in the counter, which falls to
    // 0 at the end while desc is still held.
    EXPECT_EQ(desc_item->lock_counter(), 1u);
    EXPECT_EQ(geom_item->lock_counter(), 1u);
    EXPECT_EQ(geom_item->fixed_counter(), 1u);
    {
        owner_ptr_t<> copy;
        // A clone takes its own use of the geometry, raising the count from 1 to 2, and carries
        // over the look and the pieces.
        copy.set(made.get()->clone());
        ASSERT_TRUE(copy.get());
        EXPECT_EQ(static_cast<model_template_u*>(copy.get())->look, token("default"));
        EXPECT_EQ(static_cast<model_template_u*>(copy.get())->get_piece_count(), 1u);
        EXPECT_EQ(geom_item->lock_counter(), 2u);
    }
    made.clear();
    // The counters are read only after this pass, by which time both the clone and the template
    // have lost their owners.
    unit_system_t::clean_garbage();
    EXPECT_EQ(desc_item->lock_counter(), 0u);
    EXPECT_EQ(geom_item->lock_counter(), 0u);
    EXPECT_EQ(geom_item->fixed_counter(), 0u);
}

TEST_F(model_template_test_t, the_bare_template_is_rigid_without_look_or_materials)
{
    resource_tie_t<model_desc_u> desc = load(simple_model(2));
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template());
    ASSERT_TRUE(made.get());
    EXPECT_TRUE(made.get()->rigid);
    EXPECT_EQ(made.get()->look, 0u);
    // The model has two slots, but materials come from a look and this template has none; the
    // geometry is there all the same.
    EXPECT_EQ(made.get()->get_material_count(), 0u);
    EXPECT_EQ(made.get()->get_piece_count(), 1u);
    EXPECT_EQ(made.get()->get_vertex_count(0), 24u);
}

TEST_F(model_template_test_t, tangent_and_second_colour_arrays_follow_each_piece)
{
    model_t model = simple_model();
    piece_t second;
    add_quad(&second, 1, 1, {}, {1, 1});
    second.tangents = true;
    second.colours2 = true;
    model.parts[0].pieces.push_back(second);
    resource_tie_t<model_desc_u> desc = load(model);
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template(0, 0, false));
    ASSERT_TRUE(made.get());
    model_geom_u* geom = made.get()->get_geom();
    // Piece 0 has none; piece 1 keeps its addresses into the geometry.
    EXPECT_FALSE(made.get()->has_tangents(0));
    // Equal addresses show that the template points into the geometry instead of holding copies,
    // which is why it must keep a use of that resource.
    EXPECT_EQ(made.get()->get_tangents(1), geom->get_tangents(1));
    EXPECT_NE(made.get()->get_tangents(1), nullptr);
    EXPECT_EQ(made.get()->get_colours2(1), geom->get_colours2(1));
    EXPECT_EQ(made.get()->get_positions(1), geom->get_positions(1));
    // A quad is two triangles, hence 2 * 3 = 6 indices.
    EXPECT_EQ(made.get()->get_index_count(1), 6u);
    // Template, tie and cached resources go in this order before the same path is written again,
    // or the second half could still see the first model.
    made.clear();
    desc.clear();
    free_all();

    // The other way round: piece 1 reports none and has no address.
    std::swap(model.parts[0].pieces[0], model.parts[0].pieces[1]);
    desc = load(model);
    ASSERT_TRUE(desc);
    made.set(desc->create_template(0, 0, false));
    ASSERT_TRUE(made.get());
    EXPECT_TRUE(made.get()->has_tangents(0));
    EXPECT_FALSE(made.get()->has_tangents(1));
    EXPECT_EQ(made.get()->get_tangents(1), nullptr);
    EXPECT_EQ(made.get()->get_colours2(1), nullptr);
    ASSERT_NE(made.get()->get_piece_box(0), nullptr);
    // The quad is one unit wide and flat, so its box reaches 0.5 in x and z and 0 in y.
    EXPECT_EQ(made.get()->get_piece_box(0)->max, vec3(0.5f, 0, 0.5f));
}

TEST_F(model_template_test_t, part_attributes_by_name_variant_and_part)
{
    model_t model = simple_model(1, {"default"}, {"default", "empty"});
    // Hiding the part is what makes its "visible" attribute 0 in variant 1; no such attribute is
    // added by hand.
    model.variants[1].hidden = {"body"};
    // The second field is the attribute's kind: the one with 5 reads back as text from the last
    // field, the one with 0 as an integer from the third.
    model.parts[0].attributes.push_back({"note", 5, 0, "hello"});
    model.parts[0].attributes.push_back({"mass", 0, 12, ""});
    resource_tie_t<model_desc_u> desc = load(model);
    ASSERT_TRUE(desc);
    // The start value is neither of the expected answers 1 and 0, so a call that succeeds without
    // writing would be noticed.
    int32_t value = -1;
    EXPECT_TRUE(desc->get_int_attribute(&value, "visible", 0, 0));
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(desc->get_int_attribute(&value, "visible", 1, 0));
    EXPECT_EQ(value, 0);
    // "mass" was given on the part itself, so it reads 12 in variant 1 as well, where "visible"
    // has changed.
    EXPECT_TRUE(desc->get_int_attribute(&value, "mass", 1, 0));
    EXPECT_EQ(value, 12);
    EXPECT_FALSE(desc->get_int_attribute(&value, "note", 0, 0));  // a string is no integer
    // Variant 2 does not exist, and the answer is false even though the attribute does.
    EXPECT_FALSE(desc->get_int_attribute(&value, "visible", 2, 0));
    EXPECT_EQ(desc->find_part_attribute("colour", 0), -1);
    EXPECT_EQ(desc->find_part_attribute("visible", 1), -1);
    string_dyn_t<> text;
    EXPECT_TRUE(desc->get_string_attribute(&text, "note", 0, 0));
    EXPECT_STREQ(text.c_str(), "hello");
    EXPECT_FALSE(desc->get_string_attribute(&text, "mass", 0, 0));
}

TEST_F(model_template_test_t, a_template_file_whose_look_and_variant_vanished_loads_with_the_first_ones)
{
    resource_tie_t<model_desc_u> desc = load(simple_model(1, {"default", "plain"}, {"default", "empty"}));
    ASSERT_TRUE(desc);
    // The first unit names a missing look, the second a missing variant and also a model_geom
    // line, so each fallback is checked next to a name that is still valid.
    write_file("t.vkt", "VktNunit\n{\n"
                        "model_template : tpl {\n"
                        " model_desc: \"/model/a/a.zmd\"\n"
                        " look: gone\n"
                        " variant: empty\n"
                        " rigid: true\n"
                        "}\n"
                        "model_template : old {\n"
                        " model_desc: \"/model/a/a.zmd\"\n"
                        " model_geom: \"/model/a/a.zmg\"\n"
                        " look: plain\n"
                        " variant: loaded\n"
                        "}\n}\n");
    auto_ptr_t<file_t> file(fs_open(string("/t.vkt"), FS_REALM_UFS));
    ASSERT_TRUE(file);
    unit_load_t loader(*file, *usystem);
    ASSERT_TRUE(loader.load()) << messages.all();
    ASSERT_EQ(loader.get_roots().count(), 2u);
    // The roots come in file order, and the casts rely on both being templates.
    model_template_u* tpl = static_cast<model_template_u*>(loader.get_roots()[0].get());
    model_template_u* old = static_cast<model_template_u*>(loader.get_roots()[1].get());
    EXPECT_TRUE(messages.has("[model] Unknown look name 'gone' on model '/model/a/a.zmd'"));
    // Loading is more lenient than create_template: the unknown name is reported, but the template
    // takes the first look instead of failing.
    EXPECT_EQ(tpl->look, token("default"));
    EXPECT_EQ(tpl->variant, token("empty"));
    EXPECT_TRUE(tpl->rigid);
    EXPECT_EQ(tpl->get_material_count(), 1u);
    // The materials follow the look that was put in place, so the first look's file for slot 0 is
    // used.
    EXPECT_EQ(name_of(tpl->get_material(0)), "/model/a/m0_0.mat");
    EXPECT_EQ(tpl->get_piece_count(), 1u);
    EXPECT_TRUE(messages.has("[model] Unknown variant name 'loaded' on model '/model/a/a.zmd'"));
    EXPECT_EQ(old->look, token("plain"));
    EXPECT_EQ(old->variant, token("default"));
    // The geometry path in the file leads to the same object that the descriptor holds, not to a
    // second one.
    EXPECT_EQ(old->get_geom(), desc->get_geometry());
    // tpl and old are bare pointers taken from the loader's roots, so they must not be used after
    // this.
    loader.reset();
}

TEST_F(model_template_test_t, templates_and_duplicates_only_report_what_they_do_not_support)
{
    resource_tie_t<model_desc_u> desc = load(simple_model());
    ASSERT_TRUE(desc);
    owner_ptr_t<model_template_u> made;
    made.set(desc->create_template(0, 0, false));
    ASSERT_TRUE(made.get());
    made.get()->update();
    EXPECT_EQ(made.get()->get_placement_node(), nullptr);
    // The call to update and the request for a placement node report the same text, one message
    // each.
    EXPECT_EQ(messages.count_of("This object can not be really used as a hookup."), 2u);

    owner_ptr_t<model_duplicate_u> duplicate;
    // The unit system creates the duplicate without a source, which is enough for the calls below.
    duplicate.set(static_cast<model_duplicate_u*>(usystem->create_unit(model_duplicate_u::unit_descriptor)));
    ASSERT_TRUE(duplicate.get());
    EXPECT_EQ(duplicate.get()->clone(), nullptr);
    EXPECT_TRUE(messages.has("FIXME: The cloning on model_duplicate_u is not done yet."));
    duplicate.get()->attach(nullptr, placement_t(), nullptr);
    EXPECT_TRUE(messages.has("FIXME: model_duplicate_u support for hookups is not done yet."));
    EXPECT_NE(duplicate.get()->get_placement_node(), nullptr);
    duplicate.get()->draw();  // no source: nothing to draw
}

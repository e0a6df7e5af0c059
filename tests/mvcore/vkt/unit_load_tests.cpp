// unit loader: names, references, ownership, roots, hooks and the all-or-nothing rule
#include "mvcore/units/unit_load.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "../message_capture.h"
#include "../ufs/fs_test_support.h"
#include "../ufs/mem_file.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_proxy.h"
#include "mvcore/units/unit_save.h"
#include "vkt_test_units.h"

using namespace morva;
using namespace vkt_test;

namespace {

// Fixture for the loader tests: each test gets a fresh world, and the loader stays a member after
// load(), so the roots it made live until finish(), the next load() or TearDown. Tests read units
// through root() and must not keep those pointers beyond that point.
class unit_load_test_t : public ::testing::Test, public unit_world_t {
protected:
    void SetUp() override
    {
        handler = open_world();
        hook_log.clear();
    }
    void TearDown() override
    {
        // The loader was built on *system and may still hold roots made through it, so it has to
        // go before the world is closed.
        loader.reset();
        close_world();
    }

    // Loads text as a file named "t.vkt"; the roots stay in the loader.
    bool load(const std::string& text)
    {
        // The file is a member because the loader is built on a reference to it and outlives this
        // call. Tests that load the same unit names twice call finish() in between, since a name
        // still in use makes the next load fail.
        file.reset(new fs_test::mem_file_t(text, "t.vkt"));
        loader.reset(new unit_load_t(*file, *system));
        return loader->load();
    }
    // The pointer is borrowed: the loader's root array keeps ownership. The index is not checked
    // here, so tests assert root_count() first wherever a wrong count is possible.
    unit_base_t* root(unsigned i) { return loader->get_roots()[i].get(); }
    unsigned root_count() { return loader->get_roots().count(); }
    std::string name_of(const unit_base_t* unit)
    {
        string_dyn_t<> name;
        unit->get_name(&name);
        return name.c_str();
    }
    // Drops the loader and frees what it left behind.
    void finish()
    {
        loader.reset();
        unit_system_t::clean_garbage();
    }

    tie_handler_t* handler = nullptr;
    std::unique_ptr<fs_test::mem_file_t> file;
    std::unique_ptr<unit_load_t> loader;
    message_capture_t messages;
};

const char* HEAD = "VktNunit\n{\n";

}  // namespace

// Here a mentions c and b before either is defined. Since b ends up owned by a, only a and c
// remain as roots; the plain references between a and c form a loop, which is allowed because
// neither owns the other.
TEST_F(unit_load_test_t, forward_references_resolve_and_roots_follow_first_mention)
{
    ASSERT_TRUE(load(std::string(HEAD) +
                     "node : a { ref: c\n owned: b }\n"
                     "node : b { value: 2 }\n"
                     "node : c { value: 3 ref: a }\n}\n"))
        << messages.all();
    ASSERT_EQ(root_count(), 2u);
    node_u* a = static_cast<node_u*>(root(0));
    node_u* c = static_cast<node_u*>(root(1));
    EXPECT_EQ(name_of(a), "a");
    EXPECT_EQ(name_of(c), "c");
    EXPECT_EQ(a->ref.get(), c);
    EXPECT_EQ(c->ref.get(), a);
    ASSERT_NE(a->owned.get(), nullptr);
    EXPECT_EQ(name_of(a->owned.get()), "b");
    EXPECT_EQ(static_cast<node_u*>(a->owned.get())->value, 2);
    // The capital letter is deliberate: names are looked up without regard to case.
    EXPECT_EQ(unit_system_t::find_unit("B"), a->owned.get());
    // The mention of b came before its definition, so this makes sure the owner ends up with the
    // real unit and not with a placeholder.
    EXPECT_FALSE(a->owned.get()->is_proxy());
    finish();
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
}

// Every case must fail with its message and leave neither roots nor findable units behind, even
// when the error comes after units that were read completely. In the case with "node : c { value:
// x }", for example, the first unit is already closed when the bad value is met.
TEST_F(unit_load_test_t, failures_destroy_every_unit_of_the_file)
{
    struct case_t {
        const char* body;
        const char* message;
    } cases[] = {
        // A reference that is never defined: the warning, then the error.
        {"node : a { ref: ghost }\n}", "has dangling pointer (to 'ghost') in the attribute named 'ref'"},
        {"node : a { owned: c }\nnode : b { owned: c }\nnode : c { }\n}", "is already owned by something else."},
        {"node : a { }\nnode : a { }\n}", "[unit] The unit name 'a' is already taken by an existing unit (of type 'node')."},
        {"node : a { }\n}\nnode", "Expecting end of file, found 'node'"},
        {"node : a { }\n}}", "Expecting end of file, found '}'"},
        {"abstract : a { }\n}", "abstract"},
        {"nothing : a { }\n}", "[unit] The 'nothing' is not a unit type name."},
        {"node : a { size: 1 }\n}", "[unit] The unit 'a' of type 'node' has no attribute named 'size'."},
        {"kinds : a { reals: 1\n reals[1]: 2 }\n}", "must be specified in order - trying to set the element 1 of array of size 0."},
        {"kinds : a { i32: 101 }\n}", "[unit] The requested value 101 of the attribute 'i32' of unit 'a' (of type 'kinds') is out of the attribute domain."},
        {"kinds : a { real: 2e9 }\n}", "[unit] The requested value '2e+09' of the attribute 'real' of unit 'a' (of type 'kinds') is out of the attribute domain."},
        {"kinds : a { mode: 3 }\n}", "[unit] The requested value '3' is outside the domain of the attribute 'mode'"},
        {"kinds : a { mode: Radio }\n}", "[unit] The requested value 'Radio' is outside the domain of the attribute 'mode'"},
        {"kinds : a { child: k }\nkinds : k { }\n}", "[unit] The requested value 'k' of the attribute 'child' of unit 'a' (of type 'kinds') is out of the attribute domain."},
        {"node : a..b. { }\nnode : c { value: x }\n}", "Expecting integral value, found 'x'"},
        {"node : bad-name { }\n}", "Expecting '{', found '-name'"},
        // A name that no token path holds: why, and where (the body starts on line 3).
        {"node : abcdefghijklm { }\n}",
         "[unit] The unit name 'abcdefghijklm' is in wrong format. Its part 'abcdefghijklm' has 13 characters; a part "
         "holds at most 12. (file 't.vkt', line 3)"},
        {"node : a { }\nnode : b {\n ref: kdop_link.hq.riverton_east }\n}",
         "[unit] The unit name 'kdop_link.hq.riverton_east' is in wrong format. Its part 'riverton_east' has 13 "
         "characters; a part holds at most 12. (file 't.vkt', line 5)"},
        {"node : \"\" { }\n}", "[unit] The unit name '' is in wrong format. A name needs at least one part. (file 't.vkt', line 3)"},
        {"node : a { owned: \"\" }\n}", "[unit] The unit name '' is in wrong format. A name needs at least one part."},
    };
    for (const case_t& c : cases) {
        // A new capture for each case keeps a message from an earlier case from satisfying this
        // one.
        message_capture_t local;
        EXPECT_FALSE(load(std::string(HEAD) + c.body)) << c.body;
        EXPECT_TRUE(local.has(c.message)) << c.body << "\n" << local.all();
        EXPECT_EQ(root_count(), 0u);
        EXPECT_EQ(unit_system_t::find_unit("a"), nullptr) << c.body;
        EXPECT_EQ(unit_system_t::find_unit("c"), nullptr) << c.body;
        // Most cases define a unit named a again, so the remains of this one are cleared before
        // the next load.
        finish();
    }
}

// Whether ghost is defined is known only once the whole file has been read, so the report names
// the file but no line. The last check would catch a location line taken from wherever the scanner
// happened to stop.
TEST_F(unit_load_test_t, dangling_reference_warns_then_fails)
{
    EXPECT_FALSE(load(std::string(HEAD) + "node : a { ref: ghost }\n}"));
    EXPECT_TRUE(messages.has("[unit] The pointer to 'ghost' looks like dangling pointer.", message_t::WARNING));
    EXPECT_TRUE(messages.has("[unit] File 't.vkt':"));
    EXPECT_FALSE(messages.has("[unit] File 't.vkt', line"));
}

// A unit that existed before the load blocks its name in two ways: the file can neither define a
// unit with that name nor own the existing one. A plain reference is allowed and resolves to the
// outside unit.
TEST_F(unit_load_test_t, names_outside_the_file)
{
    owner_ptr_t<> outside;
    outside.set(system->create_unit(node_u::unit_descriptor));
    ASSERT_TRUE(static_cast<node_u*>(outside.get())->set_name("out.side"));
    {
        message_capture_t local;
        EXPECT_FALSE(load(std::string(HEAD) + "node : out.side { }\n}"));
        EXPECT_TRUE(local.has("[unit] The unit name 'out.side' is already taken by an existing unit (of type 'node')."));
        finish();
    }
    {
        message_capture_t local;
        // The different case still matches the existing name, while the message repeats the
        // spelling used in the file.
        EXPECT_FALSE(load(std::string(HEAD) + "node : a { owned: OUT.side }\n}"));
        EXPECT_TRUE(local.has("[unit] The unit name 'OUT.side', referenced in the attribute 'owned' of unit 'a' (of type "
                              "'node') is already taken."))
            << local.all();
        finish();
    }
    ASSERT_TRUE(load(std::string(HEAD) + "node : a { ref: out.side }\n}"));
    EXPECT_EQ(static_cast<node_u*>(root(0))->ref.get(), outside.get());
    finish();
    // The loaded unit only referred to the outside one, so destroying the loaded tree must leave
    // it alive.
    EXPECT_TRUE(outside.get()->is_alive());
}

// Names with a leading dot or the _nameless prefix act as labels that tie mentions to definitions
// inside one file, again without regard to case: .0001.AB30 and .0001.ab30 are the same unit. The
// units themselves come out nameless.
TEST_F(unit_load_test_t, leading_dot_and_nameless_names_stay_nameless)
{
    ASSERT_TRUE(load(std::string(HEAD) +
                     "node : top { owned: .0001.AB30\n ref: _nameless.77 }\n"
                     "node : .0001.AB30 { value: 5 }\n"
                     "node : _nameless.77 { value: 7 ref: .0001.ab30 }\n}\n"))
        << messages.all();
    ASSERT_EQ(root_count(), 2u);
    node_u* top = static_cast<node_u*>(root(0));
    node_u* child = static_cast<node_u*>(top->owned.get());
    node_u* other = static_cast<node_u*>(root(1));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->is_nameless());
    EXPECT_TRUE(other->is_nameless());
    EXPECT_EQ(child->value, 5);
    EXPECT_EQ(top->ref.get(), other);
    EXPECT_EQ(other->ref.get(), child);
    // The label is not registered as a name, so looking for it after the load finds nothing.
    EXPECT_EQ(unit_system_t::find_unit("_nameless.0001.ab30"), nullptr);
}

// All pre_load calls come before the first post_load, and post_load follows creation order, not
// the direction of references: b refers to a, yet b runs first because it was created first. A
// post_load hook can therefore see a referenced unit whose own hook has not run yet.
TEST_F(unit_load_test_t, hooks_run_at_creation_and_after_resolution_in_creation_order)
{
    ASSERT_TRUE(load(std::string(HEAD) +
                     "hook : b { tag: 2 ref: a }\nhook : a { tag: 1 }\nhook : c { tag: 3 ref: b }\n}\n"))
        << messages.all();
    std::vector<std::string> expected = {"pre_load", "pre_load", "pre_load", "post_load 2", "post_load 1", "post_load 3"};
    EXPECT_EQ(hook_log, expected);
    finish();

    hook_log.clear();
    // The failure of b stops the sequence, so c never gets its post_load call, and a is destroyed
    // too although its hook succeeded.
    EXPECT_FALSE(load(std::string(HEAD) +
                      "hook : a { tag: 1 }\nhook : b { tag: 2 fail_post_load: yes }\nhook : c { tag: 3 }\n}\n"));
    EXPECT_TRUE(messages.has("[unit] The unit 'b' of type 'hook' failed in its post-load hook."));
    expected = {"pre_load", "pre_load", "pre_load", "post_load 1", "post_load 2"};
    EXPECT_EQ(hook_log, expected);
    EXPECT_EQ(root_count(), 0u);
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
    EXPECT_EQ(unit_system_t::find_unit("c"), nullptr);
}

// A count line creates no elements. After "reals: 3" and the indices 0 and 1 the array holds two,
// so the append lands at index 2 and the count becomes 3; had the count line filled the array, the
// append would have made it 4. The texts show that appends work without a count line.
TEST_F(unit_load_test_t, arrays_count_lines_indices_and_appends)
{
    ASSERT_TRUE(load(std::string(HEAD) +
                     "kinds : a {\n reals: 3\n reals[0]: 1\n reals[ 1 ]: 2\n reals[]: &3f000000\n"
                     " texts[]: one\n texts[]: \"two words\"\n children: 2\n children[0]: b\n children[]: c\n"
                     " links[]: c\n links[]: null\n}\nnode : b { }\nnode : c { }\n}\n"))
        << messages.all();
    // Units b and c are owned through the children array, which leaves a as the only root. The
    // links only refer, and a null link still takes up an element.
    ASSERT_EQ(root_count(), 1u);
    kinds_u* a = static_cast<kinds_u*>(root(0));
    ASSERT_EQ(a->reals.count(), 3u);
    EXPECT_EQ(a->reals[2], 0.5f);
    ASSERT_EQ(a->texts.count(), 2u);
    EXPECT_STREQ(a->texts[1].c_str(), "two words");
    ASSERT_EQ(a->children.count(), 2u);
    EXPECT_EQ(name_of(a->children.get(1)), "c");
    ASSERT_EQ(a->links.count(), 2u);
    EXPECT_EQ(a->links.get(0), a->children.get(1));
    EXPECT_EQ(a->links.get(1), nullptr);
}

TEST_F(unit_load_test_t, matrices_are_read_as_four_columns)
{
    ASSERT_TRUE(load(std::string(HEAD) +
                     "kinds : a { matrix:\n  (1, 2, 3, 4)\n  (5, 6, 7, 8)\n  (9, 10, 11, 12)\n  (13, 14, 15, 16)\n}\n}\n"))
        << messages.all();
    const mat4& m = static_cast<kinds_u*>(root(0))->matrix;
    // Column k holds the stored elements k, 4 + k, 8 + k and 12 + k.
    EXPECT_EQ(m[0], 1.0f);
    // The 2 is the second number of the first line, so k is 0 and it lands in element 4 + 0. The
    // 13 opens the fourth line, so k is 3 and it lands in element 3.
    EXPECT_EQ(m[4], 2.0f);
    EXPECT_EQ(m[12], 4.0f);
    EXPECT_EQ(m[1], 5.0f);
    EXPECT_EQ(m[3], 13.0f);
    EXPECT_EQ(m[15], 16.0f);
}

TEST_F(unit_load_test_t, resource_ties_go_through_the_handler)
{
    ASSERT_TRUE(load(std::string(HEAD) + "kinds : a { res: \"/x/y.tobj\" }\nkinds : b { res: null }\n}\n"));
    kinds_u* a = static_cast<kinds_u*>(root(0));
    ASSERT_NE(a->res.get(), nullptr);
    EXPECT_STREQ(static_cast<resource_u*>(a->res.get())->path.c_str(), "/x/y.tobj");
    EXPECT_EQ(static_cast<kinds_u*>(root(1))->res.get(), nullptr);
    // Two res attributes were read but only one load is counted: null must not reach the handler
    // as a resource to load.
    EXPECT_EQ(handler->loaded, 1);
}

TEST_F(unit_load_test_t, file_checks)
{
    // The cases go through the opening of a file in order: at least 8 bytes, the magic in its
    // exact case, the magic ending as a token of its own, the opening brace, and the closing one.
    // "VktNuni" has 7 bytes and fails on size before its content matters.
    struct case_t {
        const char* text;
        const char* message;
    } cases[] = {
        {"VktNuni", "[unit] The file 't.vkt' does not contain serialised units. (reported size 7 < 8)"},
        {"vktnunit {}", "[unit] The file 't.vkt' does not contain serialised units - missing magic mark."},
        {"VktNunitx {}", "(scan_file_magic)"},
        {"VktNunit x", "(scan_open)"},
        {"VktNunit {", "Unexpected end of file."},
    };
    for (const case_t& c : cases) {
        message_capture_t local;
        EXPECT_FALSE(load(c.text)) << c.text;
        EXPECT_TRUE(local.has(c.message)) << c.text << "\n" << local.all();
    }
    // No blank is needed between the magic and the brace, and a file without units is a successful
    // load with no roots.
    EXPECT_TRUE(load("VktNunit{}"));
    EXPECT_EQ(root_count(), 0u);
}

// Every spelling of a real the scanner takes that is no finite float: NaN and infinity
// bits, decimals past the float range, exponents and digit strings no float holds.
const char* const NON_FINITE_SPELLINGS[] = {
    "&7fc00000", "&7f800000", "&ff800000", "&ffc00000", "&7f800001", "&ffffffff", "&7fbfffff",
    "1e39", "-1e39", "1e99999", "-1e99999", "3.4028236e38", ".5e40", "-100000000000000000000000000000000000000000",
    "1000000000000000000000000000000000000000000000000000000000000.5",
};

// Runs each of the 14 places with each of the 15 spellings, 210 loads in all, because compound
// values such as placements and matrices read their reals one by one and each of those reads needs
// the check.
TEST_F(unit_load_test_t, non_finite_reals_are_refused_in_every_real_attribute_naming_file_and_attribute)
{
    // Each attribute with X where the spelling goes: every kind that holds reals.
    const struct {
        const char* attribute;
        const char* line;
    } places[] = {
        {"real", "real: X"},
        {"reals", "reals: 2\n reals[0]: 1\n reals[1]: X"},
        {"v2", "v2: (1, X)"},
        {"v3", "v3: (X, 0, 0)"},
        {"quat", "quat: (1; 0, X, 0)"},
        {"place", "place: (0, X, 0) (1; 0, 0, 0)"},
        {"place", "place: (0, 0, 0) (X; 0, 0, 0)"},
        {"place_scale", "place_scale: (0, 0, 0) X (1; 0, 0, 0)"},
        {"place_axes", "place_axes: (0, 0, 0) (1, X, 1) (1; 0, 0, 0)"},
        {"plane", "plane: (0, 1, 0) X"},
        {"sphere", "sphere: (0, 0, 0) X"},
        {"box", "box: (0, 0, 0) (1, 1, X)"},
        {"matrix", "matrix:\n  (1, 0, 0, 0)\n  (0, 1, 0, 0)\n  (0, 0, 1, 0)\n  (0, 0, X, 1)"},
        {"matrices", "matrices: 1\n matrices[0]:\n  (1, 0, 0, 0)\n  (0, 1, 0, 0)\n  (0, 0, 1, 0)\n  (X, 0, 0, 1)"},
    };
    for (const auto& place : places) {
        for (const char* spelling : NON_FINITE_SPELLINGS) {
            std::string line = place.line;
            // The capital X occurs once in each line and in no attribute name, so the first match
            // is the place to fill.
            line.replace(line.find('X'), 1, spelling);
            const std::string body = "kinds : a {\n i32: 1\n " + line + "\n}\n}\n";
            message_capture_t local;
            EXPECT_FALSE(load(std::string(HEAD) + body)) << body;
            // The line of the value, then the attribute and the unit.
            const unsigned at = 5 + unsigned(std::count(line.begin(), line.begin() + line.find(spelling), '\n'));
            EXPECT_TRUE(local.has("[unit] File 't.vkt', line " + std::to_string(at) + ":")) << body << local.all();
            EXPECT_TRUE(local.has(std::string("of the attribute '") + place.attribute +
                                  "' of unit 'a' (of type 'kinds') is not a finite number."))
                << body << local.all();
            EXPECT_EQ(root_count(), 0u);
            EXPECT_EQ(unit_system_t::find_unit("a"), nullptr) << body;
            finish();
        }
    }
    // Words are no numbers at all: the scanner refuses them where a real stands.
    for (const char* word : {"nan", "NaN", "inf", "-inf", "infinity", "-nan"}) {
        message_capture_t local;
        EXPECT_FALSE(load(std::string(HEAD) + "kinds : a {\n real: " + word + "\n}\n}\n")) << word;
        EXPECT_TRUE(local.has("[unit] File 't.vkt', line 4:")) << word << local.all();
        EXPECT_TRUE(local.has("Expecting real number, found '")) << word << local.all();
        finish();
    }
    // The largest floats and the smallest steps are finite, and load.
    ASSERT_TRUE(load(std::string(HEAD) + "kinds : a { reals[]: &7f7fffff\n v2: (-3.4028234e38, &00000001) }\n}\n"))
        << messages.all();
    EXPECT_EQ(static_cast<kinds_u*>(root(0))->reals[0], std::numeric_limits<float>::max());
}

// The counterpart of the refusals above: v4 takes the same spellings, and decimals too large for a
// float must arrive as a non-finite value instead of being cut down to the largest float.
TEST_F(unit_load_test_t, an_attribute_declared_for_non_finite_reals_takes_them)
{
    for (const char* spelling : NON_FINITE_SPELLINGS) {
        ASSERT_TRUE(load(std::string(HEAD) + "kinds : a { v4: (1, 2, 3, " + spelling + ") }\n}\n"))
            << spelling << messages.all();
        EXPECT_FALSE(std::isfinite(static_cast<kinds_u*>(root(0))->v4.w)) << spelling;
        finish();
    }
}

// The loading calls that return one tree differ in how they choose it: the generic one needs
// exactly one root, the named one picks by name, and the typed one also checks the class. Each
// block has its own loader, whose destruction releases the units so that the next block can use
// the same names.
TEST_F(unit_load_test_t, single_and_named_trees)
{
    const std::string two = std::string(HEAD) + "node : one { }\nnode : two.b { value: 2 }\n}\n";
    {
        fs_test::mem_file_t f(two, "t.vkt");
        unit_load_t l(f, *system);
        EXPECT_FALSE(l.load_tree_generic());
        EXPECT_TRUE(messages.has("[unit] There are multiple unit trees in the file 't.vkt'."));
    }
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::find_unit("one"), nullptr);
    {
        fs_test::mem_file_t f(two, "t.vkt");
        unit_load_t l(f, *system);
        // The result passes to the caller, here the owner pointer, while the tree named one is not
        // asked for and stays behind. The capitals check that the filter ignores case.
        owner_ptr_t<> found(l.load_named_tree_generic("TWO.B"));
        ASSERT_NE(found.get(), nullptr);
        EXPECT_EQ(static_cast<node_u*>(found.get())->value, 2);
    }
    {
        fs_test::mem_file_t f(two, "t.vkt");
        unit_load_t l(f, *system);
        EXPECT_FALSE(l.load_named_tree_generic(".0012"));
        EXPECT_TRUE(messages.has("[unit] Can not filter nameless units based on name."));
    }
    {
        fs_test::mem_file_t f(std::string(HEAD) + "node : n { }\n}\n", "t.vkt");
        unit_load_t l(f, *system);
        EXPECT_FALSE(l.load_tree_as(kinds_u::unit_descriptor));
        EXPECT_TRUE(messages.has("[unit] The unit 'n' in file 't.vkt' has type 'node', but the code expected 'kinds' type."));
    }
    {
        fs_test::mem_file_t f(std::string(HEAD) + "node : n { }\n}\n", "t.vkt");
        unit_load_t l(f, *system);
        owner_ptr_t<> n(l.load_tree_as(node_u::unit_descriptor));
        EXPECT_NE(n.get(), nullptr);
    }
    {
        fs_test::mem_file_t f(std::string(HEAD) + "}\n", "t.vkt");
        unit_load_t l(f, *system);
        EXPECT_FALSE(l.load_tree_generic());
        EXPECT_TRUE(messages.has("[unit] There were no units in the file 't.vkt'."));
    }
}

namespace {

// Unit files in a scratch folder, reached as native paths and through the union.
class unit_load_files_test_t : public fs_test::fs_fixture_t, public unit_world_t {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the root is changed to its scratch folder m_dir.
        // TearDown undoes the steps in reverse.
        fs_fixture_t::SetUp();
        sysfs_change_root(string(m_dir.c_str()));
        open_world();
    }
    void TearDown() override
    {
        close_world();
        sysfs_change_root(string::EMPTY);
        fs_fixture_t::TearDown();
    }
};

}  // namespace

TEST_F(unit_load_files_test_t, an_error_in_an_included_file_names_both_files)
{
    write_native("units/top.vkt", "VktNunit\n{\nnode : a { value: 1 }\n@include \"part.vkt\"\n}\n");
    write_native("units/part.vkt", "node : b {\n value: 2\n value: oops\n}\n");
    auto_ptr_t<file_t> file(fs_open("units/top.vkt", FS_REALM_SYSTEM));
    ASSERT_TRUE(file);
    message_capture_t local;
    unit_load_t loader(*file, *system);
    EXPECT_FALSE(loader.load());
    // Guards the indexing below, which would otherwise run past the end if fewer messages arrived.
    ASSERT_GE(local.entries.size(), 3u);
    EXPECT_EQ(local.entries[0].text, "[unit] File 'units/part.vkt', line 3:");
    EXPECT_EQ(local.entries[1].text, "Included at 'units/top.vkt', line 4:");
    EXPECT_EQ(local.entries[2].text, "Expecting integral value, found 'oops'");
    EXPECT_EQ(unit_system_t::find_unit("a"), nullptr);
}

TEST_F(unit_load_files_test_t, load_unit_tree_reads_a_root_of_the_expected_class)
{
    write_native("ui/main.vkt", "VktNunit\n{\nnode : main.frame {\n value: 4\n}\n}\n");
    // Mounted at "/", the scratch folder makes the native file ui/main.vkt reachable as
    // /ui/main.vkt, the form of path load_unit_tree is given here.
    dir_device_t device(string(m_dir.c_str()), true);
    ASSERT_TRUE(ufs_mount_device(&device, string("/"), 10));
    {
        owner_ptr_t<> root(load_unit_tree("/ui/main.vkt", &node_u::unit_descriptor));
        ASSERT_NE(root.get(), nullptr);
        EXPECT_EQ(static_cast<node_u*>(root.get())->value, 4);
    }
    // The same file is loaded again below, so what is left of the first main.frame is cleared
    // first.
    unit_system_t::clean_garbage();
    message_capture_t local;
    // A wrong class gives an empty result and two reports: one from the loader naming the unit and
    // both types, and one from load_unit_tree naming the file. A file that cannot be opened also
    // gives an empty result, with a report of its own.
    EXPECT_EQ(load_unit_tree("/ui/main.vkt", &kinds_u::unit_descriptor).get(), nullptr);
    EXPECT_TRUE(local.has("[unit] The unit 'main.frame' in file '/ui/main.vkt' has type 'node', but the code expected "
                          "'kinds' type."))
        << local.all();
    EXPECT_TRUE(local.has("load_unit_tree() - Failed to load unit tree from file (/ui/main.vkt)"));
    EXPECT_EQ(load_unit_tree("/ui/none.vkt").get(), nullptr);
    EXPECT_TRUE(local.has("load_unit_tree() - Failed to open file (/ui/none.vkt)"));
    unit_system_t::clean_garbage();
    // The device is a local object, so it has to be unmounted before it goes out of scope.
    ufs_unmount_device(&device);
}

// ---- crafted files: ownership cycles, deep chains, reservations, includes

TEST_F(unit_load_test_t, ownership_cycles_are_refused_and_every_unit_released)
{
    struct case_t {
        const char* body;
        const char* line;  // the location line of the report
    } cases[] = {
        {"node : a { owned: a }\n}", "[unit] File 't.vkt', line 3:"},
        {"node : a { owned: b }\nnode : b { owned: a }\n}", "[unit] File 't.vkt', line 4:"},
        {"node : a { owned: b }\nnode : c { value: 1 }\nnode : b {\n owned: c\n ref: c }\nnode : d { owned: a }\n"
         "kinds : e { children[]: d }\nkinds : f { children: 2\n children[]: x\n children[]: e }\n"
         "node : x { owned: f }\n}",
         "[unit] File 't.vkt', line 13:"},
    };
    for (const case_t& c : cases) {
        message_capture_t local;
        EXPECT_FALSE(load(std::string(HEAD) + c.body)) << c.body;
        EXPECT_TRUE(local.has("ownership cycle")) << c.body << "\n" << local.all();
        EXPECT_TRUE(local.has(c.line)) << c.body << "\n" << local.all();
        EXPECT_EQ(root_count(), 0u);
        for (const char* name : {"a", "b", "c", "d", "e", "f", "x"})
            EXPECT_EQ(unit_system_t::find_unit(name), nullptr) << name << " of " << c.body;
        finish();
        // Everything the file made is freed (the leak checker sees any unit left).
        EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    }
    // Owning a unit that owns others, without a cycle, still loads.
    ASSERT_TRUE(load(std::string(HEAD) + "node : b { owned: c }\nnode : a { owned: b }\nnode : c { }\n}"))
        << messages.all();
    // Although b is defined first and owns c, it is itself owned by a, so a is the only root.
    ASSERT_EQ(root_count(), 1u);
    EXPECT_EQ(name_of(root(0)), "a");
}

// Each unit owns the next, which makes the ownership tree 100000 levels deep. Code that calls
// itself once per level when it loads, saves, clones or destroys units would need that many stack
// frames, so any change to those walks has to pass here.
TEST_F(unit_load_test_t, a_chain_of_100000_owners_loads_saves_clones_and_is_destroyed)
{
    const int n = 100000;
    std::string text = HEAD;
    text.reserve(size_t(n) * 40);
    for (int i = 0; i < n; ++i)
        text += "node : p" + std::to_string(i) + " { value: " + std::to_string(i) +
                (i + 1 < n ? " owned: p" + std::to_string(i + 1) : std::string()) + " }\n";
    text += "}\n";
    ASSERT_TRUE(load(text)) << messages.all();
    ASSERT_EQ(root_count(), 1u);
    owner_ptr_t<> top;
    // The root is released from the loader into top before the loader is dropped; otherwise the
    // reset would take the whole chain with it.
    top.set(loader->get_roots()[0].release());
    loader.reset();
    EXPECT_EQ(static_cast<node_u*>(unit_system_t::find_unit("p99999"))->value, n - 1);

    // Saved depth first: the units in chain order.
    fs_test::mem_file_t out("", "chain.vkt");
    {
        unit_save_t saver(out, UTM_OWNED);
        saver.add(top.get());
        ASSERT_TRUE(saver.save()) << messages.all();
    }
    // The blank and brace after the name make the match exact: "p1 {" cannot match p10 or p100.
    EXPECT_LT(out.data.find("node : p99998 {"), out.data.find("node : p99999 {"));
    EXPECT_LT(out.data.find("node : p0 {"), out.data.find("node : p1 {"));

    // A clone copies every link of the chain.
    owner_ptr_t<> copy;
    ASSERT_TRUE(copy.set(top.get()->clone()));
    int length = 0;
    for (unit_base_t* u = copy.get(); u; u = static_cast<node_u*>(u)->owned.get()) {
        EXPECT_EQ(static_cast<node_u*>(u)->value, length) << length;
        // Stops at the first mismatch, so that one broken link does not produce a failure line for
        // each of the remaining units.
        if (static_cast<node_u*>(u)->value != length)
            break;
        ++length;
    }
    EXPECT_EQ(length, n);

    copy.clear();
    top.clear();
    // The name must be gone as soon as the owner lets go of the chain, before the garbage is
    // cleaned.
    EXPECT_EQ(unit_system_t::find_unit("p50000"), nullptr);
    unit_system_t::clean_garbage();
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
}

TEST_F(unit_load_test_t, count_lines_reserve_no_more_than_the_file_holds)
{
    // Thousands of count lines that each ask for four billion elements.
    std::string text = HEAD;
    for (int i = 0; i < 300; ++i)
        text += "kinds : k" + std::to_string(i) + " { reals: 4000000000\n matrices: 4000000000 }\n";
    text += "}\n";
    ASSERT_TRUE(load(text)) << messages.all();
    // Summed in 64 bits because honouring the requests in full would give 600 times 4000000000,
    // far past what 32 bits hold.
    uint64_t reserved = 0;
    for (unsigned i = 0; i < root_count(); ++i) {
        kinds_u* k = static_cast<kinds_u*>(root(i));
        reserved += uint64_t(k->reals.get_capacity()) + k->matrices.get_capacity();
    }
    // Every element would need a line: at most the file's bytes together (the arrays
    // round their room up to less than twice the request).
    EXPECT_LE(reserved, 2 * text.size() + 2 * 600);
    // The limit must not be met by ignoring count lines altogether: some room still has to be
    // reserved.
    EXPECT_GT(reserved, 0u);
}

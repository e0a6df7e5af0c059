// unit writer: traversal, value forms, hooks, and a canonical file read and written back byte for byte
#include "mvcore/units/unit_save.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>

#include "../message_capture.h"
#include "../ufs/mem_file.h"
#include "mvcore/units/unit_load.h"
#include "vkt_test_units.h"

using namespace morva;
using namespace vkt_test;

namespace {

// Fixture for the writer tests: make() creates units that the fixture owns until TearDown, and
// save() writes a chosen set of them to a file in memory and returns its text. Several tests feed
// that text back through the loader, so both sides are held to the same format.
class unit_save_test_t : public ::testing::Test, public unit_world_t {
protected:
    void SetUp() override
    {
        open_world();
        hook_log.clear();
    }
    void TearDown() override
    {
        // The units were created by the world's system, so they are released before it is closed.
        units.clear();
        close_world();
    }

    // Creates a unit of class T in the test's system and hands out a borrowed pointer; the owner
    // pointer stays in units. Each owner is allocated separately, so it keeps its address when the
    // vector grows. Without a name the unit stays nameless.
    template <class T>
    T* make(const char* name = nullptr)
    {
        units.emplace_back(new owner_ptr_t<>);
        units.back()->set(system->create_unit(T::unit_descriptor));
        T* unit = static_cast<T*>(units.back()->get());
        if (name)
            unit->set_name(name);
        return unit;
    }
    // Saves the units with the mode; the text written, or "<failed>".
    std::string save(std::initializer_list<unit_base_t*> list, unit_traversal_mode_t mode, bool* ok = nullptr)
    {
        // The text is returned whatever the result, so a save that stops before writing gives an
        // empty string. A test that needs to know whether the save succeeded has to pass ok.
        fs_test::mem_file_t file("", "out.vkt");
        unit_save_t saver(file, mode);
        for (unit_base_t* u : list)
            saver.add(u);
        bool result = saver.save(UPF_TEXT);
        if (ok)
            *ok = result;
        return file.data;
    }

    std::vector<std::unique_ptr<owner_ptr_t<>>> units;
    message_capture_t messages;
};

// The line of an attribute in a written file, without its line break.
std::string line_of(const std::string& text, const std::string& start)
{
    // Searching for the line break together with the start matches only at the beginning of a
    // line. Callers include the leading blank and the colon, so " real:" cannot match the line of
    // reals.
    size_t at = text.find("\r\n" + start);
    if (at == std::string::npos)
        return "<none>";
    at += 2;
    return text.substr(at, text.find("\r\n", at) - at);
}

}  // namespace

TEST_F(unit_save_test_t, reals_and_texts_take_their_canonical_forms)
{
    // Whole numbers up to 8000000 in size are written as decimals, everything else as the bits of
    // the float: 8000000 stays readable while 8000001 becomes &4af42402, and so does 0.5 as
    // &3f000000. The bits bring back exactly the same float, with no rounding through decimal
    // digits. Negative zero keeps its sign.
    struct real_case_t {
        float value;
        const char* text;
    } reals[] = {
        {0.0f, "0"}, {-0.0f, "-0"}, {-3.0f, "-3"}, {100000.0f, "100000"}, {8000000.0f, "8000000"},
        {0.5f, "&3f000000"}, {8000001.0f, "&4af42402"}, {1e9f, "&4e6e6b28"}, {-8000001.0f, "&caf42402"},
    };
    kinds_u* k = make<kinds_u>("k");
    for (const real_case_t& c : reals) {
        k->real = c.value;
        EXPECT_EQ(line_of(save({k}, UTM_UNIT_ONLY), " real:"), std::string(" real: ") + c.text) << c.value;
    }
    // Letters, digits and the underscore may stand bare, as in abc_1. A blank, a dot or a slash
    // already forces quotes, and so does the empty text, which would otherwise leave nothing after
    // the colon. Control characters and bytes from 0x7f up are written as escapes.
    struct text_case_t {
        const char* value;
        const char* text;
    } texts[] = {
        {"abc_1", "abc_1"}, {"", "\"\""}, {"a b", "\"a b\""}, {"a.b", "\"a.b\""}, {"a/b", "\"a/b\""},
        {"q\"\\\n\r\x01\x7f\xc3", "\"q\\\"\\\\\\n\\r\\x01\\x7f\\xc3\""},
    };
    for (const text_case_t& c : texts) {
        k->text.copy(string(c.value));
        EXPECT_EQ(line_of(save({k}, UTM_UNIT_ONLY), " text:"), std::string(" text: ") + c.text) << c.value;
    }
}

// The writer writes no real the loader would refuse: one that is no finite number in an
// attribute not declared for it, or one outside the attribute's domain, fails the save with
// the attribute named; an attribute declared for them writes them.
TEST_F(unit_save_test_t, reals_the_loader_would_refuse_are_not_written)
{
    kinds_u* k = make<kinds_u>("k");
    const struct {
        void (*set)(kinds_u*);
        const char* attribute;
        const char* why;
    } cases[] = {
        {[](kinds_u* u) { u->real = std::nanf(""); }, "real", "not a finite number"},
        {[](kinds_u* u) { u->real = 2e9f; }, "real", "out of the attribute domain"},
        {[](kinds_u* u) { u->place.position.y = INFINITY; }, "place", "not a finite number"},
        {[](kinds_u* u) { u->reals.append(-INFINITY); }, "reals", "not a finite number"},
        {[](kinds_u* u) { u->matrix[7] = std::nanf(""); }, "matrix", "not a finite number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attribute);
        // Every attribute that a case spoils is set back to a good value first; otherwise the
        // value left by an earlier case could fail the save and the message would name the wrong
        // attribute.
        k->real = 0.0f;
        k->place = placement_t(vec3(0, 0, 0), quat_t(1, 0, 0, 0));
        k->reals.resize(0);
        k->matrix = mat4(1.0f);
        c.set(k);
        message_capture_t local;
        // Starts as true, so the check for false proves that the save reported the failure.
        bool ok = true;
        save({k}, UTM_UNIT_ONLY, &ok);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(local.has(std::string("[unit] The value of the attribute '") + c.attribute +
                              "' of unit 'k' (of type 'kinds') is " + c.why +
                              ", which the unit files do not take back; the units are not written."))
            << local.all();
    }
    // The last case left a value that is no number in the matrix, which would fail this save
    // before v4 could be judged.
    k->matrix = mat4(1.0f);
    k->v4 = vec4(1, INFINITY, -INFINITY, std::nanf(""));
    bool ok = false;
    EXPECT_EQ(line_of(save({k}, UTM_UNIT_ONLY, &ok), " v4:"), " v4: (1, &7f800000, &ff800000, &7fc00000)");
    EXPECT_TRUE(ok) << messages.all();
}

// Whether the highest value is written as nil depends on the attribute, not on the number: u32 and
// plain hold the same bits, but plain is written as 4294967295. The i64 value lies outside the
// 32-bit range.
TEST_F(unit_save_test_t, integers_nil_and_enumerations)
{
    kinds_u* k = make<kinds_u>("k");
    k->u32 = 0xFFFFFFFFu;
    k->plain = 0xFFFFFFFFu;
    k->u64 = ~0ull;
    k->i64 = -9000000000ll;
    k->mode = 2;
    k->free_enum = 12;
    std::string text = save({k}, UTM_UNIT_ONLY);
    EXPECT_EQ(line_of(text, " u32:"), " u32: nil");
    EXPECT_EQ(line_of(text, " plain:"), " plain: 4294967295");
    EXPECT_EQ(line_of(text, " u64:"), " u64: nil");
    EXPECT_EQ(line_of(text, " i64:"), " i64: -9000000000");
    EXPECT_EQ(line_of(text, " mode:"), " mode: radio");
    EXPECT_EQ(line_of(text, " free_enum:"), " free_enum: 12");
    // A value outside the enumeration is written as its number with a warning, where a known one
    // such as 2 is written as its word.
    k->mode = 5;
    text = save({k}, UTM_UNIT_ONLY);
    EXPECT_EQ(line_of(text, " mode:"), " mode: 5");
    EXPECT_TRUE(messages.has("[unit] Unit 'k' (type 'kinds') attribute 'mode' value is outside its domain - 5!",
                             message_t::WARNING));
}

TEST_F(unit_save_test_t, matrices_are_written_as_four_columns)
{
    // With element i holding i + 1, the first line takes the elements 0, 4, 8 and 12 and so reads
    // 1, 5, 9, 13. This mirrors the way the loader distributes the lines.
    kinds_u* k = make<kinds_u>("k");
    for (unsigned i = 0; i < 16; i++)
        k->matrix[i] = static_cast<float>(i + 1);
    std::string text = save({k}, UTM_UNIT_ONLY);
    EXPECT_NE(text.find(" matrix:\r\n  (1, 5, 9, 13)\r\n  (2, 6, 10, 14)\r\n  (3, 7, 11, 15)\r\n  (4, 8, 12, 16)\r\n"),
              std::string::npos)
        << text;
}

TEST_F(unit_save_test_t, nameless_units_need_to_be_collected)
{
    node_u* parent = make<node_u>("parent");
    // The child gets no name, so the file can refer to it only if it is collected too. With
    // UTM_UNIT_ONLY it is not, and the save fails without writing anything; with UTM_OWNED it is
    // second after its parent and gets the label ending in 0002.
    parent->owned.set(system->create_unit(node_u::unit_descriptor));
    bool ok = true;
    EXPECT_EQ(save({parent}, UTM_UNIT_ONLY, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(messages.has("[unit] Attempt to serialise nameless unit - attribute 'owned' of unit 'parent'"));

    // The child is written under its place in the collection, not its address.
    std::string text = save({parent}, UTM_OWNED, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(line_of(text, " owned:"), " owned: _nameless.0000.0002");
    EXPECT_NE(text.find("node : _nameless.0000.0002 {"), std::string::npos);

    // Read back, the child is owned again and stays nameless.
    fs_test::mem_file_t file(text, "back.vkt");
    // The parent is still alive, so it gives up its name; otherwise the unit in the file could not
    // be created under it.
    parent->set_name("old_parent");
    unit_load_t loader(file, *system);
    owner_ptr_t<> back(loader.load_tree_generic());
    ASSERT_NE(back.get(), nullptr) << messages.all();
    node_u* child = static_cast<node_u*>(static_cast<node_u*>(back.get())->owned.get());
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->is_nameless());
}

TEST_F(unit_save_test_t, nameless_units_and_references_between_them_write_back_byte_for_byte)
{
    // A named root owning a chain of two nameless units; the second refers back to the first.
    const std::string text =
        "VktNunit\r\n{\r\nnode : top {\r\n value: 1\r\n owned: _nameless.0000.0002\r\n ref: null\r\n}\r\n\r\n"
        "node : _nameless.0000.0002 {\r\n value: 2\r\n owned: _nameless.0000.0003\r\n ref: null\r\n}\r\n\r\n"
        "node : _nameless.0000.0003 {\r\n value: 3\r\n owned: null\r\n ref: _nameless.0000.0002\r\n}\r\n\r\n"
        "}\r\n";
    // The first round shows that the expected text survives a load and a save, the second that the
    // writer's own output does too. The labels come out the same because top is collected first
    // and the two nameless units take places 2 and 3 again. The root is released at the end of
    // each round, which frees the name top for the next.
    std::string previous = text;
    for (int round = 0; round < 2; ++round) {
        fs_test::mem_file_t in(previous, "chain.vkt");
        unit_load_t loader(in, *system);
        owner_ptr_t<> root(loader.load_tree_generic());
        ASSERT_NE(root.get(), nullptr) << messages.all();
        const std::string again = save({root.get()}, UTM_OWNED);
        EXPECT_EQ(again, text) << "round " << round;
        previous = again;
    }
}

// The references between a and b form a loop, so the traversal ends only because a unit that was
// already collected is not taken again.
TEST_F(unit_save_test_t, traversal_collects_each_unit_once)
{
    node_u* a = make<node_u>("a");
    node_u* b = make<node_u>("b");
    a->ref.set(b);
    b->ref.set(a);
    std::string text = save({a}, UTM_ALL);
    EXPECT_EQ(text,
              "VktNunit\r\n{\r\nnode : a {\r\n value: 0\r\n owned: null\r\n ref: b\r\n}\r\n\r\n"
              "node : b {\r\n value: 0\r\n owned: null\r\n ref: a\r\n}\r\n\r\n}\r\n");
    // References are followed only in modes 2 and 4; a unit of another system only in 3 and 4.
    EXPECT_EQ(save({a}, UTM_OWNED).find("node : b"), std::string::npos);
    // A second system with its own bank is needed for a unit that counts as foreign; the class has
    // to be registered in that bank before the unit is created.
    unit_bank_t other_bank;
    node_u::register_class(other_bank);
    unit_system_t other(other_bank);
    owner_ptr_t<> foreign;
    foreign.set(other.create_unit(node_u::unit_descriptor));
    static_cast<node_u*>(foreign.get())->set_name("foreign");
    b->ref.set(foreign.get());
    EXPECT_EQ(save({a}, UTM_ALL_IN_SYSTEM).find("node : foreign"), std::string::npos);
    EXPECT_NE(save({a}, UTM_ALL).find("node : foreign"), std::string::npos);
    // The reference and the foreign unit are let go and cleaned up here, while the other system
    // and its bank still exist.
    b->ref.clear();
    foreign.clear();
    unit_system_t::clean_garbage();
}

// In a successful save both hooks run in the order the units were added. When h3 refuses, nothing
// is written, and post_save runs backwards over every unit whose pre_save was called, including h3
// itself, so a unit can rely on post_save to undo its preparation.
TEST_F(unit_save_test_t, hooks_run_around_writing)
{
    hook_u* h[3];
    const char* names[3] = {"h1", "h2", "h3"};
    for (int i = 0; i < 3; i++) {
        h[i] = make<hook_u>(names[i]);
        h[i]->tag = i + 1;
    }
    bool ok = false;
    save({h[0], h[1], h[2]}, UTM_UNIT_ONLY, &ok);
    EXPECT_TRUE(ok);
    std::vector<std::string> expected = {"pre_save 1", "pre_save 2", "pre_save 3", "post_save 1", "post_save 2", "post_save 3"};
    EXPECT_EQ(hook_log, expected);

    hook_log.clear();
    h[2]->fail_pre_save = true;
    EXPECT_EQ(save({h[0], h[1], h[2]}, UTM_UNIT_ONLY, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_TRUE(messages.has("[unit] The unit 'h3' (of type 'hook') failed to prepare itself for saving."));
    expected = {"pre_save 1", "pre_save 2", "pre_save 3", "post_save 3", "post_save 2", "post_save 1"};
    EXPECT_EQ(hook_log, expected);
}

// The file refuses the write only after pre_save has run, so the unit still has to get its
// post_save. The 0 in the log is the tag, which this test never sets.
TEST_F(unit_save_test_t, write_failure_is_reported_and_post_save_still_runs)
{
    hook_u* h = make<hook_u>("h");
    fs_test::mem_file_t file("", "out.vkt");
    file.write_fails = true;
    unit_save_t saver(file, UTM_UNIT_ONLY);
    saver.add(h);
    EXPECT_FALSE(saver.save(UPF_TEXT));
    EXPECT_TRUE(messages.has("[unit] Error while writing units to file 'out.vkt'"));
    std::vector<std::string> expected = {"pre_save 0", "post_save 0"};
    EXPECT_EQ(hook_log, expected);
    // The collected flag holds until reset.
    EXPECT_NE(h->get_flags() & UF_COLLECTED, 0);
    // The saver marks the units it has collected, and the mark outlives a failed save until reset
    // takes it off.
    saver.reset();
    EXPECT_EQ(h->get_flags() & UF_COLLECTED, 0);
}

// Named units only, in the writer's own forms: every value kind, owned units two levels
// deep, references and a resource tie.
static const char* const CANONICAL =
    "VktNunit\r\n{\r\n"
    "kinds : sample.all {\r\n"
    " text: \"two words\\n\\\"q\\\" \\\\ \\x01\\xff\"\r\n"
    " token: truck_1\r\n"
    " real: &3f000000\r\n"
    " v2: (1, -2)\r\n"
    " v3: (0, -0, 8000000)\r\n"
    " v4: (&3dcccccd, 2, 3, &7f800000)\r\n"
    " matrix:\r\n  (1, 0, 0, 0)\r\n  (0, 1, 0, 0)\r\n  (0, 0, 1, 0)\r\n  (5, 6, 7, 1)\r\n"
    " quat: (&3f3504f3; 0, &3f3504f3, 0)\r\n"
    " place: (1, 2, 3) (1; 0, 0, 0)\r\n"
    " place_scale: (1, 2, 3) 2 (1; 0, 0, 0)\r\n"
    " place_axes: (1, 2, 3) (1, &3f000000, 3) (0; 1, 0, 0)\r\n"
    " plane: (0, 1, 0) -5\r\n"
    " sphere: (1, 1, 1) &3fc00000\r\n"
    " box: (-1, -1, -1) (1, 1, 1)\r\n"
    " i32: -7\r\n"
    " u32: nil\r\n"
    " i32b: 2147483647\r\n"
    " u32b: 4000000000\r\n"
    " i64: -9000000000\r\n"
    " u64: nil\r\n"
    " plain: 4294967295\r\n"
    " flag: true\r\n"
    " mode: radio\r\n"
    " free_enum: 12\r\n"
    " child: sample.child\r\n"
    " link: sample.other\r\n"
    " res: \"/data/a \\\"b\\\".tobj\"\r\n"
    " texts: 2\r\n texts[0]: abc_1\r\n texts[1]: \"\"\r\n"
    " reals: 1\r\n reals[0]: -0\r\n"
    " matrices: 1\r\n matrices[0]:\r\n  (1, 2, 3, 4)\r\n  (5, 6, 7, 8)\r\n  (9, 10, 11, 12)\r\n  (13, 14, 15, 16)\r\n"
    " children: 1\r\n children[0]: sample.kid\r\n"
    " links: 2\r\n links[0]: sample.child\r\n links[1]: null\r\n"
    "}\r\n\r\n"
    "node : sample.child {\r\n value: 1\r\n owned: sample.grand\r\n ref: sample.all\r\n}\r\n\r\n"
    "node : sample.grand {\r\n value: 2\r\n owned: null\r\n ref: sample.other\r\n}\r\n\r\n"
    "node : sample.kid {\r\n value: 3\r\n owned: null\r\n ref: null\r\n}\r\n\r\n"
    "kinds : sample.other {\r\n"
    " text: other\r\n token: \"\"\r\n real: 0\r\n v2: (0, 0)\r\n v3: (0, 0, 0)\r\n v4: (0, 0, 0, 0)\r\n"
    " matrix:\r\n  (1, 0, 0, 0)\r\n  (0, 1, 0, 0)\r\n  (0, 0, 1, 0)\r\n  (0, 0, 0, 1)\r\n"
    " quat: (1; 0, 0, 0)\r\n place: (0, 0, 0) (1; 0, 0, 0)\r\n place_scale: (0, 0, 0) 1 (1; 0, 0, 0)\r\n"
    " place_axes: (0, 0, 0) (1, 1, 1) (1; 0, 0, 0)\r\n plane: (0, 1, 0) 0\r\n sphere: (0, 0, 0) 0\r\n"
    " box: (0, 0, 0) (0, 0, 0)\r\n i32: 0\r\n u32: 0\r\n i32b: 0\r\n u32b: 0\r\n i64: 0\r\n u64: 0\r\n plain: 0\r\n"
    " flag: false\r\n mode: normal\r\n free_enum: 0\r\n child: null\r\n link: null\r\n res: null\r\n"
    " texts: 0\r\n reals: 0\r\n matrices: 0\r\n children: 0\r\n links: 0\r\n"
    "}\r\n\r\n"
    "}\r\n";

TEST_F(unit_save_test_t, canonical_file_reads_and_writes_back_byte_for_byte)
{
    fs_test::mem_file_t in(CANONICAL, "sample.vkt");
    unit_load_t loader(in, *system);
    ASSERT_TRUE(loader.load()) << messages.all();
    // The two roots are sample.all and sample.other: the three node units are owned through child,
    // owned and children, while sample.other is only referred to.
    ASSERT_EQ(loader.get_roots().count(), 2u);
    fs_test::mem_file_t out("", "again.vkt");
    {
        unit_save_t saver(out, UTM_OWNED);
        // Adding the roots in the loader's order matters for the comparison. Owned units follow
        // their owner depth first, so sample.child brings sample.grand before sample.kid, and
        // sample.other comes last as the second root.
        for (owner_ptr_t<>& root : loader.get_roots())
            saver.add(root.get());
        ASSERT_TRUE(saver.save(UPF_TEXT)) << messages.all();
    }
    EXPECT_EQ(out.data, CANONICAL);
}

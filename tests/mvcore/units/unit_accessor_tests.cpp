// attribute accessors: acceptance and widening, domains, array index rules, unit pointers
#include <cmath>

#include "tests/mvcore/units/unit_test_classes.h"

using namespace test_units;

namespace {

// Gives each test a fresh probe whose attributes the tests reach by name. Calls go through the
// attribute record, while the fields are read directly to prove what was stored.
class unit_accessors : public unit_fixture {
protected:
    void SetUp() override
    {
        // make works on what the base prepares, so the base goes first.
        unit_fixture::SetUp();
        probe = make<probe_u>();
    }
    // Copied into a std::vector so that whole contents compare and print in one EXPECT_EQ.
    std::vector<float> reals()
    {
        std::vector<float> out;
        for (float f : probe->reals)
            out.push_back(f);
        return out;
    }
    void set_reals(std::initializer_list<float> values)
    {
        probe->reals.resize(0);
        for (float f : values)
            probe->reals.append(f);
    }
    probe_u* probe = nullptr;
};

}  // namespace

TEST_F(unit_accessors, integer_writes_and_reads_only_widen)
{
    ASSERT_TRUE(probe->set_value(attr("i64"), -5));
    EXPECT_EQ(probe->i64, -5);
    int narrow = 0;
    // The type decides, not the value. -5 would fit an int, yet a read that could narrow is
    // refused, and unsigned does not go into a signed attribute even where, as with 5u into 64
    // bits, nothing could be lost.
    EXPECT_FALSE(probe->get_value(attr("i64"), &narrow));
    EXPECT_FALSE(probe->set_value(attr("i64"), 5u));

    probe->i32 = -7;
    int64_t wide = 0;
    ASSERT_TRUE(probe->get_value(attr("i32"), &wide));
    EXPECT_EQ(wide, -7);
    EXPECT_FALSE(probe->set_value(attr("i32"), int64_t(1)));

    ASSERT_TRUE(probe->set_value(attr("token"), 467u));
    EXPECT_EQ(probe->token, 467u);
    // Unsigned values are widened with zeros: 0xFFFFFFFF has to arrive as 4294967295 and not as
    // all ones in 64 bits. u32b below checks the same for reading.
    ASSERT_TRUE(probe->set_value(attr("u64"), 0xFFFFFFFFu));
    EXPECT_EQ(probe->u64, 0xFFFFFFFFull);
    unsigned u = 0;
    EXPECT_FALSE(probe->get_value(attr("u64"), &u));
    probe->u32b = 0xFFFFFFFFu;
    uint64_t u64 = 0;
    ASSERT_TRUE(probe->get_value(attr("u32b"), &u64));
    EXPECT_EQ(u64, 0xFFFFFFFFull);

    // The second 32-bit codes behave like the first ones.
    ASSERT_TRUE(probe->set_value(attr("i32b"), -3));
    ASSERT_TRUE(probe->get_value(attr("i32b"), &narrow));
    EXPECT_EQ(narrow, -3);
    // There is no conversion between kinds: a float does not go into an integer, nor an int into a
    // bool.
    EXPECT_FALSE(probe->set_value(attr("i32"), 1.0f));
    EXPECT_FALSE(probe->set_value(attr("flag"), 1));
}

TEST_F(unit_accessors, element_conversions_and_whole_array_copies)
{
    ASSERT_TRUE(probe->append_value(attr("i64s"), UNIT_INDEX_END, -9));
    ASSERT_TRUE(probe->append_value(attr("u64s"), UNIT_INDEX_END, 4u));
    EXPECT_EQ(probe->i64s[0], -9);
    EXPECT_EQ(probe->u64s[0], 4u);
    probe->i32s.append(-1);
    probe->i32s.append(2);

    array_dyn_t<int64_t> wide;
    ASSERT_TRUE(probe->get_value(attr("i32s"), &wide));
    ASSERT_EQ(wide.count(), 2u);
    EXPECT_EQ(wide[0], -1);
    array_dyn_t<int> narrow;
    // Filled beforehand to show that a refused array read empties its output. Callers can't count
    // on old content surviving a false result.
    narrow.append(7);
    EXPECT_FALSE(probe->get_value(attr("i64s"), &narrow));
    EXPECT_EQ(narrow.count(), 0u);

    // The overload that takes a pointer to an array hands out the address of the stored array,
    // without copying or converting.
    const array_t<int>* stored = nullptr;
    ASSERT_TRUE(probe->get_value(attr("i32s"), &stored));
    EXPECT_EQ(stored, &probe->i32s);
    int64_t element = 0;
    ASSERT_TRUE(probe->get_value(attr("i32s"), 1, &element));
    EXPECT_EQ(element, 2);
    EXPECT_FALSE(probe->get_value(attr("i32s"), 2, &element));
}

TEST_F(unit_accessors, texts_and_tokens)
{
    // Text written to a token attribute goes through the token rules, so capitals come back small
    // and a dot is refused.
    ASSERT_TRUE(probe->set_value(attr("token"), "Depot_1"));
    string_dyn_t<> text;
    ASSERT_TRUE(probe->get_value(attr("token"), &text));
    EXPECT_STREQ(text.c_str(), "depot_1");
    const token_t before = probe->token;
    EXPECT_FALSE(probe->set_value(attr("token"), "a.b"));
    EXPECT_EQ(probe->token, before);

    // set_value stores the text in full; the length limit shows up in check_value alone.
    ASSERT_TRUE(probe->set_value(attr("text"), "far too long for the domain"));
    EXPECT_STREQ(probe->text.c_str(), "far too long for the domain");
    const mstring_t* stored = nullptr;
    ASSERT_TRUE(probe->get_value(attr("text"), &stored));
    EXPECT_EQ(stored, &probe->text);
    // A pointer to the stored string is given for the single text attribute. An array element and
    // a token, which is held as a number, refuse it.
    EXPECT_FALSE(probe->get_value(attr("texts"), 0, &stored));
    EXPECT_FALSE(probe->get_value(attr("token"), &stored));

    // The index names a neighbour: appending at the end gives b, prepending before 0 gives a b,
    // and appending after 1 gives a b c.
    ASSERT_TRUE(probe->append_value(attr("texts"), UNIT_INDEX_END, "b"));
    ASSERT_TRUE(probe->prepend_value(attr("texts"), 0, "a"));
    ASSERT_TRUE(probe->append_value(attr("texts"), 1, "c"));
    ASSERT_EQ(probe->texts.count(), 3u);
    EXPECT_STREQ(probe->texts[0].c_str(), "a");
    EXPECT_STREQ(probe->texts[1].c_str(), "b");
    EXPECT_STREQ(probe->texts[2].c_str(), "c");
    ASSERT_TRUE(probe->remove_value(attr("texts"), 0));
    EXPECT_STREQ(probe->texts[0].c_str(), "b");
    ASSERT_TRUE(probe->set_value(attr("texts"), 1, "z"));
    ASSERT_TRUE(probe->get_value(attr("texts"), 1, &text));
    EXPECT_STREQ(text.c_str(), "z");

    // The space makes the token invalid, and no half-made element may remain: the count is 1 after
    // the next append.
    EXPECT_FALSE(probe->append_value(attr("tokens"), UNIT_INDEX_END, "no way"));
    ASSERT_TRUE(probe->append_value(attr("tokens"), UNIT_INDEX_END, "AB"));
    EXPECT_EQ(probe->tokens.count(), 1u);
    EXPECT_EQ(probe->tokens[0], 467u);
}

TEST_F(unit_accessors, index_rules_of_append_prepend_and_remove)
{
    const unit_attribute_t* a = attr("reals");
    // An empty array has no element 0 to stand next to and no last one to remove, so appending at
    // UNIT_INDEX_END is the way to start it.
    EXPECT_FALSE(probe->prepend_value(a, 0, 1.0f));
    EXPECT_FALSE(probe->append_value(a, 0, 1.0f));
    EXPECT_FALSE(probe->remove_value(a, UNIT_INDEX_END));
    EXPECT_TRUE(probe->append_value(a, UNIT_INDEX_END, 1.0f));
    EXPECT_EQ(reals(), std::vector<float>({1}));

    struct step_t {
        const char* op;
        unsigned index;
        bool ok;
        std::vector<float> after;
    };
    // append puts the 9 after the index and prepend before it, so with {1, 2, 3} index 2 gives {1,
    // 2, 3, 9} or {1, 2, 9, 3}. Index 3 is one past the end and refused by all four operations,
    // without changing the array. UNIT_INDEX_END removes the last element.
    const step_t steps[] = {
        {"append", 0, true, {1, 9, 2, 3}},  {"append", 2, true, {1, 2, 3, 9}},   {"append", 3, false, {1, 2, 3}},
        {"prepend", 0, true, {9, 1, 2, 3}}, {"prepend", 2, true, {1, 2, 9, 3}},  {"prepend", 3, false, {1, 2, 3}},
        {"remove", 1, true, {1, 3}},        {"remove", UNIT_INDEX_END, true, {1, 2}}, {"remove", 3, false, {1, 2, 3}},
        {"set", 3, false, {1, 2, 3}},       {"set", 2, true, {1, 2, 9}},
    };
    for (const step_t& s : steps) {
        set_reals({1, 2, 3});
        bool ok = false;
        std::string op = s.op;
        if (op == "append")
            ok = probe->append_value(a, s.index, 9.0f);
        else if (op == "prepend")
            ok = probe->prepend_value(a, s.index, 9.0f);
        else if (op == "remove")
            ok = probe->remove_value(a, s.index);
        else
            ok = probe->set_value(a, s.index, 9.0f);
        EXPECT_EQ(ok, s.ok) << op << " " << s.index;
        EXPECT_EQ(reals(), s.after) << op << " " << s.index;
    }
}

TEST_F(unit_accessors, array_operations_and_the_prologue)
{
    // Starts as 7 so that the 0 expected below must have been written by get_size. That 0 also
    // shows that reserving room adds no elements.
    unsigned size = 7;
    EXPECT_TRUE(probe->request_capacity(attr("v3s"), 40));
    EXPECT_GE(probe->v3s.get_capacity(), 40u);
    EXPECT_TRUE(probe->request_capacity(attr("owned_list"), 3));
    EXPECT_FALSE(probe->request_capacity(attr("real"), 3));
    EXPECT_FALSE(probe->get_size(attr("real"), &size));
    EXPECT_TRUE(probe->get_size(attr("v3s"), &size));
    EXPECT_EQ(size, 0u);
    EXPECT_FALSE(probe->remove_value(attr("real"), 0));

    // Records of another class, null records and codes the overload does not take.
    item_u* item = make<item_u>();
    float f = 0;
    EXPECT_FALSE(item->set_value(attr("real"), 1.0f));
    EXPECT_FALSE(probe->set_value(nullptr, 1.0f));
    // The form of the call has to match the attribute: an array can't be read without an index
    // into one float, nor a single value with an index.
    EXPECT_FALSE(probe->get_value(attr("reals"), &f));
    EXPECT_FALSE(probe->get_value(attr("real"), 0, &f));
    vec3 v{1, 2, 3};
    ASSERT_TRUE(probe->set_value(attr("v3"), v));
    EXPECT_EQ(probe->v3.z, 3.0f);
    quat_t q(0, 1, 0, 0);
    ASSERT_TRUE(probe->append_value(attr("quats"), UNIT_INDEX_END, q));
    EXPECT_EQ(probe->quats[0], q);
    mat4 m(2.0f);
    ASSERT_TRUE(probe->set_value(attr("matrix"), m));
    EXPECT_EQ(probe->matrix, m);
    ASSERT_TRUE(probe->set_value(attr("flag"), true));
    EXPECT_TRUE(probe->flag);
}

TEST_F(unit_accessors, check_results)
{
    item_u* item = make<item_u>();
    EXPECT_EQ(probe->check_value(nullptr, 1.0f), UCR_NULL_ATTRIBUTE);
    EXPECT_EQ(item->check_value(attr("real"), 1.0f), UCR_FOREIGN_ATTRIBUTE);
    EXPECT_EQ(probe->check_value(attr("i32"), 1.0f), UCR_WRONG_KIND);
    EXPECT_EQ(probe->check_value(attr("text"), 1), UCR_WRONG_KIND);

    struct case_t {
        const char* attribute;
        // Captureless lambdas turn into plain function pointers, so one table can hold calls to
        // different check_value overloads; the argument type in each row picks the overload.
        unit_check_result_t (*check)(probe_u*, const unit_attribute_t*);
        unit_check_result_t expected;
    };
    // The rows separate the limits of a type from those of a domain. For i32, -6 is below the
    // minimum, while 1 << 40 does not fit 32 bits and gives UCR_TYPE_RANGE. The bits 0x80000000
    // fail for i32b as unsigned 2147483648 but pass as int -2147483648. All ones in 64 bits pass
    // for u32b although 1 << 32 does not; plain refuses them, and u32 answers with its maximum,
    // for -1 as well. Array attributes are checked with one element value.
    const case_t cases[] = {
        {"text", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, "12345678"); }, UCR_OK},
        {"texts", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, "123456789"); }, UCR_TEXT_TOO_LONG},
        {"token", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, "a.b"); }, UCR_INVALID_TOKEN},
        {"token", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, ~uint64_t(0)); }, UCR_OK},
        {"real", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, -0.5f); }, UCR_BELOW_MINIMUM},
        {"real", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 10.5f); }, UCR_ABOVE_MAXIMUM},
        {"v3", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, vec3(0, 2, -2)); }, UCR_ABOVE_MAXIMUM},
        {"v2", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, vec2(0.5f, -1)); }, UCR_BELOW_MINIMUM},
        {"v4", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, vec4(0, 1, 2, 0)); }, UCR_OK},
        // NaN lies in no range: below no minimum and above no maximum, it is refused all the same.
        {"real", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, std::nanf("")); }, UCR_TYPE_RANGE},
        {"real", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, -std::nanf("")); }, UCR_TYPE_RANGE},
        {"v3", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, vec3(0, std::nanf(""), 0)); }, UCR_TYPE_RANGE},
        {"v4", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, vec4(0, 1, 2, std::nanf(""))); }, UCR_TYPE_RANGE},
        {"real", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, INFINITY); }, UCR_ABOVE_MAXIMUM},
        {"v2", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, vec2(0, -INFINITY)); }, UCR_BELOW_MINIMUM},
        {"i32", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, -6); }, UCR_BELOW_MINIMUM},
        {"i32", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, int64_t(1) << 40); }, UCR_TYPE_RANGE},
        {"i32s", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 1000); }, UCR_OK},
        {"i32b", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 0x80000000u); }, UCR_TYPE_RANGE},
        {"i32b", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, int(0x80000000u)); }, UCR_OK},
        {"u32", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 0u); }, UCR_BELOW_MINIMUM},
        {"u32", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, ~uint64_t(0)); }, UCR_ABOVE_MAXIMUM},
        {"u32", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, -1); }, UCR_ABOVE_MAXIMUM},
        {"u32b", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, ~uint64_t(0)); }, UCR_OK},
        {"u32b", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, uint64_t(1) << 32); }, UCR_TYPE_RANGE},
        {"i64", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, int64_t(1001)); }, UCR_ABOVE_MAXIMUM},
        {"u64", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 9u); }, UCR_BELOW_MINIMUM},
        {"plain", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, ~uint64_t(0)); }, UCR_TYPE_RANGE},
        {"plain", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 0xFFFFFFFFu); }, UCR_OK},
        {"mode", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 3); }, UCR_NOT_ENUM_VALUE},
        {"modes", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, 5); }, UCR_OK},
        {"mode", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, int64_t(1) << 33); }, UCR_TYPE_RANGE},
        {"matrix", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, mat4(0.0f)); }, UCR_OK},
        {"flags", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, true); }, UCR_OK},
        {"ref", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, nullptr); }, UCR_NULL_FORBIDDEN},
        {"owned", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, nullptr); }, UCR_OK},
        {"tie", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, nullptr); }, UCR_NULL_FORBIDDEN},
        {"ties", [](probe_u* p, const unit_attribute_t* a) { return p->check_value(a, nullptr); }, UCR_OK},
    };
    for (const case_t& c : cases)
        EXPECT_EQ(c.check(probe, attr(c.attribute)), c.expected) << c.attribute;
}

TEST_F(unit_accessors, unit_values_check_their_class)
{
    unit_base_t* item = make<item_u>();
    unit_base_t* special = make<special_item_u>();
    unit_base_t* proxy = make<unit_proxy_u>();
    unit_base_t* base = make<unit_base_t>();
    // ref takes a special_item_u or a unit_proxy_u but not an item_u. owned refuses a bare
    // unit_base_t that owned_list accepts, so the class asked for belongs to the attribute and not
    // to the way of holding the unit.
    EXPECT_EQ(probe->check_value(attr("ref"), item), UCR_WRONG_CLASS);
    EXPECT_EQ(probe->check_value(attr("ref"), special), UCR_OK);
    EXPECT_EQ(probe->check_value(attr("ref"), proxy), UCR_OK);
    EXPECT_EQ(probe->check_value(attr("owned"), base), UCR_WRONG_CLASS);
    EXPECT_EQ(probe->check_value(attr("owned_list"), base), UCR_OK);

    // For ties the handler decides: its refusal of this one unit comes back as UCR_WRONG_CLASS,
    // and the recorded calls show one question per check.
    tie->rejected = item;
    EXPECT_EQ(probe->check_value(attr("tie"), item), UCR_WRONG_CLASS);
    EXPECT_EQ(probe->check_value(attr("ties"), special), UCR_OK);
    EXPECT_EQ(tie->calls, std::vector<std::string>({"check_resource", "check_resource"}));
}

TEST_F(unit_accessors, checks_are_advisory)
{
    // set_value does not apply the domain: 99 lies above the maximum of real, and 3 is no value of
    // mode, yet both are stored. Callers who want the limits kept have to ask check_value first.
    EXPECT_EQ(probe->check_value(attr("real"), 99.0f), UCR_ABOVE_MAXIMUM);
    EXPECT_TRUE(probe->set_value(attr("real"), 99.0f));
    EXPECT_EQ(probe->real, 99.0f);
    EXPECT_TRUE(probe->set_value(attr("mode"), 3));
    EXPECT_EQ(probe->mode, 3);
}

TEST_F(unit_accessors, owning_and_counted_writes)
{
    // Created straight from the system and not with make, which would leave a reference with the
    // fixture. The counts below therefore come from probe alone.
    item_u* first = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    item_u* second = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    ASSERT_TRUE(probe->set_value(attr("owned"), first));
    EXPECT_TRUE(first->is_owned());
    EXPECT_EQ(first->get_ref_count(), 1u);
    // Storing the unit already held changes nothing.
    ASSERT_TRUE(probe->set_value(attr("owned"), first));
    // Dropping the old reference before taking the new one would bring the count from 1 to 0 and
    // destroy the unit being stored.
    EXPECT_TRUE(first->is_alive());
    EXPECT_EQ(first->get_ref_count(), 1u);

    ASSERT_TRUE(probe->set_value(attr("owned"), second));
    EXPECT_EQ(item_u::destroyed, 1);
    EXPECT_FALSE(first->is_alive());
    EXPECT_TRUE(second->is_owned());
    unit_base_t* read = nullptr;
    ASSERT_TRUE(probe->get_value(attr("owned"), &read));
    EXPECT_EQ(read, second);

    special_item_u* target = static_cast<special_item_u*>(system->create_unit(special_item_u::unit_descriptor));
    ASSERT_TRUE(probe->set_value(attr("ref"), target));
    EXPECT_EQ(target->get_ref_count(), 1u);
    EXPECT_FALSE(target->is_owned());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);  // first
    // Null is stored although check_value calls it UCR_NULL_FORBIDDEN here. target falls to 0
    // references and joins first in the garbage count, but ref did not own it, so it stays alive.
    ASSERT_TRUE(probe->set_value(attr("ref"), nullptr));
    EXPECT_EQ(unit_system_t::get_garbage_count(), 2u);
    EXPECT_TRUE(target->is_alive());
}

TEST_F(unit_accessors, dead_units_are_let_go_of_when_array_elements_move)
{
    item_u* units[3];
    // Each unit is held by both arrays and by nothing else, so its count of 2 can be followed down
    // below. The loop variable is a reference to the pointer, which fills units.
    for (item_u*& u : units) {
        u = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
        ASSERT_TRUE(probe->append_value(attr("owned_list"), UNIT_INDEX_END, u));
        ASSERT_TRUE(probe->append_value(attr("refs"), UNIT_INDEX_END, u));
        EXPECT_EQ(u->get_ref_count(), 2u);
    }
    units[1]->destroy();  // dies while both arrays still hold it

    item_u* extra = static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
    // Prepending shifts the elements, and a dead unit is dropped in the move. Units 0, 1, 2 become
    // extra, unit 0, null, unit 2, and the count of units[1] goes from 2 to 1 because refs still
    // holds it.
    ASSERT_TRUE(probe->prepend_value(attr("owned_list"), 0, extra));
    ASSERT_EQ(probe->owned_list.count(), 4u);
    EXPECT_EQ(probe->owned_list[1].raw(), units[0]);
    EXPECT_EQ(probe->owned_list[2].raw(), nullptr);
    EXPECT_EQ(probe->owned_list[3].raw(), units[2]);
    EXPECT_EQ(units[1]->get_ref_count(), 1u);

    // Removing the first reference moves the dead one down: it is released to 0.
    ASSERT_TRUE(probe->remove_value(attr("refs"), 0));
    // refs goes from units 0, 1, 2 to null and unit 2. Unit 0 loses one reference and keeps the
    // one from owned_list; the dead unit 1 loses its last.
    EXPECT_EQ(probe->refs[0].raw(), nullptr);
    EXPECT_EQ(units[1]->get_ref_count(), 0u);
    EXPECT_EQ(units[0]->get_ref_count(), 1u);

    // Removing from the owning array destroys the removed unit.
    ASSERT_TRUE(probe->remove_value(attr("owned_list"), 1));
    EXPECT_FALSE(units[0]->is_alive());
    unit_base_t* read = nullptr;
    // A true result says that the index exists, not that a unit is there. The array copy keeps the
    // null too, so its indices match the stored ones.
    ASSERT_TRUE(probe->get_value(attr("owned_list"), 1, &read));
    EXPECT_EQ(read, nullptr);
    array_dyn_t<unit_base_t*> copy;
    ASSERT_TRUE(probe->get_value(attr("owned_list"), &copy));
    ASSERT_EQ(copy.count(), 3u);
    EXPECT_EQ(copy[0], extra);
    EXPECT_EQ(copy[2], units[2]);
}

TEST_F(unit_accessors, resource_ties_go_to_the_handler)
{
    // make leaves one reference with the fixture; the test ends by showing that ties add none.
    unit_base_t* resource = make<item_u>();
    unsigned size = 9;
    ASSERT_TRUE(probe->set_value(attr("tie"), resource));
    unit_base_t* read = nullptr;
    ASSERT_TRUE(probe->get_value(attr("tie"), &read));
    EXPECT_EQ(read, resource);
    ASSERT_TRUE(probe->append_value(attr("ties"), UNIT_INDEX_END, resource));
    ASSERT_TRUE(probe->get_size(attr("ties"), &size));
    EXPECT_EQ(size, 1u);
    ASSERT_TRUE(probe->request_capacity(attr("ties"), 4));
    ASSERT_TRUE(probe->remove_value(attr("ties"), 0));
    // The list is compared whole and in order: each operation reaches the handler once, and no
    // check_resource appears because writing does not check first.
    EXPECT_EQ(tie->calls, std::vector<std::string>({"set_value", "get_value", "append_value", "get_size",
                                                    "request_capacity", "remove_value"}));
    EXPECT_EQ(resource->get_ref_count(), 1u);  // only the fixture holds it
}

TEST_F(unit_accessors, geometry_values)
{
    const placement_t place(vec3(1, 2, 3), quat_t(0, 0, 1, 0));
    ASSERT_TRUE(probe->set_value(attr("place"), place));
    placement_t read_place;
    ASSERT_TRUE(probe->get_value(attr("place"), &read_place));
    EXPECT_EQ(read_place.position.y, 2.0f);
    EXPECT_EQ(read_place.orientation, place.orientation);
    // A placement is not turned into one with a scale, although a scale of 1 would lose nothing.
    EXPECT_FALSE(probe->set_value(attr("scaled"), place));
    EXPECT_EQ(probe->check_value(attr("places"), place), UCR_OK);
    EXPECT_EQ(probe->check_value(attr("plane"), place), UCR_WRONG_KIND);

    // scaled has one factor for all axes; stretched below has one for each, so z reads 3.
    ASSERT_TRUE(probe->set_value(attr("scaled"), placement_scale_t(vec3(0, 0, 0), 4, quat_t(1, 0, 0, 0))));
    EXPECT_EQ(probe->scaled.scale, 4.0f);
    ASSERT_TRUE(probe->set_value(attr("stretched"), placement_nonuniform_t(vec3(0, 0, 0), vec3(1, 2, 3), quat_t(1, 0, 0, 0))));
    EXPECT_EQ(probe->stretched.scale.z, 3.0f);
    ASSERT_TRUE(probe->set_value(attr("plane"), plane_t(vec3(0, 0, 1), -2)));
    EXPECT_EQ(probe->plane.d, -2.0f);
    ASSERT_TRUE(probe->set_value(attr("sphere"), sphere_t(vec3(1, 1, 1), 5)));
    EXPECT_EQ(probe->sphere.radius, 5.0f);

    const aabox_t a(vec3(0, 0, 0), vec3(1, 1, 1));
    const aabox_t b(vec3(-1, -1, -1), vec3(2, 2, 2));
    // a goes in first and b is put before it, so index 1 is a, with max.x 1, and index 0 is b,
    // with min.x -1.
    ASSERT_TRUE(probe->append_value(attr("boxes"), UNIT_INDEX_END, a));
    ASSERT_TRUE(probe->prepend_value(attr("boxes"), 0, b));
    aabox_t read_box;
    ASSERT_TRUE(probe->get_value(attr("boxes"), 1, &read_box));
    EXPECT_EQ(read_box.max.x, 1.0f);
    array_dyn_t<aabox_t> copy;
    ASSERT_TRUE(probe->get_value(attr("boxes"), &copy));
    ASSERT_EQ(copy.count(), 2u);
    EXPECT_EQ(copy[0].min.x, -1.0f);
    ASSERT_TRUE(probe->append_value(attr("spheres"), UNIT_INDEX_END, sphere_t(vec3(0, 0, 0), 2)));
    ASSERT_TRUE(probe->append_value(attr("planes"), UNIT_INDEX_END, plane_t(vec3(1, 0, 0), 0)));
    ASSERT_TRUE(probe->append_value(attr("stretcheds"), UNIT_INDEX_END, probe->stretched));
    ASSERT_TRUE(probe->append_value(attr("scaleds"), UNIT_INDEX_END, probe->scaled));
    ASSERT_TRUE(probe->append_value(attr("places"), UNIT_INDEX_END, place));
    const array_t<placement_t>* places = nullptr;
    ASSERT_TRUE(probe->get_value(attr("places"), &places));
    EXPECT_EQ(places, &probe->places);
}

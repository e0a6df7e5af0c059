// entity tests: value lookup and tables, copying, names, pins and wires
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>

#include "mvshared/entity/entity.h"
#include "mvshared/entity/entity_pins.h"
#include "tests/mvshared/entity/entity_test_classes.h"

using namespace morva;

namespace {

// Exercises entities through their by-name interface: values are set, read, resized and copied by
// record name, and pins are set, converted and wired by pin name. The helper here fills its buffer
// with "untouched" first, so a read that finds no record is told apart from one that yields empty
// text. Each test builds its own entities, so no entity state passes between tests. The pin tests
// call pin_gen_init before using accumulating or output pins, and a wired value arrives only when
// pin_io runs on the sender.
std::string value_of(entity_base_t& e, const char* name, unsigned index = 0)
{
    char buffer[64] = "untouched";
    e.get_value(name, index, buffer, sizeof buffer);
    return buffer;
}

TEST(entity_values, a_derived_class_record_wins_over_the_base_record_of_the_same_name)
{
    probe_derived_t e;
    // Both classes have a "value" record. The write has to land in own_value and leave the
    // inherited field at 0, which shows that the search stops at the first match.
    ASSERT_TRUE(e.set_value("value", "42"));
    EXPECT_EQ(e.own_value, 42);
    EXPECT_EQ(e.value, 0);
    EXPECT_EQ(value_of(e, "value"), "42");
    // The base chain still ends in the names every entity has.
    EXPECT_TRUE(e.set_value("rid", "7"));
    EXPECT_EQ(e.rid, 7);
    EXPECT_TRUE(e.set_value("name", "door"));
    EXPECT_STREQ(e.name, "door");
    EXPECT_EQ(e.get_evalue_def("nothing"), nullptr);
    EXPECT_FALSE(e.set_value("nothing", "1"));
    EXPECT_EQ(value_of(e, "nothing"), "untouched");
}

TEST(entity_values, set_value_table_sets_singles_and_appends_table_elements_up_to_the_capacity)
{
    probe_base_t e;
    // The return value is the index written: 0 for a single value, then 0, 1 and 2 as the table
    // grows, and -1 for a full table or an unknown name.
    EXPECT_EQ(e.set_value_table("value", "5"), 0);
    EXPECT_EQ(e.value, 5);
    EXPECT_EQ(e.set_value_table("items", "10"), 0);
    EXPECT_EQ(e.set_value_table("items", "11"), 1);
    EXPECT_EQ(e.set_value_table("items", "12"), 2);
    EXPECT_EQ(e.set_value_table("items", "13"), -1) << "a fixed table of three takes no fourth";
    EXPECT_EQ(e.item_count, 3u);
    EXPECT_EQ(e.items[2], 12);
    EXPECT_EQ(e.set_value_table("unknown", "1"), -1);

    EXPECT_TRUE(e.set_value_size("items", 1));
    EXPECT_EQ(e.item_count, 1u);
    // The size may grow again without new elements being appended, as long as it stays within the
    // capacity of three.
    EXPECT_TRUE(e.set_value_size("items", 3));
    EXPECT_EQ(e.item_count, 3u);
    EXPECT_FALSE(e.set_value_size("items", 4));
    EXPECT_FALSE(e.set_value_size("unknown", 1));
}

TEST(entity_values, copy_from_copies_shared_names_skips_type_0_and_keeps_extra_table_elements)
{
    probe_base_t source, target;
    source.set_value("value", "3");
    source.secret = 99;
    // The source holds one element and the target three. Only index 0 is overwritten, so the
    // target ends as 1, 8, 9 with its count still 3.
    source.set_value_table("items", "1");
    target.set_value_table("items", "7");
    target.set_value_table("items", "8");
    target.set_value_table("items", "9");
    source.set_name("source");
    EXPECT_TRUE(target.copy_from(&source));
    EXPECT_EQ(target.value, 3);
    EXPECT_EQ(target.secret, 0) << "type 0 is skipped";
    EXPECT_EQ(target.item_count, 3u);
    EXPECT_EQ(target.items[0], 1);
    EXPECT_EQ(target.items[1], 8);
    EXPECT_STREQ(target.name, "source");
    // The hash must follow the name when it is copied, or the two would disagree in the target.
    EXPECT_EQ(target.name_hash, source.name_hash);

    // Only the names both chains know: a plain entity has no "value".
    entity_t plain;
    plain.set_name("plain");
    probe_base_t other;
    other.value = 4;
    EXPECT_TRUE(other.copy_from(&plain));
    EXPECT_EQ(other.value, 4);
    EXPECT_STREQ(other.name, "plain");
}

TEST(entity_values, names_are_cut_at_63_characters)
{
    entity_t e;
    // The same 100 characters go in by three routes, formatted, direct and by value record, and
    // each route must apply the same cut.
    const std::string hundred(100, 'x');
    e.set_namef("%s", hundred.c_str());
    EXPECT_EQ(strlen(e.name), 63u);
    e.set_name(hundred.c_str());
    EXPECT_EQ(strlen(e.name), 63u);
    EXPECT_TRUE(e.set_value("name", hundred.c_str()));
    EXPECT_EQ(strlen(e.name), 63u);
    EXPECT_STREQ(e.get_default_name(), "entity");
}

TEST(entity_values, match_type_user_modes)
{
    entity_t e;
    // The rows agree with these readings: mode 0 wants all mask bits present in bits, mode 1 all
    // bits present in the mask, mode 2 a shared bit, mode 3 no shared bit. A zero mask matches
    // only in mode 3, and the unknown mode 9 matches nothing.
    struct {
        uint32_t user_mask, bits;
        int mode;
        bool expected;
    } cases[] = {
        {0, 0xFF, 0, false}, {0, 0xFF, 1, false}, {0, 0xFF, 3, true},  {0, 0xFF, 2, false},
        {0x3, 0x7, 0, true}, {0x3, 0x7, 1, false}, {0x7, 0x3, 1, true}, {0x4, 0x6, 2, true},
        {0x4, 0x3, 3, true}, {0x4, 0x4, 9, false},
    };
    for (const auto& c : cases) {
        e.user_mask = c.user_mask;
        EXPECT_EQ(e.match_type_user(c.bits, c.mode), c.expected) << c.user_mask << " " << c.bits << " " << c.mode;
    }
    e.type_mask = 0x10;
    // Both arguments have bit 32 set, and only the first also has 0x10, the one bit in type_mask.
    // The high bit alone must not count as a match.
    EXPECT_TRUE(e.parent_type(0x100000010ull));
    EXPECT_FALSE(e.parent_type(0x100000000ull));
}

TEST(entity_values, levels_of_a_class_and_its_parents_are_collected_once_in_order)
{
    int32_t levels[8];
    unsigned count = 0;
    // Level 0 is listed by the class and by its parent, yet the result holds it once, in ascending
    // order.
    ASSERT_TRUE(level_set_collect(&level_probe_t::own_init_list, levels, &count, 8));
    ASSERT_EQ(count, 3u);
    EXPECT_EQ(levels[0], -10);
    EXPECT_EQ(levels[1], 0);
    EXPECT_EQ(levels[2], 10);
    count = 0;
    EXPECT_FALSE(level_set_collect(&entity_t::init_list, levels, &count, 2)) << "more levels than room is refused";
    EXPECT_EQ(count, 2u);
}

TEST(entity_pins, setters_convert_accumulate_and_compare)
{
    probe_base_t e;
    pin_def_t* sum = e.get_pin_def("sum");
    ASSERT_NE(sum, nullptr);
    // The pin is prepared before the first set. Three sets of "2" then add up to 6, where a plain
    // pin would end at 2.
    pin_gen_init(&e, sum);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(e.set_pin("sum", nullptr, nullptr, "2"));
    EXPECT_EQ(e.sum, 6);

    struct {
        uint32_t kind;
        const void* value;
        int32_t expected;
    } ints[] = {
        {PIN_TEXT, "-5", 0}, {PIN_TEXT, "0x10", 16}, {PIN_TEXT, "TRUE", 1}, {PIN_TEXT, "no", 0},
    };
    for (const auto& c : ints) {
        // 77 is none of the expected results, so a setter that wrote nothing would be noticed even
        // in the rows that expect 0.
        e.plain = 77;
        mp_gen_set_int(&e, e.get_pin_def("plain"), nullptr, nullptr, c.kind, c.value);
        EXPECT_EQ(e.plain, c.expected) << static_cast<const char*>(c.value);
    }
    const float one_and_half = 1.5f;
    // A real is passed by address, and its fraction is dropped: 1.5 becomes 1.
    mp_gen_set_int(&e, e.get_pin_def("plain"), nullptr, nullptr, PIN_REAL, &one_and_half);
    EXPECT_EQ(e.plain, 1);
    EXPECT_TRUE(mp_gen_set_string(&e, e.get_pin_def("text"), nullptr, nullptr, PIN_REAL, &one_and_half));
    EXPECT_STREQ(e.text, "1.5");
    // The field has 8 bytes, so 7 characters and the terminator fit, and the cut falls just after
    // the space in "longer ".
    EXPECT_TRUE(e.set_pin("text", nullptr, nullptr, "longer than eight"));
    EXPECT_STREQ(e.text, "longer ");

    // The compare flag refuses the current value and leaves no mark.
    e.plain = 3;
    EXPECT_FALSE(e.set_pin("plain", nullptr, nullptr, "3"));
    EXPECT_FALSE(e.set_pin("missing", nullptr, nullptr, "3"));
}

TEST(entity_pins, an_output_pin_sends_its_change_along_its_wires_once)
{
    probe_base_t sender, a, b;
    pin_def_t* out = sender.get_pin_def("out");
    pin_gen_init(&sender, out);
    pin_gen_init(&a, a.get_pin_def("sum"));
    pin_gen_init(&b, b.get_pin_def("sum"));
    pin_wire_add(&sender, out, &a, a.get_pin_def("sum"), pin_wire_alloc());
    pin_wire_add(&sender, out, &b, b.get_pin_def("sum"), pin_wire_alloc());
    ASSERT_NE(sender.get_pin_wires(out), nullptr);
    EXPECT_EQ(sender.get_pin_wires(out)->target, &b) << "newest first";

    EXPECT_TRUE(sender.set_pin("out", nullptr, nullptr, "4"));
    EXPECT_EQ(sender.out_mark & PIN_MARK_CHANGED, PIN_MARK_CHANGED);
    // Setting the pin only marked it as changed, and this pass carries the 4 to both targets. The
    // targets accumulate, so a second delivery would show as 8.
    sender.pin_io();
    sender.pin_io();  // the mark is cleared: nothing is sent twice
    EXPECT_EQ(a.sum, 4);
    EXPECT_EQ(b.sum, 4);
    EXPECT_EQ(sender.out_mark & PIN_MARK_CHANGED, 0);

    // A wire removed through no entity is only freed; one removed through the pin leaves the list.
    wire_t* loose = pin_wire_alloc();
    pin_wire_remove(nullptr, out, loose);
    wire_t* first = sender.get_pin_wires(out);
    // The head of the list is the wire to b, so removing it makes the wire to a the new head.
    pin_wire_remove(&sender, out, first);
    EXPECT_EQ(sender.get_pin_wires(out)->target, &a);
    // Takes the wire that is still attached with it, which is why the list reads as null
    // afterwards.
    pin_gen_destroy(&sender, out);
    EXPECT_EQ(sender.get_pin_wires(out), nullptr);
}

}  // namespace

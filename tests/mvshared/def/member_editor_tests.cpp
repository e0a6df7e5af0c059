// member editor tests: text forms of every type, binary forms, defaults and array insertion and removal
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "mvcore/strings/v_chars.h"
#include "mvshared/editors/member_editors.h"
#include "mvshared/entity/entity.h"
#include "tests/mvshared/def/member_editor_support.h"

using namespace morva;

namespace {

// Checks the member editors on a plain structure: text and binary forms, defaults, copies, and
// arrays that grow and shrink. record describes one member of sample_t by offset and size, and the
// tests call the functions stored in that record with the structure and the record itself. The
// records share the byte changed, so a test clears it before an action whose mark it wants to see.
// Array tests begin with the same kind of record and then fill in capacity and count, plus a flag
// when the elements live on the heap.
struct sample_t {
    uint8_t flag = 0;
    int32_t whole = 0;
    uint16_t small = 0;
    uint32_t word = 0;
    uint32_t hex = 0;
    uint32_t count = 0;
    float real = 0;
    float point[3] = {};
    float point4[4] = {};
    float rect[4] = {};
    float uirect[4] = {};
    char text[8] = {};
    uint8_t changed = 0;
    float* heap = nullptr;
    uint32_t heap_count = 0;
    int32_t fixed[3] = {};
    uint32_t fixed_count = 0;
};

// A record of a member of sample_t, its changes counted in sample_t::changed.
template <typename... editors_t>
evalue_def_t record(const char* name, uint32_t type, size_t offset, uint32_t size, const void* original,
                    editors_t... editors)
{
    // The offset of changed goes into the record too, which is how an editor finds the byte to
    // mark without knowing sample_t.
    return evd_single(nullptr, name, type, 0, size, int32_t(offset), int32_t(offsetof(sample_t, changed)), original,
                      editors...);
}

// Reads element 0 as text and checks that the returned length matches it. size must lie between 1
// and 128: with 0 the editor writes nothing, and strlen would run over an uninitialised buffer.
std::string get(const sample_t& s, evalue_def_t& d, unsigned size = 128)
{
    char out[128];
    unsigned n = d.get(&s, &d, 0, out, size);
    EXPECT_EQ(n, strlen(out));
    return out;
}

using stream_t = me_test_stream_t;

}  // namespace

TEST(member_editors, text_forms_of_every_type)
{
    static const float default_point[3] = {1, 2, 3};
    // The table pins down where the editors are strict and where they are lenient. Booleans take
    // 0, 1 and the two words in all upper or all lower case, so "True" is refused. Integers follow
    // the C prefixes, which makes "010" eight, and "junk" becomes 0 for int while s16 and u32_hex
    // refuse text that is no number. The point forms need their angle brackets and the full set of
    // numbers. A text for the 8-byte member is cut to 7 characters.
    struct {
        evalue_def_t def;
        std::vector<std::pair<const char*, const char*>> accepted;  // text set, text got back
        // Texts that set must reject while leaving both the value and the changed byte as they
        // were.
        std::vector<const char*> refused;
    } cases[] = {
        {record("flag", ME_TYPE_BOOL, offsetof(sample_t, flag), 1, nullptr, MV_EVD_EDITORS(bool)),
         {{"TRUE", "true"}, {"0", "false"}, {"1", "true"}, {"false", "false"}, {"true", "true"}, {"FALSE", "false"}},
         {"yes", "True", "", "true "}},
        {record("whole", ME_TYPE_INT, offsetof(sample_t, whole), 4, nullptr, MV_EVD_EDITORS(int)),
         {{"-17", "-17"}, {"0x10", "16"}, {"010", "8"}, {"junk", "0"}},
         {}},
        {record("small", ME_TYPE_S16, offsetof(sample_t, small), 2, nullptr, MV_EVD_EDITORS(s16)),
         {{"65535", "65535"}, {"12", "12"}},
         {"", "x"}},
        {record("word", 0, offsetof(sample_t, word), 4, nullptr, MV_EVD_EDITORS(u32)),
         {{"4294967295", "4294967295"}, {"0x20", "32"}},
         {}},
        {record("hex", 0, offsetof(sample_t, hex), 4, nullptr, MV_EVD_EDITORS(u32_hex)),
         {{"deadBEEF", "DEADBEEF"}, {"ff", "FF"}},
         {"", "zz"}},
        {record("count", ME_TYPE_UNSIGNED, offsetof(sample_t, count), 4, nullptr, MV_EVD_EDITORS(unsigned)),
         {{"42", "42"}, {"0x2A", "42"}},
         {}},
        {record("real", ME_TYPE_REAL, offsetof(sample_t, real), 4, nullptr, MV_EVD_EDITORS(real)),
         {{"0.5", "0.50000"}, {"-2.25", "-2.25000"}},
         {}},
        {record("point", ME_TYPE_POINT, offsetof(sample_t, point), 12, default_point, MV_EVD_EDITORS(point)),
         {{"< 1 2.5 -3 >", "< 1 2.5 -3 >"}, {"<1 2 3>", "< 1 2 3 >"}},
         {"1 2 3", "< 1 2 3", "( 1 2 3 )", "< 1 2 >"}},
        {record("point4", ME_TYPE_COLOR, offsetof(sample_t, point4), 16, nullptr, MV_EVD_EDITORS(point4)),
         {{"< 1 0.5 0.25 1 >", "< 1 0.5 0.25 1 >"}},
         {"< 1 0.5 0.25 >", "1 2 3 4"}},
        {record("rect", ME_TYPE_RECT, offsetof(sample_t, rect), 16, nullptr, MV_EVD_EDITORS(rect)),
         {{"1 2 3 4", "1.000000 2.000000 3.000000 4.000000"}},
         {"1 2 3"}},
        {record("uirect", ME_TYPE_UIRECT, offsetof(sample_t, uirect), 16, nullptr, MV_EVD_EDITORS(uirect)),
         {{"10 20 30 40.4", "10 20 30 40"}},
         {"1 2"}},
        {record("text", ME_TYPE_STRING, offsetof(sample_t, text), 8, nullptr, MV_EVD_EDITORS(string)),
         {{"abc", "abc"}, {"", ""}, {"overlong text", "overlon"}},
         {}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.def.name);
        sample_t s;
        for (const auto& [in, out] : c.accepted) {
            s.changed = 0;
            ASSERT_TRUE(c.def.set(&s, &c.def, 0, in)) << in;
            EXPECT_EQ(s.changed, 6);
            EXPECT_EQ(get(s, c.def), out) << in;
            // What get writes, set reads back to the same text.
            std::string again = get(s, c.def);
            // The input itself need not come back, as "TRUE" turns into "true", but the text from
            // get has to be stable from then on.
            ASSERT_TRUE(c.def.set(&s, &c.def, 0, again.c_str()));
            EXPECT_EQ(get(s, c.def), again);
        }
        // This is the value left by the last accepted text. For uirect, the refused "1 2" must not
        // replace the 10 and 20 already stored there.
        std::string before = get(s, c.def);
        for (const char* bad : c.refused) {
            s.changed = 0;
            EXPECT_FALSE(c.def.set(&s, &c.def, 0, bad)) << bad;
            EXPECT_EQ(s.changed, 0);
            EXPECT_EQ(get(s, c.def), before) << bad;
        }
    }
}

TEST(member_editors, rect_fields_follow_their_text_order)
{
    sample_t s;
    evalue_def_t rect = record("rect", ME_TYPE_RECT, offsetof(sample_t, rect), 16, nullptr, MV_EVD_EDITORS(rect));
    evalue_def_t ui = record("uirect", ME_TYPE_UIRECT, offsetof(sample_t, uirect), 16, nullptr, MV_EVD_EDITORS(uirect));
    ASSERT_TRUE(rect.set(&s, &rect, 0, "1 2 3 4"));
    // The second number of the text is stored at index 2 and the third at index 1. A round trip
    // through text can't show this order, because get undoes what set did, so the raw floats are
    // compared.
    EXPECT_EQ(std::vector<float>(s.rect, s.rect + 4), (std::vector<float>{1, 3, 2, 4}));
    ASSERT_TRUE(ui.set(&s, &ui, 0, "1 2 3 4"));
    // uirect has an order of its own: the second number of the text goes to index 3, the third to
    // index 1 and the fourth to index 2.
    EXPECT_EQ(std::vector<float>(s.uirect, s.uirect + 4), (std::vector<float>{1, 3, 4, 2}));
}

TEST(member_editors, get_cuts_at_the_callers_buffer)
{
    sample_t s;
    evalue_def_t real = record("real", ME_TYPE_REAL, offsetof(sample_t, real), 4, nullptr, MV_EVD_EDITORS(real));
    s.real = 0.5f;
    // The full text is "0.50000"; a size of 4 leaves three characters and the terminator.
    EXPECT_EQ(get(s, real, 4), "0.5");
    evalue_def_t text = record("text", ME_TYPE_STRING, offsetof(sample_t, text), 8, nullptr, MV_EVD_EDITORS(string));
    strcpy(s.text, "abcdef");
    EXPECT_EQ(get(s, text, 3), "ab");
    // The x is a marker: with a size of 0 not even a terminator may be written.
    char out[1] = {'x'};
    EXPECT_EQ(text.get(&s, &text, 0, out, 0), 0u);
    EXPECT_EQ(out[0], 'x');
}

TEST(member_editors, defaults_differences_copies_and_hashes)
{
    // A record refers to its default by pointer, so the default has to live at least as long as
    // the record; static storage ensures that.
    static const float default_point[3] = {1, 2, 3};
    static const int32_t default_whole = 7;
    sample_t a, b;
    evalue_def_t point = record("point", ME_TYPE_POINT, offsetof(sample_t, point), 12, default_point, MV_EVD_EDITORS(point));
    evalue_def_t whole = record("whole", ME_TYPE_INT, offsetof(sample_t, whole), 4, nullptr, MV_EVD_EDITORS(int));
    evalue_def_t text = record("text", ME_TYPE_STRING, offsetof(sample_t, text), 8, "dflt", MV_EVD_EDITORS(string));

    // A new sample_t holds zeros, which differ from 1, 2, 3 until constr writes the default.
    EXPECT_TRUE(point.diff_orig(&a, &point, 0));
    point.constr(&a, &point, 0, 1);
    EXPECT_FALSE(point.diff_orig(&a, &point, 0));
    // The sum is exactly 3, the default of this element, so the comparison must still report no
    // difference.
    a.point[2] = -0.0f + 3.0f;
    EXPECT_FALSE(point.diff_orig(&a, &point, 0));
    a.point[2] = 4;
    EXPECT_TRUE(point.diff_orig(&a, &point, 0));

    EXPECT_TRUE(whole.diff_orig(&a, &whole, 0));  // no default: always different
    whole.default_value = &default_whole;
    whole.constr(&a, &whole, 0, 1);
    EXPECT_EQ(a.whole, 7);
    EXPECT_FALSE(whole.diff_orig(&a, &whole, 0));

    text.constr(&a, &text, 0, 1);
    EXPECT_STREQ(a.text, "dflt");
    EXPECT_FALSE(text.diff_orig(&a, &text, 0));
    strcpy(a.text, "other");
    EXPECT_TRUE(text.diff_orig(&a, &text, 0));

    // The destination comes first and the source second.
    point.copy(&b, &a, &point, 0);
    text.copy(&b, &a, &text, 0);
    EXPECT_EQ(b.point[2], 4.0f);
    EXPECT_STREQ(b.text, "other");

    // The update computes the hash from the record's name and sets a flag to tell that name_hash
    // is filled in.
    evaluedef_update(&point);
    EXPECT_EQ(point.name_hash, v_strhash("point"));
    EXPECT_TRUE(point.flags & ME_FLAG_HASHED);
}

TEST(member_editors, binary_forms_round_trip)
{
    sample_t a, b;
    evalue_def_t defs[] = {
        record("flag", ME_TYPE_BOOL, offsetof(sample_t, flag), 1, nullptr, MV_EVD_EDITORS(bool)),
        record("small", ME_TYPE_S16, offsetof(sample_t, small), 2, nullptr, MV_EVD_EDITORS(s16)),
        record("real", ME_TYPE_REAL, offsetof(sample_t, real), 4, nullptr, MV_EVD_EDITORS(real)),
        record("point", ME_TYPE_POINT, offsetof(sample_t, point), 12, nullptr, MV_EVD_EDITORS(point)),
        record("rect", ME_TYPE_RECT, offsetof(sample_t, rect), 16, nullptr, MV_EVD_EDITORS(rect)),
        record("text", ME_TYPE_STRING, offsetof(sample_t, text), 8, nullptr, MV_EVD_EDITORS(string)),
    };
    // 513 is 2 * 256 + 1, so its two bytes differ and a lost or swapped byte would change the
    // value.
    const char* values[] = {"true", "513", "1.5", "< 1 2 3 >", "1 2 3 4", "seven"};
    stream_t stream;
    // The members are stored back to back in one stream with nothing between them, so the restore
    // below has to use the same order and each editor must read exactly the bytes it wrote.
    for (unsigned i = 0; i < std::size(defs); ++i) {
        ASSERT_TRUE(defs[i].set(&a, &defs[i], 0, values[i]));
        ASSERT_TRUE(defs[i].bstore(&a, &defs[i], 0, &stream, stream_t::write));
    }
    // The last term is the text: two bytes of length and the five characters of "seven". The sum
    // is 42.
    EXPECT_EQ(stream.bytes.size(), 1u + 2 + 4 + 12 + 16 + (2 + 5));
    for (unsigned i = 0; i < std::size(defs); ++i) {
        ASSERT_TRUE(defs[i].brestore(&b, &defs[i], 0, &stream, stream_t::read));
        EXPECT_EQ(get(b, defs[i]), get(a, defs[i]));
    }
    EXPECT_FALSE(defs[0].brestore(&b, &defs[0], 0, &stream, stream_t::read));  // stream used up
}

TEST(member_editors, a_stored_text_longer_than_its_element_is_cut_and_consumed)
{
    sample_t s;
    evalue_def_t text = record("text", ME_TYPE_STRING, offsetof(sample_t, text), 8, nullptr, MV_EVD_EDITORS(string));
    evalue_def_t flag = record("flag", ME_TYPE_BOOL, offsetof(sample_t, flag), 1, nullptr, MV_EVD_EDITORS(bool));
    stream_t stream;
    const char long_text[] = "twenty characters ok";
    // The stored length is written by hand with the low byte first: 20 + 0 * 256.
    uint8_t length[2] = {20, 0};
    stream.write(&stream, length, 2);
    stream.write(&stream, long_text, 20);
    // This byte stands directly behind the long text and shows whether the restore consumed the
    // whole of it.
    uint8_t one = 1;
    stream.write(&stream, &one, 1);
    ASSERT_TRUE(text.brestore(&s, &text, 0, &stream, stream_t::read));
    // Seven characters and the terminator fill the element. The remaining 13 characters must still
    // be read, or the flag restored next would get a letter of the text.
    EXPECT_STREQ(s.text, "twenty ");
    ASSERT_TRUE(flag.brestore(&s, &flag, 0, &stream, stream_t::read));
    EXPECT_EQ(s.flag, 1);

    stream_t short_stream;  // stored length promises more than there is
    short_stream.write(&short_stream, length, 2);
    short_stream.write(&short_stream, "abc", 3);
    // The stream returns -1 when fewer bytes are left than asked for, here 3 instead of 20, and
    // brestore has to pass that on as a failure.
    EXPECT_FALSE(text.brestore(&s, &text, 0, &short_stream, stream_t::read));
}

TEST(member_editors, heap_arrays_grow_in_whole_steps)
{
    static const float default_real = 9;
    sample_t s;
    evalue_def_t heap = record("heap", ME_TYPE_REAL, offsetof(sample_t, heap), 4, &default_real, MV_EVD_EDITORS(real));
    heap.flags = ME_FLAG_HEAP_ARRAY;
    // For a heap array, capacity is the step in which the block grows and not a limit: counts of 1
    // to 4 need room for 4, and 5 to 8 need room for 8.
    heap.capacity = 4;
    heap.count = int32_t(offsetof(sample_t, heap_count));

    ASSERT_TRUE(me_gen_insert(&s, &heap, 0, 2));  // empty: allocates one step
    ASSERT_NE(s.heap, nullptr);
    s.heap[0] = 1;
    s.heap[1] = 2;
    // An unchanged address after the next insertion shows that the block was not replaced.
    float* before = s.heap;
    ASSERT_TRUE(me_gen_insert(&s, &heap, 1, 1));  // 2 -> 3 stays in the first step
    EXPECT_EQ(s.heap, before);
    // The 2 moves up from index 1, and the gap is filled with the default, 9.
    EXPECT_EQ(std::vector<float>(s.heap, s.heap + 3), (std::vector<float>{1, 9, 2}));
    // Index 3 equals the count, so this appends. It is the highest index allowed, as the refusal
    // of index 4 with three elements shows below.
    ASSERT_TRUE(me_gen_insert(&s, &heap, 3, 3));  // 3 -> 6 needs a second step
    EXPECT_EQ(s.heap_count, 6u);
    EXPECT_EQ(std::vector<float>(s.heap, s.heap + 6), (std::vector<float>{1, 9, 2, 9, 9, 9}));
    s.changed = 0;
    me_gen_remove(&s, &heap, 1, 3);
    EXPECT_EQ(s.heap_count, 3u);
    // Indices 1 to 3 held 9, 2 and 9; the two nines behind them move down.
    EXPECT_EQ(std::vector<float>(s.heap, s.heap + 3), (std::vector<float>{1, 9, 9}));
    // A removal marks the owner with 4, not with the 6 that a set leaves.
    EXPECT_EQ(s.changed, 4);
    EXPECT_FALSE(me_gen_insert(&s, &heap, 4, 1));  // past the end
    // sample_t does not free heap itself, so the block is released by a resize to zero.
    me_gen_realloc(&s, &heap, 0);
}

TEST(member_editors, heap_array_growth_asks_for_the_rounded_count)
{
    // Static because a function of a local structure can't use the automatic variables of the test
    // around it.
    static unsigned asked;
    struct spy {
        static void realloc_fn(void* object, evalue_def_t* def, unsigned count)
        {
            asked = count;
            // The call is passed on after the count is noted, so the array really grows and the
            // later insertions have memory to work in.
            me_gen_realloc(object, def, count);
        }
    };
    sample_t s;
    evalue_def_t heap = record("heap", ME_TYPE_REAL, offsetof(sample_t, heap), 4, nullptr, MV_EVD_EDITORS(real));
    heap.flags = ME_FLAG_HEAP_ARRAY;
    heap.capacity = 4;
    heap.count = int32_t(offsetof(sample_t, heap_count));
    // Insertion grows the block through this pointer in the record, which lets the test see the
    // count it asks for.
    heap.realloc = spy::realloc_fn;
    ASSERT_TRUE(me_gen_insert(&s, &heap, 0, 2));
    EXPECT_EQ(asked, 4u);
    asked = 0;
    ASSERT_TRUE(me_gen_insert(&s, &heap, 2, 3));  // 2 + 3 = 5: two steps
    EXPECT_EQ(asked, 8u);
    asked = 0;
    ASSERT_TRUE(me_gen_insert(&s, &heap, 0, 1));
    // Five elements and one more fit into the eight already there. asked was set to 0 before, so 0
    // means that no resize took place.
    EXPECT_EQ(asked, 0u);
    // Called directly and not through the record, so the spy does not see it.
    me_gen_realloc(&s, &heap, 0);
}

TEST(member_editors, inline_arrays_refuse_to_overflow)
{
    sample_t s;
    evalue_def_t fixed = record("fixed", ME_TYPE_INT, offsetof(sample_t, fixed), 4, nullptr, MV_EVD_EDITORS(int));
    // Without the heap flag, capacity is the fixed size of the member and can't grow.
    fixed.capacity = 3;
    fixed.count = int32_t(offsetof(sample_t, fixed_count));
    ASSERT_TRUE(me_gen_insert(&s, &fixed, 0, 2));
    ASSERT_TRUE(fixed.set(&s, &fixed, 1, "5"));
    ASSERT_TRUE(me_gen_insert(&s, &fixed, 0, 1));
    // The 5 was set at index 1 and moves to index 2 when an element is inserted in front.
    EXPECT_EQ(std::vector<int32_t>(s.fixed, s.fixed + 3), (std::vector<int32_t>{0, 0, 5}));
    EXPECT_FALSE(me_gen_insert(&s, &fixed, 0, 1));
    EXPECT_EQ(s.fixed_count, 3u);
    // A refused insertion must leave the elements in place, since one shifted beyond the third
    // would land in fixed_count.
    EXPECT_EQ(std::vector<int32_t>(s.fixed, s.fixed + 3), (std::vector<int32_t>{0, 0, 5}));
}

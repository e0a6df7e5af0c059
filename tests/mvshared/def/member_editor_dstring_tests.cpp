// member editor tests: dynamic-string members, inline and in heap arrays
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "mvshared/editors/me_dstring.h"
#include "mvshared/text/dstring.h"
#include "mvshared/entity/entity.h"
#include "tests/mvshared/def/member_editor_support.h"

using namespace morva;

namespace {

// Exercises the editors for dynamic-string members through evalue_def_t records that locate the
// members of holder_t by offset. dstring_record describes a single string; the array tests then
// set capacity and count on that record, and a flag for heap arrays, before they call
// me_gen_insert and me_gen_remove. Because a string may own a buffer, the checks look at addresses
// as well as text.
struct holder_t {
    dstring_t text;
    uint8_t changed = 0;
    dstring_t* heap = nullptr;
    uint32_t heap_count = 0;
    dstring_t row[3];
    uint32_t row_count = 0;
};

evalue_def_t dstring_record(size_t offset, const char* original)
{
    return evd_single(nullptr, "text", ME_TYPE_STRING, 0, sizeof(dstring_t), int32_t(offset),
                      int32_t(offsetof(holder_t, changed)), original, MV_EVD_EDITORS(dstring));
}

using stream_t = me_test_stream_t;

}  // namespace

TEST(member_editors_dstring, text_default_copy_and_binary_forms)
{
    holder_t a, b;
    evalue_def_t d = dstring_record(offsetof(holder_t, text), "dd");
    char out[64];
    ASSERT_TRUE(d.set(&a, &d, 0, "a longer text than any inline one"));
    EXPECT_EQ(a.changed, 6);
    EXPECT_EQ(d.get(&a, &d, 0, out, sizeof out), 33u);
    EXPECT_STREQ(out, "a longer text than any inline one");
    // The size includes the terminator, so 3 leaves room for two characters, and the result is the
    // length written, not the full 33.
    EXPECT_EQ(d.get(&a, &d, 0, out, 3), 2u);
    EXPECT_STREQ(out, "a ");
    EXPECT_TRUE(d.diff_orig(&a, &d, 0));
    d.constr(&a, &d, 0, 1);
    EXPECT_STREQ(a.text.c_str(), "dd");
    EXPECT_FALSE(d.diff_orig(&a, &d, 0));

    a.text.set("stored");
    stream_t stream;
    ASSERT_TRUE(d.bstore(&a, &d, 0, &stream, stream_t::write));
    // The binary form is a two-byte length and then the six characters, without a terminator.
    EXPECT_EQ(stream.bytes.size(), 2u + 6);
    ASSERT_TRUE(d.brestore(&b, &d, 0, &stream, stream_t::read));
    EXPECT_STREQ(b.text.c_str(), "stored");
    // A restore marks the owner as changed in the same way as a set does.
    EXPECT_EQ(b.changed, 6);
    a.text.set("copied");
    d.copy(&b, &a, &d, 0);
    EXPECT_STREQ(b.text.c_str(), "copied");
}

TEST(member_editors_dstring, heap_arrays_construct_and_destroy_their_elements)
{
    holder_t s;
    evalue_def_t d = dstring_record(offsetof(holder_t, heap), "start");
    d.flags = ME_FLAG_HEAP_ARRAY;
    d.capacity = 2;
    // count holds the offset of the counter inside the owner, not a number of elements.
    d.count = int32_t(offsetof(holder_t, heap_count));
    ASSERT_TRUE(me_gen_insert(&s, &d, 0, 3));
    ASSERT_TRUE(d.set(&s, &d, 1, "a text long enough to need its own block"));
    EXPECT_STREQ(s.heap[0].c_str(), "start");
    me_gen_remove(&s, &d, 0, 1);
    // Removing element 0 moves the long text down from index 1, and its buffer has to survive the
    // move.
    EXPECT_STREQ(s.heap[0].c_str(), "a text long enough to need its own block");
    me_gen_remove(&s, &d, 0, 2);
    EXPECT_EQ(s.heap_count, 0u);
    // holder_t has no destructor that gives back the block behind heap, so the test shrinks it to
    // nothing itself.
    me_gen_realloc(&s, &d, 0);
}

// Every slot of an inline array stays a live string of its own while elements move in
// and out, so the owner's destructor frees each buffer exactly once.
TEST(member_editors_dstring, inline_arrays_keep_every_slot_a_string_of_its_own)
{
    holder_t s;
    evalue_def_t d = dstring_record(offsetof(holder_t, row), "");
    d.capacity = 3;
    d.count = int32_t(offsetof(holder_t, row_count));
    const char* b_text = "b, a text long enough to need its own block";
    ASSERT_TRUE(me_gen_insert(&s, &d, 0, 2));
    ASSERT_TRUE(d.set(&s, &d, 0, "a, a text long enough to need its own block"));
    ASSERT_TRUE(d.set(&s, &d, 1, b_text));
    ASSERT_TRUE(me_gen_insert(&s, &d, 0, 1));  // moves both up
    EXPECT_STREQ(s.row[0].c_str(), "");
    EXPECT_STREQ(s.row[2].c_str(), b_text);
    // A plain byte copy while moving up would leave two slots pointing at one buffer.
    EXPECT_NE(s.row[1].c_str(), s.row[2].c_str());
    EXPECT_FALSE(me_gen_insert(&s, &d, 0, 1));  // full
    me_gen_remove(&s, &d, 0, 2);
    EXPECT_EQ(s.row_count, 1u);
    EXPECT_STREQ(s.row[0].c_str(), b_text);
    // The slots emptied by the removal must not keep the pointer that moved to slot 0.
    EXPECT_NE(s.row[1].c_str(), s.row[0].c_str());
    EXPECT_NE(s.row[2].c_str(), s.row[0].c_str());
}

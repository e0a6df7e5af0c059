// definition object tests: keys, typed values, binary letters, lookup by path, copying and inheritance
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mvshared/def/def_obj.h"

using namespace morva;

namespace {

// A new object listed in the pool.
def_obj_t* add(def_pool_t* pool, const char* name)
{
    // Making an object and listing it are two steps. The pool passed in may be another object's
    // own, which is how the tests build nested objects.
    def_obj_t* o = pool->new_object(name);
    EXPECT_TRUE(pool->add_object(o));
    return o;
}

}  // namespace

TEST(def_obj, keys_are_normalised_with_their_index)
{
    // One byte more than the longest name, for the terminator.
    char key[DEF_NAME_MAX + 1];
    // The index is appended as at least two digits, so 2 gives "02", and letters become lower
    // case.
    def_make_key(key, "Speed", 2);
    EXPECT_STREQ(key, "speed02");
    def_make_key(key, "Wheel", DEF_NO_INDEX);
    EXPECT_STREQ(key, "wheel");
    // An overlong name is cut to 63 characters. The cut takes the index too: no "07" is left at
    // the end, so overlong names can't be told apart by index.
    def_make_key(key, std::string(100, 'A').c_str(), 7);
    EXPECT_EQ(std::string(key), std::string(63, 'a'));

    def_pool_t pool;
    def_obj_t* o = add(&pool, "Truck");
    EXPECT_STREQ(o->get_name(), "truck");
    // The arguments are name, value, index: 5 is stored under "speed02". Name with index and the
    // composed key both reach the same entry.
    ASSERT_TRUE(o->set_int("Speed", 5, 2));
    ASSERT_NE(o->find("speed02"), nullptr);
    EXPECT_STREQ(o->get_value("speed02"), "5");
    EXPECT_EQ(o->get_int("SPEED", 2), 5);
    // A missing key gives an empty string, not null, so the result can be used unchecked.
    // get_dvalue gives the caller's own fallback instead.
    EXPECT_STREQ(o->get_value("missing"), "");
    EXPECT_STREQ(o->get_dvalue("missing", "fallback"), "fallback");
    EXPECT_FALSE(o->remove("missing"));
    EXPECT_TRUE(o->remove("SPEED02"));
    EXPECT_EQ(o->find("speed", 2), nullptr);
}

TEST(def_obj, typed_values_are_written_as_text_and_read_back)
{
    def_pool_t pool;
    def_obj_t* o = add(&pool, "o");
    o->set_bool("b", true);
    o->set_int("i", -3);
    // Above the largest 32-bit signed value, 2147483647, so it would not survive a signed
    // conversion.
    o->set_unsigned("u", 4000000000u);
    o->set_real("r", 0.5f);
    o->set_point("p", vec_t<float, 3>(1, 2.5f, -3));
    // The text holds three components. The fourth, 0.75, is dropped on writing and reads back as
    // 0.
    o->set_color("c", vec_t<float, 4>(0.25f, 0.5f, 1, 0.75f));
    // The text order differs from the member order. With left 1, right 2, top 3 and bottom 4 it
    // runs left, top, right, bottom, hence 1 3 2 4. Writer and reader must agree on this.
    o->set_rect("rect", rect_t{1, 2, 3, 4});
    // Written as pitch, yaw, roll, so yaw 10 and pitch 20 change places in the text and return to
    // their members on reading.
    o->set_ypr("a", ypr_t(10, 20, 30));
    EXPECT_STREQ(o->get_value("b"), "true");
    EXPECT_STREQ(o->get_value("r"), "0.50000");
    EXPECT_STREQ(o->get_value("p"), "< 1 2.5 -3 >");
    EXPECT_STREQ(o->get_value("c"), "< 0.25 0.5 1 >");
    EXPECT_STREQ(o->get_value("rect"), "1.000000 3.000000 2.000000 4.000000");
    EXPECT_STREQ(o->get_value("a"), "< 20 10 30 >");
    EXPECT_TRUE(o->get_bool("b"));
    EXPECT_EQ(o->get_int("i"), -3);
    EXPECT_EQ(o->get_unsigned("u"), 4000000000u);
    EXPECT_EQ(o->get_real("r"), 0.5f);
    vec_t<float, 3> p = o->get_point("p");
    EXPECT_EQ(std::vector<float>(p.data(), p.data() + 3), (std::vector<float>{1, 2.5f, -3}));
    vec_t<float, 4> c = o->get_color("c");
    EXPECT_EQ(std::vector<float>(c.data(), c.data() + 4), (std::vector<float>{0.25f, 0.5f, 1, 0}));
    rect_t r = o->get_rect("rect");
    EXPECT_EQ(std::vector<float>({r.left, r.right, r.top, r.bottom}), (std::vector<float>{1, 2, 3, 4}));
    ypr_t a = o->get_ypr("a");
    EXPECT_EQ(std::vector<float>({a.yaw, a.pitch, a.roll}), (std::vector<float>{10, 20, 30}));
}

TEST(def_obj, texts_that_do_not_parse_give_zero_never_an_earlier_value)
{
    def_pool_t pool;
    def_obj_t* o = add(&pool, "o");
    o->set_value("good_bool", "TRUE");
    o->set_value("bad_bool", "yes");
    // A valid point of 7 8 9 is read just before the malformed one, so values left over from the
    // earlier parse would show up in the result.
    o->set_point("good_point", vec_t<float, 3>(7, 8, 9));
    // The same numbers without the angle brackets don't count as a point.
    o->set_value("bad_point", "7 8 9");
    // Two numbers of the four a rectangle needs. Even left, which could be read, comes back as 0.
    o->set_value("bad_rect", "1 2");
    EXPECT_TRUE(o->get_bool("good_bool"));
    EXPECT_FALSE(o->get_bool("bad_bool"));
    EXPECT_EQ(o->get_point("good_point").x, 7);
    vec_t<float, 3> p = o->get_point("bad_point");
    EXPECT_EQ(std::vector<float>(p.data(), p.data() + 3), (std::vector<float>{0, 0, 0}));
    EXPECT_EQ(o->get_rect("bad_rect").left, 0);
    EXPECT_EQ(o->get_real("missing"), 0);
    EXPECT_EQ(o->get_color("bad_point").w, 0);
}

TEST(def_obj, binary_values_use_the_letters_e_to_t)
{
    def_pool_t pool;
    def_obj_t* o = add(&pool, "o");
    // Each byte becomes two letters, high half first, counting from e for 0 to t for 15. So 0x00
    // gives "ee", 0xF1 gives "tf" and 0x7A gives "lo".
    const uint8_t data[] = {0x00, 0xF1, 0x7A};
    ASSERT_TRUE(o->set_binary("blob", data, 3));
    EXPECT_STREQ(o->get_value("blob"), "eetflo");
    uint8_t out[3] = {};
    // Holds the room in bytes on the way in and the number of bytes read on the way out.
    unsigned length = 3;
    ASSERT_TRUE(o->get_binary("blob", out, &length));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(0, memcmp(out, data, 3));

    // In turn: three bytes into room for two, an odd number of letters, a letter past t, a letter
    // before e, and capitals, which are not accepted here although keys ignore case.
    struct {
        const char* text;
        unsigned room;
    } failures[] = {{"eetflo", 2}, {"eetfl", 8}, {"eetflu", 8}, {"eetfld", 8}, {"EE", 8}};
    for (const auto& f : failures) {
        o->set_value("bad", f.text);
        unsigned n = f.room;
        uint8_t buffer[8];
        EXPECT_FALSE(o->get_binary("bad", buffer, &n)) << f.text;
    }
    unsigned n = 8;
    uint8_t buffer[8];
    // A missing entry is a failure, while an entry with empty text is a valid value of no bytes.
    EXPECT_FALSE(o->get_binary("missing", buffer, &n));
    o->set_value("empty", "");
    n = 8;
    EXPECT_TRUE(o->get_binary("empty", buffer, &n));
    EXPECT_EQ(n, 0u);
}

TEST(def_obj, entries_iterate_in_insertion_order)
{
    def_pool_t pool;
    def_obj_t* o = add(&pool, "o");
    o->set_value("zeta", "1");
    o->set_value("Alpha", "2");
    o->set_value("mid", "3");
    o->set_value("zeta", "4");  // replacing keeps the place
    o->remove("mid");
    std::vector<std::string> keys;
    // The caller keeps the position, and both calls need it. The walk ends when a call gives null.
    void* cursor;
    for (const char* k = o->get_entry_first(&cursor); k; k = o->get_entry_next(&cursor))
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"zeta", "alpha"}));
    int marker;
    // The entry carries just the pointer. Its text reads as empty, and the key is normalised as
    // for values.
    o->set_udata("new", &marker);
    EXPECT_EQ(o->get_udata("NEW"), &marker);
    EXPECT_STREQ(o->get_value("new"), "");
}

TEST(def_pool, paths_rooted_names_and_objects_shared_between_pools)
{
    def_pool_t pool;
    // Each object has a pool of its own for nested objects, so this builds a.b.c, with x beside a.
    def_obj_t* a = add(&pool, "a");
    def_obj_t* b = add(a->get_pool(), "b");
    def_obj_t* c = add(b->get_pool(), "c");
    def_obj_t* x = add(&pool, "x");
    EXPECT_EQ(pool.find("a.b"), b);
    EXPECT_EQ(pool.find("A.B.C"), c);
    EXPECT_EQ(pool.find("a.missing"), nullptr);
    EXPECT_EQ(pool.find(""), nullptr);
    // A leading slash starts the search at the outermost pool. Without it the search stays in the
    // given pool, so x is not found from within c.
    EXPECT_EQ(b->get_pool()->find("/x"), x);
    EXPECT_EQ(c->get_pool()->find("/a.b"), b);
    EXPECT_EQ(c->get_pool()->find("x"), nullptr);
    EXPECT_EQ(pool.find("a", DEF_NO_INDEX, true), a);

    {
        def_pool_t other;
        // With false the second pool lists the same objects instead of copies, so an object can
        // outlive its removal from one of them.
        ASSERT_TRUE(pool.list_to(&other, false));
        EXPECT_EQ(other.find("a"), a);  // the same object
        EXPECT_TRUE(pool.remove_object(a));
        EXPECT_FALSE(pool.remove_object(a));
        EXPECT_EQ(other.find("a.b"), b);  // still alive through the other pool
    }
    // With the other pool gone too, nothing lists a any more, and x is the one object left.
    EXPECT_EQ(pool.get_count(), 1u);
    EXPECT_EQ(pool.get_owned_count(), 1u);
}

TEST(def_pool, copies_clones_classes_and_inheritance)
{
    def_pool_t pool;
    def_obj_t* vehicle = add(&pool, "vehicle");
    vehicle->set_value("wheels", "4");
    add(vehicle->get_pool(), "engine")->set_value("power", "100");
    def_obj_t* truck = add(&pool, "truck");
    truck->set_value("wheels", "6");
    // Inheriting copies the parent's values and nested objects at once: wheels goes from 6 to 4
    // and an engine appears.
    ASSERT_TRUE(truck->inherit_from(vehicle, "Vehicle"));
    EXPECT_STREQ(truck->get_value("wheels"), "4");  // the parent's values win on copy
    EXPECT_STREQ(pool.find("truck.engine")->get_value("power"), "100");
    def_obj_t* big = add(&pool, "big");
    // The truck's own ancestry is passed on, so big counts as based on both classes. An object is
    // not based on itself.
    ASSERT_TRUE(big->inherit_from(truck, "truck"));
    EXPECT_TRUE(big->based_on("VEHICLE"));
    EXPECT_TRUE(big->based_on("truck"));
    EXPECT_FALSE(big->based_on("big"));

    def_pool_t trucks;
    // Just big is based on "truck". The truck itself is not listed, and true asks for copies
    // instead of shared objects.
    ASSERT_TRUE(pool.list_by_class("truck", &trucks, true));
    ASSERT_EQ(trucks.get_count(), 1u);
    def_obj_t* copy = trucks.find("big");
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, big);
    EXPECT_TRUE(copy->based_on("vehicle"));
    EXPECT_STREQ(trucks.find("big.engine")->get_value("power"), "100");
    // The copy has nested objects of its own, so a change in its engine leaves the original's
    // power at 100.
    trucks.find("big.engine")->set_value("power", "1");
    EXPECT_STREQ(pool.find("big.engine")->get_value("power"), "100");

    def_obj_t* mixed = add(&pool, "mixed");
    mixed->set_value("wheels", "8");
    add(mixed->get_pool(), "engine")->set_value("power", "9");
    def_obj_t* target = add(&pool, "target");
    // Leaves out what the second object also has, judged by key and not by value: wheels is 4 in
    // one and 8 in the other, yet it is skipped. The nested engine is still created, without its
    // shared power.
    ASSERT_TRUE(target->copy_unique(vehicle, mixed));
    EXPECT_EQ(target->find("wheels"), nullptr);
    EXPECT_EQ(pool.find("target.engine.power"), nullptr);
    EXPECT_EQ(pool.find("target.engine")->find("power"), nullptr);

    // An object never copies its own ancestor into itself.
    def_obj_t* inner = pool.find("vehicle.engine");
    EXPECT_FALSE(inner->copy(vehicle));
    EXPECT_FALSE(inner->clone(vehicle));
}

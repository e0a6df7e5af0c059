// cloning and destruction of attributes, owning pointers, the count limit, unit lists
#include "mvcore/units/unit_list.h"
#include "tests/mvcore/units/unit_test_classes.h"

using namespace test_units;

namespace {

using unit_clone = unit_fixture;
using unit_destroy = unit_fixture;
using unit_pointers = unit_fixture;

// Returns a unit that nothing holds yet: unlike units from make, it is not kept by the fixture.
// The caller has to hand it to an owner, a list or an owning attribute.
item_u* new_item(unit_system_t* system)
{
    // The downcast is valid because the descriptor passed in is item_u's own.
    return static_cast<item_u*>(system->create_unit(item_u::unit_descriptor));
}

}  // namespace

// Fills attributes of many kinds on one probe, clones it, then tells copying, cloning and sharing
// apart by comparing pointers and reference counts. Count changes on the shared unit show how many
// new references the clone took.
TEST_F(unit_clone, values_are_copied_owned_units_cloned_and_references_shared)
{
    probe_u* source = make_named<probe_u>("source");
    source->text.copy("cargo");
    source->texts.resize(2);
    source->texts[1].copy("b");
    source->real = 2.5f;
    source->reals.append(1.0f);
    source->mode = 2;
    source->matrix = mat4(3.0f);
    source->token = 467;
    source->place = placement_t(vec3(5, 6, 7), quat_t(0, 1, 0, 0));
    source->box = aabox_t(vec3(-2, -2, -2), vec3(3, 3, 3));
    source->spheres.append(sphere_t(vec3(1, 2, 3), 4));
    item_u* owned[3];
    for (item_u*& u : owned) {
        u = new_item(system);
        // Appending to an owning array passes ownership to source, so the pointers kept in owned
        // are for comparison and must not be destroyed here.
        source->append_value(attr("owned_list"), UNIT_INDEX_END, u);
    }
    item_u* shared = make<special_item_u>();
    source->set_value(attr("ref"), shared);
    source->append_value(attr("refs"), UNIT_INDEX_END, shared);
    source->append_value(attr("refs"), UNIT_INDEX_END, shared);
    // The fixture holds one count, ref one, and refs two, because the same unit may appear twice
    // in an array: 1 + 1 + 2 = 4.
    ASSERT_EQ(shared->get_ref_count(), 4u);

    owner_ptr_t<probe_u> copy;
    // The clone arrives without an owner, so it goes straight into copy, which destroys it
    // together with its cloned items when the test ends.
    copy.set(source->clone());
    ASSERT_NE(copy.get(), nullptr);
    probe_u* c = copy.get();
    // The name "source" is not carried over; a name belongs to one live unit at a time.
    EXPECT_TRUE(c->is_nameless());
    EXPECT_STREQ(c->text.c_str(), "cargo");
    ASSERT_EQ(c->texts.count(), 2u);
    EXPECT_STREQ(c->texts[1].c_str(), "b");
    EXPECT_EQ(c->real, 2.5f);
    ASSERT_EQ(c->reals.count(), 1u);
    EXPECT_EQ(c->mode, 2);
    EXPECT_EQ(c->matrix, mat4(3.0f));
    EXPECT_EQ(c->token, 467u);
    EXPECT_EQ(c->place.position.z, 7.0f);
    EXPECT_EQ(c->place.orientation, quat_t(0, 1, 0, 0));
    EXPECT_EQ(c->box.min.y, -2.0f);
    ASSERT_EQ(c->spheres.count(), 1u);
    EXPECT_EQ(c->spheres[0].radius, 4.0f);

    ASSERT_EQ(c->owned_list.count(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        item_u* u = static_cast<item_u*>(c->owned_list[i].raw());
        // A different pointer with a count of 1 proves a separate unit held by the copy alone,
        // while the original's count of 1 shows that cloning took no extra hold on it.
        EXPECT_NE(u, owned[i]);
        EXPECT_TRUE(u->is_owned());
        EXPECT_EQ(u->get_ref_count(), 1u);
        EXPECT_EQ(owned[i]->get_ref_count(), 1u);
    }
    EXPECT_EQ(c->ref.get(), shared);
    // The copy adds one count for ref and two for refs, so 4 becomes 7.
    EXPECT_EQ(shared->get_ref_count(), 7u);
    // The probe's tie attributes were not set here, yet the handler is asked to clone both the
    // single value and the array, in that order.
    EXPECT_EQ(tie->calls, std::vector<std::string>({"clone_value", "clone_array"}));
}

TEST_F(unit_clone, dead_units_are_skipped)
{
    // Created directly instead of through make, so the test itself has to destroy it at the end.
    probe_u* source = static_cast<probe_u*>(system->create_unit(probe_u::unit_descriptor));
    item_u* owned = new_item(system);
    source->owned.set(owned);
    special_item_u* target = make<special_item_u>();
    source->ref.set(target);
    // Destroying a unit that is still held leaves the holder's pointer and count in place, which
    // is the state the clone has to cope with.
    owned->destroy();
    target->destroy();

    owner_ptr_t<probe_u> copy;
    copy.set(source->clone());
    ASSERT_NE(copy.get(), nullptr);
    // raw() is checked because get() also gives null for a dead unit; a null raw pointer proves
    // that the copy holds nothing at all.
    EXPECT_EQ(copy->owned.raw(), nullptr);
    EXPECT_EQ(copy->ref.raw(), nullptr);
    EXPECT_EQ(target->get_ref_count(), 2u);  // the fixture and the source
    unit_base_t::destroy_unowned(source);
}

TEST_F(unit_clone, a_unit_that_cannot_be_cloned_fails_the_clone)
{
    message_capture_t log;
    probe_u* source = make_named<probe_u>("depot");
    unit_base_t* stubborn = system->create_unit(stubborn_u::unit_descriptor);
    ASSERT_TRUE(source->set_value(attr("owned"), stubborn));
    EXPECT_EQ(source->clone(), nullptr);
    EXPECT_TRUE(log.has("[unit] Failed to clone the the attribute 'owned' of unit 'depot' (type 'probe')."));

    // The copy of the owning array is emptied again.
    probe_u* other = make<probe_u>();
    // The clonable item comes first, so one element has already been cloned when the stubborn
    // second one fails.
    ASSERT_TRUE(other->append_value(attr("owned_list"), UNIT_INDEX_END, new_item(system)));
    ASSERT_TRUE(other->append_value(attr("owned_list"), UNIT_INDEX_END, system->create_unit("stubborn")));
    EXPECT_EQ(other->clone(), nullptr);
    EXPECT_EQ(item_u::destroyed, 1);  // the clone of the first element, destroyed with the half clone
    EXPECT_TRUE(static_cast<item_u*>(other->owned_list[0].raw())->is_alive());
}

TEST_F(unit_destroy, every_kind_is_released_texts_are_kept)
{
    probe_u* probe = static_cast<probe_u*>(system->create_unit(probe_u::unit_descriptor));
    probe->text.copy("keep");
    probe->texts.resize(1);
    probe->texts[0].copy("kept");
    probe->real = 4;
    for (float f : {1.0f, 2.0f, 3.0f})
        probe->reals.append(f);
    probe->boxes.append(aabox_t(vec3(0, 0, 0), vec3(1, 1, 1)));
    probe->sphere.radius = 8;
    // Taken after the appends, to show later that destruction empties the array but keeps its
    // storage.
    const unsigned capacity = probe->reals.get_capacity();
    item_u* owned = new_item(system);
    probe->owned.set(owned);
    item_u* only_here = static_cast<item_u*>(system->create_unit(special_item_u::unit_descriptor));
    item_u* elsewhere = static_cast<item_u*>(system->create_unit(special_item_u::unit_descriptor));
    // A second holder outside the probe: the count of elsewhere drops from 2 to 1, while only_here
    // loses its last reference.
    ref_ptr_t<item_u> other_holder(elsewhere);
    probe->ref.set(only_here);
    probe->refs.resize(1);
    probe->refs[0].set(elsewhere);

    unit_base_t::destroy_unowned(probe);
    EXPECT_FALSE(probe->is_alive());
    // Texts and single plain values survive destruction, whereas the number and box arrays are
    // emptied and unit pointers are let go.
    EXPECT_STREQ(probe->text.c_str(), "keep");
    EXPECT_EQ(probe->texts.count(), 1u);
    EXPECT_EQ(probe->real, 4.0f);
    EXPECT_EQ(probe->reals.count(), 0u);
    EXPECT_EQ(probe->reals.get_capacity(), capacity);
    EXPECT_EQ(probe->boxes.count(), 0u);
    EXPECT_EQ(probe->sphere.radius, 8.0f);
    EXPECT_EQ(probe->owned.raw(), nullptr);
    EXPECT_FALSE(owned->is_alive());
    EXPECT_EQ(probe->ref.raw(), nullptr);
    EXPECT_EQ(probe->refs.count(), 0u);
    EXPECT_EQ(only_here->get_ref_count(), 0u);
    // Dropping the last reference does not destroy a unit; it stays alive with a count of 0 and
    // waits on the garbage list.
    EXPECT_TRUE(only_here->is_alive());
    EXPECT_EQ(elsewhere->get_ref_count(), 1u);
    EXPECT_EQ(tie->calls, std::vector<std::string>({"destroy_value", "destroy_array"}));
    // probe, owned and only_here wait on the garbage list.
    EXPECT_EQ(unit_system_t::get_garbage_count(), 3u);
}

TEST_F(unit_pointers, handing_out_live_and_dead_units)
{
    owner_ptr_t<item_u> owner;
    item_u* unit = new_item(system);
    ASSERT_TRUE(owner.set(unit));
    ASSERT_TRUE(unit->is_owned());
    // While in transit the unit has a count of 0 and no owner, yet it is not put on the garbage
    // list, so the next owner can take it over.
    owner_ptr_ret_t<item_u> out = owner.release();
    EXPECT_EQ(out.get(), unit);
    EXPECT_FALSE(unit->is_owned());
    EXPECT_EQ(unit->get_ref_count(), 0u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    owner_ptr_t<item_u> next(std::move(out));
    EXPECT_EQ(next.get(), unit);
    EXPECT_EQ(unit->get_ref_count(), 1u);

    unit->destroy();
    // get() hides the dead unit, but next still counts it until release() lets go, which brings
    // the count to 0 and puts the unit on the garbage list.
    EXPECT_EQ(next.get(), nullptr);
    owner_ptr_ret_t<item_u> dead = next.release();
    EXPECT_EQ(dead.get(), nullptr);
    EXPECT_EQ(unit->get_ref_count(), 0u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);

    // Moving from an owner whose unit died lets go of it.
    item_u* other = new_item(system);
    owner_ptr_t<item_u> a;
    a.set(other);
    other->destroy();
    owner_ptr_t<item_u> b(std::move(a));
    EXPECT_EQ(b.raw(), nullptr);
    EXPECT_EQ(other->get_ref_count(), 0u);

    // An owned unit handed out and dropped is destroyed.
    item_u* dropped = new_item(system);
    owner_ptr_t<item_u> c;
    c.set(dropped);
    // The returned temporary ends with this statement, and since nobody took the unit from it, it
    // destroys the unit. The garbage count of 3 is unit, other and dropped.
    c.release();
    EXPECT_FALSE(dropped->is_alive());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 3u);
}

TEST_F(unit_pointers, the_reference_count_never_wraps)
{
    probe_u* probe = make<probe_u>();
    special_item_u* unit = make<special_item_u>();
    // One less than the maximum, because the fixture's own hold already uses one count.
    std::vector<ref_ptr_t<>> holders(UNIT_REF_COUNT_MAX - 1);
    for (ref_ptr_t<>& h : holders)
        ASSERT_TRUE(h.set(unit));
    ASSERT_EQ(unit->get_ref_count(), UNIT_REF_COUNT_MAX);

    ref_ptr_t<> one_more;
    // From here on, every way of taking another hold must fail and leave the count at the maximum.
    // The failed append must also leave no empty slot in refs.
    EXPECT_FALSE(one_more.set(unit));
    EXPECT_EQ(one_more.raw(), nullptr);
    EXPECT_FALSE(probe->set_value(attr("ref"), unit));
    EXPECT_FALSE(probe->set_value(attr("owned"), unit));
    EXPECT_FALSE(probe->append_value(attr("refs"), UNIT_INDEX_END, unit));
    EXPECT_EQ(probe->refs.count(), 0u);
    unit_list_t list(4);
    EXPECT_EQ(list.append(unit), nullptr);
    EXPECT_EQ(unit->get_ref_count(), UNIT_REF_COUNT_MAX);

    holders.pop_back();
    // Popping a holder freed one count and ref takes it, so the unit is back at the maximum when
    // the clone needs one more.
    probe->ref.set(unit);
    EXPECT_EQ(probe->clone(), nullptr);  // the copy of the reference cannot count it
}

TEST_F(unit_pointers, unit_lists_count_their_units)
{
    // The constructor argument is no upper limit: the list goes on to hold three units.
    unit_list_t list(2);
    item_u* a = new_item(system);
    item_u* b = new_item(system);
    item_u* c = new_item(system);
    unit_list_t::node_t* nb = list.append(b);
    // insert places a in front of the given node, which gives the order a, b, c.
    list.insert(nb, a);
    list.append(c);
    ASSERT_EQ(list.count(), 3u);
    std::vector<unit_base_t*> order;
    for (unit_list_t::node_t* n = list.begin(); n != list.end(); n = n->next)
        order.push_back(n->unit.get());
    EXPECT_EQ(order, std::vector<unit_base_t*>({a, b, c}));
    // erase returns the node after the removed one. The list held b's only count, so b goes to the
    // garbage list, and clear() later sends a and c after it.
    EXPECT_EQ(list.erase(nb)->unit.get(), c);
    EXPECT_EQ(b->get_ref_count(), 0u);
    EXPECT_EQ(unit_system_t::get_garbage_count(), 1u);
    list.clear();
    EXPECT_TRUE(list.is_empty());
    EXPECT_EQ(unit_system_t::get_garbage_count(), 3u);
}

TEST_F(unit_pointers, the_default_tie_handler_stops_on_use)
{
    // In this style the child process runs the test again from its start, so replacing the tie
    // instance inside the statements does not affect the parent's handler.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    probe_u* probe = make<probe_u>();
    // The pattern is matched against the child's stderr. Before the fatal call the statement also
    // shows that the default handler accepts a null resource without stopping.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            unit_resource_tie_t::destroy_instance();
            unit_resource_tie_t::create_default();
            EXPECT_TRUE(unit_resource_tie_t::current()->check_resource(nullptr));
            probe->set_value(attr("tie"), probe);
        },
        "\\[unit\\] Can not set the resource tie attribute value\\.");
    // Needs its own child since the first one died. Nothing was set on this probe, so cloning even
    // an untouched tie attribute reaches the handler and stops.
    EXPECT_DEATH(
        {
            message_stdio_t console;
            unit_resource_tie_t::destroy_instance();
            unit_resource_tie_t::create_default();
            probe->clone();
        },
        "\\[unit\\] Resource tie is unable to clone itself\\.");
}

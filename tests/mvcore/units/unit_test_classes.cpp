// unit test classes: definitions, the recording resource-tie handler and the fixture
#include "tests/mvcore/units/unit_test_classes.h"

namespace test_units {

// Shared by all items, special_item_u included, and kept across tests, so SetUp sets them back to
// 0.
int item_u::destroyed = 0;
int item_u::freed = 0;

// Declaring child as owned is what lets _destroy_attributes, called from item_u::destroy, destroy
// the child along with its parent. link is a plain reference and does not own its unit.
MV_UNIT_DEFINE(item_u,
    MV_ATTR(value, UA_INT, nullptr),
    MV_ATTR(child, UA_OWNED, nullptr),
    MV_ATTR(link, UA_REF, nullptr))

MV_UNIT_DEFINE(special_item_u)
MV_UNIT_DEFINE(stubborn_u, MV_ATTR(tie, UA_RESOURCE, nullptr))
MV_UNIT_DEFINE_ABSTRACT(shape_u)

namespace {

const unit_attr_t<UA_TEXT> text_domain{8};
const unit_attr_t<UA_REAL> real_domain{0.0f, 10.0f};
const unit_attr_t<UA_VEC2> v2_domain{{0, 0}, {1, 1}};
const unit_attr_t<UA_VEC3> v3_domain{{-1, -1, -1}, {1, 1, 1}};
const unit_attr_t<UA_VEC4> v4_domain{{0, 0, 0, 0}, {2, 2, 2, 2}};
const unit_attr_t<UA_INT> int_domain{-5, 100};
const unit_attr_t<UA_UINT> uint_domain{1, 50};
// Spans the whole int32_t range, so i32b has a domain that excludes nothing, in contrast to the
// narrow one of i32.
const unit_attr_t<UA_INT> wide_int_domain{INT32_MIN, INT32_MAX};
const unit_attr_t<UA_UINT> wide_uint_domain{0, UINT32_MAX};
const unit_attr_t<UA_INT64> int64_domain{-1000, 1000};
const unit_attr_t<UA_UINT64> uint64_domain{10, 20};
// Sorted by value, with a gap between 2 and 5 that the lookup tests rely on.
const unit_enum_symbol_t menu_by_value[] = {{0, "normal"}, {1, "check"}, {2, "radio"}, {5, "menu"}};
// The same four pairs sorted by name. A new symbol belongs in both tables, at its sorted place in
// each.
const unit_enum_symbol_t menu_by_name[] = {{1, "check"}, {5, "menu"}, {0, "normal"}, {2, "radio"}};
// The 4 is the length of both tables and has to grow with them.
const unit_attr_t<UA_ENUM> menu_domain{0, 4, menu_by_value, menu_by_name};
const unit_attr_t<UA_OWNED> owned_domain{{&item_u::unit_descriptor, 0}};
// Names special_item_u although the member is a ref_ptr_t<item_u>. A plain item_u thus fits the
// C++ type but not the class given in the domain.
const unit_attr_t<UA_REF> ref_domain{{&special_item_u::unit_descriptor, 1}};
// Names no class, so the choice of acceptable resources is left to check_resource.
const unit_attr_t<UA_RESOURCE> tie_domain{{nullptr, 1}};

}  // namespace

// Each scalar is followed by the array of its type. Of the arrays, texts and modes share the
// domain of their scalar and the others have none. The type code must agree with the member's C++
// type, because code such as tie_field gets the field as a void pointer and casts it.
MV_UNIT_DEFINE(probe_u,
    MV_ATTR(text, UA_TEXT, &text_domain),
    MV_ATTR(texts, UA_TEXT_ARRAY, &text_domain),
    MV_ATTR(token, UA_TOKEN, nullptr),
    MV_ATTR(tokens, UA_TOKEN_ARRAY, nullptr),
    MV_ATTR(real, UA_REAL, &real_domain),
    MV_ATTR(reals, UA_REAL_ARRAY, nullptr),
    MV_ATTR(v2, UA_VEC2, &v2_domain),
    MV_ATTR(v2s, UA_VEC2_ARRAY, nullptr),
    MV_ATTR(v3, UA_VEC3, &v3_domain),
    MV_ATTR(v3s, UA_VEC3_ARRAY, nullptr),
    MV_ATTR(v4, UA_VEC4, &v4_domain),
    MV_ATTR(v4s, UA_VEC4_ARRAY, nullptr),
    MV_ATTR(matrix, UA_MATRIX, nullptr),
    MV_ATTR(matrices, UA_MATRIX_ARRAY, nullptr),
    MV_ATTR(quat, UA_QUAT, nullptr),
    MV_ATTR(quats, UA_QUAT_ARRAY, nullptr),
    MV_ATTR(place, UA_PLACEMENT, nullptr),
    MV_ATTR(places, UA_PLACEMENT_ARRAY, nullptr),
    MV_ATTR(scaled, UA_PLACEMENT_SCALE, nullptr),
    MV_ATTR(scaleds, UA_PLACEMENT_SCALE_ARRAY, nullptr),
    MV_ATTR(stretched, UA_PLACEMENT_NONUNIFORM, nullptr),
    MV_ATTR(stretcheds, UA_PLACEMENT_NONUNIFORM_ARRAY, nullptr),
    MV_ATTR(plane, UA_PLANE, nullptr),
    MV_ATTR(planes, UA_PLANE_ARRAY, nullptr),
    MV_ATTR(sphere, UA_SPHERE, nullptr),
    MV_ATTR(spheres, UA_SPHERE_ARRAY, nullptr),
    MV_ATTR(box, UA_BOX, nullptr),
    MV_ATTR(boxes, UA_BOX_ARRAY, nullptr),
    MV_ATTR(i32, UA_INT, &int_domain),
    MV_ATTR(i32s, UA_INT_ARRAY, nullptr),
    MV_ATTR(u32, UA_UINT, &uint_domain),
    MV_ATTR(u32s, UA_UINT_ARRAY, nullptr),
    MV_ATTR(i32b, UA_INT2, &wide_int_domain),
    MV_ATTR(i32bs, UA_INT2_ARRAY, nullptr),
    MV_ATTR(u32b, UA_UINT2, &wide_uint_domain),
    MV_ATTR(u32bs, UA_UINT2_ARRAY, nullptr),
    MV_ATTR(i64, UA_INT64, &int64_domain),
    MV_ATTR(i64s, UA_INT64_ARRAY, nullptr),
    MV_ATTR(u64, UA_UINT64, &uint64_domain),
    MV_ATTR(u64s, UA_UINT64_ARRAY, nullptr),
    MV_ATTR(plain, UA_UINT_PLAIN, nullptr),
    MV_ATTR(plains, UA_UINT_PLAIN_ARRAY, nullptr),
    MV_ATTR(flag, UA_BOOL, nullptr),
    MV_ATTR(flags, UA_BOOL_ARRAY, nullptr),
    MV_ATTR(mode, UA_ENUM, &menu_domain),
    MV_ATTR(modes, UA_ENUM_ARRAY, &menu_domain),
    MV_ATTR(owned, UA_OWNED, &owned_domain),
    MV_ATTR(owned_list, UA_OWNED_ARRAY, nullptr),
    MV_ATTR(ref, UA_REF, &ref_domain),
    MV_ATTR(refs, UA_REF_ARRAY, nullptr),
    MV_ATTR(tie, UA_RESOURCE, &tie_domain),
    MV_ATTR(ties, UA_RESOURCE_ARRAY, nullptr))

const unit_attribute_t* attr(const char* name)
{
    const unit_attribute_t* a = unit_system_t::get_attribute_descriptor(&probe_u::unit_descriptor, name);
    // EXPECT_NE does not stop the test, so a misspelt name still returns null, and a caller that
    // goes straight on to use the record would crash after this message.
    EXPECT_NE(a, nullptr) << name;
    return a;
}

// ---- recording tie handler

namespace {
// Returns the field itself by reference, so the handler can read and assign through one helper.
// The const_cast lets const sources use it too; the handler writes only to units it received as
// non-const. The attribute must be a scalar tie, since the cast is unchecked.
unit_base_t*& tie_field(const unit_base_t* unit, const unit_attribute_t* a)
{
    return *static_cast<unit_base_t**>(const_cast<void*>(unit->attribute_field(a)));
}
// The counterpart for array ties. Passing a scalar tie here would treat a bare pointer as an array
// object.
array_dyn_t<unit_base_t*>& tie_array(const unit_base_t* unit, const unit_attribute_t* a)
{
    return *static_cast<array_dyn_t<unit_base_t*>*>(const_cast<void*>(unit->attribute_field(a)));
}
}  // namespace

bool recording_tie_t::check_resource(unit_base_t* resource)
{
    calls.push_back("check_resource");
    // With rejected left null, all non-null resources pass. The call is recorded before the
    // decision, so a refusal shows up in calls as well.
    return resource != rejected;
}

void recording_tie_t::destroy_value(unit_base_t* unit, const unit_attribute_t* a)
{
    calls.push_back("destroy_value");
    // Just forgets the pointer. The handler holds no count on the resource, so there is nothing to
    // release.
    tie_field(unit, a) = nullptr;
}

void recording_tie_t::destroy_array(unit_base_t* unit, const unit_attribute_t* a)
{
    calls.push_back("destroy_array");
    tie_array(unit, a).resize(0);
}

bool recording_tie_t::clone_value(const unit_base_t* source, const unit_attribute_t* a, unit_base_t* target)
{
    calls.push_back("clone_value");
    // The pointer is copied even when the result is false: for a stubborn_u source the target
    // already has the tie when the refusal is returned.
    tie_field(target, a) = tie_field(source, a);
    return source->get_descriptor() != &stubborn_u::unit_descriptor;
}

bool recording_tie_t::clone_array(const unit_base_t* source, const unit_attribute_t* a, unit_base_t* target)
{
    calls.push_back("clone_array");
    // Copies the pointers, so both units then refer to the same resources.
    tie_array(target, a) = tie_array(source, a);
    return true;
}

bool recording_tie_t::get_size(const unit_base_t* unit, const unit_attribute_t* a, unsigned* out)
{
    calls.push_back("get_size");
    *out = tie_array(unit, a).count();
    return true;
}

bool recording_tie_t::request_capacity(unit_base_t* unit, const unit_attribute_t* a, unsigned n)
{
    calls.push_back("request_capacity");
    tie_array(unit, a).request_capacity(n);
    return true;
}

bool recording_tie_t::get_value(const unit_base_t* unit, const unit_attribute_t* a, unit_base_t** out)
{
    calls.push_back("get_value");
    *out = tie_field(unit, a);
    return true;
}

bool recording_tie_t::set_value(unit_base_t* unit, const unit_attribute_t* a, unit_base_t* resource)
{
    calls.push_back("set_value");
    tie_field(unit, a) = resource;
    return true;
}

bool recording_tie_t::append_value(unit_base_t* unit, const unit_attribute_t* a, unsigned index, unit_base_t* resource)
{
    calls.push_back("append_value");
    // Supports adding at the end and nothing else. For any other index the && stops before append,
    // so the array stays as it was.
    return index == UNIT_INDEX_END && tie_array(unit, a).append(resource);
}

bool recording_tie_t::remove_value(unit_base_t* unit, const unit_attribute_t* a, unsigned index)
{
    calls.push_back("remove_value");
    array_dyn_t<unit_base_t*>& ties = tie_array(unit, a);
    // The last valid index is count - 1: with three ties, 2 is removed and 3 is refused, leaving
    // the array unchanged.
    if (index >= ties.count())
        return false;
    ties.remove(index);
    return true;
}

// ---- fixture

void unit_fixture::SetUp()
{
    bank = new unit_bank_t;
    // Base classes come before the classes derived from them, item_u before special_item_u. The
    // order also fixes the class indices that the bank tests check. A failed ASSERT_TRUE leaves
    // SetUp at once, and googletest then skips the test body.
    for (const unit_descriptor_t* d : {&item_u::unit_descriptor, &special_item_u::unit_descriptor,
                                       &stubborn_u::unit_descriptor, &shape_u::unit_descriptor,
                                       &probe_u::unit_descriptor, &unit_proxy_u::unit_descriptor})
        ASSERT_TRUE(bank->register_class(*d));
    // Built on the bank, so the bank has to exist first and be deleted last.
    system = new unit_system_t(*bank);
    system->set_default();
    // Removes whatever handler is current, so that the new one can take its place.
    unit_resource_tie_t::destroy_instance();
    // Constructing a handler makes it the current one. The fixture keeps the pointer to read calls
    // and set rejected; destroy_instance disposes of the object, so tie must not be deleted.
    tie = new recording_tie_t;
    item_u::destroyed = item_u::freed = 0;
}

void unit_fixture::TearDown()
{
    // The order matters from here on. Dropping the owners destroys and queues the units, and
    // clean_garbage then frees them while the handler, system and bank they may need still exist.
    keep.clear();
    unit_system_t::clean_garbage();
    // A unit still queued here is one that something continues to hold, such as a reference the
    // test forgot to drop.
    EXPECT_EQ(unit_system_t::get_garbage_count(), 0u);
    unit_resource_tie_t::destroy_instance();
    delete system;
    delete bank;
}

}  // namespace test_units

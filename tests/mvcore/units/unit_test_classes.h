// unit test classes: a class with an attribute of every type code, small helper
// classes, a recording resource-tie handler and the fixture with a bank and a system
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_proxy.h"
#include "mvcore/units/unit_resource_tie.h"
#include "tests/mvcore/message_capture.h"

namespace test_units {

using namespace morva;

// A small named unit that counts how often it is destroyed and freed.
class item_u : public unit_t {
    MV_UNIT_CLASS_CORE(item_u, unit_t)
public:
    ~item_u() override { ++freed; }
    void destroy() override
    {
        ++destroyed;
        _destroy_attributes(unit_descriptor);
        unit_t::destroy();
    }
    int32_t value = 0;
    owner_ptr_t<item_u> child;
    ref_ptr_t<item_u> link;

    static int destroyed;
    static int freed;
};

class special_item_u : public item_u {
    MV_UNIT_CLASS(special_item_u, item_u)
};

// A class whose units cannot be cloned: the recording handler refuses its tie.
class stubborn_u : public unit_t {
    MV_UNIT_CLASS(stubborn_u, unit_t)
public:
    unit_base_t* tie = nullptr;
};

class shape_u : public unit_t {
    MV_UNIT_ABSTRACT_CLASS(shape_u, unit_t)
public:
    virtual float area() const = 0;
};

// One attribute of every type code.
class probe_u : public unit_t {
    MV_UNIT_CLASS(probe_u, unit_t)
public:
    string_dyn_t<> text;
    array_dyn_t<string_dyn_t<>> texts;
    token_t token = 0;
    array_dyn_t<token_t> tokens;
    float real = 0;
    array_dyn_t<float> reals;
    vec2 v2{0, 0};
    array_dyn_t<vec2> v2s;
    vec3 v3{0, 0, 0};
    array_dyn_t<vec3> v3s;
    vec4 v4{0, 0, 0, 0};
    array_dyn_t<vec4> v4s;
    mat4 matrix{1.0f};
    array_dyn_t<mat4> matrices;
    quat_t quat{1, 0, 0, 0};
    array_dyn_t<quat_t> quats;
    placement_t place{vec3(0, 0, 0), quat_t(1, 0, 0, 0)};
    array_dyn_t<placement_t> places;
    placement_scale_t scaled{vec3(0, 0, 0), 1, quat_t(1, 0, 0, 0)};
    array_dyn_t<placement_scale_t> scaleds;
    placement_nonuniform_t stretched{vec3(0, 0, 0), vec3(1, 1, 1), quat_t(1, 0, 0, 0)};
    array_dyn_t<placement_nonuniform_t> stretcheds;
    plane_t plane{vec3(0, 1, 0), 0};
    array_dyn_t<plane_t> planes;
    sphere_t sphere{vec3(0, 0, 0), 1};
    array_dyn_t<sphere_t> spheres;
    aabox_t box{vec3(0, 0, 0), vec3(1, 1, 1)};
    array_dyn_t<aabox_t> boxes;
    int32_t i32 = 0;
    array_dyn_t<int32_t> i32s;
    uint32_t u32 = 0;
    array_dyn_t<uint32_t> u32s;
    int32_t i32b = 0;
    array_dyn_t<int32_t> i32bs;
    uint32_t u32b = 0;
    array_dyn_t<uint32_t> u32bs;
    int64_t i64 = 0;
    array_dyn_t<int64_t> i64s;
    uint64_t u64 = 0;
    array_dyn_t<uint64_t> u64s;
    uint32_t plain = 0;
    array_dyn_t<uint32_t> plains;
    bool flag = false;
    array_dyn_t<bool> flags;
    int32_t mode = 0;
    array_dyn_t<int32_t> modes;
    owner_ptr_t<item_u> owned;
    owner_array_t<item_u> owned_list;
    ref_ptr_t<item_u> ref;
    ref_array_t<item_u> refs;
    unit_base_t* tie = nullptr;
    array_dyn_t<unit_base_t*> ties;
};

// The attribute record of a probe_u field by name.
const unit_attribute_t* attr(const char* name);

// Remembers every call; keeps scalar ties in a unit_base_t* field and array ties in
// an array_dyn_t<unit_base_t*>, without counting.
class recording_tie_t : public unit_resource_tie_t {
public:
    std::vector<std::string> calls;

    bool check_resource(unit_base_t* resource) override;
    void destroy_value(unit_base_t* unit, const unit_attribute_t* a) override;
    void destroy_array(unit_base_t* unit, const unit_attribute_t* a) override;
    bool clone_value(const unit_base_t* source, const unit_attribute_t* a, unit_base_t* target) override;
    bool clone_array(const unit_base_t* source, const unit_attribute_t* a, unit_base_t* target) override;
    bool get_size(const unit_base_t* unit, const unit_attribute_t* a, unsigned* out) override;
    bool request_capacity(unit_base_t* unit, const unit_attribute_t* a, unsigned n) override;
    bool get_value(const unit_base_t* unit, const unit_attribute_t* a, unit_base_t** out) override;
    bool set_value(unit_base_t* unit, const unit_attribute_t* a, unit_base_t* resource) override;
    bool append_value(unit_base_t* unit, const unit_attribute_t* a, unsigned index, unit_base_t* resource) override;
    bool remove_value(unit_base_t* unit, const unit_attribute_t* a, unsigned index) override;

    unit_base_t* rejected = nullptr;  // check_resource refuses this one
};

// A bank with the test classes, the default system and a recording tie handler.
class unit_fixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new unit of class T, owned by the fixture until the test ends.
    template <class T>
    T* make()
    {
        T* unit = static_cast<T*>(system->create_unit(T::unit_descriptor));
        keep.push_back(owner_ptr_t<>());
        keep.back().set(unit);
        return unit;
    }
    // The same, named.
    template <class T>
    T* make_named(const char* name)
    {
        T* unit = make<T>();
        EXPECT_TRUE(unit->set_name(name)) << name;
        return unit;
    }

    unit_bank_t* bank = nullptr;
    unit_system_t* system = nullptr;
    recording_tie_t* tie = nullptr;
    std::vector<owner_ptr_t<>> keep;
};

}  // namespace test_units

// test unit classes for unit files: every value kind, hooks, and a resource-tie handler
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "mvcore/math/placement.h"
#include "mvcore/math/shapes.h"
#include "mvcore/units/unit_declare.h"
#include "mvcore/units/unit_resource_tie.h"
#include "mvcore/units/unit_system.h"

namespace vkt_test {

using namespace morva;

// Every value kind the unit text format knows, with defined start values; real lies within
// a billion either way, v4 may hold reals that are no finite numbers.
class kinds_u : public unit_t {
    MV_UNIT_CLASS(kinds_u, unit_t)
public:
    string_dyn_t<> text;
    token_t token = 0;
    float real = 0;
    vec2 v2 = vec2(0, 0);
    vec3 v3 = vec3(0, 0, 0);
    vec4 v4 = vec4(0, 0, 0, 0);
    mat4 matrix = mat4(1.0f);
    quat_t quat = quat_t(1, 0, 0, 0);
    placement_t place = placement_t(vec3(0, 0, 0), quat_t(1, 0, 0, 0));
    placement_scale_t place_scale = placement_scale_t(vec3(0, 0, 0), 1, quat_t(1, 0, 0, 0));
    placement_nonuniform_t place_axes = placement_nonuniform_t(vec3(0, 0, 0), vec3(1, 1, 1), quat_t(1, 0, 0, 0));
    plane_t plane = plane_t(vec3(0, 1, 0), 0);
    sphere_t sphere = sphere_t(vec3(0, 0, 0), 0);
    aabox_t box = aabox_t(vec3(0, 0, 0), vec3(0, 0, 0));
    int32_t i32 = 0;
    uint32_t u32 = 0;
    int32_t i32b = 0;
    uint32_t u32b = 0;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    uint32_t plain = 0;
    bool flag = false;
    int32_t mode = 0;
    int32_t free_enum = 0;
    owner_ptr_t<> child;
    ref_ptr_t<> link;
    ref_ptr_t<> res;
    array_dyn_t<string_dyn_t<>> texts;
    array_dyn_t<float> reals;
    array_dyn_t<mat4> matrices;
    owner_array_t<> children;
    ref_array_t<> links;
};

// A plain named unit with one number, one owned and one referenced unit.
class node_u : public unit_t {
    MV_UNIT_CLASS(node_u, unit_t)
public:
    int32_t value = 0;
    owner_ptr_t<> owned;
    ref_ptr_t<> ref;
};

// Records its hooks in hook_log; a failing post-load or pre-save hook on request.
class hook_u : public unit_t {
    MV_UNIT_CLASS(hook_u, unit_t)
public:
    int32_t tag = 0;
    bool fail_post_load = false;
    bool fail_pre_save = false;
    ref_ptr_t<> ref;

    void _call_pre_load() override;
    bool _call_post_load() override;
    bool _call_pre_save() override;
    bool _call_post_save() override;
};

extern std::vector<std::string> hook_log;

// A class without create function.
class abstract_u : public unit_t {
    MV_UNIT_ABSTRACT_CLASS(abstract_u, unit_t)
};

// A resource of the test handler: its name is the text the file gives.
class resource_u : public unit_base_t {
    MV_UNIT_CLASS(resource_u, unit_base_t)
public:
    string_dyn_t<> path;
};

// Keeps scalar resource ties as counted references in the attribute's field.
class tie_handler_t : public unit_resource_tie_t {
public:
    bool get_resource_name(mstring_t* out, unit_base_t* resource) override;
    bool check_resource(unit_base_t* resource) override;
    void destroy_value(unit_base_t* unit, const unit_attribute_t* attr) override;
    unit_base_t* load_resource(const string* text, unit_base_t* unit, const unit_attribute_t* attr) override;
    void unload_resource(unit_base_t* resource, unit_base_t* unit, const unit_attribute_t* attr) override;
    bool get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out) override;
    bool set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* resource) override;
    bool clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target) override;

    int loaded = 0;
    int unloaded = 0;
};

void register_all(unit_bank_t& bank);

// A fixture part: a fresh resource-tie handler, a bank with every test class and the
// default system over it.
struct unit_world_t {
    // Makes them all; the handler made.
    tie_handler_t* open_world();
    // Frees the garbage, then the system, the bank and the handler.
    void close_world();

    std::unique_ptr<unit_bank_t> bank;
    std::unique_ptr<unit_system_t> system;
};

}  // namespace vkt_test

// test unit classes for unit files: every value kind, hooks, and a resource-tie handler
#include "vkt_test_units.h"

namespace vkt_test {

// Shared by all hook_u units. The hooks append in the order they are called, so the order of
// entries shows how the hooks of several units interleave.
std::vector<std::string> hook_log;

namespace {

// The same four pairs are kept twice, sorted by value here and by name below. The values have a
// gap between 2 and 7, so a value cannot serve as an index into the table.
const unit_enum_symbol_t MODE_BY_VALUE[] = {{0, "normal"}, {1, "check"}, {2, "radio"}, {7, "menu"}};
const unit_enum_symbol_t MODE_BY_NAME[] = {{1, "check"}, {7, "menu"}, {0, "normal"}, {2, "radio"}};
// The 4 is the length of both tables. A new mode needs a row at its sorted place in each of them
// and a higher count here.
const unit_attr_t<UA_ENUM> MODE_DOMAIN = {0, 4, MODE_BY_VALUE, MODE_BY_NAME};
const unit_attr_t<UA_INT> SMALL_INT = {-100, 100};
const unit_attr_t<UA_REAL> BILLION = {-1e9f, 1e9f};
const unit_attr_t<UA_OWNED> OWNED_NODE = {{&node_u::unit_descriptor, 0}};

std::string tag_of(const hook_u* unit) { return std::to_string(unit->tag); }

}  // namespace

// Logs no tag, unlike the other three hooks.
void hook_u::_call_pre_load() { hook_log.push_back("pre_load"); }

// The entry is written before the result is returned, so a refused load is logged too. The flag is
// itself an attribute of the unit, which lets the loaded text choose the failure.
bool hook_u::_call_post_load()
{
    hook_log.push_back("post_load " + tag_of(this));
    return !fail_post_load;
}

bool hook_u::_call_pre_save()
{
    hook_log.push_back("pre_save " + tag_of(this));
    return !fail_pre_save;
}

bool hook_u::_call_post_save()
{
    hook_log.push_back("post_save " + tag_of(this));
    return true;
}

// The name is the path that load_resource stored, so a resource is written back under the text it
// was loaded from. The cast is unchecked: the resource must be a resource_u.
bool tie_handler_t::get_resource_name(mstring_t* out, unit_base_t* resource)
{
    return out->copy(static_cast<resource_u*>(resource)->path);
}

bool tie_handler_t::check_resource(unit_base_t*) { return true; }

void tie_handler_t::destroy_value(unit_base_t* unit, const unit_attribute_t* attr)
{
    static_cast<ref_ptr_t<>*>(unit->attribute_field(attr))->clear();
}

// Opens no file: it creates a resource_u in the same system as the requesting unit and keeps the
// text as its path. The counter lets a test see how many loads took place.
unit_base_t* tie_handler_t::load_resource(const string* text, unit_base_t* unit, const unit_attribute_t*)
{
    resource_u* resource = static_cast<resource_u*>(unit->get_system()->create_unit(resource_u::unit_descriptor));
    resource->path.copy(*text);
    loaded++;
    return resource;
}

void tie_handler_t::unload_resource(unit_base_t* resource, unit_base_t*, const unit_attribute_t*)
{
    unloaded++;
    unit_base_t::destroy_unowned(resource);
}

bool tie_handler_t::get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out)
{
    *out = static_cast<const ref_ptr_t<>*>(unit->attribute_field(attr))->get();
    return true;
}

bool tie_handler_t::set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* resource)
{
    return static_cast<ref_ptr_t<>*>(unit->attribute_field(attr))->set(resource);
}

// Source and target end up referring to the same resource; the resource itself is not duplicated
// and loaded does not change.
bool tie_handler_t::clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target)
{
    return set_value(target, attr, static_cast<const ref_ptr_t<>*>(source->attribute_field(attr))->get());
}

// The classes are registered before the system is built on the bank. Any earlier tie instance is
// destroyed before the new handler is made.
tie_handler_t* unit_world_t::open_world()
{
    unit_resource_tie_t::destroy_instance();
    tie_handler_t* handler = new tie_handler_t;
    bank.reset(new unit_bank_t);
    register_all(*bank);
    system.reset(new unit_system_t(*bank));
    system->set_default();
    return handler;
}

// Takes things down in reverse: garbage is collected while the system and bank still exist, the
// system goes before the bank it was built on, and the tie instance goes last.
void unit_world_t::close_world()
{
    unit_system_t::clean_garbage();
    system.reset();
    bank.reset();
    unit_resource_tie_t::destroy_instance();
}

void register_all(unit_bank_t& bank)
{
    kinds_u::register_class(bank);
    node_u::register_class(bank);
    hook_u::register_class(bank);
    abstract_u::register_class(bank);
    resource_u::register_class(bank);
}

}  // namespace vkt_test

using namespace vkt_test;

// Gives each field its kind and, for real, i32, mode and child, a domain that restricts it. The
// fields mode and free_enum cover the same kind with and without a symbol table, and v4 alone is
// declared with the non-finite form.
MV_UNIT_DEFINE(kinds_u,
    MV_ATTR(text, UA_TEXT, nullptr),
    MV_ATTR(token, UA_TOKEN, nullptr),
    MV_ATTR(real, UA_REAL, &BILLION),
    MV_ATTR(v2, UA_VEC2, nullptr),
    MV_ATTR(v3, UA_VEC3, nullptr),
    MV_ATTR_NON_FINITE(v4, UA_VEC4, nullptr),
    MV_ATTR(matrix, UA_MATRIX, nullptr),
    MV_ATTR(quat, UA_QUAT, nullptr),
    MV_ATTR(place, UA_PLACEMENT, nullptr),
    MV_ATTR(place_scale, UA_PLACEMENT_SCALE, nullptr),
    MV_ATTR(place_axes, UA_PLACEMENT_NONUNIFORM, nullptr),
    MV_ATTR(plane, UA_PLANE, nullptr),
    MV_ATTR(sphere, UA_SPHERE, nullptr),
    MV_ATTR(box, UA_BOX, nullptr),
    MV_ATTR(i32, UA_INT, &SMALL_INT),
    MV_ATTR(u32, UA_UINT, nullptr),
    MV_ATTR(i32b, UA_INT2, nullptr),
    MV_ATTR(u32b, UA_UINT2, nullptr),
    MV_ATTR(i64, UA_INT64, nullptr),
    MV_ATTR(u64, UA_UINT64, nullptr),
    MV_ATTR(plain, UA_UINT_PLAIN, nullptr),
    MV_ATTR(flag, UA_BOOL, nullptr),
    MV_ATTR(mode, UA_ENUM, &MODE_DOMAIN),
    MV_ATTR(free_enum, UA_ENUM, nullptr),
    MV_ATTR(child, UA_OWNED, &OWNED_NODE),
    MV_ATTR(link, UA_REF, nullptr),
    MV_ATTR(res, UA_RESOURCE, nullptr),
    MV_ATTR(texts, UA_TEXT_ARRAY, nullptr),
    MV_ATTR(reals, UA_REAL_ARRAY, nullptr),
    MV_ATTR(matrices, UA_MATRIX_ARRAY, nullptr),
    MV_ATTR(children, UA_OWNED_ARRAY, nullptr),
    MV_ATTR(links, UA_REF_ARRAY, nullptr))

MV_UNIT_DEFINE(node_u,
    MV_ATTR(value, UA_INT, nullptr),
    MV_ATTR(owned, UA_OWNED, nullptr),
    MV_ATTR(ref, UA_REF, nullptr))

MV_UNIT_DEFINE(hook_u,
    MV_ATTR(tag, UA_INT, nullptr),
    MV_ATTR(fail_post_load, UA_BOOL, nullptr),
    MV_ATTR(fail_pre_save, UA_BOOL, nullptr),
    MV_ATTR(ref, UA_REF, nullptr))

MV_UNIT_DEFINE_ABSTRACT(abstract_u)

MV_UNIT_DEFINE(resource_u, MV_ATTR(path, UA_TEXT, nullptr))

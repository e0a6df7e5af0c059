// unit proxies: the loader's placeholders that hold a name before its unit is read
#include "mvcore/units/unit_proxy.h"

#include <new>

#include "mvcore/units/unit_system.h"

namespace morva {

namespace {
// Implements a placeholder that is itself a unit, so it can carry a name before the real unit
// exists. The descriptor ties together the factory functions, the parent descriptor and this
// table, whose only entry is the end mark, so owned, bound and load_slot are not listed as
// attributes.
const unit_attribute_t UNIT_PROXY_ATTRIBUTES[] = {{&unit_proxy_u::unit_descriptor, 0, UA_END, nullptr, nullptr, 0}};
}

const string unit_proxy_u::class_name("unit_proxy");
const uint32_t unit_proxy_u::fingerprint = unit_fingerprint("unit_proxy_u");
const unit_descriptor_t unit_proxy_u::unit_descriptor = {&unit_proxy_u::class_name,       &unit_proxy_u::create_instance,
                                                         &unit_proxy_u::destroy_instance, &unit_t::unit_descriptor,
                                                         UNIT_PROXY_ATTRIBUTES,           &unit_proxy_u::fingerprint};

bool unit_proxy_u::register_class(unit_bank_t& bank)
{
    return bank.register_class(unit_descriptor);
}

unit_base_t* unit_proxy_u::create_instance(unit_system_t* system)
{
    return new (std::nothrow) unit_proxy_u(system);
}

void unit_proxy_u::destroy_instance(unit_base_t* unit, unit_system_t*)
{
    delete unit;
}

unit_proxy_u::unit_proxy_u(unit_system_t* system) : unit_t(system)
{
    set_flags(UF_PROXY);
}

unit_proxy_u::~unit_proxy_u()
{
    bound.clear();
    owned.clear();
}

void unit_proxy_u::destroy()
{
    // When both pointers hold the same unit, it is destroyed here while bound still counts it, so
    // its count cannot reach 0 before the next line.
    owned.clear();
    bound.clear();
    unit_t::destroy();
}

unit_base_t* unit_proxy_u::clone() const
{
    // Neither pointer is copied, so an owned unit does not gain a second owner.
    return create_instance(get_system());
}

const unit_descriptor_t* unit_proxy_u::get_descriptor() const
{
    return &unit_descriptor;
}

}  // namespace morva

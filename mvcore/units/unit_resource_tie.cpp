// resource ties: the one handler that gives meaning to resource-tie attributes
#include "mvcore/units/unit_resource_tie.h"

#include <new>

namespace morva {

namespace {
// Keeps one current resource-tie handler and supplies its basic behaviour, which is to refuse.
// Constructing a handler stores it in this pointer, current() hands it out, and destroy_instance()
// deletes it. The operations on values and arrays end in V_ABORT; only a null resource passes
// quietly, in check_resource() and unload_resource().
unit_resource_tie_t* g_current = nullptr;
}

unit_resource_tie_t::unit_resource_tie_t()
{
    g_current = this;
}

unit_resource_tie_t::~unit_resource_tie_t()
{
    g_current = nullptr;
}

void unit_resource_tie_t::create_default()
{
    // Constructing makes it current; the pointer is kept there.
    unit_resource_tie_t* handler = new (std::nothrow) unit_resource_tie_t;
    // A failed allocation gives null and runs no constructor, so g_current would keep its earlier
    // value.
    V_ASSERT(handler != nullptr);
}

void unit_resource_tie_t::destroy_instance()
{
    // Deleting null does nothing, so this may be called with no handler installed, or twice.
    delete g_current;
    g_current = nullptr;
}

unit_resource_tie_t* unit_resource_tie_t::current()
{
    // Null before a handler is constructed and after it is destroyed, so callers must allow for
    // that.
    return g_current;
}

bool unit_resource_tie_t::get_resource_name(mstring_t* out, unit_base_t*)
{
    out->copy(string::EMPTY);
    // No return follows, here or in the other bool methods: they rely on V_ABORT not coming back.
    V_ABORT("[unit] Can not support querying names of resources.");
}

bool unit_resource_tie_t::check_resource(unit_base_t* resource)
{
    // An empty tie fits whatever type is wanted, so null is accepted before the abort.
    if (!resource)
        return true;
    V_ABORT("[unit] Can not support resource type checking.");
}

void unit_resource_tie_t::destroy_value(unit_base_t*, const unit_attribute_t*)
{
    V_ABORT("[unit] Resource tie is unable to destroy itself.");
}

void unit_resource_tie_t::destroy_array(unit_base_t*, const unit_attribute_t*)
{
    V_ABORT("[unit] Resource tie is unable to destroy itself.");
}

bool unit_resource_tie_t::clone_value(const unit_base_t*, const unit_attribute_t*, unit_base_t*)
{
    V_ABORT("[unit] Resource tie is unable to clone itself.");
}

bool unit_resource_tie_t::clone_array(const unit_base_t*, const unit_attribute_t*, unit_base_t*)
{
    V_ABORT("[unit] Resource tie is unable to clone itself.");
}

unit_base_t* unit_resource_tie_t::load_resource(const string*, unit_base_t*, const unit_attribute_t*)
{
    V_ABORT("[unit] Can not load the resource tie.");
}

void unit_resource_tie_t::unload_resource(unit_base_t* resource, unit_base_t*, const unit_attribute_t*)
{
    // Null means nothing was loaded, so letting go of an empty tie is harmless.
    if (resource)
        V_ABORT("[unit] Can not unload the resource tie.");
}

bool unit_resource_tie_t::remove_value(unit_base_t*, const unit_attribute_t*, unsigned)
{
    V_ABORT("[unit] Can not remove element from array of resource ties.");
}

bool unit_resource_tie_t::get_size(const unit_base_t*, const unit_attribute_t*, unsigned*)
{
    // The size is not written, so no caller can go on with a made-up 0.
    V_ABORT("[unit] Can not query the size of array of resource ties.");
}

bool unit_resource_tie_t::request_capacity(unit_base_t*, const unit_attribute_t*, unsigned)
{
    // The requested capacity is not read, so even a request for 0 aborts.
    V_ABORT("[unit] Can not change capacity of array of resource ties.");
}

bool unit_resource_tie_t::get_value(const unit_base_t*, const unit_attribute_t*, unit_base_t**)
{
    V_ABORT("[unit] Can not get resource tie attribute value.");
}

bool unit_resource_tie_t::get_element(const unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t**)
{
    // The index is not checked against a range; element 0 aborts like the rest.
    V_ABORT("[unit] Can not get resource tie attribute value.");
}

bool unit_resource_tie_t::get_array(const unit_base_t*, const unit_attribute_t*, array_t<unit_base_t*>*)
{
    V_ABORT("[unit] Can not get the resource tie array copy.");
}

bool unit_resource_tie_t::set_value(unit_base_t*, const unit_attribute_t*, unit_base_t*)
{
    // Null is no exception here, unlike in check_resource(): clearing a tie through this call
    // aborts too.
    V_ABORT("[unit] Can not set the resource tie attribute value.");
}

bool unit_resource_tie_t::set_element(unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t*)
{
    V_ABORT("[unit] Can not set the resource tie attribute value.");
}

bool unit_resource_tie_t::append_value(unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t*)
{
    V_ABORT("[unit] Can not append the resource tie attribute value.");
}

bool unit_resource_tie_t::prepend_value(unit_base_t*, const unit_attribute_t*, unsigned, unit_base_t*)
{
    // Aborts before the unit or its array is touched, so nothing is left half changed.
    V_ABORT("[unit] Can not prepend the resource tie attribute value.");
}

}  // namespace morva

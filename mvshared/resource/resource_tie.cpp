// the shared library's resource-tie handler: resource-tie attributes as counted references to items
#include "mvshared/resource/resource_tie.h"

#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/messages.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

namespace {

using tie_array_t = array_dyn_t<unit_base_t*>;

// Stores resource units in unit attributes, single slots or arrays, and keeps one reference on a
// unit's item for each place that holds it. Setters, inserts and clones pair a stored pointer with
// take and a replaced or removed one with drop, while the getters hand out plain pointers with no
// reference added. The helpers cast to resource_unit_u unchecked, so a resource must be null or of
// a class that check_resource accepts. Loading only finds the unit by file name; the reference
// comes when the result is stored.
c_item_t* item_of(unit_base_t* resource)
{
    return resource ? static_cast<resource_unit_u*>(resource)->get_item() : nullptr;
}

void take(unit_base_t* resource)
{
    if (c_item_t* item = item_of(resource))
        item->add_ref();
}

void drop(unit_base_t* resource)
{
    if (c_item_t* item = item_of(resource))
        item->release();
}

// Returns the slot itself by reference, so callers overwrite it in place. The cast fits only an
// attribute holding a single resource; array attributes go through the array overloads.
unit_base_t*& field(unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<unit_base_t**>(unit->attribute_field(attr));
}

tie_array_t& array(unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<tie_array_t*>(unit->attribute_field(attr));
}

const tie_array_t& array(const unit_base_t* unit, const unit_attribute_t* attr)
{
    return *static_cast<const tie_array_t*>(unit->attribute_field(attr));
}

// The resource class an attribute's domain asks for, when it is one the memory manager
// can create; otherwise null, and the manager goes by the loader of the file's extension.
// So a file type without a loader of its own (model collisions) still gets its class.
const unit_descriptor_t* required_class(const unit_attribute_t* attr)
{
    const unit_attr_t<UA_RESOURCE>* domain = attr ? attr->get_domain<UA_RESOURCE>() : nullptr;
    const unit_descriptor_t* type = domain ? domain->required : nullptr;
    // A class with no create function cannot be instantiated, and one not derived from
    // resource_unit_u would break the cast in item_of.
    if (!type || !type->create || !unit_system_t::inherits_from(type, &resource_unit_u::unit_descriptor))
        return nullptr;
    return type;
}

// Puts resource at position, shifting the rest up; false when the array cannot grow.
bool insert(tie_array_t& elements, unsigned position, unit_base_t* resource)
{
    // Growing comes first: if it fails, nothing has moved and no reference has been taken.
    if (!elements.append(resource))
        return false;
    // Runs from the end down so that no element is overwritten before it is copied. Inserting X at
    // 1 in A B C gives A B C X after the append, then A B C C, then A B B C, and finally A X B C.
    for (unsigned i = elements.count() - 1; i > position; --i)
        elements[i] = elements[i - 1];
    elements[position] = resource;
    take(resource);
    return true;
}

}  // namespace

bool mvshared_resource_tie_t::get_resource_name(mstring_t* out, unit_base_t* resource)
{
    c_item_t* item = item_of(resource);
    if (!item)
        return false;
    // The extra reference holds the item while its name is being copied.
    item->add_ref();
    bool copied = out->copy(string(item->get_name()));
    item->release();
    return copied;
}

bool mvshared_resource_tie_t::check_resource(unit_base_t* resource)
{
    // Null passes because an empty attribute is a valid value.
    return !resource || unit_system_t::inherits_from(resource->get_descriptor(), &resource_unit_u::unit_descriptor);
}

void mvshared_resource_tie_t::destroy_value(unit_base_t* unit, const unit_attribute_t* attr)
{
    unit_base_t*& value = field(unit, attr);
    unit_base_t* old = value;
    // The slot is emptied before the drop, so whatever the release sets off no longer finds the
    // old resource here.
    value = nullptr;
    drop(old);
}

void mvshared_resource_tie_t::destroy_array(unit_base_t* unit, const unit_attribute_t* attr)
{
    tie_array_t& elements = array(unit, attr);
    for (unsigned i = elements.count(); i-- > 0;)
        drop(elements[i]);
    elements.clear();
}

bool mvshared_resource_tie_t::clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target)
{
    // The const_cast serves only to reach the field for reading. set_value then drops what the
    // target held and counts the new holding.
    return set_value(target, attr, field(const_cast<unit_base_t*>(source), attr));
}

bool mvshared_resource_tie_t::clone_array(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target)
{
    // The target is emptied before the source is read, so the two must be different units.
    destroy_array(target, attr);
    const tie_array_t& from = array(source, attr);
    tie_array_t& to = array(target, attr);
    for (unsigned i = 0; i < from.count(); ++i) {
        if (!to.append(from[i])) {
            // Each element already copied has its reference by now, so destroying the array gives
            // those back and leaves the target empty.
            destroy_array(target, attr);
            return false;
        }
        take(from[i]);
    }
    return true;
}

// Returns null for a missing or empty name, while the host function is not bound, or when no item
// is obtained. No reference is added here for the caller.
unit_base_t* mvshared_resource_tie_t::load_resource(const string* text, unit_base_t*, const unit_attribute_t* attr)
{
    if (!text || text->is_empty() || !_mm_obtain_resource)
        return nullptr;
    c_item_t* item = _mm_obtain_resource(1, *text, required_class(attr), 0);
    return item ? item->unit : nullptr;
}

// With no holders the count goes from 0 to 1 and back to 0, which counts as a last drop; with two
// holders it goes 2, 3, 2 and nothing else happens.
void mvshared_resource_tie_t::unload_resource(unit_base_t* resource, unit_base_t*, const unit_attribute_t*)
{
    // One reference taken and dropped: an item that nobody holds learns it.
    take(resource);
    drop(resource);
}

bool mvshared_resource_tie_t::remove_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index)
{
    tie_array_t& elements = array(unit, attr);
    if (index == UNIT_INDEX_END)
        index = elements.count() - 1;  // wraps past every index when the array is empty
    if (index >= elements.count())
        return false;
    // The pointer is saved because remove closes the gap, after which the index names another
    // element or none.
    unit_base_t* old = elements[index];
    elements.remove(index);
    drop(old);
    return true;
}

bool mvshared_resource_tie_t::get_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out)
{
    *out = array(unit, attr).count();
    return true;
}

bool mvshared_resource_tie_t::request_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned n)
{
    array(unit, attr).request_capacity(n);
    return true;
}

bool mvshared_resource_tie_t::get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out)
{
    *out = field(const_cast<unit_base_t*>(unit), attr);
    return true;
}

bool mvshared_resource_tie_t::get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                                          unit_base_t** out)
{
    const tie_array_t& elements = array(unit, attr);
    if (index >= elements.count())
        return false;
    *out = elements[index];
    return true;
}

bool mvshared_resource_tie_t::get_array(const unit_base_t* unit, const unit_attribute_t* attr,
                                        array_t<unit_base_t*>* out)
{
    // Whatever out held is discarded. When out cannot grow, it keeps the elements copied so far
    // and the call returns false.
    out->clear();
    const tie_array_t& elements = array(unit, attr);
    for (unsigned i = 0; i < elements.count(); ++i)
        if (!out->append(elements[i]))
            return false;
    return true;
}

bool mvshared_resource_tie_t::set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* resource)
{
    unit_base_t*& value = field(unit, attr);
    unit_base_t* old = value;
    take(resource);  // before the drop, so that setting the same resource keeps its item
    value = resource;
    drop(old);
    return true;
}

bool mvshared_resource_tie_t::set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                                          unit_base_t* resource)
{
    tie_array_t& elements = array(unit, attr);
    if (index >= elements.count())
        return false;
    unit_base_t* old = elements[index];
    // Taken before the old one is dropped, for the same reason as in set_value: both may be the
    // same resource.
    take(resource);
    elements[index] = resource;
    drop(old);
    return true;
}

bool mvshared_resource_tie_t::append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                                           unit_base_t* resource)
{
    tie_array_t& elements = array(unit, attr);
    // The end marker is the only index an empty array accepts, and it makes the resource its first
    // element.
    if (index == UNIT_INDEX_END)
        return insert(elements, elements.count(), resource);
    if (index >= elements.count())
        return false;
    // Goes in after the indexed element: with three elements, index 1 puts the resource at
    // position 2 and moves the old third one to position 3.
    return insert(elements, index + 1, resource);
}

bool mvshared_resource_tie_t::prepend_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index,
                                            unit_base_t* resource)
{
    tie_array_t& elements = array(unit, attr);
    // An empty array refuses every index, so its first element has to come through append_value.
    if (index >= elements.count())
        return false;
    return insert(elements, index, resource);
}

void resource_tie_install()
{
    // The current handler is destroyed before its replacement is constructed. The new pointer is
    // only tested here, not stored.
    unit_resource_tie_t::destroy_instance();
    if (!new (std::nothrow) mvshared_resource_tie_t)
        error("[mvshared] Failed to install the resource-tie handler.");
}

void resource_tie_uninstall()
{
    unit_resource_tie_t::destroy_instance();
    unit_resource_tie_t::create_default();
}

}  // namespace morva

// resource ties: the one handler that gives meaning to resource-tie attributes
#pragma once
#include "mvcore/units/unit_base.h"

namespace morva {

// Everything the unit system does with a resource-tie attribute (codes 51 and 52) goes
// to the current handler. This base class is the default handler: it supports nothing
// and ends the program on every use, except checking or unloading a null resource.
// Constructing a handler makes it current (a previous one is neither told nor
// destroyed); destroying it leaves no handler current.
class unit_resource_tie_t {
public:
    unit_resource_tie_t();
    virtual ~unit_resource_tie_t();
    unit_resource_tie_t(const unit_resource_tie_t&) = delete;
    unit_resource_tie_t& operator=(const unit_resource_tie_t&) = delete;

    // Name under which a (non-null) resource is written to unit files.
    virtual bool get_resource_name(mstring_t* out, unit_base_t* resource);
    // May the resource be stored in a resource-tie attribute.
    virtual bool check_resource(unit_base_t* resource);
    virtual void destroy_value(unit_base_t* unit, const unit_attribute_t* attr);
    virtual void destroy_array(unit_base_t* unit, const unit_attribute_t* attr);
    virtual bool clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target);
    virtual bool clone_array(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target);
    // The resource a unit file names (null when there is none); unload_resource gives
    // back one that was not stored.
    virtual unit_base_t* load_resource(const string* text, unit_base_t* unit, const unit_attribute_t* attr);
    virtual void unload_resource(unit_base_t* resource, unit_base_t* unit, const unit_attribute_t* attr);
    virtual bool remove_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index);
    virtual bool get_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out);
    virtual bool request_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned n);
    virtual bool get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out);
    virtual bool get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t** out);
    virtual bool get_array(const unit_base_t* unit, const unit_attribute_t* attr, array_t<unit_base_t*>* out);
    virtual bool set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* resource);
    virtual bool set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* resource);
    // index UNIT_INDEX_END adds at the end.
    virtual bool append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* resource);
    virtual bool prepend_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* resource);

    // Makes a default handler current (core start-up).
    static void create_default();
    // Destroys the current handler, if any; afterwards none is current.
    static void destroy_instance();
    // The current handler, for the unit system; null while none exists.
    static unit_resource_tie_t* current();
};

}  // namespace morva

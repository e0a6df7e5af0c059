// the shared library's resource-tie handler: resource-tie attributes as counted references to items
#pragma once
#include "mvcore/units/unit_resource_tie.h"

namespace morva {

// A resource-tie attribute holds a resource unit (a field of unit_base_t*, an array of
// array_dyn_t<unit_base_t*>); each holding is one reference on the unit's item. The last
// reference dropped tells the item it is unreferenced. A unit file's path is obtained by
// name as the class the attribute's domain requires, or by its extension's loader.
class mvshared_resource_tie_t : public unit_resource_tie_t {
public:
    bool get_resource_name(mstring_t* out, unit_base_t* resource) override;
    bool check_resource(unit_base_t* resource) override;
    void destroy_value(unit_base_t* unit, const unit_attribute_t* attr) override;
    void destroy_array(unit_base_t* unit, const unit_attribute_t* attr) override;
    bool clone_value(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target) override;
    bool clone_array(const unit_base_t* source, const unit_attribute_t* attr, unit_base_t* target) override;
    unit_base_t* load_resource(const string* text, unit_base_t* unit, const unit_attribute_t* attr) override;
    void unload_resource(unit_base_t* resource, unit_base_t* unit, const unit_attribute_t* attr) override;
    bool remove_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index) override;
    bool get_size(const unit_base_t* unit, const unit_attribute_t* attr, unsigned* out) override;
    bool request_capacity(unit_base_t* unit, const unit_attribute_t* attr, unsigned n) override;
    bool get_value(const unit_base_t* unit, const unit_attribute_t* attr, unit_base_t** out) override;
    bool get_element(const unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t** out) override;
    bool get_array(const unit_base_t* unit, const unit_attribute_t* attr, array_t<unit_base_t*>* out) override;
    bool set_value(unit_base_t* unit, const unit_attribute_t* attr, unit_base_t* resource) override;
    bool set_element(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* resource) override;
    bool append_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* resource) override;
    bool prepend_value(unit_base_t* unit, const unit_attribute_t* attr, unsigned index, unit_base_t* resource) override;
};

// Makes the shared library's handler the current one (the one before it is destroyed).
void resource_tie_install();
// Puts a default handler back.
void resource_tie_uninstall();

}  // namespace morva

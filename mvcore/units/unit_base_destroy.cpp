// attribute destruction: releasing what the attributes of one unit class hold
#include "mvcore/units/unit_fields.h"

namespace morva {

using namespace unit_fields;

void unit_base_t::_destroy_attributes(const unit_descriptor_t& descriptor)
{
    for (const unit_attribute_t* attr = descriptor.attributes; attr->type != UA_END; ++attr) {
        const uint32_t code = attr->type;
        if (code > UA_CODE_MAX)
            V_ABORT("[unit] Unknown attribute type in _destroy_attributes().");
        switch (code) {
        case UA_TEXT_ARRAY:
            // Texts and text arrays are kept.
            break;
        case UA_OWNED:
            field<owner_ptr_base_t>(this, attr).clear();
            break;
        case UA_REF:
            field<ref_ptr_base_t>(this, attr).clear();
            break;
        case UA_RESOURCE:
            tie_handler().destroy_value(this, attr);
            break;
        case UA_RESOURCE_ARRAY:
            tie_handler().destroy_array(this, attr);
            break;
        default:
            // Other arrays are emptied from the last element to the first (owners
            // destroy their units), keeping their storage; other scalars stay.
            if (ua_is_array(code))
                with_element_type(code, [&](auto tag) {
                    using E = typename decltype(tag)::type;
                    array_field<E>(this, attr).resize(0);
                    return true;
                });
            break;
        }
    }
}

}  // namespace morva

// resource loaders: the object a module registers with the host for one file extension
#include "mvshared/resource/resource_loader.h"

#include <strings.h>

namespace morva {

bool resource_loader_t::detect_resource(const string&, const string& extension)
{
    return strcasecmp(extension.c_str(), m_extension) == 0;
}

const unit_descriptor_t* resource_loader_t::get_resource_type(const string&, const string&)
{
    return m_type;
}

}  // namespace morva

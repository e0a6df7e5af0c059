// the fall-back resource: a resource whose memory copy is its whole file
#include "morvane/mm_plain.h"

#include "host_api/host_api_exports.h"

namespace morva {

MV_UNIT_DEFINE(plain_u)

void plain_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    process_mm_lock();
}

void plain_u::unbind_item(c_item_t* item)
{
    resource_unit_u::unbind_item(item);
    process_mm_unlock();
}

bool plain_u::load_memory()
{
    return m_item && ufs_plain_load(m_item) != nullptr;
}

bool plain_loader_t::detect_resource(const string&, const string&)
{
    return true;
}

}  // namespace morva

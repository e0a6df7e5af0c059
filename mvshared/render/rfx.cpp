// effect description files (.rfx): the resource unit that loads and parses them
#include "mvshared/render/rfx.h"

#include "mvshared/mvshared_init.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

MV_UNIT_DEFINE(rfx_u)

void rfx_u::bind_item(c_item_t* item)
{
    mvshared_dl_lock();
    resource_unit_u::bind_item(item);
}

void rfx_u::unbind_item(c_item_t* item)
{
    resource_unit_u::unbind_item(item);
    mvshared_dl_unlock();
}

bool rfx_u::load_memory()
{
    // A description loaded again starts from an empty record.
    m_rfx.clear();
    if (!m_item || !ufs_plain_load(m_item))
        return false;
    const char* data = static_cast<const char*>(item_use_data(m_item));
    if (!data)
        return false;
    const bool parsed = rfx_parse(data, m_item->data_size, &m_rfx);
    item_drop_data(m_item);
    return parsed;
}

}  // namespace morva

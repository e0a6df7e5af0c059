// entity and font resources: the resource classes the shared library's loaders name for .esc and .font files
#include "mvshared/ui/ui_resources.h"

#include "mvcore/messages.h"

namespace morva {

MV_UNIT_DEFINE(entity_u)
MV_UNIT_DEFINE(eblock_u)
MV_UNIT_DEFINE(entity_struct_u)

namespace {

bool not_available(const char* what, c_item_t* item)
{
    error("[mvshared] %s can not be loaded yet: '%s'", what, item ? item->get_name() : "");
    return false;
}

}  // namespace

bool entity_u::load_memory()
{
    return not_available("Entity files", m_item);
}

bool eblock_u::load_memory()
{
    return not_available("Entity blocks", m_item);
}

bool entity_struct_u::load_memory()
{
    return not_available("Entity structures", m_item);
}

}  // namespace morva

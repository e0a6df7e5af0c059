// definition pools: external definition sources held as definition resources
#include "mvshared/def/def_obj.h"

namespace morva {

unsigned def_pool_t::add_extdefs(const char* path)
{
    (void)path;
    return 0;
}

void def_pool_t::release_extdefs()
{
    m_extdefs_count = 0;
}

}  // namespace morva

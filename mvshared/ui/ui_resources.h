// entity and font resources: the resource classes the shared library's loaders name for .esc and .font files
#pragma once
#include "mvshared/resource/resource_unit.h"
#include "mvshared/ui/font.h"

namespace morva {

// Resource classes of entity files (".esc"): the entity, its blocks and its structures.
// Loading them is not available yet: a load reports so and fails.
class entity_u : public resource_unit_u {
    MV_UNIT_CLASS(entity_u, resource_unit_u)
public:
    bool load_memory() override;
};

class eblock_u : public resource_unit_u {
    MV_UNIT_CLASS(eblock_u, resource_unit_u)
public:
    bool load_memory() override;
};

class entity_struct_u : public resource_unit_u {
    MV_UNIT_CLASS(entity_struct_u, resource_unit_u)
public:
    bool load_memory() override;
};

}  // namespace morva

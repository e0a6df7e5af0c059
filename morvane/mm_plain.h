// the fall-back resource: a resource whose memory copy is its whole file
#pragma once
#include "mvshared/resource/resource_loader.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// Loads its item's file into the pool; holds the "mm" process while bound to an item, so
// that the manager outlives every such resource.
class plain_u : public resource_unit_u {
    MV_UNIT_CLASS(plain_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    bool load_memory() override;
};

// Accepts every name, with plain_u as its type; registered first, so asked last.
class plain_loader_t : public resource_loader_t {
public:
    plain_loader_t() : resource_loader_t("", &plain_u::unit_descriptor) {}
    bool detect_resource(const string& path, const string& extension) override;
};

}  // namespace morva

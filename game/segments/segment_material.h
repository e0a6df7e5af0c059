// segment materials: the material record of a piece proto, held in use while a segment reads or switches its effect
#pragma once
#include <cstdint>

#include "mvshared/render/material.h"

namespace morva {

class r_proto_t;

// Takes a use of the material data of a proto for as long as it lives (the memory manager
// keeps the data loaded meanwhile).
class proto_material_t {
public:
    explicit proto_material_t(const r_proto_t* proto);
    ~proto_material_t();
    proto_material_t(const proto_material_t&) = delete;
    proto_material_t& operator=(const proto_material_t&) = delete;

    // The material record, or null for a proto without a material or without its data.
    material_t* get() const { return m_material; }
    // The flag word of the material's effect; 0 without a material or an effect.
    uint32_t effect_flags() const;

private:
    c_item_t* m_item = nullptr;
    material_t* m_material = nullptr;
};

}  // namespace morva

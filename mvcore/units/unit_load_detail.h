// unit loader: helpers shared by the loader's source files
#pragma once
#include "mvcore/units/unit_base.h"

namespace morva::unit_load_detail {

// The first component of the printable names of nameless units.
inline constexpr char NAMELESS[] = "_nameless";

inline const char* type_of(const unit_base_t* unit) { return unit->get_descriptor()->class_name->c_str(); }

}  // namespace morva::unit_load_detail

// unit loader: helpers shared by the loader's source files
#pragma once
#include "mvcore/units/unit_base.h"

namespace morva::unit_load_detail {

// The first component of the printable names of nameless units.
inline constexpr char NAMELESS[] = "_nameless";

// A name written with a leading "." stands for the nameless name "_nameless" + name.
inline void rewrite_name(mstring_t* name)
{
    if (name->length() == 0 || (*name)[0] != '.')
        return;
    string_dyn_t<> full(NAMELESS);
    full.append(*name);
    name->copy(full);
}

inline const char* type_of(const unit_base_t* unit) { return unit->get_descriptor()->class_name->c_str(); }

}  // namespace morva::unit_load_detail

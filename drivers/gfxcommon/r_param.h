// shader parameter info: the "#var" lines of a compiled shader program read into a table of bindings
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/strings/string.h"

namespace morva {

class c_item_t;

// Parameter types.
enum : int32_t {
    R_PARAM_FLOAT1 = 0,
    R_PARAM_FLOAT2 = 1,
    R_PARAM_FLOAT3 = 2,
    R_PARAM_FLOAT4 = 3,
    R_PARAM_FLOAT4X4 = 6,
    R_PARAM_SAMPLER1D = 7,
    R_PARAM_SAMPLER2D = 8,
    R_PARAM_SAMPLER3D = 9,
    R_PARAM_SAMPLERCUBE = 10,
    R_PARAM_SAMPLERRECT = 11,
};

// Binding kinds: where the driver puts the parameter. Varyings and outputs are read but
// never stored.
enum : int32_t {
    R_BIND_TEXUNIT = 0,
    R_BIND_CONSTANT = 1,
    R_BIND_ATTRIBUTE = 2,
    R_BIND_VARYING = 3,
    R_BIND_OUTPUT = 4,
};

// Named resources of a binding keep this many characters.
constexpr unsigned R_PARAM_BINDING_TEXT = 31;
// Names keep this many characters.
constexpr unsigned R_PARAM_NAME_TEXT = 63;

struct r_param_binding_t {
    int32_t index;
    string_dyn_t<> text;  // a named resource, or empty
    uint32_t text_length;
};

struct r_param_entry_t {
    int32_t type;
    int32_t count;  // consecutive registers of a constant binding
    string_dyn_t<> name;
    int32_t kind;
    array_dyn_t<r_param_binding_t> bindings;
};

// The parameters of one shader program in the order they first appear.
class r_param_info_t {
public:
    // The index of the entry of exactly that name (first match), or all bits set.
    unsigned get_address(const string& name) const;

    array_dyn_t<r_param_entry_t> entries;
};

// Reads the "#var" lines of the shader item's text (its whole data) into info. False when
// the item's data cannot be had or the text has a syntax error, which is reported with the
// item's name, the line and the token; entries added before the error stay.
bool r_param_parse_data(c_item_t* item, r_param_info_t* info);
// The same over a text; name is the source named in messages.
bool r_param_parse_text(const char* name, const char* text, size_t length, r_param_info_t* info);

}  // namespace morva

// material blending: one new material that blends two road or terrain materials through a mask
#pragma once
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class c_item_t;
class material_u;

// The effect file of the specular road materials, and of their weighted form.
extern const char* const DIF_SPEC_RFX;
extern const char* const DIF_SPEC_WEIGHT_RFX;

// A new anonymous material that draws b's texture over a's where the mask (texture slot
// 1) lets it: slot 0 b's base texture (a's when b has none), slot 2 a's base texture,
// colours and shininess the mean of both. Its effect is the mask effect of their effect
// pair: "kiv.dif_spec.mask.dif_spec.fx" for two specular materials,
// "kiv.dif_spec.weight.mask.dif_spec.weight.fx" for two weighted ones; any other pair is
// reported and takes the first. Empty (reported) when a material or the new one cannot
// be had.
resource_tie_t<material_u> create_transition_material(material_u* a, material_u* b, c_item_t* mask);

// A new anonymous material that blends a and b by the vertex alpha: effect
// "kiv.dif.weight.dif.tg0.tg1.fx" with two coordinate sets, else
// "kiv.dif.weight.dif.tg1.fx" (reported when it cannot be had, the material kept without
// it); slot 0 a's base texture, slot 1 b's (a's when b has none); ambient, diffuse,
// emission and shininess the mean of both, specular 0. Empty (reported) when a material
// or the new one cannot be had.
resource_tie_t<material_u> create_weight_transition_material(material_u* a, material_u* b, bool two_sets);

}  // namespace morva

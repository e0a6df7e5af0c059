// world definition resources: the materials, models, collisions and animations that definition entries name by path
#pragma once
#include "mvcore/strings/text_cursor.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

class material_u;
class model_anim_u;
class model_coll_u;
class model_desc_u;
class prefab_desc_u;

// Each gives the resource of the path, or an empty tie for an empty path (a missing key
// names no file) and for a path too long to be one. What cannot be had otherwise is what
// the material look-up and the model functions give for a missing file.
resource_tie_t<material_u> def_material(const text_view_t& path);
resource_tie_t<model_desc_u> def_model_desc(const text_view_t& path);
resource_tie_t<model_anim_u> def_model_anim(const text_view_t& path);
// The collision beside a model: the model path with the extension ".zmc". With
// only_existing, nothing is asked for when that file does not exist.
resource_tie_t<model_coll_u> def_model_coll(const text_view_t& model_path, bool only_existing);
// The prefab descriptor beside a prefab's model: the model path with the extension ".zdd".
resource_tie_t<prefab_desc_u> def_prefab_desc(const text_view_t& model_path);

}  // namespace morva

// world definition resources: definition paths turned into counted material and model references
#include "game/management/world_def_resources.h"

#include "game/management/item/prefab_desc.h"
#include "game/management/world_def_file.h"
#include "game/models/model_anim.h"
#include "game/models/model_coll.h"
#include "game/models/model_desc.h"
#include "game/models/model_resource.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/strings/v_path.h"
#include "mvshared/render/material.h"

namespace morva {

namespace {

// The path as a string; false for an empty path or one that does not fit.
bool path_of(const text_view_t& view, mstring_t* out)
{
    // The empty test comes first, so an empty view leaves out untouched; on false the callers drop
    // the string without reading it.
    return !view.empty() && copy_view(view, out);
}

}  // namespace

resource_tie_t<material_u> def_material(const text_view_t& path)
{
    string_dyn_t<> name;
    // Only a path copied whole reaches the look-up, since a shortened one could name another file.
    return path_of(path, &name) ? get_material(name) : resource_tie_t<material_u>();
}

resource_tie_t<model_desc_u> def_model_desc(const text_view_t& path)
{
    string_dyn_t<> name;
    return path_of(path, &name) ? obtain_model_desc(name) : resource_tie_t<model_desc_u>();
}

resource_tie_t<model_anim_u> def_model_anim(const text_view_t& path)
{
    string_dyn_t<> name;
    return path_of(path, &name) ? obtain_model_anim(name) : resource_tie_t<model_anim_u>();
}

resource_tie_t<model_coll_u> def_model_coll(const text_view_t& model_path, bool only_existing)
{
    string_dyn_t<> name;
    // The copy must succeed before the extension is changed, and || keeps that order; a failed
    // change of extension also ends in an empty tie.
    if (!path_of(model_path, &name) || !v_change_extension(&name, string(".zmc")))
        return resource_tie_t<model_coll_u>();
    // Tests the changed name, not the model's own. Without only_existing, a missing file still
    // goes on to obtain_model_coll.
    if (only_existing && !fs_file_exists(name, FS_REALM_UFS))
        return resource_tie_t<model_coll_u>();
    return obtain_model_coll(name);
}

resource_tie_t<prefab_desc_u> def_prefab_desc(const text_view_t& model_path)
{
    string_dyn_t<> name;
    if (!path_of(model_path, &name) || !v_change_extension(&name, string(".zdd")))
        return resource_tie_t<prefab_desc_u>();
    return obtain_prefab_desc(name);
}

}  // namespace morva

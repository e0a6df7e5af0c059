// effect manager: effect names to effect units, from the .rfx files of the registered folders
#pragma once
#include "mvcore/strings/string.h"
#include "mvshared/render/r_context.h"

namespace morva {

class effect_u;

// Starts with an empty table, hash and folder list (replacing any that exist); the next
// lookup scans.
void r_effect_manager_init();
// Destroys the folder list, the hash and the table, releasing every effect unit.
void r_effect_manager_shutdown();
// Adds a folder of the union file system; folders, each with its sub-folders, are
// searched in registration order.
void r_effect_register_directory(const string& folder);
// The effect of that name (the .rfx file's name, with or without ".fx"), created the first
// time it is asked for and given its passes when a context is known. Null, reported,
// when no registered file provides it or it cannot be created.
effect_u* r_effect_get(const string& name);
// Remembers the context and path and builds the passes of every existing effect.
void r_effect_init(r_context_t* context, gfx_path_t path);
// Empties the passes of every effect and forgets the context; the path becomes 0.
void r_effect_shutdown();
gfx_path_t r_effect_get_path();
// Builds the table again from the .rfx files in the folders and their sub-folders,
// keeping the units already created.
void r_effect_rescan();

}  // namespace morva

// application unit system: the default unit system with the parameter-packet and interface classes, and the effect wrappers
#pragma once
#include "mvshared/render/r_context.h"

namespace morva {

// Makes sure a default unit system exists. When none does, creates a bank and a system on
// it, makes it the default and registers the parameter-packet classes and the user
// interface classes; each call on the system made here counts one use. A default system
// made elsewhere is left alone and not counted. Always true.
bool common_create_usystem();
// Drops one counted use; the last one destroys the system, then its bank. Nothing
// without a counted use.
void common_destroy_usystem();

// Start and stop the effect manager for a context and hardware path.
void common_init_effects(r_context_t* context, gfx_path_t path);
void common_shutdown_effects(r_context_t* context, gfx_path_t path);

}  // namespace morva

// the host's input between its own files: set-up, tear-down and what the window layer asks
#pragma once

namespace morva {

// Input set-up at start-up: the input cvars and binding commands, cleared tables and
// queues, the impulse-handling counter at 1.
void inp_setup();
// Unregisters what inp_setup registered and releases every bound command text.
void inp_teardown();
// Whether the window messages feed input: input is active and no input device is in use.
bool inp_legacy_active();

}  // namespace morva

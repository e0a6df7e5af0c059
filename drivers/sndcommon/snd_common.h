// sndcommon start-up: binding the host's interface into the sound driver base library
#pragma once

namespace morva {

// Binds the host's interface groups this library uses (host is the host program's
// handle). Called once by the host before any driver is loaded.
void snd_common_init(void* host);
// Nothing to undo.
void snd_common_shutdown();

}  // namespace morva

// shared library start-up: what the host calls to make the library usable and to take it down
#pragma once

namespace morva {

// Binds the host's interface into this library (host is the host program's handle),
// before anything else of the library is used; installs the library's resource-tie
// handler and resets the matrix stacks, the view and the camera. Called once by the
// host, after the core library is initialised and before any process exists.
void mvshared_init(void* host);

// After the host's "mm" process exists: initialises the entity registry, adds the
// library's guard process (which registers the library's resource loaders) and
// registers the library's cvars.
void mvshared_startup();

// After every process has ended: unregisters the cvars, shuts the entity registry down
// and puts the core library's default resource-tie handler back.
void mvshared_shutdown();

// Hold and let go of the library's guard process, delaying its last termination step
// while resources of this library are in use; nothing without a guard process.
void mvshared_dl_lock();
void mvshared_dl_unlock();

}  // namespace morva

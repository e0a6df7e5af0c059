// shared library start-up: what the host calls once to make the library usable
#pragma once

namespace morva {

// Binds the host's interface into this library (host is the host program's handle),
// before anything else of the library is used. Called once by the host, after the core
// library is initialised and before any process exists.
void mvshared_init(void* host);

// Puts the core library's default resource-tie handler back; called once by the host
// after every process has ended.
void mvshared_shutdown();

}  // namespace morva

// export probe: what the probe module found for each name of the host interface
#pragma once

struct exports_probe_entry_t {
    const char* name;
    void* address;
};

// Binds every group and looks up the names no module binds; fills out with at most
// capacity entries, the bound names in table order first; returns how many it filled.
using exports_probe_bind_t = unsigned (*)(void* host, exports_probe_entry_t* out, unsigned capacity);

// mapgen's host: the engine host started inside the tool, without window, render device or sound, with the game registered
#pragma once
#include <string>
#include <vector>

namespace morva::mapgen {

// Starts the host in this program: the file system with the data folders mounted
// read-only at the union's root (in the order given, the first on top), the shared
// library, the system services, "mm" on its own pool, then the game library's symbols and
// registration as the host would call them. Errors and warnings of the host are written
// to the standard error as "mapgen: <text>". Only one host runs at a time.
bool host_start(const std::vector<std::string>& data_folders);
// Ends every process, unregisters the game library and takes the host down again.
void host_stop();
// The errors the host has reported since it started.
unsigned host_errors();

}  // namespace morva::mapgen

// fuzzing host: the real host started inside a fuzzing program, with its "mm" process and a scratch folder at "/"
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace morva {
class mm_manager_t;
}

// Starts the host once per process: file system roots, a fresh scratch folder mounted
// at the union's root (removed at exit), the shared library, the system services and
// the "mm" process on a pool of a few megabytes. Messages are dropped (printed to the
// standard error when MORVA_FUZZ_LOG is set).
morva::mm_manager_t& fuzz_host_start();
// Has the host taken down at exit. Called at the end of the set-up, after everything the
// host makes on first use (plug-ins included), so that it runs before their static objects
// are destroyed.
void fuzz_host_stop_at_exit();
// Also mounts the project's sample data read-only below the scratch folder: the folder
// data/base ($MORVA_SAMPLE_DIR) and, below it, the packed archive with the generated files
// ($MORVA_SAMPLE_ARCHIVE), each when the environment names it.
void fuzz_host_mount_samples();
// A step run at exit once every process has ended, before the system services go down
// (a registered library's unregistration). One step at most.
void fuzz_host_at_stop(void (*step)());
// Registers the shared library's resource classes and loaders with the running host.
void fuzz_host_register_resources();
// Registers a plug-in with the host (its path without ".so"), as "-load" does.
void fuzz_host_load_plugin(const char* path);
// Writes a file into the scratch folder; name is a union path without its leading '/'.
void fuzz_host_write(const std::string& name, const uint8_t* data, size_t size);
// Removes a file of the scratch folder again (nothing when there is none).
void fuzz_host_remove(const std::string& name);
// Frees every resource nobody holds, until nothing changes.
void fuzz_host_free_all();

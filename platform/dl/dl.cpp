// platform dynamic libraries on the system's dynamic loader
#include "platform/dl/dl.h"

#include "platform/sys/sys.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace plat {

namespace {

// Loads shared libraries, looks up symbols in them and closes them through the system loader.
// dl_open turns a relative path into one under the program's folder, and dl_lookup accepts only
// symbols that the given object defines itself. The program's own handle is opened once and kept
// here, so that dl_close can recognise it and leave it open.
void* program_handle = nullptr;

// A null error means the caller wants no details. Text longer than the buffer is cut off, still
// terminated.
void set_error(dl_error_t* error, int code, const char* text)
{
    if (!error)
        return;
    error->code = code;
    snprintf(error->text, sizeof error->text, "%s", text ? text : "unknown error");
}

// The loaded object (its link map) that handle stands for.
const link_map* object_of(void* handle)
{
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0)
        return nullptr;
    return map;
}

}  // namespace

void* dl_program()
{
    if (!program_handle)
        program_handle = dlopen(nullptr, RTLD_NOW);
    return program_handle;
}

void* dl_open(const char* path, dl_error_t* error)
{
    if (!path || !path[0]) {
        set_error(error, ENOENT, "empty path");
        return nullptr;
    }
    char full[PATH_MAX];
    if (path[0] == '/') {
        if (strlen(path) >= sizeof full) {
            set_error(error, ENAMETOOLONG, "path too long");
            return nullptr;
        }
        strcpy(full, path);
    } else {
        char folder[PATH_MAX];
        if (!sys_program_dir(folder, sizeof folder)) {
            set_error(error, ENOENT, "the program's folder is unknown");
            return nullptr;
        }
        // Avoids a doubled slash when the folder is the root: "/" and "a.so" give "/a.so".
        const char* separator = folder[strlen(folder) - 1] == '/' ? "" : "/";
        int n = snprintf(full, sizeof full, "%s%s%s", folder, separator, path);
        if (n < 0 || static_cast<size_t>(n) >= sizeof full) {
            set_error(error, ENAMETOOLONG, "path too long");
            return nullptr;
        }
    }
    errno = 0;
    // RTLD_NOW makes unresolved functions fail here instead of at their first call; RTLD_LOCAL
    // keeps the symbols from libraries loaded later.
    void* handle = dlopen(full, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read before dlerror(), which might change errno. It stays 0 if the loader failed without
        // setting it.
        int code = errno;
        set_error(error, code, dlerror());
    }
    return handle;
}

void dl_close(void* handle)
{
    if (handle && handle != program_handle)
        dlclose(handle);
}

void* dl_lookup(void* handle, const char* name)
{
    if (!handle || !name)
        return nullptr;
    const link_map* object = object_of(handle);
    if (!object)
        return nullptr;
    dlerror();
    void* address = dlsym(handle, name);
    if (!address)
        return nullptr;
    Dl_info info;
    link_map* owner = nullptr;
    // dlsym also searches the libraries that the object depends on, so the address is traced back
    // to its owner and a dependency's symbol is refused.
    if (!dladdr1(address, &info, reinterpret_cast<void**>(&owner), RTLD_DL_LINKMAP) || owner != object)
        return nullptr;
    return address;
}

}  // namespace plat

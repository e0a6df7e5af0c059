// platform dynamic libraries: opening libraries by path, names exported by one object, the program's own handle
#pragma once
#include <cstddef>

namespace plat {

// The running program's own handle; lookups through it start in the program and go on
// through the libraries loaded at start-up. Never closed.
void* dl_program();

// Why an open failed: the system's error number (0 when it set none) and the loader's text.
struct dl_error_t {
    int code;
    char text[256];
};

// Opens the library file at path with every name resolved at once and its names kept
// out of the global scope. A relative path is taken from the program's folder (never
// from a search path). Null on failure, with the reason in error when it is given.
void* dl_open(const char* path, dl_error_t* error);
// Unloads a library opened with dl_open; the program's handle and null are ignored.
void dl_close(void* handle);

// The address of name when the object of handle itself defines it. A name found only
// in another object (one of its dependencies, or for the program's handle a library in
// the global scope) counts as missing: null.
void* dl_lookup(void* handle, const char* name);

}  // namespace plat

// dynamic libraries: module objects and loading a module by path through its entry point
#pragma once
#include "mvcore/strings/string.h"

namespace morva {

// The object a module hands out from its entry point "<base name>_get_dl_ops". Each
// operation gets the host program's handle and the module's own handle. The base
// operations do nothing and succeed. The module owns the object; the loader never
// destroys it.
class dl_ops_t {
public:
    virtual ~dl_ops_t() {}
    // Binds the host's interface.
    virtual bool dl_symbols(void* host, void* module);
    // Registers the module's processes, variables, commands, classes, loaders, devices
    // and drivers with the host.
    virtual bool dl_register(void* host, void* module);
    // Withdraws what dl_register registered.
    virtual bool dl_unregister(void* host, void* module);
    // A command whose meaning the module defines.
    virtual bool dl_execute(void* host, void* module, unsigned code, void* data);
};

// The signature of a module's entry point.
using dl_get_ops_t = dl_ops_t* (*)();

// Library paths are kept in this many bytes, terminator included.
constexpr unsigned DL_PATH_SIZE = 64;

// A module by path: loads it (or finds it in the host program), drives its module
// object through symbols, register, execute and unregister, and unloads it. Copying or
// destroying one never unloads: the owner unregisters first.
class dl_lib_t {
public:
    dl_lib_t() {}
    // The path is name + ".so". A path that does not fit is refused with an error and
    // left empty, so that registration fails instead of loading a different file.
    explicit dl_lib_t(const string& name);
    ~dl_lib_t() {}
    dl_lib_t(const dl_lib_t& other) { *this = other; }
    dl_lib_t& operator=(const dl_lib_t& other);

    // The host program's own handle.
    static void* get_main_handle();

    // Addresses of names the loaded module itself exports; null when it has none or
    // nothing is loaded.
    void* lookup_code(const string& name) const;
    void* lookup_data(const string& name) const;

    // Load, bind (dl_symbols) and register (dl_register). Any failure unloads again and
    // gives false; dl_unregister is not called then.
    bool register_only();
    // register_only, then dl_execute; a refused execute gets dl_unregister and unloads.
    bool register_and_execute(unsigned code, void* data);
    // dl_unregister, then unload. When the module refuses, it stays loaded and the
    // result is false. Only for a registered library.
    bool unregister();

    const string& get_path() const { return m_path; }
    void* get_handle() const { return m_handle; }
    dl_ops_t* get_ops() const { return m_ops; }
    bool is_loaded() const { return m_ops != nullptr; }

private:
    bool bind();
    void release();

    string_fixed_t<DL_PATH_SIZE> m_path;
    void* m_handle = nullptr;
    dl_ops_t* m_ops = nullptr;
};

}  // namespace morva

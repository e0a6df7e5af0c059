// dynamic libraries: module objects and loading a module by path through its entry point
#include "mvcore/dl/dl_lib.h"

#include "mvcore/strings/v_path.h"
#include "platform/dl/dl.h"

namespace morva {

// Loads a module by path, obtains its dl_ops_t object from the entry point and drives it through
// registration, execution and removal. The base operations here succeed without doing anything, so
// a module overrides only those it needs. In dl_lib_t, register_only and register_and_execute go
// through bind, which sets m_handle and m_ops, and failures after that end in release, which
// clears both. The ops object belongs to the module and must not be used after the module is
// unloaded.
bool dl_ops_t::dl_symbols(void*, void*)
{
    return true;
}

bool dl_ops_t::dl_register(void*, void*)
{
    return true;
}

bool dl_ops_t::dl_unregister(void*, void*)
{
    return true;
}

bool dl_ops_t::dl_execute(void*, void*, unsigned, void*)
{
    return true;
}

// With ".so" and the terminator, a name of up to 60 characters fits. A longer one is logged and
// leaves the path empty, which bind later refuses.
dl_lib_t::dl_lib_t(const string& name)
{
    if (!m_path.printf("%s.so", name.c_str())) {
        error("[sys] The library path '%s.so' is longer than %u characters", name.c_str(), DL_PATH_SIZE - 1);
        m_path = string::EMPTY;
    }
}

// Both objects then share one handle and one ops object without any counting. Once either of them
// unregisters, the other's pointers are stale.
dl_lib_t& dl_lib_t::operator=(const dl_lib_t& other)
{
    if (&other != this) {
        m_path = other.m_path;
        m_handle = other.m_handle;
        m_ops = other.m_ops;
    }
    return *this;
}

void* dl_lib_t::get_main_handle()
{
    return plat::dl_program();
}

// For a module found inside the host program m_handle is the host's handle, so the search covers
// the host.
void* dl_lib_t::lookup_code(const string& name) const
{
    return plat::dl_lookup(m_handle, name.c_str());
}

void* dl_lib_t::lookup_data(const string& name) const
{
    return plat::dl_lookup(m_handle, name.c_str());
}

bool dl_lib_t::bind()
{
    if (m_path.is_empty()) {
        error("[sys] Can not load a library without a path");
        return false;
    }
    string_fixed_t<DL_PATH_SIZE> base;
    v_fnsplit(m_path, nullptr, &base, nullptr);
    string_fixed_t<DL_PATH_SIZE> entry;
    // The suffix takes 11 characters, leaving 52 for the base name. A library path can therefore
    // fit while its entry point name does not.
    if (!entry.printf("%s_get_dl_ops", base.c_str())) {
        error("[sys] The entry point name of library '%s' is longer than %u characters", m_path.c_str(),
              DL_PATH_SIZE - 1);
        return false;
    }

    // A module linked into the host program is used from there, without loading a file.
    void* host = get_main_handle();
    void* handle = host;
    void* get_ops = plat::dl_lookup(host, entry.c_str());
    if (!get_ops) {
        plat::dl_error_t failure;
        handle = plat::dl_open(m_path.c_str(), &failure);
        if (!handle) {
            error("[sys] Can't load library '%s': errorcode %lu", m_path.c_str(),
                  static_cast<unsigned long>(failure.code));
            verbose("[sys] %s", failure.text);
            error("[sys] Can not load the library '%s'", m_path.c_str());
            return false;
        }
        get_ops = plat::dl_lookup(handle, entry.c_str());
        if (!get_ops) {
            error("[sys] '%s' is not a Morvane dynamic library - misses entrypoint '%s'", m_path.c_str(),
                  entry.c_str());
            // Closed directly because m_handle is not set yet, so release would not know this
            // handle.
            plat::dl_close(handle);
            return false;
        }
    }
    // Stored before the entry point is called, so that release can close the module if it returns
    // no object.
    m_handle = handle;
    m_ops = reinterpret_cast<dl_get_ops_t>(get_ops)();
    if (!m_ops) {
        error("[sys] '%s' gave no module object", m_path.c_str());
        release();
        return false;
    }
    return true;
}

void dl_lib_t::release()
{
    // The host program's handle was not opened by bind and is left open.
    if (m_handle && m_handle != get_main_handle())
        plat::dl_close(m_handle);
    m_handle = nullptr;
    m_ops = nullptr;
}

bool dl_lib_t::register_only()
{
    if (!bind())
        return false;
    void* host = get_main_handle();
    // dl_register runs only after dl_symbols has succeeded, since registration may rely on the
    // bound interface. A module whose dl_register fails must undo its own partial work, because it
    // is unloaded without dl_unregister.
    if (!m_ops->dl_symbols(host, m_handle) || !m_ops->dl_register(host, m_handle)) {
        release();
        return false;
    }
    return true;
}

bool dl_lib_t::register_and_execute(unsigned code, void* data)
{
    if (!register_only())
        return false;
    if (m_ops->dl_execute(get_main_handle(), m_handle, code, data))
        return true;
    // The result is false even if the module refuses to unregister and stays loaded; is_loaded
    // tells the two cases apart.
    unregister();
    return false;
}

bool dl_lib_t::unregister()
{
    if (!m_ops)
        return false;
    // Must come before release, because the code of dl_unregister lives in the module being
    // unloaded.
    if (!m_ops->dl_unregister(get_main_handle(), m_handle))
        return false;
    release();
    return true;
}

}  // namespace morva

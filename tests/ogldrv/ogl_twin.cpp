// test helper: one recording function per entry point of the driver's name list, with the entry point's own type
#include "tests/ogldrv/ogl_twin.h"

#include <cstring>
#include <map>
#include <type_traits>

// Stands in for the OpenGL entry points: a call to a recorder is added to one shared list, in call
// order, and returns zero. One name list is expanded three times, into ids, names and recorder
// addresses, so the same index fits all three. A lookup tries the overrides first and then
// searches the names.
std::vector<ogl_twin_call_t> ogl_twin_calls;

namespace {

enum twin_id_t : size_t {
#define OGL_TWIN_ID(name) id_##name,
    OGL_ENTRIES_ALL(OGL_TWIN_ID, OGL_TWIN_ID)
#undef OGL_TWIN_ID
        twin_count
};

const char* const twin_names[] = {
#define OGL_TWIN_NAME(name) #name,
    OGL_ENTRIES_ALL(OGL_TWIN_NAME, OGL_TWIN_NAME)
#undef OGL_TWIN_NAME
};

// Negative integers are sign-extended: -1 gives a word of all one bits and a real of -1.0.
// Floating-point values leave the word at 0.
template <typename T>
ogl_twin_arg_t to_arg(T value)
{
    if constexpr (std::is_pointer_v<T>)
        return {uint64_t(reinterpret_cast<uintptr_t>(value)), 0.0};
    else if constexpr (std::is_floating_point_v<T>)
        return {0, double(value)};
    else
        return {uint64_t(int64_t(value)), double(value)};
}

template <size_t id, typename F>
struct recorder_t;

template <size_t id, typename R, typename... A>
struct recorder_t<id, R (*)(A...)> {
    static R call(A... args)
    {
        ogl_twin_calls.push_back({twin_names[id], {to_arg(args)...}});
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
};

void* const recorders[] = {
#define OGL_TWIN_GL(name) reinterpret_cast<void*>(&recorder_t<id_##name, decltype(&::name)>::call),
#define OGL_TWIN_WGL(name) reinterpret_cast<void*>(&recorder_t<id_##name, plat::name##_t>::call),
    OGL_ENTRIES_ALL(OGL_TWIN_GL, OGL_TWIN_WGL)
#undef OGL_TWIN_GL
#undef OGL_TWIN_WGL
};

std::map<std::string, void*>& overrides()
{
    // Built at first use, so it does not depend on the start-up order of other files.
    static std::map<std::string, void*> map;
    return map;
}

}  // namespace

void* ogl_twin_symbol(const char* name)
{
    if (!name)
        return nullptr;
    auto found = overrides().find(name);
    if (found != overrides().end())
        return found->second;
    for (size_t i = 0; i < twin_count; ++i)
        if (std::strcmp(twin_names[i], name) == 0)
            return recorders[i];
    return nullptr;
}

void ogl_twin_override(const char* name, void* function)
{
    if (function)
        overrides()[name] = function;
    else
        overrides().erase(name);
}

void ogl_twin_reset()
{
    overrides().clear();
    ogl_twin_calls.clear();
}

// Copies the functions in force now; an override set afterwards needs another fill.
void ogl_twin_fill(morva::ogl_entry_table_t& table)
{
    for (size_t i = 0; i < morva::ogl_entry_count; ++i)
        morva::ogl_entry_set(table, morva::ogl_entry_names[i].name, ogl_twin_symbol(morva::ogl_entry_names[i].name));
}

std::vector<ogl_twin_call_t> ogl_twin_calls_of(const char* name)
{
    std::vector<ogl_twin_call_t> calls;
    for (const ogl_twin_call_t& call : ogl_twin_calls)
        if (call.name == name)
            calls.push_back(call);
    return calls;
}

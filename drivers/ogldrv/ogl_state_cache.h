// OpenGL driver: one entry of the render context's state cache: the value sent, its default, and whether a batch changed or asked for it
#pragma once
#include <array>

namespace morva {

// A setter asks for a value (the entry is then touched); only a value that differs from
// the one last sent needs an OpenGL call, and marks the entry changed. At a commit an
// entry that is changed but no batch asked for since the previous commit returns to its
// default; every touched flag is then cleared.
template <typename T>
struct ogl_cached_t {
    T value{};
    T initial{};
    bool changed = false;
    bool touched = false;

    void init(const T& default_value)
    {
        value = initial = default_value;
        changed = touched = false;
    }
    // True when the caller must send the value.
    bool request(const T& wanted)
    {
        touched = true;
        if (wanted == value)
            return false;
        value = wanted;
        changed = true;
        return true;
    }
    bool abandoned() const { return changed && !touched; }
    // Back to the default (the caller sends it).
    void restore()
    {
        value = initial;
        changed = false;
    }
};

using ogl_vec4_t = std::array<float, 4>;

}  // namespace morva

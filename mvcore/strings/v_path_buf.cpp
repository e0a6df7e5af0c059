// paths in character buffers: separators, splitting and trailing slashes
#include "mvcore/strings/v_path.h"

namespace morva {

namespace {

// Copies count characters and terminates; the regions may overlap.
void put(char* out, const char* text, size_t count)
{
    if (!out)
        return;
    memmove(out, text, count);
    out[count] = 0;
}

}  // namespace

char* v_dos2unix(char* out, const char* source)
{
    if (!out || !source || source[0] == 0)
        return out;
    size_t i = 0;
    do {
        out[i] = source[i] == '\\' ? '/' : source[i];
    } while (source[i++] != 0);
    return out;
}

void v_dos2unix_path(char* path)
{
    for (; *path != 0; ++path) {
        if (*path == '\\')
            *path = '/';
    }
}

void v_unix2dos_path(char* path)
{
    for (; *path != 0; ++path) {
        if (*path == '/')
            *path = '\\';
    }
}

// The folder is written last: it may share the path's buffer, and writing it only ends
// the text at the separator.
void v_fnsplit(const char* path, char* folder, char* name)
{
    const char* slash = strrchr(path, '/');
    if (!slash) {
        put(name, path, strlen(path));
        put(folder, path, 0);
        return;
    }
    put(name, slash + 1, strlen(slash + 1));
    put(folder, path, static_cast<size_t>(slash - path));
}

void v_fnsplit(const char* path, char* folder, char* base, char* extension)
{
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    // Only a '.' inside the name starts an extension.
    const char* dot = strrchr(name, '.');
    size_t base_length = dot ? static_cast<size_t>(dot - name) : strlen(name);
    if (dot)
        put(extension, dot + 1, strlen(dot + 1));
    else
        put(extension, name, 0);
    put(base, name, base_length);
    put(folder, path, slash ? static_cast<size_t>(slash - path) : 0);
}

void v_remove_slash(char* text)
{
    size_t length = strlen(text);
    if (length != 0 && (text[length - 1] == '/' || text[length - 1] == '\\'))
        text[length - 1] = 0;
}

}  // namespace morva

// paths on strings: splitting, composing and changing paths and extensions
#include "mvcore/strings/v_path.h"

namespace morva {

namespace {

// Splits and rebuilds paths purely as text, without touching the file system. Two scans, for the
// last separator and for the extension's dot, give the positions from which the splitting,
// replacing and resolving functions cut their parts. Results are mostly built in a local string
// and copied out last, so an output may be the same object as an input. NONE serves both as "not
// found" and, when passed as a count, as "up to the end".
constexpr unsigned NONE = ~0u;

bool is_separator(char c)
{
    return c == '/' || c == '\\';
}

unsigned last_separator(const char* text)
{
    unsigned found = NONE;
    for (unsigned i = 0; text[i] != 0; ++i) {
        if (is_separator(text[i]))
            found = i;
    }
    return found;
}

// Position of the extension's '.' (the last one after the last separator), or NONE.
unsigned extension_start(const char* text)
{
    unsigned separator = last_separator(text);
    const char* dot = strrchr(text, '.');
    if (!dot)
        return NONE;
    unsigned position = static_cast<unsigned>(dot - text);
    // A dot before the last separator belongs to a folder: "a.b/c" has its dot at 1 and its
    // separator at 3, so there is no extension.
    if (separator != NONE && position < separator)
        return NONE;
    return position;
}

// Stores count characters of text from position first; a count of 0 empties the output.
void set(mstring_t* out, const char* text, unsigned first, unsigned count)
{
    if (out)
        out->copy(string(text), 0, first, count);
}

}  // namespace

mstring_t* v_dos2unix(mstring_t* out, const string& source)
{
    if (source.is_empty())
        return out;
    out->copy(source);
    out->replace('\\', '/', 0);
    return out;
}

void v_dos2unix_path(mstring_t* path)
{
    path->replace('\\', '/', 0);
}

void v_unix2dos_path(mstring_t* path)
{
    path->replace('/', '\\', 0);
}

void v_fnsplit(const string& path, mstring_t* folder, mstring_t* name)
{
    // Outputs may be the path itself: split a private copy.
    string_dyn_t<> copy(path);
    const char* text = copy.c_str();
    unsigned separator = last_separator(text);
    // Both "a" and "/a" give an empty folder, so v_fncompose turns either back into "/a".
    if (separator == NONE) {
        set(name, text, 0, NONE);
        set(folder, text, 0, 0);
        return;
    }
    set(name, text, separator + 1, NONE);
    set(folder, text, 0, separator);
}

void v_fnsplit(const string& path, mstring_t* folder, mstring_t* base, mstring_t* extension)
{
    string_dyn_t<> copy(path);
    const char* text = copy.c_str();
    unsigned separator = last_separator(text);
    unsigned dot = extension_start(text);
    // For "dir/a.b.c" the name starts at 4 and the dot is at 7, so the base is the 3 characters
    // "a.b" and the extension is ".c".
    unsigned name_start = separator == NONE ? 0 : separator + 1;
    // Applies to a path like ".cfg". With a folder, "dir/.cfg" takes the last branch instead and
    // gives an empty base and the extension ".cfg".
    if (separator == NONE && dot == 0) {
        set(base, text, 0, NONE);
        set(extension, text, 0, NONE);
    } else if (dot == NONE) {
        set(base, text, name_start, NONE);
        set(extension, text, 0, 0);
    } else {
        set(base, text, name_start, dot - name_start);
        set(extension, text, dot, NONE);
    }
    set(folder, text, 0, separator == NONE ? 0 : separator);
}

bool v_fncompose(mstring_t* out, const string& folder, const string& name)
{
    unsigned length = folder.length();
    bool joined = length != 0 && is_separator(folder[length - 1]);
    string_dyn_t<> result;
    // Formatting into a local string keeps folder and name intact until both are read, even if out
    // is one of them.
    result.printf(joined ? "%s%s" : "%s/%s", folder.c_str(), name.c_str());
    return out->copy(result);
}

bool v_fncompose(mstring_t* out, const string& folder, const string& base, const string& extension)
{
    string_dyn_t<> result;
    if (!v_fncompose(&result, folder, base))
        return false;
    // An empty extension adds nothing, not even a dot. The failure returns up to here leave out
    // untouched, since only the final copy writes to it.
    if (!extension.is_empty()) {
        if (extension[0] != '.' && !result.append('.'))
            return false;
        if (!result.append(extension))
            return false;
    }
    return out->copy(result);
}

void v_remove_slash(mstring_t* path)
{
    unsigned length = path->length();
    // Just one separator goes, so "a//" becomes "a/" and "/" becomes empty.
    if (length != 0 && is_separator((*path)[length - 1]))
        (*path)[length - 1] = 0;
}

bool v_get_extension(const string& path, mstring_t* out)
{
    unsigned dot = extension_start(path.c_str());
    if (dot == NONE)
        return out->copy(string::EMPTY);
    string_dyn_t<> copy(path);
    return out->copy(copy, 0, dot, NONE);
}

bool v_check_extension(const string& path, const string& extension)
{
    unsigned length = path.length();
    unsigned tail = extension.length();
    // Without this test the unsigned subtraction below would wrap.
    if (tail > length)
        return false;
    // Compares plain text and requires no dot: "xtga" matches "tga", and an empty extension
    // matches every path.
    return strcmp(path.c_str() + length - tail, extension.c_str()) == 0;
}

bool v_change_extension(mstring_t* path, const string& extension)
{
    unsigned dot = extension_start(path->c_str());
    // The new text is written from here on: "a/b.txt" with ".dds" is cut at 3 and becomes
    // "a/b.dds". Without a dot this is the end of the path, so the extension is appended.
    unsigned at = dot == NONE ? path->length() : dot;
    string_dyn_t<> copy(extension);
    return path->copy(copy, at, 0, NONE);
}

bool v_change_filename(mstring_t* path, const string& name)
{
    unsigned separator = last_separator(path->c_str());
    unsigned at = separator == NONE ? 0 : separator + 1;
    // The copy keeps the new name intact if it is the path itself.
    string_dyn_t<> copy(name);
    return path->copy(copy, at, 0, NONE);
}

bool v_absolutize_filename(mstring_t* out, const string& name, const string& base)
{
    string_dyn_t<> result;
    if (!is_separator(name[0])) {
        unsigned separator = last_separator(base.c_str());
        // The count includes the separator: base "a/b.mtl" contributes "a/", so "c.dds" becomes
        // "a/c.dds". A base without a separator contributes nothing.
        if (separator != NONE && !result.copy(base, 0, 0, separator + 1))
            return false;
    }
    if (!result.append(name))
        return false;
    return out->copy(result);
}

}  // namespace morva

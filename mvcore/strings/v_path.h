// paths: splitting, composing and changing paths and extensions, on strings and buffers
#pragma once
#include "mvcore/strings/string.h"
#include "mvcore/strings/v_chars.h"

namespace morva {

// String forms: '/' and '\\' both separate; the last separator is the last of either.
// An absent output (null) is skipped.

// Copies source into out with every '\\' turned into '/'; an empty source leaves out
// untouched. Returns out.
mstring_t* v_dos2unix(mstring_t* out, const string& source);
void v_dos2unix_path(mstring_t* path);
void v_unix2dos_path(mstring_t* path);
// name = after the last separator (the whole path without one); folder = before it.
void v_fnsplit(const string& path, mstring_t* folder, mstring_t* name);
// As above, the name split at its last '.' into base and extension (with the '.').
// Without a separator a leading '.' makes base and extension both the whole path.
void v_fnsplit(const string& path, mstring_t* folder, mstring_t* base, mstring_t* extension);
// folder + '/' + name ("/" + name for an empty folder, no second separator when the
// folder ends in one).
bool v_fncompose(mstring_t* out, const string& folder, const string& name);
// As above with base and extension; a '.' is put before an extension that lacks one.
bool v_fncompose(mstring_t* out, const string& folder, const string& base, const string& extension);
// Removes one trailing '/' or '\\'.
void v_remove_slash(mstring_t* path);
// The extension with its '.', or empty.
bool v_get_extension(const string& path, mstring_t* out);
// True when path ends with extension (case-sensitive).
bool v_check_extension(const string& path, const string& extension);
// Replaces the extension (from its '.') or appends one; extension carries its own '.'.
bool v_change_extension(mstring_t* path, const string& extension);
// Replaces everything after the last separator (the whole path without one).
bool v_change_filename(mstring_t* path, const string& name);
// A name starting with a separator as it is; otherwise base's folder (up to and
// including its last separator) followed by name.
bool v_absolutize_filename(mstring_t* out, const string& name, const string& base);

// Buffer forms: '/' separates (v_remove_slash also takes '\\'); outputs must be large
// enough for their part.

char* v_dos2unix(char* out, const char* source);
void v_dos2unix_path(char* path);
void v_unix2dos_path(char* path);
// name = after the last '/', folder = before it (empty, with the whole path as name,
// when there is no '/').
void v_fnsplit(const char* path, char* folder, char* name);
// extension = after the last '.' of the name, without the '.'; base = the name up to it;
// folder = before the last '/'. Any output may be null.
void v_fnsplit(const char* path, char* folder, char* base, char* extension);
void v_remove_slash(char* text);

}  // namespace morva

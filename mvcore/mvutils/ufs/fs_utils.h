// file utilities: copying files, text files as lines, finding files by extension, writing a file whole or not at all
#pragma once

#include "mvcore/auto_ptr.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

using fs_text_lines_t = array_dyn_t<string_dyn_t<default_mstring_allocator_t>>;

// Copies the whole source over the start of the destination in pieces of at most 4096
// bytes; both files end at position 0. The destination is not truncated: bytes beyond
// the copied length stay. Failures are reported.
bool fs_copy(file_t* dest, file_t* src);
// Copies one union file to another (created), both closed before returning.
bool ufs_copy(const string& dest, const string& src);

// The lines of the file from its position on: any run of carriage returns and line
// feeds separates two lines, so empty lines vanish; a zero byte ends the text. A new
// array owned by the caller, or null when the file cannot be read.
fs_text_lines_t* fs_read_text_file(file_t& file);
// Writes every line followed by a single line feed.
void fs_write_text_file(file_t& file, const fs_text_lines_t& lines);

// The files under the folder whose names end with the extension (exactly, case
// included; an empty extension matches all), with full names, in listing order; with
// recursive set, a sub-folder's files come where the sub-folder is met. Never null.
auto_ptr_t<fs_dirlist_t>::ret_t fs_match_files(const string& folder, fs_realm_t realm, const string& extension,
                                                bool recursive);

// Writes a file whole or not at all: write(file_t&) fills a file created under the path
// with ".tmp" added, which replaces the file at the path only when the writer answered true
// and the file closed; otherwise the temporary file is removed and the file at the path
// stays as it was. False when the path is too long, the file could not be created or
// renamed, or the writing failed; the caller says what was lost.
template <class Writer>
bool fs_write_whole(const string& path, fs_realm_t realm, Writer&& write)
{
    string_dyn_t<> temporary;
    if (!temporary.printf("%s.tmp", path.c_str()))
        return false;
    bool ok = false;
    if (auto_ptr_t<file_t> file = fs_create(temporary, realm)) {
        ok = write(*file);
        ok = file->close() && ok;
    }
    if (ok && fs_rename(temporary, path, realm))
        return true;
    fs_remove(temporary, realm);
    return false;
}

}  // namespace morva

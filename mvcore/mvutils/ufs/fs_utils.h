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
// Copies one union file to another, written whole (a link standing at the destination is
// replaced, never written through); both closed before returning.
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

// A file written whole or not at all, the one way the engine replaces a file a person
// would miss. open makes the temporary file beside the target, in its own folder so that
// the rename stays on one device, under a name no one can guess ahead, created
// exclusively and never through a link; the caller writes it through file(). finish
// flushes the data to the storage and closes it; commit renames it over the target in
// one step (a link standing at the target is replaced, what it points to is left alone;
// the new file keeps the old file's permission bits) and flushes the folder. Until
// commit the target is untouched, and a writer discarded or destroyed before commit
// removes its temporary file. Every failure is reported with the target's name.
// Several files that belong together are all finished before any is committed.
class fs_whole_file_t {
public:
    fs_whole_file_t() {}
    ~fs_whole_file_t() { discard(); }

    bool open(const string& path, fs_realm_t realm);
    // The temporary file while it is open, else null.
    file_t* file() const { return m_file.get(); }
    bool finish();
    bool commit();
    // Removes the temporary file unless it was committed; the target stays as it was.
    void discard();
    const string& get_path() const { return m_path; }

    fs_whole_file_t(const fs_whole_file_t&) = delete;
    fs_whole_file_t& operator=(const fs_whole_file_t&) = delete;

private:
    enum state_t { STATE_NONE, STATE_OPEN, STATE_FINISHED, STATE_COMMITTED };
    string_dyn_t<> m_path;
    string_dyn_t<> m_temporary;
    fs_realm_t m_realm = FS_REALM_NONE;
    auto_ptr_t<file_t> m_file;
    state_t m_state = STATE_NONE;
};

// The report of a whole-file write that failed: "[fs] '<path>' <what>; it stays as it was."
void fs_whole_file_failed(const string& path, const char* what);

// Writes the file at path whole or not at all through fs_whole_file_t: write(file_t&)
// fills the temporary file, which replaces the file at the path only when the writer
// answered true and the data reached the storage. False, reported with the path,
// otherwise; the file at the path then stays as it was.
template <class Writer>
bool fs_write_whole(const string& path, fs_realm_t realm, Writer&& write)
{
    fs_whole_file_t whole;
    if (!whole.open(path, realm))
        return false;
    if (!write(*whole.file())) {
        fs_whole_file_failed(path, "could not be written whole");
        return false;
    }
    return whole.finish() && whole.commit();
}

}  // namespace morva

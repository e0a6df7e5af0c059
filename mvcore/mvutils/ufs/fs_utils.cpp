// file utilities: copying files, text files as lines, finding files by extension
#include "mvcore/mvutils/ufs/fs_utils.h"

#include "mvcore/strings/v_path.h"
#include "platform/sys/sys_files.h"

namespace morva {

namespace {

// Copies files in fixed pieces, splits text into lines, gathers files by extension and replaces
// files through a temporary one. ufs_copy joins the first and last of these: fs_write_whole opens
// an fs_whole_file_t, and fs_copy fills its temporary file as the writer. That class moves from
// none to open, finished and committed, and finish and commit refuse to run unless the step before
// them succeeded. A failure at either step discards the temporary file and leaves the target
// alone.
constexpr uint32_t COPY_PIECE = 4096;
// A temporary file is "<target>.tmp-" and this many random letters and digits; a name
// already taken (by anything, a planted link too) is passed over for a fresh one.
constexpr size_t TEMPORARY_NAME_LETTERS = 8;
// Bounds the search for a free name, so a folder where nothing can be created ends in a reported
// failure instead of an endless loop.
constexpr unsigned TEMPORARY_NAME_TRIES = 16;

// Every level of the recursion appends to the one result list, which keeps a sub-folder's files at
// the place where the sub-folder was met. The listing must give full names, since an entry's name
// is used as the next folder to read.
void match_into(fs_dirlist_t* result, const string& folder, fs_realm_t realm, const string& extension,
                bool recursive)
{
    auto_ptr_t<fs_dirlist_t> listing = fs_read_dir(folder, true, realm);
    // A folder that cannot be listed adds nothing, so the caller gets a shorter or empty list and
    // no error.
    if (!listing)
        return;
    for (const fs_direntry_t& entry : *listing) {
        if (entry.type == FS_TYPE_FILE) {
            if (extension.is_empty() || v_check_extension(entry.name, extension))
                result->append(entry);
        } else if (entry.type == FS_TYPE_DIRECTORY && recursive) {
            match_into(result, entry.name, realm, extension, recursive);
        }
    }
}

}  // namespace

bool fs_copy(file_t* dest, file_t* src)
{
    src->seek(0, FS_SEEK_SET);
    dest->seek(0, FS_SEEK_SET);
    uint64_t left = src->size();
    uint8_t buffer[COPY_PIECE];
    while (left > 0) {
        // The last piece is cut to what is left: 10000 bytes go as 4096, 4096 and 1808.
        const uint32_t piece = left < COPY_PIECE ? static_cast<uint32_t>(left) : COPY_PIECE;
        if (!src->read(buffer, piece)) {
            error("[ufs_copy] error reading source file %s", src->get_path().c_str());
            return false;
        }
        if (!dest->write(buffer, piece)) {
            error("[ufs_copy] error writing dest file %s", dest->get_path().c_str());
            return false;
        }
        left -= piece;
    }
    src->seek(0, FS_SEEK_SET);
    dest->seek(0, FS_SEEK_SET);
    return true;
}

bool ufs_copy(const string& dest, const string& src)
{
    auto_ptr_t<file_t> source = fs_open(src, FS_REALM_UFS);
    if (!source) {
        error("[ufs_copy] Cannot open %s.", src.c_str());
        return false;
    }
    // The source is opened first, so a missing source fails before any temporary file is made.
    if (!fs_write_whole(dest, FS_REALM_UFS, [&](file_t& target) { return fs_copy(&target, source.get()); })) {
        error("[ufs_copy] Cannot create copy of %s.", src.c_str());
        return false;
    }
    return true;
}

void fs_whole_file_failed(const string& path, const char* what)
{
    error("[fs] '%s' %s; it stays as it was.", path.c_str(), what);
}

bool fs_whole_file_t::open(const string& path, fs_realm_t realm)
{
    // Must come before the members are overwritten: an earlier uncommitted temporary file is
    // removed by its old name in its old realm.
    discard();
    m_realm = realm;
    if (!m_path.copy(path)) {
        fs_whole_file_failed(path, "has no room for its name");
        return false;
    }
    // Any other realm gives no root, so the loop is skipped and the open fails with a report.
    fs_device_t* root = realm == FS_REALM_UFS ? ufs_root() : realm == FS_REALM_SYSTEM ? sysfs_root() : nullptr;
    for (unsigned attempt = 0; root && attempt < TEMPORARY_NAME_TRIES; ++attempt) {
        char letters[TEMPORARY_NAME_LETTERS + 1];
        plat::sys_random_name(letters, TEMPORARY_NAME_LETTERS);
        letters[TEMPORARY_NAME_LETTERS] = 0;
        if (!m_temporary.printf("%s.tmp-%s", path.c_str(), letters))
            break;
        // A null result means the name was taken or the file could not be made; either way the
        // next attempt draws new letters.
        if (file_t* made = root->create_new(m_temporary)) {
            made->set_fs_realm(realm);
            m_file.reset(made);
            m_state = STATE_OPEN;
            return true;
        }
    }
    m_temporary.copy(string::EMPTY);
    fs_whole_file_failed(path, "could not get a temporary file beside it");
    return false;
}

bool fs_whole_file_t::finish()
{
    if (m_state != STATE_OPEN)
        return false;
    // Both calls run even when the sync fails, and the file object is released before discard
    // removes the file by name.
    const bool synced = m_file->sync();
    const bool closed = m_file->close();
    m_file.reset();
    if (!synced || !closed) {
        fs_whole_file_failed(m_path, "could not be flushed to the storage");
        discard();
        return false;
    }
    m_state = STATE_FINISHED;
    return true;
}

bool fs_whole_file_t::commit()
{
    if (m_state != STATE_FINISHED)
        return false;
    // On failure the state is still finished, which is what lets discard remove the temporary
    // file.
    if (!fs_rename(m_temporary, m_path, m_realm)) {
        fs_whole_file_failed(m_path, "could not be replaced");
        discard();
        return false;
    }
    m_state = STATE_COMMITTED;
    return true;
}

void fs_whole_file_t::discard()
{
    // The file is let go before its name is removed. A committed file is left out of the removal
    // because its temporary name has already become the target.
    m_file.reset();
    if ((m_state == STATE_OPEN || m_state == STATE_FINISHED) && !m_temporary.is_empty())
        fs_remove(m_temporary, m_realm);
    m_state = STATE_NONE;
}

fs_text_lines_t* fs_read_text_file(file_t& file)
{
    const uint64_t size = file.size();
    // Keeps length + 1 within 32 bits: at 0xFFFFFFFF the sum would wrap to 0 and the buffer would
    // be far too small.
    if (size >= 0xFFFFFFFFull)
        return nullptr;
    const uint32_t length = static_cast<uint32_t>(size);
    char* text = new (std::nothrow) char[length + 1];
    if (!text)
        return nullptr;
    if (!file.read(text, length)) {
        delete[] text;
        return nullptr;
    }
    // This zero stops both scanning loops below, which have no other bound.
    text[length] = 0;

    fs_text_lines_t* lines = new fs_text_lines_t;
    const char* p = text;
    for (;;) {
        // Skipping the whole run of separators drops empty lines: "a\r\n\nb" gives just "a" and
        // "b".
        while (*p == '\r' || *p == '\n')
            ++p;
        if (*p == 0)
            break;
        const char* start = p;
        while (*p && *p != '\r' && *p != '\n')
            ++p;
        if (lines->resize(lines->count() + 1))
            lines->last().copy(string(start), 0, 0, static_cast<unsigned>(p - start));
    }
    delete[] text;
    return lines;
}

void fs_write_text_file(file_t& file, const fs_text_lines_t& lines)
{
    for (const auto& line : lines)
        file.printf("%s\n", line.c_str());
}

auto_ptr_t<fs_dirlist_t>::ret_t fs_match_files(const string& folder, fs_realm_t realm, const string& extension,
                                                bool recursive)
{
    auto_ptr_t<fs_dirlist_t> result(new fs_dirlist_t);
    match_into(result.get(), folder, realm, extension, recursive);
    return result;
}

}  // namespace morva

// zip archive index: central directory records checked against the archive and inserted
#include "mvcore/mvutils/ufs/zip_tree.h"

#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"

#include <cstring>
#include <new>

namespace morva {

namespace {

// Turns the central directory of a zip archive into a tree of folders and files, and finds entries
// in it by path. Reading starts at the end record, walks the central records in order and inserts
// each accepted one, creating the folders on its way. Damage that makes the walk unreliable ends
// the read with false, while a record that is merely unusable is logged and skipped. Entries
// inserted before a failure stay in the tree, so the result of the read must be checked before
// lookups are trusted.
const uint32_t end_signature = 0x06054b50;
const uint32_t central_signature = 0x02014b50;
const unsigned end_size = 22;
// The fixed part of a central record; the name, extra field and comment follow it with lengths of
// their own.
const unsigned central_size = 46;
const unsigned local_size = 30;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t get32(const uint8_t* p)
{
    // Each byte is widened before the shift, so a top byte of 0x80 or more cannot run into the
    // sign bit of an int. The bytes 50 4b 05 06 give 0x06054b50.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// Next '/'-separated component of a path from *p on; skips leading and repeated '/'.
bool next_component(const char*& p, const char*& start, unsigned& length)
{
    while (*p == '/')
        ++p;
    if (!*p)
        return false;
    // The component is not terminated: start points into the caller's path, so it is valid only
    // together with length and while that path lives.
    start = p;
    while (*p && *p != '/')
        ++p;
    length = static_cast<unsigned>(p - start);
    return true;
}

bool is_last_component(const char* p)
{
    // Trailing slashes are skipped, so in "a/b/" the component "b" already counts as the last.
    while (*p == '/')
        ++p;
    return *p == 0;
}

// Creates an entry and hands it to the parent, whose children list owns it while by_name only
// points at it. Null means that nothing was added.
zip_entry_t* new_entry(zip_folder_t* parent, const char* name, unsigned length, uint32_t type, uint64_t offset,
                       uint32_t size)
{
    zip_entry_t* e = new (std::nothrow) zip_entry_t;
    if (!e)
        return nullptr;
    e->name.copy(string(name), 0, 0, length);
    e->type = type;
    e->offset = offset;
    e->size = size;
    // A folder entry never exists without its folder object; add_record() steps into child->folder
    // without testing it.
    if (type == 2) {
        e->folder = new (std::nothrow) zip_folder_t;
        if (!e->folder) {
            delete e;
            return nullptr;
        }
    }
    if (!parent->children.append(e)) {
        delete e;
        return nullptr;
    }
    if (!parent->by_name.put(name, length, e)) {
        // The entry is already in the owning list, so it is taken out before being deleted;
        // otherwise the parent's destructor would delete it a second time.
        parent->children.resize(parent->children.count() - 1);
        delete e;
        return nullptr;
    }
    return e;
}

}  // namespace

zip_entry_t::~zip_entry_t()
{
    // Deleting the folder deletes its children in turn, so a whole subtree goes with its top
    // entry.
    delete folder;
}

zip_folder_t::~zip_folder_t()
{
    // The index is emptied first so that it never points at deleted entries.
    by_name.clear();
    for (zip_entry_t* e : children)
        delete e;
}

zip_tree_t::zip_tree_t()
{
    m_root.type = 2;
    // A constructor cannot return a failure, so a null folder is left for add_record() and
    // lookup() to test.
    m_root.folder = new (std::nothrow) zip_folder_t;
}

// Inserts one record and creates missing parents as folders with offset and size 0. For
// "data/maps/a.bin" in an empty tree it adds the folders "data" and "maps", then the file. True
// means that the record counts towards the checksum.
bool zip_tree_t::add_record(const char* path, uint32_t number, const string& archive_name, uint64_t offset,
                            uint32_t size, bool folder)
{
    zip_folder_t* node = m_root.folder;
    const char* p = path;
    const char* name;
    unsigned length;
    if (!node)
        return false;
    // A name without components adds nothing.
    while (next_component(p, name, length)) {
        const bool last = is_last_component(p);
        zip_entry_t* child = node->find(name, length);
        if (!child) {
            child = last ? new_entry(node, name, length, folder ? 2 : 1, offset, size)
                         : new_entry(node, name, length, 2, 0, 0);
            if (!child) {
                error("[zipfs] Out of memory adding record #%u - %s, from file '%s'.", number, path,
                      archive_name.c_str());
                return false;
            }
            if (last)
                return true;
        } else if (last) {
            // The first record of a path wins; a later one (an explicit folder record after
            // its implicit folder, a duplicate) changes nothing but still counts as accepted.
            return true;
        }
        // If "a" is already a file, "a/b" has no folder to go into. The earlier file is kept and
        // the new record dropped.
        if (child->type != 2) {
            error("[zipfs] Record #%u - %s runs through the file '%.*s', dropped, in file '%s'.", number, path,
                  static_cast<int>(length), name, archive_name.c_str());
            return false;
        }
        node = child->folder;
    }
    // Reached only by a path without components, because the last component always returns from
    // inside the loop.
    return false;
}

bool zip_tree_t::read(file_t& archive, const string& archive_name)
{
    const char* archive_text = archive_name.c_str();
    const uint64_t file_size = archive.size();
    // At least one byte must come before the end record, so an archive made of the end record
    // alone is refused too.
    if (file_size < end_size + 1) {
        error("[zipfs] Too short file '%s'.", archive_text);
        return false;
    }
    const uint64_t end_offset = file_size - end_size;
    uint8_t end[end_size];
    if (!archive.block_read(end, end_size, end_offset)) {
        error("[zipfs] Failed to read zip_central_dir_end from file '%s'.", archive_text);
        return false;
    }
    // The end record is expected in the very last 22 bytes; an archive with a comment behind it
    // fails here.
    if (get32(end) != end_signature) {
        error("[zipfs] Invalid end signature in file '%s'.", archive_text);
        return false;
    }
    const uint32_t count = get16(end + 10);
    if (count > ZIP_MAX_ENTRIES) {
        error("[zipfs] The number of files (%u) in file '%s' exceeded limits (%u).", count, archive_text,
              ZIP_MAX_ENTRIES);
        return false;
    }
    const uint64_t directory = get32(end + 16);
    // Equality is allowed: a directory without records may begin right where the end record does.
    if (directory > end_offset) {
        error("[zipfs] Invalid central directory offset in file '%s'.", archive_text);
        return false;
    }

    // Records are read one after the other; every length is checked against the end of
    // the central directory (the start of the end record) before it is used.
    uint64_t cursor = directory;
    uint8_t record[central_size];
    char name[256];
    m_checksum = 0;
    for (uint32_t i = 0; i < count; ++i) {
        // The sums are made in 64 bits from 16-bit and 32-bit fields, so they cannot wrap round
        // and slip past the comparison.
        if (cursor + central_size > end_offset || !archive.block_read(record, central_size, cursor)) {
            error("[zipfs] Error reading central directory record #%u from file '%s'.", i, archive_text);
            return false;
        }
        cursor += central_size;
        if (get32(record) != central_signature) {
            error("[zipfs] Central directory record #%u signature does not mismatch, in file '%s'.", i, archive_text);
            return false;
        }
        const uint16_t method = get16(record + 10);
        const uint32_t crc = get32(record + 16);
        const uint32_t size = get32(record + 24);
        const uint16_t name_length = get16(record + 28);
        const uint16_t extra_length = get16(record + 30);
        const uint16_t comment_length = get16(record + 32);
        const uint32_t attributes = get32(record + 38);
        const uint64_t local_offset = get32(record + 42);
        if (name_length == 0) {
            error("[zipfs] Central directory record #%u has malformed name, in file '%s'.", i, archive_text);
            return false;
        }
        // The longest accepted name has 254 bytes, which leaves room in the buffer for the
        // terminator written below.
        if (name_length >= 255) {
            error("[zipfs] Central directory record #%u has too long name, in file '%s'.", i, archive_text);
            return false;
        }
        if (cursor + name_length > end_offset || !archive.block_read(name, name_length, cursor)) {
            error("[zipfs] Error reading name for record #%u from file '%s'.", i, archive_text);
            return false;
        }
        name[name_length] = 0;
        cursor += name_length;
        if (cursor + extra_length + comment_length > end_offset) {
            error("[zipfs] Failed to skip extra_field and comment for record #%u - %s, from file '%s'.", i, name,
                  archive_text);
            return false;
        }
        // From here on the cursor stands at the next record, so the checks below can drop this one
        // with continue without losing the place.
        cursor += extra_length + comment_length;

        if (method != 0) {
            error("[zipfs] Unsupported compression method used: %hu for record #%u - %s, from file '%s'.", method, i,
                  name, archive_text);
            continue;
        }
        // A zero byte inside the name would end it early for the string functions and insert the
        // record under a shorter path.
        if (memchr(name, 0, name_length)) {
            error("[zipfs] Central directory record #%u has malformed name, in file '%s'.", i, archive_text);
            continue;
        }
        const bool folder = (attributes & 0x10) != 0;
        if (folder) {
            name[name_length - 1] = 0;  // the trailing '/'
        } else if (local_offset + local_size + size > directory) {
            // A file's local header and data lie before the central directory.
            error("[zipfs] Record #%u - %s lies outside the archive data, in file '%s'.", i, name, archive_text);
            continue;
        }
        // XOR makes the checksum independent of the order of records: 0x0f and 0xf0 give 0xff
        // either way. Skipped records leave no trace in it, while an accepted duplicate is counted
        // again.
        if (add_record(name, i, archive_name, folder ? 0 : local_offset, folder ? 0 : size, folder))
            m_checksum ^= crc;
    }
    message("[zipfs] %s successfully mounted [crc_%#x]", archive_text, m_checksum);
    return true;
}

// Walks down from the root one component at a time; an empty path or "/" gives the root itself.
// The returned entry belongs to the tree.
const zip_entry_t* zip_tree_t::lookup(const string& path) const
{
    const zip_entry_t* entry = &m_root;
    const char* p = path.c_str();
    const char* name;
    unsigned length;
    while (next_component(p, name, length)) {
        if (entry->type != 2 || !entry->folder)
            return entry;
        const zip_entry_t* child = entry->folder->find(name, length);
        if (!child)
            return nullptr;
        if (child->type == 1)
            return child;  // a file answers even when more components follow
        entry = child;
    }
    return entry;
}

}  // namespace morva

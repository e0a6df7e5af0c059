// zip archive index: the folder tree built from a stored zip's central directory
#pragma once
#include <cstdint>

#include "mvcore/collections/arrays/array.h"
#include "mvcore/collections/hash/vhash.h"
#include "mvcore/strings/string.h"

namespace morva {

class file_t;
struct zip_folder_t;

// A file or folder of an archive. Folders own their folder node.
struct zip_entry_t {
    uint64_t offset = 0;  // local header of a file; 0 for folders
    uint32_t size = 0;
    uint32_t type = 0;  // 1 file, 2 folder
    string_dyn_t<> name;  // last path component
    zip_folder_t* folder = nullptr;

    zip_entry_t() {}
    ~zip_entry_t();
    zip_entry_t(const zip_entry_t&) = delete;
    zip_entry_t& operator=(const zip_entry_t&) = delete;
};

// The children of a folder, owned in the order they were added and indexed by name
// (byte for byte, so lookups are case-sensitive).
struct zip_folder_t {
    array_dyn_t<zip_entry_t*> children;
    vptrhash_t by_name;

    ~zip_folder_t();
    zip_entry_t* find(const char* name, unsigned length) const
    {
        return static_cast<zip_entry_t*>(by_name.find(name, length));
    }
};

// Entry limit of one archive.
constexpr uint32_t ZIP_MAX_ENTRIES = 40000;

// The in-memory tree of an archive.
class zip_tree_t {
public:
    zip_tree_t();
    ~zip_tree_t() {}
    zip_tree_t(const zip_tree_t&) = delete;
    zip_tree_t& operator=(const zip_tree_t&) = delete;

    // Reads the central directory of the archive (named `name` in messages). Only stored
    // records are accepted; every failure is reported. The checksum is the XOR of the
    // CRC-32 fields of the accepted records.
    bool read(file_t& archive, const string& name);

    // The entry of a '/'-separated path: the root for an empty path, a file as soon as
    // the walk meets one (later components are ignored), else the last folder; none when
    // a component is missing.
    const zip_entry_t* lookup(const string& path) const;

    uint32_t get_checksum() const { return m_checksum; }
    const zip_entry_t& root() const { return m_root; }

private:
    // Adds one record under its path; false when it was refused (reported), true when it
    // was added or lost to an earlier record of the same path.
    bool add_record(const char* path, uint32_t number, const string& archive_name, uint64_t offset, uint32_t size,
                    bool folder);

    zip_entry_t m_root;
    uint32_t m_checksum = 0;
};

}  // namespace morva

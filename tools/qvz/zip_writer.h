// stored zip writer: builds .qvz archives from records or from a folder tree
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace morva::qvz {

// One record of an archive to write. Files are stored as they are; a folder record gets
// a trailing '/' and the MS-DOS directory bit. `method` and `crc_override` exist so
// tests can describe records the engine must refuse.
struct zip_record_t {
    std::string name;
    std::string data;
    bool folder = false;
    uint16_t method = 0;
    bool has_crc_override = false;
    uint32_t crc_override = 0;
};

// The archive's bytes: local headers with data, central directory, end record (no
// comment). False, with a reason, when a name or the archive does not fit the format.
bool build_zip(const std::vector<zip_record_t>& records, std::string* bytes, std::string* reason);

// Collects the files and folders under a native folder, sorted by name at every level,
// with '/'-separated names relative to it. Hidden entries (names starting with '.') are
// left out. False, with a reason, when the folder cannot be read.
bool collect_folder(const std::string& folder, std::vector<zip_record_t>* records, std::string* reason);

// Collects several native folders into one sorted record list, as if they were one tree:
// a folder may appear in several, a file only in one. False, with a reason naming the
// path and both folders, when two folders hold the same file.
bool collect_folders(const std::vector<std::string>& folders, std::vector<zip_record_t>* records, std::string* reason);

// Writes bytes to a native file through a temporary name renamed over the target.
bool write_file(const std::string& path, const std::string& bytes, std::string* reason);

}  // namespace morva::qvz

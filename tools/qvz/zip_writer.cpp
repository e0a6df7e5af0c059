// stored zip writer: little-endian records of the zip format, folder walking, atomic write
#include "tools/qvz/zip_writer.h"

#include "mvcore/checksum/checksum.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

#include <algorithm>
#include <map>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>

namespace morva::qvz {

namespace {

// 1980-01-01 00:00, so archives built from the same files are byte-identical.
const uint16_t dos_time = 0;
// A DOS date packs the years since 1980 above bit 9, the month above bit 5 and the day in the low
// five bits. Month and day count from 1, so the value is 33 and not 0.
const uint16_t dos_date = (0 << 9) | (1 << 5) | 1;
// The limit includes the '/' that build_zip adds to a folder, so a folder's own name may take 253
// bytes.
const uint32_t max_name = 254;

// Writes the low byte first whatever the byte order of the host: 0x0403 becomes 03 04. Bits above
// the sixteenth are dropped, so callers check their ranges first.
void put16(std::string& s, uint32_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void put32(std::string& s, uint32_t v)
{
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// Goes depth first: a folder's record comes before the records of its content. `native` is the
// path on disk, `prefix` the name inside the archive. On failure the records appended so far stay
// in the list.
bool walk(const std::string& native, const std::string& prefix, std::vector<zip_record_t>* records,
          std::string* reason, int depth)
{
    if (depth > 64) {
        *reason = "folder tree too deep at " + native;
        return false;
    }
    DIR* d = opendir(native.c_str());
    if (!d) {
        *reason = "cannot read folder " + native;
        return false;
    }
    // The names are gathered and the handle closed before any recursion, so a deep tree holds one
    // folder open at a time.
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        // This also drops "." and "..", which would send the recursion round in circles.
        if (e->d_name[0] != '.')
            names.push_back(e->d_name);
    }
    closedir(d);
    // readdir gives names in no fixed order; sorting makes the archive independent of the file
    // system.
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = native + "/" + n;
        const std::string name = prefix.empty() ? n : prefix + "/" + n;
        struct stat st;
        // lstat does not follow links, so a link to a parent folder is skipped and not walked.
        if (lstat(path.c_str(), &st) != 0) {
            *reason = "cannot stat " + path;
            return false;
        }
        if (S_ISDIR(st.st_mode)) {
            zip_record_t r;
            r.name = name;
            r.folder = true;
            records->push_back(r);
            if (!walk(path, name, records, reason, depth + 1))
                return false;
        } else if (S_ISREG(st.st_mode)) {
            FILE* f = std::fopen(path.c_str(), "rb");
            if (!f) {
                *reason = "cannot open " + path;
                return false;
            }
            zip_record_t r;
            r.name = name;
            // The size comes from the lstat above. A file that has shrunk since then gives a short
            // read and fails below; an empty one skips the read.
            r.data.resize(static_cast<size_t>(st.st_size));
            const size_t got = r.data.empty() ? 0 : std::fread(r.data.data(), 1, r.data.size(), f);
            std::fclose(f);
            if (got != r.data.size()) {
                *reason = "cannot read " + path;
                return false;
            }
            records->push_back(std::move(r));
        }
        // Links and special files are not packed.
    }
    return true;
}

}  // namespace

// Fills two buffers in step: `out` takes each local header with its data, `central` the matching
// directory entry. They are joined at the end, and *bytes is assigned only on success.
bool build_zip(const std::vector<zip_record_t>& records, std::string* bytes, std::string* reason)
{
    std::string out, central;
    for (const zip_record_t& r : records) {
        const std::string name = r.folder ? r.name + "/" : r.name;
        if (name.empty() || name.size() > max_name) {
            *reason = "record name empty or longer than 254 bytes: " + r.name;
            return false;
        }
        // Sizes and offsets are 32-bit fields, so both are checked before the casts below;
        // out.size() is where this record will start.
        if (r.data.size() > 0xFFFFFFFFu || out.size() > 0xFFFFFFFFu) {
            *reason = "archive larger than 4 GiB";
            return false;
        }
        const uint32_t size = static_cast<uint32_t>(r.data.size());
        const uint32_t crc = r.has_crc_override ? r.crc_override : crc32(r.data.data(), size);
        const uint32_t offset = static_cast<uint32_t>(out.size());

        put32(out, 0x04034b50);
        put16(out, 10);  // version needed
        put16(out, 0);   // flags
        put16(out, r.method);
        put16(out, dos_time);
        put16(out, dos_date);
        put32(out, crc);
        put32(out, size);  // compressed size: stored data
        put32(out, size);
        put16(out, static_cast<uint32_t>(name.size()));
        put16(out, 0);  // extra field
        out += name;
        out += r.data;

        // The directory entry repeats the local header's values and adds the offset. A local
        // header is 30 bytes plus the name, so after a first record "a" with 3 bytes of data the
        // second one has offset 34.
        put32(central, 0x02014b50);
        put16(central, 20);  // version made by
        put16(central, 10);  // version needed
        put16(central, 0);
        put16(central, r.method);
        put16(central, dos_time);
        put16(central, dos_date);
        put32(central, crc);
        put32(central, size);
        put32(central, size);
        put16(central, static_cast<uint32_t>(name.size()));
        put16(central, 0);  // extra field
        put16(central, 0);  // comment
        put16(central, 0);  // disk number
        put16(central, 0);  // internal attributes
        put32(central, r.folder ? 0x10 : 0x20);
        put32(central, offset);
        central += name;
    }
    // The end record counts records in 16 bits. Limiting the sum of both buffers also keeps the
    // directory's own offset and size within 32 bits.
    if (records.size() > 0xFFFF || out.size() + central.size() > 0xFFFFFFFFu) {
        *reason = "too many records or archive larger than 4 GiB";
        return false;
    }
    const uint32_t central_offset = static_cast<uint32_t>(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive; with a single disk they
    // are equal.
    put16(out, static_cast<uint32_t>(records.size()));
    put16(out, static_cast<uint32_t>(records.size()));
    put32(out, static_cast<uint32_t>(central.size()));
    put32(out, central_offset);
    put16(out, 0);  // comment length
    *bytes = std::move(out);
    return true;
}

// Trailing slashes are cut so that joined paths have single ones: "data//" becomes "data", while
// "/" stays.
bool collect_folder(const std::string& folder, std::vector<zip_record_t>* records, std::string* reason)
{
    std::string root = folder;
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    return walk(root, "", records, reason, 0);
}

bool collect_folders(const std::vector<std::string>& folders, std::vector<zip_record_t>* records, std::string* reason)
{
    // Maps a name to its record and the index of the folder it came from, which the error text
    // needs. The order is that of whole names, so "a-b" comes before "a/x", but a folder still
    // precedes its content because its name is a prefix of theirs.
    std::map<std::string, std::pair<zip_record_t, size_t>> merged;
    for (size_t f = 0; f < folders.size(); ++f) {
        std::vector<zip_record_t> one;
        if (!collect_folder(folders[f], &one, reason))
            return false;
        for (zip_record_t& r : one) {
            // A copy, because the emplace below moves the record, name included, while the key is
            // still needed.
            const std::string name = r.name;
            auto found = merged.find(name);
            if (found == merged.end()) {
                // Two folders of the same name merge and the first record is kept. A file against
                // a file, or a file against a folder, is an error.
                merged.emplace(name, std::make_pair(std::move(r), f));
            } else if (!r.folder || !found->second.first.folder) {
                *reason = r.name + " is in both " + folders[found->second.second] + " and " + folders[f];
                return false;
            }
        }
    }
    // The caller's list is replaced only once the whole merge has succeeded.
    records->clear();
    for (auto& entry : merged)
        records->push_back(std::move(entry.second.first));
    return true;
}

bool write_file(const std::string& path, const std::string& bytes, std::string* reason)
{
    // A write takes a 32-bit length, so the bytes go out in pieces of 1 MiB: 2.5 MiB makes two
    // full pieces and a half one.
    constexpr size_t piece = 1u << 20;
    fs_init_roots();
    const bool written = fs_write_whole(string(path.c_str()), FS_REALM_SYSTEM, [&](file_t& file) {
        for (size_t at = 0; at < bytes.size(); at += piece)
            if (!file.write(bytes.data() + at, static_cast<uint32_t>(std::min(piece, bytes.size() - at))))
                return false;
        return true;
    });
    if (!written)
        *reason = "cannot write " + path;
    return written;
}

}  // namespace morva::qvz

// zip archive device: lookups in the archive tree and files read from the archive
#include "mvcore/mvutils/ufs/zip_device.h"

#include "mvcore/messages.h"

#include <new>

namespace morva {

namespace {

// Serves the entries of a stored archive through the index that the constructor builds. Opening a
// path looks up its entry, reads the entry's local header to find where the data begin, and checks
// that they fit in the archive. The resulting file object then reads through the device's archive,
// using pointers to the device and to an entry of its tree. Status and listings come from the
// index alone.
const unsigned local_size = 30;

// Zip numbers are little-endian; putting them together byte by byte works on any host and at any
// alignment.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// One entry opened from an archive: reads at the entry's data offset, never past its end.
class zip_file_t : public file_t {
public:
    zip_file_t(const string& path, zip_device_t* device, const zip_entry_t* entry, uint64_t data_offset)
        : file_t(path), m_device(device), m_entry(entry), m_data_offset(data_offset)
    {
    }

    void get_system_location(mstring_t* out) override { m_device->get_system_path(out, m_path); }

    bool io_read(void* buffer, uint32_t count, uint64_t position) override
    {
        // The first test keeps the subtraction from wrapping, and no sum is formed that could
        // overflow. For a size of 100 and position 90, a count of 10 passes and 11 is refused;
        // there are no short reads.
        if (position > m_entry->size || count > m_entry->size - position)
            return false;
        if (count == 0)
            return true;
        return m_device->archive().block_read(buffer, count, m_data_offset + position);
    }

    bool io_write(const void*, uint32_t, uint64_t) override { return false; }

    bool io_stat(fs_stat_t* out) override
    {
        if (out) {
            out->size = m_entry->size;
            out->type = m_entry->type;
            // The index keeps no time per entry, so each one reports the time of the archive.
            out->time = m_device->archive().time();
        }
        return true;
    }

private:
    zip_device_t* m_device;
    const zip_entry_t* m_entry;
    // Counted from the start of the archive; open() has checked that the whole entry fits behind
    // it.
    uint64_t m_data_offset;
};

}  // namespace

// Releasing empties the caller's pointer even when the device turns out invalid; the archive is
// then destroyed with the device.
zip_device_t::zip_device_t(auto_ptr_t<file_t>& archive) : fs_device_t(string::EMPTY, true), m_archive(archive.release())
{
    if (!m_archive) {
        m_valid = 0;
        return;
    }
    m_root = m_archive->get_path();
    if (!m_tree.read(*m_archive, m_archive->get_path()))
        m_valid = 0;
}

zip_device_t::~zip_device_t() {}

file_t* zip_device_t::open(const string& path)
{
    const zip_entry_t* entry = m_tree.lookup(path);
    // Type 1 is a file and type 2 a folder; folders cannot be opened.
    if (!entry || entry->type != 1)
        return nullptr;
    uint8_t local[local_size];
    if (!m_archive->block_read(local, local_size, entry->offset)) {
        error("[zipfs] failed reading local file header (%s)", path.c_str());
        return nullptr;
    }
    if (get16(local + 8) != 0) {
        error("[zipfs] local header suggests compression, while global header does not! (%s)", path.c_str());
        return nullptr;
    }
    // The name and extra field lengths come from the local header because its extra field may
    // differ from the central one. With the header at 1000, an 8-byte name and 4 extra bytes, the
    // data begin at 1000 + 30 + 8 + 4 = 1042.
    const uint64_t data_offset = entry->offset + local_size + get16(local + 26) + get16(local + 28);
    // The data must lie inside the archive; the local lengths come from the archive too.
    const uint64_t archive_size = m_archive->size();
    if (data_offset > archive_size || entry->size > archive_size - data_offset) {
        error("[zipfs] entry data lie outside the archive (%s)", path.c_str());
        return nullptr;
    }
    return new (std::nothrow) zip_file_t(path, this, entry, data_offset);
}

bool zip_device_t::stat(const string& path, fs_stat_t* out)
{
    const zip_entry_t* entry = m_tree.lookup(path);
    if (!entry)
        return false;
    if (out) {
        out->size = entry->size;
        out->type = entry->type;
        out->time = m_archive->time();
    }
    return true;
}

fs_dirlist_t* zip_device_t::read_dir(const string& path, bool full_names)
{
    const zip_entry_t* entry = m_tree.lookup(path);
    if (!entry)
        return nullptr;
    // The root is a folder by type but has no folder object if its allocation failed, hence the
    // second test.
    if (entry->type != 2 || !entry->folder) {
        error("[zipfs] error reading a non-directory entry (%s)", path.c_str());
        return nullptr;
    }
    fs_dirlist_t* list = new (std::nothrow) fs_dirlist_t;
    if (!list)
        return nullptr;
    for (const zip_entry_t* child : entry->folder->children) {
        if (!list->resize(list->count() + 1))
            break;
        fs_direntry_t& e = list->last();
        e.type = child->type;
        // The root's path is empty, so its child "a" becomes "/a". The union relies on this
        // leading '/' when it puts a mount point in front.
        if (full_names)
            e.name.printf("%s/%s", path.c_str(), child->name.c_str());
        else
            e.name = child->name;
    }
    return list;
}

}  // namespace morva

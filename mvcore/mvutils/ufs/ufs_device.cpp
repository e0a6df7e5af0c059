// union file system: devices mounted by priority, one path space
#include "mvcore/mvutils/ufs/ufs_device.h"

#include <utility>

namespace morva {

// Presents the mounted devices as one path space and passes each operation on to them. Mounting
// keeps the entries sorted by falling priority, and a search walks them from the front, skips
// those outside its window or mount point, and stops at the first device that accepts. Listing is
// the exception: it asks every matching device and merges the answers. Mount points and searched
// paths go through the same normalisation, which is what lets a plain prefix comparison decide who
// is asked. The entries hold bare device pointers, so a device must be unmounted before it is
// destroyed.
bool ufs_normalize_path(mstring_t* out, const string& path)
{
    const char* p = path.c_str();
    // The result is built by appending, so it has to start empty. After a refusal it may hold the
    // components accepted so far; use it only when the call returns true.
    if (!out->copy(string::EMPTY))
        return false;
    if (*p == 0)
        return true;  // the root, already in its normal form
    if (*p != '/')
        return false;
    while (*p) {
        while (*p == '/')
            ++p;
        if (*p == 0)
            break;
        const char* start = p;
        while (*p && *p != '/') {
            const unsigned char c = static_cast<unsigned char>(*p);
            if (c == '\\' || c < 0x20 || c == 0x7f)
                return false;
            ++p;
        }
        const unsigned length = static_cast<unsigned>(p - start);
        if ((length == 1 && start[0] == '.') || (length == 2 && start[0] == '.' && start[1] == '.'))
            return false;
        // Writing the '/' before each component, never after one, folds runs and drops a trailing
        // slash: "//a///b/" becomes "/a/b", and "/" leaves the result empty.
        if (!out->append('/') || !out->copy(string(start), out->length(), 0, length))
            return false;
    }
    return true;
}

namespace {

// The mount point heads the path at a component boundary: "/home" serves "/home" and
// "/home/x", never "/homework". The empty mount point serves every path. Both are
// normalised, so neither ends in '/'.
bool mount_point_covers(const string& mount_point, const string& path, unsigned* length)
{
    const unsigned n = mount_point.length();
    if (n != 0) {
        if (strncmp(mount_point.c_str(), path.c_str(), n) != 0)
            return false;
        // The first n characters are equal here, so the path has at least n of them and index n is
        // at worst its terminator.
        if (path[n] != 0 && path[n] != '/')
            return false;
    }
    *length = n;
    return true;
}

bool in_window(int32_t priority, ufs_window_t window)
{
    return priority >= window.min && priority <= window.max;
}

}  // namespace

ufs_device_t::~ufs_device_t()
{
    // Only the list of entries is freed. It is still null if nothing was ever mounted, which
    // delete accepts.
    delete m_mounts;
}

// Calls ask(device, device path) for each matching entry until one call returns true. A device
// that fails does not end the search, so the next lower match gets its chance; false means that
// nobody accepted.
template <class F>
bool ufs_device_t::search(const string& path, ufs_window_t window, bool writing, F&& ask)
{
    if (!m_mounts)
        return false;
    string_dyn_t<> normal;
    if (!ufs_normalize_path(&normal, path))
        return false;
    for (unsigned i = 0; i < m_mounts->count(); ++i) {
        mount_t& entry = (*m_mounts)[i];
        unsigned skip = 0;
        if (!in_window(entry.priority, window) || !mount_point_covers(entry.mount_point, normal, &skip))
            continue;
        // Skipping is silent, so a write may land on a device below a read-only one that holds the
        // same path. Opening that path afterwards still asks the higher device first.
        if (writing && entry.device->is_read_only())
            continue;
        // With "/home" mounted, skip is 5: "/home/x" reaches the device as "/x", and "/home"
        // itself as the empty path, the device's root.
        if (ask(entry.device, string(normal.c_str() + skip)))
            return true;
    }
    return false;
}

// Shares one search among the four ways to get a file. Every operation except OP_OPEN counts as
// writing; the result stays null when no device returned a file.
file_t* ufs_device_t::search_file(const string& path, ufs_window_t window, op_t op)
{
    file_t* file = nullptr;
    search(path, window, op != OP_OPEN, [&](fs_device_t* device, const string& device_path) {
        switch (op) {
        case OP_OPEN:
            file = device->open(device_path);
            break;
        case OP_CREATE:
            file = device->create(device_path);
            break;
        case OP_CREATE_NEW:
            file = device->create_new(device_path);
            break;
        case OP_APPEND:
            file = device->append(device_path);
            break;
        }
        return file != nullptr;
    });
    return file;
}

file_t* ufs_device_t::open_in(const string& path, ufs_window_t window)
{
    return search_file(path, window, OP_OPEN);
}

file_t* ufs_device_t::create_in(const string& path, ufs_window_t window)
{
    return search_file(path, window, OP_CREATE);
}

file_t* ufs_device_t::create_new_in(const string& path, ufs_window_t window)
{
    return search_file(path, window, OP_CREATE_NEW);
}

file_t* ufs_device_t::append_in(const string& path, ufs_window_t window)
{
    return search_file(path, window, OP_APPEND);
}

bool ufs_device_t::remove_in(const string& path, ufs_window_t window)
{
    // The search ends at the first device that reports success, so one copy goes per call. A copy
    // of the same path on another device stays and becomes visible.
    return search(path, window, true, [](fs_device_t* d, const string& p) { return d->remove(p); });
}

bool ufs_device_t::mkdir_in(const string& path, ufs_window_t window)
{
    return search(path, window, true, [](fs_device_t* d, const string& p) { return d->mkdir(p); });
}

bool ufs_device_t::rmdir_in(const string& path, ufs_window_t window)
{
    return search(path, window, true, [](fs_device_t* d, const string& p) { return d->rmdir(p); });
}

bool ufs_device_t::stat_in(const string& path, fs_stat_t* out, ufs_window_t window)
{
    return search(path, window, false, [out](fs_device_t* d, const string& p) { return d->stat(p, out); });
}

bool ufs_device_t::rename_in(const string& from, const string& to, ufs_window_t window)
{
    // search() normalises only the source path, so the target is brought into the same form here,
    // before any device is asked.
    string_dyn_t<> normal_to;
    if (!ufs_normalize_path(&normal_to, to))
        return false;
    return search(from, window, true, [&](fs_device_t* d, const string& p) {
        // The target must lie below the same mount point: find it by this device's entry.
        for (unsigned i = 0; i < m_mounts->count(); ++i) {
            mount_t& entry = (*m_mounts)[i];
            unsigned skip = 0;
            if (entry.device != d || !in_window(entry.priority, window) ||
                !mount_point_covers(entry.mount_point, normal_to, &skip))
                continue;
            // For a device at "/home", renaming "/home/a" to "/home/b" becomes rename("/a", "/b").
            // A target under "/temp" matches no entry of that device unless it is mounted there
            // too, and the search then moves on.
            if (d->rename(p, string(normal_to.c_str() + skip)))
                return true;
        }
        return false;
    });
}

// The caller owns the returned list and deletes it. An invalid path gives an empty list, the same
// as a path nobody covers.
fs_dirlist_t* ufs_device_t::read_dir_in(const string& path, bool full_names, ufs_window_t window)
{
    fs_dirlist_t* result = new fs_dirlist_t;
    if (!m_mounts)
        return result;
    string_dyn_t<> normal;
    if (!ufs_normalize_path(&normal, path))
        return result;
    for (unsigned i = 0; i < m_mounts->count(); ++i) {
        mount_t& entry = (*m_mounts)[i];
        unsigned skip = 0;
        if (!in_window(entry.priority, window) || !mount_point_covers(entry.mount_point, normal, &skip))
            continue;
        fs_dirlist_t* listing = entry.device->read_dir(string(normal.c_str() + skip), full_names);
        if (!listing)
            continue;
        for (fs_direntry_t& item : *listing) {
            // A device names its entries from its own root, so the mount point is put back in
            // front: "/x" from a device at "/home" becomes "/home/x". This comes before the
            // duplicate check, which must compare the final names.
            if (full_names && skip != 0) {
                string_dyn_t<> name;
                name.printf("%s%s", entry.mount_point.c_str(), item.name.c_str());
                name.move_to(&item.name);
            }
            bool seen = false;
            for (const fs_direntry_t& known : *result) {
                // A file and a folder of the same name are different entries and both stay in the
                // list.
                if (known.type == item.type && known.name == item.name) {
                    seen = true;
                    break;
                }
            }
            if (!seen)
                result->append(item);
        }
        delete listing;
    }
    return result;
}

bool ufs_device_t::mount(fs_device_t* device, const string& mount_point, int32_t priority)
{
    mount_t entry;
    if (!device) {
        error("[fs] cannot mount at \"%s\": no device", mount_point.c_str());
        return false;
    }
    if (!ufs_normalize_path(&entry.mount_point, mount_point)) {
        error("[fs] cannot mount at \"%s\": not an absolute union path", mount_point.c_str());
        return false;
    }
    if (!m_mounts)
        m_mounts = new array_dyn_t<mount_t>;
    entry.device = device;
    entry.priority = priority;
    // The entry is appended at the end and then moved forward by swaps. With priorities 10, 5, 1
    // mounted, a new 5 passes the 1 and the old 5 and stops behind the 10.
    if (!m_mounts->append(entry))
        return false;
    // Keep descending priority; the new entry goes in front of every entry of its own
    // priority, so among equal priorities the latest mount is asked first.
    for (unsigned i = m_mounts->count() - 1; i > 0 && (*m_mounts)[i - 1].priority <= priority; --i)
        std::swap((*m_mounts)[i - 1], (*m_mounts)[i]);
    return true;
}

bool ufs_device_t::unmount(fs_device_t* device)
{
    if (m_mounts) {
        for (unsigned i = 0; i < m_mounts->count(); ++i) {
            // The first match is the entry with the device's highest priority. A device mounted
            // twice needs two calls before the union lets go of it.
            if ((*m_mounts)[i].device == device) {
                m_mounts->remove(i);
                return true;
            }
        }
    }
    return false;
}

}  // namespace morva

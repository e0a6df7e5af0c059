// system file devices: folders of the operating system as file system devices
#include "mvcore/mvutils/ufs/dir_device.h"

#include "mvcore/mvutils/ufs/fs.h"
#include "platform/sys/sys_files.h"

namespace morva {

namespace {

// A request whose transfer is done by the time the constructor returns.
class done_request_t : public file_request_t {
public:
    // The base class starts in STATE_PENDING with result 0, so both fields are set here. After a
    // good transfer of 512 bytes get_result() gives 512, after a failed one RESULT_FAILED.
    done_request_t(file_t* file, void* buffer, uint32_t count, uint64_t position, bool ok)
        : file_request_t(file, buffer, count, position)
    {
        m_state = STATE_DONE;
        m_result = ok ? count : RESULT_FAILED;
    }
};

void fill_stat(const plat::sys_file_stat_t& st, fs_stat_t* out)
{
    // A null out lets a caller ask only whether the path or file can be stat'ed.
    if (!out)
        return;
    out->time = st.time;
    out->size = st.size;
    out->type = st.type;
}

}  // namespace

// --- dir_file_t -------------------------------------------------------------

dir_file_t::~dir_file_t()
{
    plat::sys_file_close(m_handle);
}

bool dir_file_t::close()
{
    const bool ok = plat::sys_file_close(m_handle);
    // The destructor closes m_handle as well; clearing it here keeps the destructor from passing
    // on a handle that is already closed.
    m_handle = nullptr;
    return ok;
}

bool dir_file_t::sync()
{
    return plat::sys_file_sync(m_handle);
}

// Goes through block_read, so m_error is set and the file position stays where it was. A failed
// read still returns a request, and the failure shows in its result; the caller must destroy the
// request in both cases.
file_request_t* dir_file_t::begin_read(void* buffer, uint32_t count, uint64_t position)
{
    const bool ok = block_read(buffer, count, position);
    return new done_request_t(this, buffer, count, position, ok);
}

file_request_t* dir_file_t::begin_write(const void* buffer, uint32_t count, uint64_t position)
{
    const bool ok = block_write(buffer, count, position);
    // The request class stores a plain pointer, hence the cast. The write has already finished and
    // done_request_t does not touch the buffer.
    return new done_request_t(this, const_cast<void*>(buffer), count, position, ok);
}

// The native path is not stored but worked out again from the device path on each call, which is
// one reason the device must outlive the file.
void dir_file_t::get_system_location(mstring_t* out)
{
    m_device->get_system_path(out, m_path);
}

bool dir_file_t::io_read(void* buffer, uint32_t count, uint64_t position)
{
    return plat::sys_file_read_at(m_handle, buffer, count, position);
}

bool dir_file_t::io_write(const void* buffer, uint32_t count, uint64_t position)
{
    return plat::sys_file_write_at(m_handle, buffer, count, position);
}

bool dir_file_t::io_stat(fs_stat_t* out)
{
    plat::sys_file_stat_t st;
    if (!plat::sys_file_stat(m_handle, &st))
        return false;
    fill_stat(st, out);
    return true;
}

// --- dir_device_t -----------------------------------------------------------

dir_device_t::dir_device_t(const string& root, bool read_only) : dir_device_t(root, read_only, true) {}

dir_device_t::dir_device_t(const string& root, bool read_only, bool check_root) : fs_device_t(root, read_only)
{
    // An empty root names no folder to check, and the system device passes check_root as false. In
    // other cases a missing folder only marks the device invalid; construction still completes.
    if (check_root && !m_root.is_empty() && !fs_directory_exists(m_root, FS_REALM_SYSTEM))
        m_valid = 0;
}

file_t* dir_device_t::open(const string& path)
{
    fs_native_path_t native;
    if (!get_system_path(&native, path))
        return nullptr;
    plat::sys_file_t* handle = plat::sys_file_open_read(native.c_str());
    return handle ? new dir_file_t(path, this, handle) : nullptr;
}

file_t* dir_device_t::create(const string& path)
{
    fs_native_path_t native;
    // The path is mapped first, so a path without a native form fails before any parent folder is
    // made. append and create_new keep the same order.
    if (!get_system_path(&native, path) || !create_parent_directory(path))
        return nullptr;
    plat::sys_file_t* handle = plat::sys_file_create(native.c_str());
    return handle ? new dir_file_t(path, this, handle) : nullptr;
}

file_t* dir_device_t::create_new(const string& path)
{
    // Tested before anything else so that a refused call leaves no new parent folders behind.
    if (m_read_only)
        return nullptr;
    fs_native_path_t native;
    if (!get_system_path(&native, path) || !create_parent_directory(path))
        return nullptr;
    plat::sys_file_t* handle = plat::sys_file_create_new(native.c_str());
    return handle ? new dir_file_t(path, this, handle) : nullptr;
}

file_t* dir_device_t::append(const string& path)
{
    fs_native_path_t native;
    if (!get_system_path(&native, path) || !create_parent_directory(path))
        return nullptr;
    plat::sys_file_t* handle = plat::sys_file_open_append(native.c_str());
    return handle ? new dir_file_t(path, this, handle) : nullptr;
}

bool dir_device_t::remove(const string& path)
{
    fs_native_path_t native;
    return get_system_path(&native, path) && plat::sys_file_delete(native.c_str());
}

bool dir_device_t::stat(const string& path, fs_stat_t* out)
{
    fs_native_path_t native;
    plat::sys_file_stat_t st;
    if (!get_system_path(&native, path) || !plat::sys_path_stat(native.c_str(), &st))
        return false;
    fill_stat(st, out);
    return true;
}

bool dir_device_t::mkdir(const string& path)
{
    // The loop below starts at the second character, which for an empty path would lie beyond the
    // terminator. An empty path means the root, so there is nothing to make.
    if (path.is_empty())
        return true;
    fs_native_path_t native;
    string_dyn_t<> prefix;
    const char* text = path.c_str();
    // Starting at the second character skips a leading '/', which would otherwise give an empty
    // prefix. For "/a/b/c" the slashes at offsets 2 and 4 give the prefixes "/a" and "/a/b"; the
    // full path is made after the loop.
    for (const char* p = text + 1; *p; ++p) {
        if (*p != '/')
            continue;
        if (!prefix.copy(path, 0, 0, static_cast<unsigned>(p - text)) || !get_system_path(&native, prefix))
            return false;
        // The result is ignored because the parent folders may exist already. If one is really
        // missing, making the last folder fails and that result is returned.
        plat::sys_dir_make(native.c_str());
    }
    return get_system_path(&native, path) && plat::sys_dir_make(native.c_str());
}

bool dir_device_t::rmdir(const string& path)
{
    fs_native_path_t native;
    return get_system_path(&native, path) && plat::sys_dir_remove(native.c_str());
}

fs_dirlist_t* dir_device_t::read_dir(const string& path, bool full_names)
{
    // The list is created before anything can fail, so a path that cannot be mapped or opened
    // gives an empty list, which looks the same as an empty folder.
    fs_dirlist_t* result = new fs_dirlist_t;
    fs_native_path_t native;
    if (!get_system_path(&native, path))
        return result;
    plat::sys_dir_t* dir = plat::sys_dir_open(native.c_str());
    if (!dir)
        return result;
    const char* name = nullptr;
    uint32_t type = 0;
    bool link = false;
    while (plat::sys_dir_next(dir, &name, &type, &link)) {
        if (type == FS_TYPE_NONE || !strcmp(name, ".") || !strcmp(name, "..") || !strcmp(name, ".svn"))
            continue;
        fs_direntry_t entry;
        entry.type = type;
        entry.link = link;
        // With path "/a" and name "b.txt" the full name is "/a/b.txt"; with an empty path it is
        // "/b.txt".
        if (full_names)
            entry.name.printf("%s/%s", path.c_str(), name);
        else
            entry.name.copy(string(name));
        result->append(entry);
    }
    plat::sys_dir_close(dir);
    return result;
}

bool dir_device_t::rename(const string& from, const string& to)
{
    // Both paths are mapped before the system is asked to rename, so a failed mapping changes
    // nothing on disk. Parent folders of the target are not made here.
    if (m_read_only)
        return false;
    fs_native_path_t native_from;
    fs_native_path_t native_to;
    return get_system_path(&native_from, from) && get_system_path(&native_to, to) &&
           plat::sys_file_rename(native_from.c_str(), native_to.c_str());
}

// --- dir_list_device_t ------------------------------------------------------

bool dir_list_device_t::stat(const string& path, fs_stat_t* out)
{
    fs_native_path_t native;
    fs_device_t* system = sysfs_root();
    // The mapped native path is handed to the system device as its own path, so that device does
    // the actual lookup.
    return system && get_system_path(&native, path) && system->stat(native, out);
}

fs_dirlist_t* dir_list_device_t::read_dir(const string& path, bool full_names)
{
    fs_native_path_t native;
    fs_device_t* system = sysfs_root();
    // Unlike dir_device_t::read_dir this can return null, so callers must check before using the
    // list.
    if (!system || !get_system_path(&native, path))
        return nullptr;
    fs_dirlist_t* listing = system->read_dir(native, full_names);
    const unsigned n = m_root.length();
    // The system device builds full names from the native path, so each begins with this device's
    // root. Cutting the root's length turns "/data/a/b.txt" into "/a/b.txt" for the root "/data".
    // Short names carry no root and must not be cut.
    if (listing && full_names && n != 0) {
        for (fs_direntry_t& entry : *listing)
            entry.name.remove(0, n);
    }
    return listing;
}

// --- reporting --------------------------------------------------------------

namespace {

// Formats the caller's text first and then sends it as a "%s" argument, so a percent sign in the
// location or the finished text is not read as a format again. The va_list is used up here; the
// calling wrapper ends it.
void report(void (*send)(const char*, ...), file_t* file, const char* format, va_list args)
{
    fs_native_path_t location;
    if (file)
        file->get_system_location(&location);
    else
        location.copy(string("NULL"));
    string_dyn_t<> text;
    text.vprintf(format, args);
    send("[%s] %s", location.c_str(), text.c_str());
}

}  // namespace

void file_error(file_t* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    report(&error, file, format, args);
    va_end(args);
}

void file_message(file_t* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    report(&message, file, format, args);
    va_end(args);
}

void file_warning(file_t* file, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    report(&warning, file, format, args);
    va_end(args);
}

}  // namespace morva

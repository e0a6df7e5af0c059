// file system devices: the base device, which serves nothing, and its shared helpers
#include "mvcore/mvutils/ufs/fs_device.h"

namespace morva {

// Supplies the defaults a device falls back on: file and folder operations that refuse by
// returning null or false, so a device overrides just what it can serve. Two helpers do real work,
// joining the root with a path and making the folder above a path through the virtual mkdir.
file_t* fs_device_t::open(const string&)
{
    return nullptr;
}

file_t* fs_device_t::create(const string&)
{
    return nullptr;
}

file_t* fs_device_t::create_new(const string&)
{
    return nullptr;
}

file_t* fs_device_t::append(const string&)
{
    return nullptr;
}

bool fs_device_t::remove(const string&)
{
    return false;
}

bool fs_device_t::stat(const string&, fs_stat_t*)
{
    return false;
}

bool fs_device_t::mkdir(const string&)
{
    return false;
}

bool fs_device_t::rmdir(const string&)
{
    return false;
}

fs_dirlist_t* fs_device_t::read_dir(const string&, bool)
{
    return nullptr;
}

bool fs_device_t::rename(const string&, const string&)
{
    return false;
}

bool fs_device_t::get_system_path(mstring_t* out, const string& path)
{
    if (m_root.is_empty())
        return out->copy(path);
    // Root and path always meet at exactly one separator.
    const unsigned root_length = m_root.length();
    const bool root_has_slash = m_root[root_length - 1] == '/';
    const bool path_has_slash = path[0] == '/';
    // Exactly one side has the slash, or there is no path to add: "/data" and "/a" give "/data/a".
    if (path.is_empty() || root_has_slash != path_has_slash)
        return out->printf("%s%s", m_root.c_str(), path.c_str());
    // Both have one, so the path's is skipped: "/data/" and "/a" give "/data/a".
    if (root_has_slash)
        return out->printf("%s%s", m_root.c_str(), path.c_str() + 1);
    return out->printf("%s/%s", m_root.c_str(), path.c_str());
}

bool fs_device_t::create_parent_directory(const string& path)
{
    const char* text = path.c_str();
    const char* slash = strrchr(text, '/');
    if (!slash || slash == text)
        return true;
    string_dyn_t<> parent;
    // For "/a/b/c.txt" the last slash is at index 4, so the first four characters, "/a/b", are
    // copied.
    if (!parent.copy(path, 0, 0, static_cast<unsigned>(slash - text)))
        return false;
    return mkdir(parent);
}

}  // namespace morva

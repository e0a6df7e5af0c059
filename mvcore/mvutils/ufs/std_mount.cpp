// standard mounts: the fixed record table, modes, home, temporary folder and modules
#include "mvcore/mvutils/ufs/std_mount.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_mount.h"
#include "mvcore/mvutils/ufs/zip_device.h"
#include "platform/shell/shell_folders.h"

#include <algorithm>
#include <new>
#include <strings.h>

namespace morva {

namespace {

// The fixed records; every mount point is empty.
const std_mount_record_t base_list = {0, 0, FS_DEVICE_DIRECTORY_LIST, "base", "", 1, 450};
// Same slot, source and priority as the list-only record; only the device kind differs, so a mode
// uses one or the other.
const std_mount_record_t base_folder = {0, 0, FS_DEVICE_DIRECTORY, "base", "", 1, 450};
const std_mount_record_t user_folder = {1, 1, FS_DEVICE_DIRECTORY, "user", "", 1, 350};
// The read and write records share slot 2, so mounting one replaces the other. Only the write
// record makes the folder first. The rsrc pair works the same way in slot 3.
const std_mount_record_t dep_read = {2, 0, FS_DEVICE_DIRECTORY, ".dep", "", 1, 0};
const std_mount_record_t dep_write = {2, 1, FS_DEVICE_DIRECTORY, ".dep", "", 0, 0};
const std_mount_record_t rsrc_read = {3, 0, FS_DEVICE_DIRECTORY, "rsrc", "", 1, 150};
const std_mount_record_t rsrc_write = {3, 1, FS_DEVICE_DIRECTORY, "rsrc", "", 0, 150};
const std_mount_record_t base_archive = {4, 0, FS_DEVICE_ZIP, "base.qvz", "", 1, 50};
const std_mount_record_t secure_archive = {5, 0, FS_DEVICE_ZIP, "secure.qvz", "", 1, 55};
const std_mount_record_t patch_archive = {6, 0, FS_DEVICE_ZIP, "patch.qvz", "", 1, 60};
// Priority 200 lies just above the 0 to 199 window that res_deps.cpp searches for converted files,
// so that search does not reach this device.
const std_mount_record_t converter = {7, 0, FS_DEVICE_CONVERTING, "", "", 1, 200};
const std_mount_record_t test_list = {10, 0, FS_DEVICE_DIRECTORY_LIST, "base_test", "", 1, 451};
const std_mount_record_t test_folder = {10, 0, FS_DEVICE_DIRECTORY, "base_test", "", 1, 451};

// A record that is not required may fail to mount without stopping the rest of its mode.
struct mode_entry_t {
    const std_mount_record_t* record;
    bool required;
};

const mode_entry_t mode_0[] = {{&base_archive, true}};
const mode_entry_t mode_1[] = {{&base_archive, true}, {&secure_archive, true}};
const mode_entry_t mode_2[] = {{&patch_archive, true}};
// Here .dep and rsrc are read-only, and the user folder, the test folder and the archive may be
// absent.
const mode_entry_t mode_5[] = {{&base_list, true},  {&test_list, false}, {&user_folder, false}, {&dep_read, true},
                               {&rsrc_read, true},  {&base_archive, false}, {&converter, true}};
const mode_entry_t mode_6[] = {{&rsrc_read, true}, {&base_archive, false}, {&user_folder, false}};
// The mode that writes converted output: rsrc and .dep are writable and made when needed, and the
// base folder is a full folder device instead of a list-only one.
const mode_entry_t mode_8[] = {{&base_folder, true}, {&test_folder, false}, {&rsrc_write, true}, {&dep_write, true}};

struct mode_row_t {
    const mode_entry_t* entries;
    unsigned count;
};

// Takes the count from the array's type, so it follows the table when entries are added or
// removed.
template <unsigned N>
mode_row_t row(const mode_entry_t (&entries)[N])
{
    return {entries, N};
}

// For a value outside the cases, out is left untouched and the result is false; the caller must
// not use the row then.
bool find_mode(std_mount_mode_t mode, mode_row_t* out)
{
    switch (mode) {
    case STD_MOUNT_BASE: *out = row(mode_0); return true;
    case STD_MOUNT_BASE_SECURE: *out = row(mode_1); return true;
    case STD_MOUNT_PATCH: *out = row(mode_2); return true;
    case STD_MOUNT_DEVELOP:
    case STD_MOUNT_DEVELOP_SAME: *out = row(mode_5); return true;
    case STD_MOUNT_DEVELOP_RESOURCES: *out = row(mode_6); return true;
    case STD_MOUNT_CONVERT: *out = row(mode_8); return true;
    }
    return false;
}

const int module_priority = 60;
const char module_extension[] = ".qvz";

// Walks the archive's folders, at most 16 deep, logging each file the union already serves.
void log_overrides(fs_device_t* archive, const char* kind, const string& archive_name, const string& folder,
                   int depth)
{
    if (depth > 16)
        return;
    auto_ptr_t<fs_dirlist_t> list(archive->read_dir(folder, true));
    if (!list)
        return;
    // Entry names are full paths inside the archive, so the same string serves as the next folder
    // to walk and as the path looked up in the union.
    for (const fs_direntry_t& e : *list) {
        if (e.type == FS_TYPE_DIRECTORY)
            log_overrides(archive, kind, archive_name, e.name, depth + 1);
        else if (e.type == FS_TYPE_FILE && fs_file_exists(e.name, FS_REALM_UFS))
            message("%s (%s) overrides '%s'", kind, archive_name.c_str(), e.name.c_str());
    }
}

// The temporary folder's device: files are never created or appended through a link.
class temp_dir_device_t : public dir_device_t {
public:
    explicit temp_dir_device_t(const string& root) : dir_device_t(root, false) {}

    // Each way of creating or extending a file tests for a link first and answers null on refusal,
    // which callers see as an ordinary failure to open.
    file_t* create(const string& path) override
    {
        return refuses(path) ? nullptr : dir_device_t::create(path);
    }
    file_t* append(const string& path) override
    {
        return refuses(path) ? nullptr : dir_device_t::append(path);
    }
    file_t* create_new(const string& path) override
    {
        return refuses(path) ? nullptr : dir_device_t::create_new(path);
    }

private:
    bool refuses(const string& path) const
    {
        if (!plat::shell_path_has_link(m_root.c_str(), path.c_str()))
            return false;
        error("[ufs] refusing to write through a link in the temporary folder (%s)", path.c_str());
        return true;
    }
};

}  // namespace

std_mount_t::std_mount_t()
{
    // Null marks a free slot; empty_slot and mount_record rely on this to know whether there is a
    // device to unmount.
    for (fs_device_t*& slot : m_slots)
        slot = nullptr;
}

std_mount_t::~std_mount_t()
{
    unmount_directories();
}

// Unmounts and destroys the slot's device; a free slot is left alone, so repeated calls do no
// harm.
void std_mount_t::empty_slot(unsigned slot)
{
    if (!m_slots[slot])
        return;
    ufs_unmount(m_slots[slot]);
    m_slots[slot] = nullptr;
    // Only the temporary folder is deleted from disk, and only after its device is gone. Clearing
    // the name keeps a later call from removing the folder again.
    if (slot == temp_slot && !m_temp_folder.is_empty()) {
        plat::shell_remove_tree(m_temp_folder.c_str());
        m_temp_folder = string::EMPTY;
    }
}

bool std_mount_t::mount_record(const std_mount_record_t& record)
{
    // The folder is made before the device, because a device over a missing folder would be
    // invalid and would not be mounted.
    if (record.make_folder && !fs_mkdir(record.source, FS_REALM_SYSTEM)) {
        error("[ufs] mount device: unable to create directory '%s'", record.source.c_str());
        return false;
    }
    // The new device is mounted before the slot's old one is unmounted, so a failed mount leaves
    // the old one in service.
    fs_device_t* device = ufs_mount(record.kind, record.source, record.mount_point, record.read_only != 0,
                                    record.priority);
    if (!device)
        return false;
    if (m_slots[record.slot]) {
        ufs_unmount(m_slots[record.slot]);
        m_slots[record.slot] = nullptr;
    }
    m_slots[record.slot] = device;
    return true;
}

// Mounts the mode's records in table order. When a required one fails, those already mounted stay
// in their slots until unmount_directories or the destructor releases them.
bool std_mount_t::mount_directories(std_mount_mode_t mode)
{
    mode_row_t r;
    if (!find_mode(mode, &r))
        return false;
    for (unsigned i = 0; i < r.count; ++i) {
        const mode_entry_t& e = r.entries[i];
        // Every record is tried; the required flag matters only after a failure.
        if (!mount_record(*e.record) && e.required) {
            error("[ufs] Unable to mount required device! (%s)", e.record->source.c_str());
            return false;
        }
    }
    return true;
}

void std_mount_t::unmount_directories()
{
    for (unsigned slot = 0; slot < slot_count; ++slot)
        empty_slot(slot);
}

bool std_mount_t::get_home_directory(mstring_t* out, const string& folder_name)
{
    if (!usr_get_homedir(out))
        return false;
    // For a documents folder "/docs" and the name "game" the result is "/docs/game". When an
    // append fails, out may hold only part of the path.
    return out->append("/") && out->append(folder_name);
}

bool std_mount_t::mount_home(const string& folder_name)
{
    string_dyn_t<> path;
    if (!get_home_directory(&path, folder_name))
        return false;
    message("Home directory: '%s'", path.c_str());
    // Built here instead of in the table because the source is known only at run time. The folder
    // is created first and mounted writable at "/home".
    const std_mount_record_t home = {home_slot, 1, FS_DEVICE_DIRECTORY, path, "/home", 0, 650};
    if (!mount_record(home)) {
        error("Home directory mount failed!");
        return false;
    }
    return true;
}

bool std_mount_t::mount_temp()
{
    // Creates a new folder on disk with each call, so every later failure has to remove it again.
    string_dyn_t<> path;
    if (!usr_get_tempdir(&path))
        return false;
    verbose("Temp directory: '%s'", path.c_str());
    // The slot's earlier folder goes first, so only the new one stays on disk.
    empty_slot(temp_slot);
    temp_dir_device_t* device = new (std::nothrow) temp_dir_device_t(path);
    // After a failed mount the device still belongs to this function, so it is deleted before its
    // folder is removed.
    if (!device || !device->is_valid() || !ufs_mount_device(device, "/temp", 1)) {
        delete device;
        plat::shell_remove_tree(path.c_str());
        error("Temp directory mount failed!");
        return false;
    }
    m_slots[temp_slot] = device;
    // Set only after the mount succeeded, since empty_slot deletes the folder named here.
    m_temp_folder = path;
    return true;
}

void std_mount_t::unmount_temp()
{
    empty_slot(temp_slot);
}

// Returns how many modules this call mounted, while m_modules counts on across calls, so a second
// folder's modules take the following slots and priorities.
uint32_t std_mount_t::mount_modules(const string& folder)
{
    auto_ptr_t<fs_dirlist_t> list = fs_read_dir(folder, true, FS_REALM_SYSTEM);
    if (!list)
        return 0;
    // Makes priority depend on the name instead of the listing order: on a first call "a.qvz" gets
    // 60 and "B.qvz" gets 61.
    std::sort(list->begin(), list->end(), [](const fs_direntry_t& a, const fs_direntry_t& b) {
        return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });

    uint32_t mounted = 0;
    // The size of the array counts its closing zero, so this is 4.
    const unsigned ext_length = sizeof module_extension - 1;
    for (const fs_direntry_t& e : *list) {
        const unsigned length = e.name.length();
        // The length test must come before the comparison, as a name shorter than the extension
        // would put the start before the string. For "map.qvz" the comparison starts at offset 3.
        if (e.type == FS_TYPE_DIRECTORY || length < ext_length ||
            strcmp(e.name.c_str() + length - ext_length, module_extension) != 0)
            continue;
        if (first_module_slot + m_modules >= slot_count) {
            error("Too many modules to mount!");
            break;
        }
        // Module k sits at priority 60 + k; module 0 shares 60 with the patch archive and,
        // mounted later, is asked before it (the union asks the later of equal priorities
        // first), so a module overrides the patch.
        const int priority = module_priority + static_cast<int>(m_modules);
        fs_device_t* device = fs_create_device(FS_DEVICE_ZIP, e.name, true);
        if (!device || !device->is_valid()) {
            // A module that fails does not advance m_modules, so the next one takes its slot and
            // priority and no gap is left.
            delete device;
            error("Module (%s) mount failed!", e.name.c_str());
            continue;
        }
        // Must run before the mount: afterwards the union would find each of the module's files in
        // the module itself and report them all as overrides.
        ufs_log_overrides(device, "Module", e.name);
        if (!ufs_mount_device(device, string::EMPTY, priority)) {
            delete device;
            error("Module (%s) mount failed!", e.name.c_str());
            continue;
        }
        const unsigned slot = first_module_slot + m_modules;
        if (m_slots[slot])
            ufs_unmount(m_slots[slot]);
        m_slots[slot] = device;
        ++m_modules;
        ++mounted;
    }
    return mounted;
}

void ufs_log_overrides(fs_device_t* archive, const char* kind, const string& archive_name)
{
    if (archive)
        log_overrides(archive, kind, archive_name, string::EMPTY, 0);
}

bool usr_get_homedir(mstring_t* out)
{
    char buffer[1024];
    if (!plat::shell_documents_dir(buffer, sizeof buffer))
        return false;
    return out->copy(string(buffer));
}

// On success the caller owns the new folder on disk and has to remove it.
bool usr_get_tempdir(mstring_t* out)
{
    char buffer[1024];
    if (!plat::shell_make_private_temp_dir(buffer, sizeof buffer))
        return false;
    if (!out->copy(string(buffer))) {
        // The caller never learns the path when the copy fails, so the folder is removed here or
        // it would stay behind.
        plat::shell_remove_tree(buffer);
        return false;
    }
    return true;
}

}  // namespace morva

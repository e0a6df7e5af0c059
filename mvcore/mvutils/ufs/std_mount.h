// standard mounts: the engine's mount records by mode, home, temporary folder and modules
#pragma once
#include <cstdint>

#include "mvcore/mvutils/ufs/fs_device.h"
#include "mvcore/strings/string.h"

namespace morva {

// Mount sets: 0 the shipped base archive, 1 base and secure archives, 2 the patch
// archive (mounted after 0), 5 to 8 development set-ups with loose folders.
enum std_mount_mode_t : uint32_t {
    STD_MOUNT_BASE = 0,
    STD_MOUNT_BASE_SECURE = 1,
    STD_MOUNT_PATCH = 2,
    STD_MOUNT_DEVELOP = 5,
    STD_MOUNT_DEVELOP_RESOURCES = 6,
    STD_MOUNT_DEVELOP_SAME = 7,
    STD_MOUNT_CONVERT = 8,
};

// One device of the standard set and where it goes.
struct std_mount_record_t {
    uint32_t slot;         // slot of std_mount_t that keeps the device
    uint32_t make_folder;  // make the source folder (native) before the device
    fs_device_type_t kind;
    string source;         // native path relative to the working folder
    string mount_point;    // empty: at the top of the union
    uint8_t read_only;     // for folders; the other kinds are always read-only
    int priority;
};

// Owns the devices of the standard set-up, one per slot.
class std_mount_t {
public:
    static const unsigned slot_count = 20;
    static const unsigned temp_slot = 8;
    static const unsigned home_slot = 9;
    static const unsigned first_module_slot = 11;

    std_mount_t();
    // Unmounts and destroys every device still in a slot.
    ~std_mount_t();
    std_mount_t(const std_mount_t&) = delete;
    std_mount_t& operator=(const std_mount_t&) = delete;

    // Mounts the records of a mode in order; false for a mode without records or when a
    // required record fails (earlier mounts stay).
    bool mount_directories(std_mount_mode_t mode);
    void unmount_directories();
    // Mounts the documents folder's sub-folder at "/home" (made when missing); a second
    // call replaces the first home device.
    bool mount_home(const string& folder_name);
    // Mounts a new private temporary folder at "/temp"; it is removed when unmounted.
    bool mount_temp();
    void unmount_temp();
    // Mounts the *.qvz archives of a native folder, sorted by name without regard to case,
    // as modules above the patch archive. Returns the number mounted by this call.
    uint32_t mount_modules(const string& folder);

    // The documents folder with "/" and the folder name appended.
    static bool get_home_directory(mstring_t* out, const string& folder_name);

    fs_device_t* get_device(unsigned slot) const { return slot < slot_count ? m_slots[slot] : nullptr; }
    uint32_t get_module_count() const { return m_modules; }

private:
    bool mount_record(const std_mount_record_t& record);
    void empty_slot(unsigned slot);

    fs_device_t* m_slots[slot_count];
    uint32_t m_modules = 0;
    string_dyn_t<> m_temp_folder;  // the private folder mounted at /temp, removed with it
};

// Logs "<kind> (<archive name>) overrides '<path>'" for every file of an archive device
// that a device already mounted in the union serves, so the log shows what the archive
// replaces once it is mounted above them. Call it before mounting the archive.
void ufs_log_overrides(fs_device_t* archive, const char* kind, const string& archive_name);

// The user's documents folder (XDG documents folder or $HOME/Documents, made when
// missing), without a trailing '/'.
bool usr_get_homedir(mstring_t* out);
// A new private temporary folder (mode 0700); whoever asked removes it.
bool usr_get_tempdir(mstring_t* out);

}  // namespace morva

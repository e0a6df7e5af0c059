// environment sun data: reading the sun profiles into the hour table, writing them back for the editor, and the editor's colours
#include <cinttypes>
#include <cmath>

#include "game/management/unit_loading.h"
#include "game/scene/environment.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/dir_device.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/units/unit_save.h"

namespace morva {

namespace {

constexpr const char* SUN_DATA_FILE = "/def/sun_data.vkt";
constexpr const char* SUN_DATA_FOLDER = "/def";
// The player's copy, in the map folder the editor mounts.
constexpr const char* SAVED_SUN_DATA_FILE = "/map/def/sun_data.vkt";
constexpr const char* SAVED_SUN_DATA_FOLDER = "/map/def";
constexpr int SAVE_MOUNT_PRIORITY = 999;

// The file order and mode of the profiles written back: every unit and what it refers to.
constexpr unit_traversal_mode_t SUN_DATA_MODE = UTM_ALL;

uint32_t pack_colour(const vec3& c)
{
    uint32_t packed = 0;
    for (unsigned k = 0; k < 3; ++k) {
        const float v = std::round(c[k] * 255.0f);
        const uint32_t byte = v <= 0.0f ? 0u : (v >= 255.0f ? 255u : uint32_t(v));
        packed |= byte << (8 * k);
    }
    return packed;
}

vec3 unpack_colour(uint32_t packed)
{
    return vec3(float(packed & 0xFF) / 255.0f, float((packed >> 8) & 0xFF) / 255.0f,
                float((packed >> 16) & 0xFF) / 255.0f);
}

// Writes the units of the array into the open file in the mode.
bool save_unit_array(const owner_array_t<sun_profile_u>& units, file_t& file, unit_traversal_mode_t mode)
{
    unit_save_t saver(file, mode);
    for (unsigned i = 0; i < units.count(); ++i)
        saver.add(units.get(i));
    return saver.save(UPF_TEXT);
}

// Writes the units to the union path whole, so that a failed write keeps the old file.
bool write_sun_data(const owner_array_t<sun_profile_u>& units, const char* path)
{
    const bool saved = fs_write_whole(string(path), FS_REALM_UFS,
                                      [&](file_t& file) { return save_unit_array(units, file, SUN_DATA_MODE); });
    if (!saved)
        error("[environment] The sun data cannot replace '%s'; the old file stays.", path);
    return saved;
}

// The unit's name for messages.
string_dyn_t<> name_of(const unit_base_t* unit)
{
    string_dyn_t<> name;
    if (unit)
        unit->get_name(&name);
    return name;
}

}  // namespace

bool environment_u::read_sun_profiles(const char* path)
{
    profiles.clear();
    if (!load_filtered_unit_array(profiles, string(path), &sun_profile_u::unit_descriptor))
        return false;
    // A profile without both variants, or with an hour past the day, could only be read
    // out of its arrays: it is left out.
    for (unsigned i = profiles.count(); i-- > 0;) {
        const sun_profile_u* p = profiles.get(i);
        if (p && p->has_both_variants() && p->start_hour < HOURS_PER_DAY && p->end_hour < HOURS_PER_DAY)
            continue;
        error("[environment] The sun profile '%s' is left out: it needs hours 0 to 23 and the values of both "
              "weather variants.",
              name_of(p).c_str());
        profiles.remove(i);
    }
    return true;
}

bool environment_u::load_sun_data()
{
    for (ref_ptr_t<sun_profile_u>& hour : hour_table)
        hour.clear();
    // The player's saved copy, when there is one, before the installation's file; a copy
    // that cannot be read or holds no usable profile gives way to the installation's.
    bool read = false;
    if (fs_file_exists(string(SAVED_SUN_DATA_FILE), FS_REALM_UFS)) {
        read = read_sun_profiles(SAVED_SUN_DATA_FILE) && !profiles.is_empty();
        if (!read)
            error("[environment] The sun data '%s' is damaged: the installation's '%s' is read instead.",
                  SAVED_SUN_DATA_FILE, SUN_DATA_FILE);
    }
    if (!read && !read_sun_profiles(SUN_DATA_FILE)) {
        error("sun_data.vkt read failed !");
        return false;
    }
    for (unsigned i = 0; i < profiles.count(); ++i) {
        sun_profile_u* p = profiles.get(i);
        const uint32_t span = p->start_hour <= p->end_hour ? p->end_hour - p->start_hour + 1
                                                            : p->end_hour + 25 - p->start_hour;
        for (uint32_t k = 0; k < span; ++k) {
            const uint32_t h = (p->start_hour + k) % HOURS_PER_DAY;
            if (hour_table[h])
                error("Sun data for %d hour is overwritten by %s !", int(h), name_of(p).c_str());
            hour_table[h].set(p);
        }
    }
    for (size_t h = 0; h < HOURS_PER_DAY; ++h) {
        const sun_profile_u* p = hour_table[h].get();
        if (!p || !p->is_alive())
            error("Sun data for %zu hour is not defined !", h);
    }
    return true;
}

sun_profile_u* environment_u::profile_of_hour(unsigned hour) const
{
    // An hour without a profile is lit by the nearest earlier hour that has one.
    for (unsigned back = 0; back < HOURS_PER_DAY; ++back) {
        sun_profile_u* p = hour_table[(hour + HOURS_PER_DAY - back) % HOURS_PER_DAY].get();
        if (p && p->is_alive())
            return p;
    }
    return nullptr;
}

bool environment_u::save_sun_data()
{
    // The definitions folder, copied along with a map folder, may be a link pointing elsewhere.
    if (fs_find_linked_folder(string(SAVED_SUN_DATA_FOLDER), FS_REALM_UFS)) {
        error("[environment] The folder '%s' is a link: the sun data is not saved.", SAVED_SUN_DATA_FOLDER);
        return false;
    }
    fs_mkdir(string(SAVED_SUN_DATA_FOLDER), FS_REALM_UFS);
    return write_sun_data(profiles, SAVED_SUN_DATA_FILE);
}

bool environment_u::save_sun_data_to(const string& native_folder)
{
    string_dyn_t<> def_folder;
    fs_mkdir(native_folder, FS_REALM_SYSTEM);
    if (def_folder.printf("%s%s", native_folder.c_str(), SUN_DATA_FOLDER))
        fs_mkdir(def_folder, FS_REALM_SYSTEM);
    dir_device_t device(native_folder, false);
    if (!device.is_valid() || !ufs_mount_device(&device, string::EMPTY, SAVE_MOUNT_PRIORITY)) {
        error("Failed to mount the base in read-write mode - the map IS NOT saved.");
        return false;
    }
    const bool saved = write_sun_data(profiles, SUN_DATA_FILE);
    ufs_unmount_device(&device);
    return saved;
}

sun_profile_u* environment_u::editor_profile(uint32_t profile, uint32_t variant) const
{
    if (profile >= profiles.count() || variant >= WEATHER_VARIANTS)
        return nullptr;
    return profiles.get(profile);
}

uint32_t environment_u::get_profile_ambient(uint32_t profile, uint32_t variant) const
{
    const sun_profile_u* p = editor_profile(profile, variant);
    return p ? pack_colour(p->ambient[variant]) : 0;
}

uint32_t environment_u::get_profile_diffuse(uint32_t profile, uint32_t variant) const
{
    const sun_profile_u* p = editor_profile(profile, variant);
    return p ? pack_colour(p->diffuse[variant]) : 0;
}

uint32_t environment_u::get_profile_specular(uint32_t profile, uint32_t variant) const
{
    const sun_profile_u* p = editor_profile(profile, variant);
    return p ? pack_colour(p->specular[variant]) : 0;
}

uint32_t environment_u::get_profile_fog_color(uint32_t profile, uint32_t variant) const
{
    const sun_profile_u* p = editor_profile(profile, variant);
    return p ? pack_colour(p->fog_color[variant]) : 0;
}

void environment_u::set_profile_ambient(uint32_t profile, uint32_t variant, uint32_t colour)
{
    if (sun_profile_u* p = editor_profile(profile, variant))
        p->ambient[variant] = unpack_colour(colour);
}

void environment_u::set_profile_diffuse(uint32_t profile, uint32_t variant, uint32_t colour)
{
    if (sun_profile_u* p = editor_profile(profile, variant))
        p->diffuse[variant] = unpack_colour(colour);
}

void environment_u::set_profile_specular(uint32_t profile, uint32_t variant, uint32_t colour)
{
    if (sun_profile_u* p = editor_profile(profile, variant))
        p->specular[variant] = unpack_colour(colour);
}

void environment_u::set_profile_fog_color(uint32_t profile, uint32_t variant, uint32_t colour)
{
    if (sun_profile_u* p = editor_profile(profile, variant))
        p->fog_color[variant] = unpack_colour(colour);
}

}  // namespace morva

// unit loading: unit files read through the default unit system, their roots filtered by class into an owning array
#include "game/management/unit_loading.h"

#include <cstring>
#include <new>

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_load.h"
#include "mvcore/units/unit_system.h"

namespace morva {

namespace {

const char* const UNIT_FILE_EXTENSION = ".vkt";

bool is_unit_file(const char* name)
{
    const size_t length = strlen(name);
    const size_t extension = strlen(UNIT_FILE_EXTENSION);
    return length >= extension && strcmp(name + length - extension, UNIT_FILE_EXTENSION) == 0;
}

bool wanted(const unit_base_t* unit, const unit_descriptor_t* descriptor)
{
    return !descriptor || unit_system_t::inherits_from(unit->get_descriptor(), descriptor);
}

// Opens and reads one unit file into the loader; false (nothing reported) when it cannot
// be opened, or when it cannot be read (reported through the loader).
enum class read_result_t { opened_and_read, not_opened, not_read };

read_result_t read_unit_file(const string& path, auto_ptr_t<file_t>& file, unit_system_t* system,
                             auto_ptr_t<unit_load_t>& loader)
{
    file = fs_open(path, FS_REALM_UFS);
    if (!file)
        return read_result_t::not_opened;
    if (!system)
        return read_result_t::not_read;
    loader.reset(new (std::nothrow) unit_load_t(*file, *system));
    if (!loader || !loader->load())
        return read_result_t::not_read;
    return read_result_t::opened_and_read;
}

}  // namespace

bool load_unit_directory(unit_owner_array_t& array, const unit_descriptor_t* descriptor, const string& folder)
{
    // The union of the mounts lists a missing folder as an empty one: it is asked first.
    auto_ptr_t<fs_dirlist_t> list;
    if (fs_directory_exists(folder, FS_REALM_UFS))
        list = fs_read_dir(folder, true, FS_REALM_UFS);
    if (!list) {
        error("can't init unit directory (%s)", folder.c_str());
        return false;
    }
    unit_system_t* system = unit_system_t::get_default();
    for (const fs_direntry_t& entry : *list) {
        if (entry.type == FS_TYPE_DIRECTORY || !is_unit_file(entry.name.c_str()))
            continue;
        auto_ptr_t<file_t> file;
        auto_ptr_t<unit_load_t> loader;
        if (read_unit_file(entry.name, file, system, loader) != read_result_t::opened_and_read)
            continue;
        for (owner_ptr_t<>& root : loader->get_roots()) {
            unit_base_t* unit = root.get();
            if (!unit) {
                error("Unable to load unit defined in %s", entry.name.c_str());
                continue;
            }
            if (!wanted(unit, descriptor))
                continue;
            if (!array.resize(array.count() + 1)) {
                error("can't add more units to array! (directory : %s)", folder.c_str());
                return false;
            }
            array.last() = root.release();
        }
    }
    return true;
}

bool load_filtered_unit_array(unit_owner_array_t& array, const string& path, const unit_descriptor_t* descriptor)
{
    auto_ptr_t<file_t> file;
    auto_ptr_t<unit_load_t> loader;
    switch (read_unit_file(path, file, unit_system_t::get_default(), loader)) {
    case read_result_t::not_opened:
        error("load_filtered_unit_array() - Failed to open file (%s)", path.c_str());
        return false;
    case read_result_t::not_read:
        error("load_filtered_unit_array() - Failed to load units from file (%s)", path.c_str());
        return false;
    case read_result_t::opened_and_read:
        break;
    }
    unsigned wanted_count = 0;
    for (owner_ptr_t<>& root : loader->get_roots())
        if (root.get() && wanted(root.get(), descriptor))
            ++wanted_count;
    // Room for all of them first, so that a full array leaves the array as it was.
    const unsigned before = array.count();
    if (!array.resize(before + wanted_count)) {
        error("load_filtered_unit_array() - Failed to load units from file (%s)", path.c_str());
        return false;
    }
    unsigned next = before;
    for (owner_ptr_t<>& root : loader->get_roots())
        if (root.get() && wanted(root.get(), descriptor))
            array[next++] = root.release();
    return true;
}

}  // namespace morva

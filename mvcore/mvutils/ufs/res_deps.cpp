// dependency lists of converted resources: reading, writing and the out-of-date test
#include "mvcore/mvutils/ufs/res_deps.h"

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_utils.h"

namespace morva {

namespace {

// Priority windows of the development set-ups.
const ufs_window_t converted_window = {0, 199};
// Covers the base and test folders, which std_mount.cpp mounts at 450 and 451, and leaves out the
// user folder at 350.
const ufs_window_t source_window = {401, 499};
// Covers the ".dep" folder, mounted at priority 0.
const ufs_window_t deps_window = {-1, 1};

bool dep_path(mstring_t* out, const string& path)
{
    return out->copy(path) && out->append(".dep");
}

// Ignores a null reason, so callers need no test of their own; path stays null for messages that
// name no file.
void set_reason(mstring_t* reason, const char* format, const char* path = nullptr)
{
    if (reason)
        reason->printf(format, path);
}

}  // namespace

void res_deps_t::push(const string& path)
{
    if (m_items.resize(m_items.count() + 1))
        m_items.last().copy(path);
}

// A repeated call is reported but still appends, so the first source stays element 0.
void res_deps_t::add_primary_source(const string& path)
{
    if (m_items.count() != 0)
        error("Attempt to set multiple primary sources.");
    push(path);
}

void res_deps_t::add(const string& path)
{
    if (m_items.count() == 0)
        error("Attempt to set dependency without setting the primary source first.");
    push(path);
}

bool res_deps_t::read(const string& path)
{
    ufs_device_t* ufs = ufs_root();
    string_dyn_t<> name;
    if (!ufs || !dep_path(&name, path))
        return false;
    // Opened in the window where write creates the list, so a ".dep" file served by a device
    // outside that window is not picked up.
    auto_ptr_t<file_t> file(ufs->open_in(name, deps_window));
    if (!file)
        return false;
    auto_ptr_t<fs_text_lines_t> lines(fs_read_text_file(*file));
    if (!lines) {
        error("Error reading dependency file '%s'.", name.c_str());
        return false;
    }
    for (const auto& line : *lines) {
        // The first word of the line, leading spaces skipped.
        const char* p = line.c_str();
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        // Only a line made of spaces gets here, since empty lines were dropped by the reader.
        // Entries taken from earlier lines stay in the list even though the result is false.
        if (end == p) {
            error("Error processing dependency file '%s'.", name.c_str());
            return false;
        }
        if (m_items.resize(m_items.count() + 1))
            m_items.last().copy(string(p), 0, 0, static_cast<unsigned>(end - p));
    }
    return true;
}

bool res_deps_t::write(const string& path)
{
    ufs_device_t* ufs = ufs_root();
    string_dyn_t<> name;
    if (!ufs || !dep_path(&name, path))
        return false;
    auto_ptr_t<file_t> file(ufs->create_in(name, deps_window));
    if (!file) {
        error("Error creating dependency file '%s'.", name.c_str());
        return false;
    }
    // The reader treats the carriage return and line feed as one separator, so the pair adds no
    // empty entries.
    for (const auto& item : m_items)
        file->printf("%s\r\n", item.c_str());
    return true;
}

bool res_deps_t::remove_file(const string& path)
{
    ufs_device_t* ufs = ufs_root();
    string_dyn_t<> name;
    if (!ufs || !dep_path(&name, path))
        return false;
    return ufs->remove_in(name, deps_window);
}

// Checks in turn that a converted file exists, that its list can be read, and that each source
// exists and is not newer. The first check that fails decides the result and the reason.
bool resource_is_out_of_date(const string& path, mstring_t* reason)
{
    ufs_device_t* ufs = ufs_root();
    fs_stat_t converted;
    if (!ufs || !ufs->stat_in(path, &converted, converted_window)) {
        set_reason(reason, "The resource is not converted.");
        return true;
    }
    res_deps_t deps;
    // Without the list there is nothing to compare against, so the resource counts as out of date.
    if (!deps.read(path)) {
        set_reason(reason, "Failed to read dependency list.");
        return true;
    }
    for (unsigned i = 0; i < deps.count(); ++i) {
        fs_stat_t source;
        if (!ufs->stat_in(deps.get(i), &source, source_window)) {
            set_reason(reason, "Dependency '%s' does not exist.", deps.get(i).c_str());
            return true;
        }
        // Equal times count as up to date: with a converted time of 100, a source at 100 passes
        // and one at 101 does not.
        if (source.time > converted.time) {
            set_reason(reason, "Dependency '%s' is newer.", deps.get(i).c_str());
            return true;
        }
    }
    // Clears text left from an earlier call; a string without capacity is skipped.
    if (reason && reason->get_capacity() != 0)
        reason->copy(string::EMPTY);
    return false;
}

}  // namespace morva

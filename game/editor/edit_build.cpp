// editor map build: every item's geometry written as a numbered segment file in a folder named after the map (never through a link), then the files of an earlier build cleared
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "game/editor/dialogs/editor_helpers.h"
#include "game/editor/edit_ctrl.h"
#include "game/editor/editor_map_mount.h"
#include "game/management/item/kdop_item.h"
#include "game/module/game_localisation.h"
#include "game/scene/environment.h"
#include "game/segments/segment.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/mvutils/ufs/fs_links.h"
#include "mvcore/mvutils/ufs/fs_utils.h"
#include "mvcore/strings/v_path.h"

namespace morva {

namespace {

constexpr const char* SEGMENT_EXTENSION = ".sbd";
// Every item counts as in view while the map is built.
constexpr float BUILD_VIEW_EXTENT = 100000.0f;
constexpr size_t TEXT_SIZE = 96;

// Whether the name is one a build gives its segment files: decimal digits, then ".sbd".
bool is_segment_file_name(const char* name)
{
    const size_t length = std::strlen(name);
    const size_t extension = std::strlen(SEGMENT_EXTENSION);
    if (length <= extension || std::strcmp(name + length - extension, SEGMENT_EXTENSION) != 0)
        return false;
    for (size_t i = 0; i < length - extension; ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

// Whether this build of count items wrote the file of that name: "<i>.sbd", i below count,
// in its plain decimal form.
bool is_written_name(const char* name, size_t count)
{
    char written[32];
    const char* digits_end = std::strchr(name, '.');
    if (!digits_end || size_t(digits_end - name) > 10)
        return false;
    const unsigned long long index = std::strtoull(name, nullptr, 10);
    if (index >= count)
        return false;
    std::snprintf(written, sizeof written, "%llu%s", index, SEGMENT_EXTENSION);
    return std::strcmp(written, name) == 0;
}

// Removes the segment files an earlier build left in the folder, once this build's count
// files are in place: regular files named like them that this build did not write.
// Subfolders, other files and links stay, and a folder that is itself a link is not
// cleared, so nothing outside the map folder is ever removed.
void clear_segment_files(const string_dyn_t<>& folder, size_t count)
{
    if (fs_is_link(folder, FS_REALM_UFS)) {
        warning("[editor] The build folder '%s' is a link: the files of an earlier build are not removed.",
                folder.c_str());
        return;
    }
    auto_ptr_t<fs_dirlist_t> listing = fs_read_dir(folder, false, FS_REALM_UFS);
    if (!listing)
        return;
    for (const fs_direntry_t& entry : *listing) {
        if (entry.type != FS_TYPE_FILE || entry.link || !is_segment_file_name(entry.name.c_str()) ||
            is_written_name(entry.name.c_str(), count))
            continue;
        string_dyn_t<> path;
        if (path.printf("%s/%s", folder.c_str(), entry.name.c_str()) && !fs_remove(path, FS_REALM_UFS))
            warning("[editor] The old segment file '%s' could not be removed.", path.c_str());
    }
}

// The progress window's text for building or saving edge i of count.
void show_step(bool saving, size_t i, size_t count)
{
    char text[TEXT_SIZE];
    const size_t percent = count ? i * 100 / count : 0;
    if (saving)
        std::snprintf(text, sizeof text, "Saving edge %zu of %zu (%zu%%)", i, count, percent);
    else
        std::snprintf(text, sizeof text, "Building edge %zu of %zu (%zu%%)", i, count, percent);
    editor_progress_update(nullptr, text);
}

}  // namespace

bool edit_ctrl_u::build_map()
{
    editor_progress_open("Build progress", "");
    string_dyn_t<> name;
    v_fnsplit(map_path, nullptr, &name, nullptr);
    if (!is_plain_path_component(name.c_str())) {
        error("[editor] The map '%s' has no plain name to build its segment files under.", map_path.c_str());
        editor_progress_close();
        return false;
    }
    string_dyn_t<> folder;
    if (!editor_mount_map_folder() || !folder.printf("%s/%s", EDITOR_MAP_FOLDER, name.c_str())) {
        editor_progress_close();
        return false;
    }
    // The build folder is the map's own: one that is a link would take the segment files
    // to wherever it points, so the build stops before it writes anything.
    if (fs_is_link(folder, FS_REALM_UFS)) {
        string_dyn_t<> text;
        text.printf("The build folder '%s' is a link: the map is not built.", folder.c_str());
        error("[editor] %s", text.c_str());
        editor_progress_close();
        editor_warning(text.c_str());
        return false;
    }

    // The world's own segments go; it builds them again when they are needed.
    while (segment_pool.count() > 0)
        free_segment(segment_pool[segment_pool.count() - 1]);
    if (environment_u* env = environment.get())
        env->clear_no_weather_item();
    for (kdop_node_t& bounds : view_bounds)
        for (unsigned axis = 0; axis < KDOP_AXES; ++axis) {
            bounds.minimum[axis] = -BUILD_VIEW_EXTENT;
            bounds.maximum[axis] = BUILD_VIEW_EXTENT;
        }
    collect_visible_items();

    fs_mkdir(folder, FS_REALM_UFS);

    // Every segment is built before any is saved; they stay outside the segment pool.
    const size_t count = items.count();
    array_dyn_t<segment_t*> built;
    std::unique_ptr<fs_whole_file_t[]> files(new (std::nothrow) fs_whole_file_t[count ? count : 1]);
    if (!built.resize(unsigned(count)) || !files) {
        error("[editor] No room for the segments of %zu items.", count);
        editor_progress_close();
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        show_step(false, i, count);
        built[unsigned(i)] = new (std::nothrow) segment_t(false);
        kdop_item_u* item = items.get(unsigned(i));
        if (built[unsigned(i)] && item)
            item->build_segment(built[unsigned(i)]);
    }
    // One file per item, an item without geometry (a city, a company) included, each
    // written whole beside the file of an earlier build; none replaces an old file until
    // every one is on the storage, so a build that fails keeps the earlier build's files.
    size_t failed = 0;
    for (size_t i = 0; i < count; ++i) {
        show_step(true, i, count);
        const segment_t* segment = built[unsigned(i)];
        if (!segment || !segment->stage_sbd(&files[i], name.c_str(), uint32_t(i)))
            ++failed;
    }
    const bool kept_earlier = failed != 0;
    if (kept_earlier) {
        for (size_t i = 0; i < count; ++i)
            files[i].discard();
    } else {
        for (size_t i = 0; i < count; ++i)
            failed += files[i].commit() ? 0 : 1;
    }
    // Only a build whose every file is in place clears what an earlier one left beyond it.
    if (!failed) {
        editor_progress_update(nullptr, "Clearing target directory ...");
        clear_segment_files(folder, count);
    }

    editor_progress_update(nullptr, "Cleaning temporary structures ...");
    for (unsigned i = 0; i < built.count(); ++i)
        delete built[i];
    editor_progress_close();
    if (failed) {
        char text[TEXT_SIZE];
        std::snprintf(text, sizeof text, "%zu of %zu segment files could not be written", failed, count);
        error("[editor] %s into '%s'%s.", text, folder.c_str(),
              kept_earlier ? "; none was put in place and the files of the earlier build stay" : "");
        editor_warning(text);
        return false;
    }
    message("[editor] The map '%s' was built: %zu segment files in '%s'.", name.c_str(), count, folder.c_str());
    return true;
}

}  // namespace morva

// building definitions: prefab.def, building.def with its schemes, vegetation.def with its schemes, and stamp.def with the stamp data files
#include "game/management/resource_server.h"
#include "game/management/world_def_file.h"
#include "game/management/world_def_resources.h"
#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"

namespace morva {

namespace {

const world_def_names_t PREFAB_FILE = {
    "/def/world/prefab.def",
    "prefabs",
    "[game] Failed to read the prefab definition file '%s'.",
    "[game] Prefab definition file '%s' misses the 'prefabs' block.",
};

const world_def_names_t BUILDING_FILE = {
    "/def/world/building.def",
    "buildings",
    "[game] Failed to read the building definition file '%s'.",
    "[game] Building definition file '%s' misses the 'buildings' block.",
};

const world_def_names_t VEGETATION_FILE = {
    "/def/world/vegetation.def",
    "vegetation",
    "[game] Failed to read the vegetation definition file '%s'.",
    "[game] Vegetation definition file '%s' misses the 'vegetation' block.",
};

const world_def_names_t STAMP_FILE = {
    "/def/world/stamp.def",
    "stamps",
    "[game] Failed to read the stamp definition file '%s'.",
    "[game] Stamp definition file '%s' misses the 'stamps' block.",
};

constexpr unsigned VEGETATION_SCHEME_FIELDS = 9;
constexpr unsigned STAMP_FIELDS = 2;
// A stamp data file: a width byte, a height byte, then one byte per cell.
constexpr unsigned STAMP_HEADER_SIZE = 2;

// Appends every '-' part of a view as an index; false (reported) when the list cannot grow.
bool read_indices(array_dyn_t<uint32_t>& indices, const text_view_t& text, const world_def_file_t& file,
                  const char* key)
{
    def_fields_t parts;
    if (!parts.split(text, '-')) {
        error("[game] The entry '%s' of the definition file '%s' names too many indices; none are kept.", key,
              file.path());
        return false;
    }
    for (unsigned k = 0; k < parts.count(); ++k) {
        if (!indices.append(uint32_t(parts.integer(k)))) {
            report_no_room(file, parts.count(), "indices");
            indices.clear();
            return false;
        }
    }
    return true;
}

// Reads the stamp data file into the stamp's size and cells. A file that cannot be opened
// leaves the stamp without cells silently; one shorter than its header and cells is
// reported and leaves it without cells too.
void read_stamp_cells(stamp_def_t& stamp, const text_view_t& path_view, const char* key, const world_def_file_t& file)
{
    string_dyn_t<> path;
    // A file that is not there is asked for first: opening it would report the failure.
    if (path_view.empty() || !copy_view(path_view, &path) || !fs_file_exists(path, FS_REALM_UFS))
        return;
    auto_ptr_t<file_t> data(fs_open(path, FS_REALM_UFS));
    if (!data)
        return;
    const uint64_t size = data->size();
    uint8_t header[STAMP_HEADER_SIZE];
    if (size < STAMP_HEADER_SIZE || !data->read(header, STAMP_HEADER_SIZE)) {
        error("[game] The stamp data file '%s' of '%s' in '%s' is shorter than its 2-byte header; the stamp has no "
              "cells.",
              path.c_str(), key, file.path());
        return;
    }
    const uint32_t width = header[0];
    const uint32_t height = header[1];
    const uint32_t cells = width * height;
    array_dyn_t<uint8_t> bytes;
    if (size - STAMP_HEADER_SIZE < cells || !bytes.resize(cells) || (cells && !data->read(bytes.begin(), cells))) {
        error("[game] The stamp data file '%s' of '%s' in '%s' does not hold its %u x %u cells; the stamp has no "
              "cells.",
              path.c_str(), key, file.path(), width, height);
        return;
    }
    uint32_t* values = mem_sys_alloc ? static_cast<uint32_t*>(mem_sys_alloc(sizeof(uint32_t) * (cells ? cells : 1)))
                                     : nullptr;
    if (!values) {
        report_no_room(file, cells, "stamp cells");
        return;
    }
    for (uint32_t c = 0; c < cells; ++c)
        values[c] = bytes[c];
    stamp.width = width;
    stamp.height = height;
    stamp.cells.reset(values);
}

// Building entries: the type (1 single part, 2 alternate), the model with its look joined
// by '-', the width and the depth.
void read_building(building_def_t& building, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    if (fields.count() == 0)
        return;
    const int32_t type = fields.integer(0);
    building.alternate = type == 2;
    building.single_part = type == 1;
    if (fields.count() > 1) {
        def_fields_t parts;
        parts.split(fields.trimmed(1), '-');
        building.model = def_model_desc(parts.trimmed(0));
        if (parts.count() >= 2) {
            building.look = parts.integer(1);
            building.has_look = true;
        }
    }
    if (fields.count() > 2)
        building.width = fields.real(2);
    if (fields.count() > 3)
        building.depth = fields.real(3);
}

// Building scheme entries: the name, then the indices of its models among the
// building models.
void read_building_scheme(building_scheme_t& scheme, const def_record_entry_t& entry, unsigned buildings)
{
    const def_fields_t& fields = entry.fields;
    if (fields.count() == 0)
        return;
    fields.copy_trimmed(0, &scheme.name);
    if (fields.count() < 2 || !read_indices(scheme.model_indices, view_of(fields.raw(1)), entry.file, entry.key))
        return;
    // A wrong index is kept as read; get_building_def answers null for it.
    for (uint32_t index : scheme.model_indices)
        if (index >= buildings)
            warning("wrong building index (scheme%u) points to invalid building model", entry.index);
}

// Vegetation scheme entries: the name, the model indices, three reals and four flags.
void read_vegetation_scheme(vegetation_scheme_t& scheme, const def_record_entry_t& entry)
{
    const def_fields_t& fields = entry.fields;
    const unsigned n = fields.count();
    if (n < VEGETATION_SCHEME_FIELDS)
        error("[game] Vegetation scheme '%s' defined in file '%s' has %u of %u attribute fields; the missing ones "
              "keep their defaults.",
              entry.key, entry.file.path(), n, VEGETATION_SCHEME_FIELDS);
    if (n > 0)
        fields.copy_trimmed(0, &scheme.name);
    for (unsigned k = 0; k < 3; ++k)
        if (n > 2 + k)
            scheme.reals[k] = fields.real(2 + k);
    for (unsigned k = 0; k < 4; ++k)
        if (n > 5 + k && fields.flag(5 + k))
            scheme.flags |= uint8_t(1u << k);
    if (n > 1)
        read_indices(scheme.model_indices, fields.trimmed(1), entry.file, entry.key);
}

// Stamp entries: the name and the stamp data file.
void read_stamp(stamp_def_t& stamp, const def_record_entry_t& entry)
{
    if (entry.fields.count() != STAMP_FIELDS) {
        error("[game] Stamp '%s' defined in file '%s' does not have 2 attribute fields; skipping.", entry.key,
              entry.file.path());
        return;
    }
    entry.fields.copy_trimmed(0, &stamp.name);
    read_stamp_cells(stamp, entry.fields.trimmed(1), entry.key, entry.file);
}

}  // namespace

void resource_server_u::load_prefabs()
{
    const world_def_file_t file(PREFAB_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_unsigned("prefab_count");
    if (!size_records(prefabs, count, file, "prefabs"))
        return;
    for (unsigned i = 0; i < count; ++i) {
        // The path is taken as written.
        const text_view_t path = view_of(file.entry("prefab%u", i));
        if (path.empty())
            continue;
        prefabs[i].model = def_model_desc(path);
        // The prefab descriptor beside the model: the path with the extension ".zdd".
        prefabs[i].prefab = def_prefab_desc(path);
    }
}

void resource_server_u::load_buildings()
{
    const world_def_file_t file(BUILDING_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_signed("model_count");
    if (!read_def_records(buildings, count, file, "building models", "model%u", ':', read_building))
        return;
    read_def_records(building_schemes, file.count_signed("scheme_count"), file, "building schemes", "scheme%u", ':',
                     [count](building_scheme_t& scheme, const def_record_entry_t& entry) {
                         read_building_scheme(scheme, entry, count);
                     });
}

void resource_server_u::load_vegetation()
{
    const world_def_file_t file(VEGETATION_FILE);
    if (!file.block())
        return;
    const unsigned count = file.count_unsigned("model_count");
    if (!size_records(vegetation_models, count, file, "vegetation models"))
        return;
    for (unsigned i = 0; i < count; ++i)
        vegetation_models[i].model = def_model_desc(trim_view(view_of(file.entry("model%u", i))));
    read_def_records(vegetation_schemes, file.count_unsigned("scheme_count"), file, "vegetation schemes", "scheme%u",
                     '|', read_vegetation_scheme);
}

void resource_server_u::load_stamps()
{
    const world_def_file_t file(STAMP_FILE);
    if (file.block())
        read_def_records(stamps, file.count_signed("stamp_count"), file, "stamps", "stamp%u", ';', read_stamp);
}

}  // namespace morva

// texture objects: reading .tobj files, their map items, size, creation in memory and precaching
#include "mvshared/render/r_texobj.h"

#include <cinttypes>
#include <cstring>
#include <new>

#include "host_api/host_api_binder.h"
#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvcore/units/unit_system.h"
#include "mvshared/mvshared_init.h"

namespace morva {

MV_UNIT_DEFINE(r_texobj_u)

const char* const TOBJ_NOTFOUND_PATH = "/system/notfound/notfound.tobj";

namespace {

constexpr int32_t HW_KIND_TEXTURE = 5;

// Assembles the bytes lowest first, so the result depends on neither the host's byte order nor the
// alignment of p. The bytes 01 0A B1 70 give 0x70B10A01, which is TOBJ_VERSION.
uint32_t read_u32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

float read_f32(const uint8_t* p)
{
    const uint32_t bits = read_u32(p);
    float value;
    // The bits are copied, not read through a cast pointer, which would break the language's
    // aliasing rules.
    memcpy(&value, &bits, sizeof value);
    return value;
}

// The caller must supply at least TOBJ_HEADER_SIZE bytes. The version is at 0, the border at 4 to
// 19, the driver word at 20, and single bytes run from 24 up to the last one at 39.
void read_header(const uint8_t* p, texobj_header_t* h)
{
    h->version = read_u32(p);
    for (int i = 0; i < 4; ++i)
        h->border[i] = read_f32(p + 4 + 4 * i);
    h->driver_word = read_u32(p + 20);
    h->map_type = p[24];
    h->precision = p[25];
    h->min_filter = p[26];
    h->mag_filter = p[27];
    h->mipmaps = p[28];
    h->driver_byte29 = p[29];
    memcpy(h->wrap, p + 30, 3);
    h->driver_byte33 = p[33];
    h->one_bit_alpha = p[34];
    h->no_anisotropy = p[35];
    h->use_border = p[36];
    memcpy(h->driver_bytes, p + 37, 3);
}

// A .tobj file as read: the header and its map names.
struct tobj_file_t {
    texobj_header_t header;
    string_dyn_t<> names[TOBJ_MAX_MAPS];
    unsigned count = 0;
};

// Reads a name in the binary string form (a 64-bit length, then the bytes), refusing a
// length larger than the bytes left.
bool read_name(const uint8_t* data, uint64_t size, uint64_t* at, mstring_t* out)
{
    // The position never passes size, so the unsigned subtraction cannot wrap.
    if (size - *at < 8)
        return false;
    const uint64_t length = uint64_t(read_u32(data + *at)) | uint64_t(read_u32(data + *at + 4)) << 32;
    *at += 8;
    // The length is compared with the bytes left instead of being added to the position, since a
    // huge 64-bit length could wrap that sum. In a 60-byte file the first name's bytes start at
    // 48, so a length of 12 is accepted and 13 is refused.
    if (length > size - *at)
        return false;
    out->copy(string(""));
    // read_tobj_file has already refused files of 4 GiB or more, so the length plus one fits in an
    // unsigned.
    out->request_capacity(static_cast<unsigned>(length) + 1);
    // The capacity has to exceed the length; a request that did not provide the room is detected
    // here, before any byte is appended.
    if (out->get_capacity() <= length)
        return false;
    for (uint64_t i = 0; i < length; ++i)
        if (!out->append(static_cast<char>(data[*at + i])))
            return false;
    *at += length;
    return true;
}

// Reads the whole file into a temporary buffer and fills out from it. After a failure out may be
// partly filled, so load_memory replaces it before trying the fallback file.
bool read_tobj_file(const char* path, tobj_file_t* out)
{
    auto_ptr_t<file_t> file(fs_open(string(path), FS_REALM_UFS));
    if (!file) {
        error("[tobj] Can not open '%s'", path);
        return false;
    }
    const uint64_t size = file->size();
    if (size >= (uint64_t(1) << 32)) {
        error("[tobj] The .tobj file '%s' is bigger than we can handle: size %" PRIu64 ".", path, size);
        return false;
    }
    // A file of exactly 40 bytes is refused too, because at least one map name has to follow the
    // header.
    if (size <= TOBJ_HEADER_SIZE) {
        error("[tobj] The .tobj file '%s' is malformed.", path);
        return false;
    }
    uint8_t* data = new (std::nothrow) uint8_t[size];
    if (!data || !file->block_read(data, static_cast<uint32_t>(size), 0)) {
        delete[] data;
        error("[tobj] Can not read '%s'", path);
        return false;
    }
    read_header(data, &out->header);
    // From here failures only clear this flag, so that every path reaches the delete of the buffer
    // below.
    bool ok = true;
    if (out->header.version != TOBJ_VERSION) {
        error("[tobj] The file '%s' has incorrect version - found %x, expected %x.", path, out->header.version,
              TOBJ_VERSION);
        ok = false;
    } else if (out->header.map_type == TOBJ_MAP_1D || out->header.map_type == TOBJ_MAP_2D ||
               out->header.map_type == TOBJ_MAP_CUBE) {
        const unsigned count = out->header.map_type == TOBJ_MAP_CUBE ? 6 : 1;
        uint64_t at = TOBJ_HEADER_SIZE;
        // The count advances only after a complete name, so it equals the number of usable names.
        // A cube map that fails on its third name leaves it at 2.
        for (out->count = 0; out->count < count; ++out->count) {
            if (!read_name(data, size, &at, &out->names[out->count])) {
                if (count == 6)
                    error("[tobj] Failed reading cubemap name from file '%s'.", path);
                else
                    error("[tobj] Failed reading map name from file '%s'.", path);
                ok = false;
                break;
            }
        }
    } else {
        error("[tobj] Unexpected texture map type %d in file '%s'.", out->header.map_type, path);
        ok = false;
    }
    delete[] data;
    return ok;
}

// Clears each entry after releasing it, so a second call on the same array releases nothing twice.
void release_maps(c_item_t** maps, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        if (maps[i])
            maps[i]->release();
        maps[i] = nullptr;
    }
}

// Obtains and loads one map of the texture object at path with a reference of its own;
// null when it cannot be had. A map is an image: one whose item is a texture object (this
// one included) is refused before anything of it loads, so that texture objects naming
// each other cannot load each other without end.
c_item_t* obtain_map(const string& name, const char* path)
{
    const c_item_t* found = mm_obtain(MM_FIND, name, nullptr, 0);
    if (!found)
        return nullptr;
    if (found->unit &&
        unit_system_t::inherits_from(found->unit->get_descriptor(), &r_texobj_u::unit_descriptor)) {
        error("[tobj] The map '%s' of '%s' is a texture object, not an image.", name.c_str(), path);
        return nullptr;
    }
    return mm_obtain(MM_LOAD | MM_KEEP_REF, name, nullptr, 0);
}

// Obtains and loads every named map with a reference of its own; a map that cannot be
// loaded leaves the record without a valid map, so the whole set is released and false.
bool obtain_maps(const tobj_file_t& file, const char* path, c_item_t** maps)
{
    for (unsigned i = 0; i < file.count; ++i) {
        maps[i] = obtain_map(file.names[i], path);
        if (!maps[i]) {
            error("[tobj] Can not load the map '%s' of '%s'.", file.names[i].c_str(), path);
            // Entry i is already null, so releasing the ones before it leaves the whole array
            // null. load_memory relies on this when it passes the same array to the second
            // load_tobj.
            release_maps(maps, i);
            return false;
        }
    }
    return true;
}

// Reads one .tobj file and obtains its maps.
bool load_tobj(const char* path, tobj_file_t* file, c_item_t** maps)
{
    return read_tobj_file(path, file) && obtain_maps(*file, path, maps);
}

// Counts the maps of a record copied into item data.
void count_maps(texobj_t* record)
{
    // An entry whose count could not be taken is set to null, so that a later release does not
    // drop a count the record never had.
    for (c_item_t*& map : record->maps)
        if (map && !map->add_ref())
            map = nullptr;
}

}  // namespace

texobj_t::texobj_t() : header{}, width(0), height(0), depth(0), maps{}, driver_values{-1, -1} {}

unsigned texobj_map_count(uint8_t map_type)
{
    // The range test needs types 1 to 4 to stay consecutive. It includes TOBJ_MAP_RECT, which
    // read_tobj_file does not accept from a file.
    if (map_type >= TOBJ_MAP_1D && map_type <= TOBJ_MAP_3D)
        return 1;
    return map_type == TOBJ_MAP_CUBE ? TOBJ_MAX_MAPS : 0;
}

bool texobj_t::get_size(unsigned* out_width, unsigned* out_height, unsigned* out_depth)
{
    // A width of zero means the size is not known yet. Once it is set, later calls answer from the
    // record without touching the map's data.
    if (width == 0 && header.map_type != TOBJ_MAP_RECT) {
        c_item_t* map = maps[0];
        const uint8_t* image = static_cast<const uint8_t*>(item_use_data(map));
        if (!image || map->data_size < 6) {
            if (image)
                item_drop_data(map);
            error("[tobj] NULL texture data (%s)", map ? map->get_name() : "");
            return false;
        }
        // The image data begins with three 16-bit sizes, low byte first. The bytes 00 01 80 00 01
        // 00 give w = 256, h = 128 and d = 1, so a 2D map becomes 256 by 128 by 1.
        const uint32_t w = uint32_t(image[0]) | uint32_t(image[1]) << 8;
        const uint32_t h = uint32_t(image[2]) | uint32_t(image[3]) << 8;
        const uint32_t d = uint32_t(image[4]) | uint32_t(image[5]) << 8;
        // The sizes are already in locals, so the map's data need not stay in use any longer.
        item_drop_data(map);
        switch (header.map_type) {
        case TOBJ_MAP_1D:
            width = w, height = 1, depth = 1;
            break;
        case TOBJ_MAP_2D:
        case TOBJ_MAP_CUBE:
            width = w, height = h, depth = 1;
            break;
        case TOBJ_MAP_3D:
            width = w, height = h, depth = d;
            break;
        default:
            break;
        }
    }
    if (out_width)
        *out_width = width;
    if (out_height)
        *out_height = height;
    if (out_depth)
        *out_depth = depth;
    return true;
}

void r_texobj_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    mvshared_dl_lock();
    item->hw_kind = HW_KIND_TEXTURE;
}

void r_texobj_u::unbind_item(c_item_t* item)
{
    // Undoes bind_item in reverse: the lock was taken after the base class bound the item, so it
    // is given back before the base class unbinds it.
    mvshared_dl_unlock();
    resource_unit_u::unbind_item(item);
}

bool r_texobj_u::load_memory()
{
    if (!m_item)
        return false;
    tobj_file_t file;
    c_item_t* maps[TOBJ_MAX_MAPS] = {};
    if (!load_tobj(m_item->get_name(), &file, maps)) {
        // Starts the fallback from an empty record, so no names or count from the failed attempt
        // remain.
        file = tobj_file_t();
        if (!load_tobj(TOBJ_NOTFOUND_PATH, &file, maps))
            return false;
    }
    void* data = m_item->manager->alloc_data(m_item, sizeof(texobj_t));
    if (!data) {
        release_maps(maps, file.count);
        error("[tobj] Unable to allocate tobj structure.");
        return false;
    }
    // Constructs the record in the item's own memory, with the size at zero so that get_size
    // computes it on first use. The references in the local array then pass to the record, so they
    // are not released here.
    texobj_t* record = new (data) texobj_t();
    record->header = file.header;
    memcpy(record->maps, maps, sizeof maps);
    return true;
}

void r_texobj_u::unload_memory()
{
    if (m_item && m_item->has(CI_MEM_VALID) && m_item->data && m_item->data_size >= sizeof(texobj_t)) {
        texobj_t* record = static_cast<texobj_t*>(m_item->data);
        // The stored map type decides how many entries are released, so it must match the maps in
        // the record. This has to happen before the base class unloads the memory holding them.
        const unsigned count = texobj_map_count(record->header.map_type);
        if (count)
            release_maps(record->maps, count);
        else
            error("[tobj] Unknown texture object type - can not unreference maps.");
    }
    resource_unit_u::unload_memory();
}

void r_texobj_u::hw_load()
{
    // The driver's entry point is a pointer that may be unset; in that case nothing is uploaded.
    if (m_item && gfx_hw_load)
        gfx_hw_load(m_item);
}

void r_texobj_u::hw_unload()
{
    if (m_item && gfx_hw_free)
        gfx_hw_free(m_item);
    // Whatever the driver answered, the item holds no hardware copy afterwards: a copy
    // whose context is gone cannot be freed, and must not keep the item forever.
    resource_unit_u::hw_unload();
}

int32_t r_texobj_u::refresh_item()
{
    if (!m_item)
        return REFRESH_CHANGED_TOO_MUCH;
    // With no record in memory there is nothing to compare or replace. Only a hardware copy is
    // dropped, and the file is not read.
    if (!m_item->has(CI_MEM_VALID) || m_item->data_size < sizeof(texobj_t)) {
        if (m_item->has(CI_HW_VALID))
            hw_unload();
        return REFRESH_OK;
    }
    const char* path = m_item->get_name();
    tobj_file_t file;
    if (!read_tobj_file(path, &file))
        return REFRESH_CHANGED_TOO_MUCH;
    // The new maps are collected in a local array while the item's record stays untouched. A
    // failure on any map therefore leaves the old texture object as it was.
    c_item_t* maps[TOBJ_MAX_MAPS] = {};
    for (unsigned i = 0; i < file.count; ++i) {
        // When no refresh function is set, the map counts as up to date and is simply obtained.
        int32_t code = mm_refresh_resource ? mm_refresh_resource(file.names[i]) : REFRESH_OK;
        if (code == REFRESH_OK) {
            maps[i] = obtain_map(file.names[i], path);
            if (!maps[i]) {
                error("[tobj] Can not load the map '%s' of '%s'.", file.names[i].c_str(), path);
                code = REFRESH_CHANGED_TOO_MUCH;
            }
        }
        if (code != REFRESH_OK) {
            release_maps(maps, i);
            return code;
        }
    }
    // The hardware copy belongs to the old record, so it is dropped before that record is
    // overwritten.
    if (m_item->has(CI_HW_VALID))
        hw_unload();
    texobj_t* record = static_cast<texobj_t*>(m_item->data);
    // The old count has to be read before the header changes. If a cube map's file became a 2D
    // one, the new type would release one of the six old maps.
    const unsigned old_count = texobj_map_count(record->header.map_type);
    c_item_t* old_maps[TOBJ_MAX_MAPS];
    memcpy(old_maps, record->maps, sizeof old_maps);
    // Constructing the record anew sets the size back to zero, so get_size reads it from the new
    // first map.
    new (record) texobj_t();
    record->header = file.header;
    memcpy(record->maps, maps, sizeof maps);
    // The old maps go last. A map present in both sets already has its new reference by now, so
    // this release cannot drop its final count.
    release_maps(old_maps, old_count);
    return REFRESH_OK;
}

c_item_ptr_t r_texobj_create(const string& name, const texobj_t& source)
{
    c_item_ptr_t result;
    c_item_t* item = name.is_empty()
                         ? mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, name, &r_texobj_u::unit_descriptor, CI_NO_MEM_LRU)
                         : mm_obtain(MM_FIND | MM_KEEP_REF, name, &r_texobj_u::unit_descriptor,
                                     CI_IMM_DESTROY | CI_NO_MEM_LRU);
    if (!item)
        return result;
    result.attach(item);
    texobj_t* record = nullptr;
    if (item->has(CI_MEM_VALID) && item->data && item->data_size >= sizeof(texobj_t)) {
        record = static_cast<texobj_t*>(item->data);
        release_maps(record->maps, texobj_map_count(record->header.map_type));
    } else if (void* data = item->manager->alloc_data(item, sizeof(texobj_t))) {
        record = static_cast<texobj_t*>(data);
    }
    if (!record) {
        // Gives up the item as well, so the caller receives either an item with a record or an
        // empty pointer.
        result.clear();
        return result;
    }
    memcpy(static_cast<void*>(record), &source, sizeof(texobj_t));
    count_maps(record);
    return result;
}

c_item_ptr_t r_texobj_create_simple_cubemap(const string& name, unsigned size)
{
    texobj_t record;
    record.driver_values[0] = record.driver_values[1] = 0;
    record.header.map_type = TOBJ_MAP_CUBE;
    // A nonzero size stored here lets get_size answer without a map, which this record does not
    // have. For a size of 64 it reports 64 for all three dimensions.
    record.width = record.height = record.depth = size;
    record.header.precision = 2;
    record.header.min_filter = 1;
    record.header.mag_filter = 1;
    record.header.mipmaps = 2;
    record.header.driver_byte29 = 1;
    record.header.wrap[0] = record.header.wrap[1] = record.header.wrap[2] = 2;
    return r_texobj_create(name, record);
}

void r_texobj_precache(c_item_t* item)
{
    // The record stays in use until the loop over its maps has ended, because the map pointers are
    // read from it.
    texobj_t* record = static_cast<texobj_t*>(item_use_data(item));
    if (!record)
        return;
    unsigned count = 0;
    switch (record->header.map_type) {
    case TOBJ_MAP_1D:
    case TOBJ_MAP_2D:
    case TOBJ_MAP_3D:
        count = 1;
        break;
    case TOBJ_MAP_CUBE:
        count = TOBJ_MAX_MAPS;
        break;
    default:
        error("[tobj] Unknown map type!");
        break;
    }
    for (unsigned i = 0; i < count; ++i) {
        c_item_t* map = record->maps[i];
        // Empty entries are normal: a record from r_texobj_create_simple_cubemap has none of its
        // six maps.
        if (!map)
            continue;
        // A map already in memory is only marked as recently used; one that is not gets loaded
        // through its unit. The result of that load is not checked, so one failure does not stop
        // the remaining maps.
        if (map->has(CI_MEM_VALID))
            map->lru_touch();
        else if (map->unit)
            map->unit->load_memory();
    }
    item_drop_data(item);
}

}  // namespace morva

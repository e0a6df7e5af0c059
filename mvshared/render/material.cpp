// materials: the material record, its resource unit, creation in memory, lookup and precaching
#include "mvshared/render/material.h"

#include <cinttypes>
#include <cstdio>
#include <new>

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/r_texobj.h"

namespace morva {

// Builds, loads, finds and releases the material record that lives in the data memory of a
// resource item. Loading reads the whole file into a temporary text buffer, constructs a default
// record in the item's memory and lets material_parse() fill it. Creation in memory stops at the
// default record. Because that memory is raw, records are made by placement new and destroyed by
// an explicit destructor call, which gives back the counted textures and the effect.
MV_UNIT_DEFINE(material_u)

const char* const MATERIAL_NOTFOUND_PATH = "/system/notfound/notfound.mat";

namespace {

void release_item(c_item_t*& item)
{
    // The slot is passed by reference and nulled, so release_textures() can be called directly and
    // again from the destructor without releasing anything twice.
    if (item)
        item->release();
    item = nullptr;
}

// A default material_t in the item's data, allocated (or reallocated) to its size.
bool construct_default(c_item_t* item)
{
    // A record already present is destroyed first, giving back its textures and effect, and is
    // rebuilt at the same address. Creating a material under a name that is already loaded
    // therefore resets it to the defaults.
    if (item->has(CI_MEM_VALID) && item->data && item->data_size >= sizeof(material_t)) {
        static_cast<material_t*>(item->data)->~material_t();
        new (item->data) material_t();
        return true;
    }
    void* data = item->manager->alloc_data(item, sizeof(material_t));
    if (!data)
        return false;
    new (data) material_t();
    return true;
}

resource_tie_t<material_u> create_in(c_item_t* item, const char* what)
{
    if (!item) {
        error("[material] Failed to allocate resource in %s.", what);
        return {};
    }
    // hold takes over the count that MM_KEEP_REF left with the item, so the early return below
    // gives it back too.
    c_item_ptr_t hold;
    hold.attach(item);
    item->flags |= CI_NO_MEM_LRU;
    item->lru_remove();
    if (!construct_default(item)) {
        error("[material] Failed to allocate material_t in %s.", what);
        return {};
    }
    return resource_tie_t<material_u>::from_item(item);
}

bool is_material(const c_item_t* item)
{
    return item && item->unit && item->hw_kind2 == MATERIAL_CONTENT_TYPE;
}

}  // namespace

// The slots must start null, because release_textures() and the parser's store_texture() release
// whatever non-null pointer they find in them.
material_t::material_t()
    : reserved{0, 0},
      textures{},
      normal_maps{},
      specular_map(nullptr),
      ambient(1, 1, 1, 1),
      diffuse(1, 1, 1, 1),
      specular(0, 0, 0, 1),
      emission(0, 0, 0, 1),
      shininess(100),
      constants{},
      queue_bias(0),
      not_found(0),
      substance(0)
{
}

material_t::~material_t()
{
    release_textures();
    effect.clear();
}

void material_t::release_textures()
{
    for (c_item_t*& item : textures)
        release_item(item);
    for (c_item_t*& item : normal_maps)
        release_item(item);
    release_item(specular_map);
}

effect_u* material_t::get_effect() const
{
    return effect.get();
}

bool material_t::get_size(unsigned* width, unsigned* height, unsigned* depth) const
{
    c_item_t* texture = textures[0];
    if (!texture) {
        error("[material] get_size() failed, NULL texture item.");
        return false;
    }
    // A successful item_use_data() is matched by one item_drop_data() on every path, also when the
    // data are too short to be a texobj_t. A null result is not dropped.
    texobj_t* record = static_cast<texobj_t*>(item_use_data(texture));
    if (!record || texture->data_size < sizeof(texobj_t)) {
        if (record)
            item_drop_data(texture);
        return false;
    }
    const bool ok = record->get_size(width, height, depth);
    item_drop_data(texture);
    return ok;
}

void material_u::bind_item(c_item_t* item)
{
    resource_unit_u::bind_item(item);
    // is_material() tests this mark before the item's data are cast to material_t.
    item->hw_kind2 = MATERIAL_CONTENT_TYPE;
    mvshared_dl_lock();
}

void material_u::unbind_item(c_item_t* item)
{
    resource_unit_u::unbind_item(item);
    mvshared_dl_unlock();
}

material_t* material_u::get_material() const
{
    if (!m_item || !m_item->has(CI_MEM_VALID) || m_item->data_size < sizeof(material_t))
        return nullptr;
    return static_cast<material_t*>(m_item->data);
}

bool material_u::load_memory()
{
    if (!m_item)
        return false;
    const char* name = m_item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    // read_path follows the file really opened and serves the messages; name stays the item's own.
    const char* read_path = name;
    if (!file) {
        error("[material] Can not open '%s'", name);
        file = fs_open(string(MATERIAL_NOTFOUND_PATH), FS_REALM_UFS);
        read_path = MATERIAL_NOTFOUND_PATH;
        if (!file) {
            error("[material] Can not load even '%s'", MATERIAL_NOTFOUND_PATH);
            return false;
        }
    }
    const uint64_t size = file->size();
    // block_read() is given a 32-bit count, so larger sizes are refused before the cast can cut
    // them: 4294967301 bytes would become a read of 5.
    if (size >= (uint64_t(1) << 32)) {
        error("[material] Can not open '%s' - file size %" PRIu64 " is too large.", read_path, size);
        return false;
    }
    char* text = new (std::nothrow) char[size + 1];
    if (!text) {
        error("[material] Can not allocate temporary buffer for '%s'.", read_path);
        return false;
    }
    // An empty file skips the read and yields an empty text, which the parser refuses because the
    // first token must be the material keyword.
    if (size && !file->block_read(text, static_cast<uint32_t>(size), 0)) {
        delete[] text;
        error("[material] Can not load '%s'.", read_path);
        return false;
    }
    text[size] = 0;
    file.reset();
    void* data = m_item->manager->alloc_data(m_item, sizeof(material_t));
    if (!data) {
        delete[] text;
        error("[material] Can not allocate memory '%s'.", name);
        return false;
    }
    material_t* record = new (data) material_t();
    // Relative names are relative to the item's own name, even for the stand-in file.
    const bool parsed = material_parse(text, name, record);
    delete[] text;
    if (!parsed) {
        error("[material] Error parsing material file '%s'.", name);
        // A failed parse may already have stored an effect and textures, so the destructor has to
        // run before the memory is released.
        record->~material_t();
        m_item->manager->release_data(m_item);
        return false;
    }
    return true;
}

void material_u::unload_memory()
{
    // The record is destroyed while its memory still exists; the base call must stay last.
    if (material_t* record = get_material())
        record->~material_t();
    resource_unit_u::unload_memory();
}

resource_tie_t<material_u> create_material(const string& name)
{
    char what[300];
    snprintf(what, sizeof what, "create_material('%s')", name.c_str());
    return create_in(mm_obtain(MM_FIND | MM_KEEP_REF, name, &material_u::unit_descriptor, CI_NO_MEM_LRU), what);
}

resource_tie_t<material_u> create_material()
{
    return create_in(mm_obtain(MM_NEW_ANONYMOUS | MM_KEEP_REF, string(""), &material_u::unit_descriptor, CI_NO_MEM_LRU),
                     "create_material()");
}

resource_tie_t<material_u> get_material(const string& name)
{
    c_item_ptr_t item;
    item.attach(mm_obtain(MM_LOAD | MM_KEEP_REF, name, &material_u::unit_descriptor, 0));
    // The tie is made while the local pointer still holds its count, which is dropped only on
    // return.
    return resource_tie_t<material_u>::from_item(item.get());
}

material_u* unit_get_material(const string& name)
{
    // Without MM_KEEP_REF the caller gets a bare pointer, so something else must hold the item for
    // as long as the unit is used.
    c_item_t* item = mm_obtain(MM_LOAD, name, &material_u::unit_descriptor, 0);
    return item ? static_cast<material_u*>(item->unit) : nullptr;
}

c_item_t* gfx_material_precache(c_item_t* item)
{
    // Failures are logged and the same item is returned, so the result does not tell the caller
    // whether precaching worked.
    if (!is_material(item)) {
        error("[material_precache] precache called on unknown item type \"%s\"", item ? item->get_name() : "");
        return item;
    }
    // The record stays in use until its textures and maps have been handled, since the loops read
    // their pointers from it.
    material_t* record = static_cast<material_t*>(item_use_data(item));
    if (!record || item->data_size < sizeof(material_t)) {
        if (record)
            item_drop_data(item);
        error("[material_precache] precache failed on \"%s\"", item->get_name());
        return item;
    }
    for (c_item_t* texture : record->textures)
        if (texture)
            r_texobj_precache(texture);
    for (c_item_t* map : record->normal_maps)
        if (map)
            r_texobj_precache(map);
    if (record->specular_map)
        r_texobj_precache(record->specular_map);
    item_drop_data(item);
    return item;
}

}  // namespace morva

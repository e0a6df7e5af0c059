// texture states (.ts): the resource unit, its binding lookup and resolution per proto
#include "mvshared/render/t_state.h"

#include <cinttypes>
#include <new>

#include "mvcore/auto_ptr.h"
#include "mvcore/messages.h"
#include "mvcore/mvutils/ufs/file.h"
#include "mvcore/mvutils/ufs/fs.h"
#include "mvshared/mvshared_init.h"
#include "mvshared/render/material.h"
#include "mvshared/render/r_proto.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

MV_UNIT_DEFINE(t_state_u)

namespace {

struct builtin_binding_t {
    const char* name;
    const char* path;
};

const builtin_binding_t builtins[] = {
    {"normcube", "/system/special/normcube.tobj"},
    {"exponent_map", "/system/special/exponent.tobj"},
};

}  // namespace

t_state_u::~t_state_u()
{
    release_textures();
}

void t_state_u::destroy()
{
    release_textures();
    m_bindings.clear();
    _destroy_attributes(unit_descriptor);
    resource_unit_u::destroy();
}

void t_state_u::release_textures()
{
    for (c_item_t* item : m_textures)
        if (item)
            item->release();
    m_textures.clear();
}

void t_state_u::bind_item(c_item_t* item)
{
    mvshared_dl_lock();
    resource_unit_u::bind_item(item);
}

void t_state_u::unbind_item(c_item_t* item)
{
    resource_unit_u::unbind_item(item);
    mvshared_dl_unlock();
}

bool t_state_u::load_memory()
{
    if (!m_item)
        return false;
    const char* name = m_item->get_name();
    auto_ptr_t<file_t> file(fs_open(string(name), FS_REALM_UFS));
    if (!file) {
        error("can't open texturestate file: %s", name);
        return false;
    }
    const uint64_t size = file->size();
    if (size >= (uint64_t(1) << 32)) {
        error("The texture state file '%s' is bigger than we can handle: size %" PRIu64 ".", name, size);
        return false;
    }
    char* text = new (std::nothrow) char[size + 1];
    if (!text || (size && !file->block_read(text, static_cast<uint32_t>(size), 0))) {
        delete[] text;
        error("can't read texturestate file: %s", name);
        return false;
    }
    const bool parsed = parse(text, static_cast<size_t>(size));
    delete[] text;
    if (!parsed) {
        error("t_state_parse: error parsing: %s", name);
        return false;
    }
    m_item->flags |= CI_MEM_VALID;
    return true;
}

void t_state_u::unload_memory()
{
    if (m_item) {
        m_item->lru_remove();
        m_item->flags &= ~CI_MEM_VALID;
    }
}

bool t_state_u::add_texture_item(c_item_t* item, uint32_t* index)
{
    if (!m_textures.append(item)) {
        if (item)
            item->release();
        return false;
    }
    *index = m_textures.count() - 1;
    return true;
}

int32_t t_state_u::find_binding(const string& name)
{
    for (unsigned i = 0; i < m_bindings.count(); ++i)
        if (m_bindings[i].name == name)
            return static_cast<int32_t>(i);
    for (const builtin_binding_t& builtin : builtins) {
        if (name != string(builtin.name))
            continue;
        t_state_binding_t binding;
        binding.name = name;
        binding.kind = TS_TEXTURE;
        if (!add_texture_item(mm_obtain(MM_FIND | MM_KEEP_REF, string(builtin.path), nullptr, 0), &binding.index) ||
            !m_bindings.append(binding))
            return -1;
        return static_cast<int32_t>(m_bindings.count() - 1);
    }
    return -1;
}

c_item_t* t_state_u::resolve_binding(r_proto_t* proto, unsigned index)
{
    const t_state_binding_t& binding = m_bindings[index];
    if (binding.kind == TS_TEXTURE)
        return m_textures[binding.index];
    if (binding.kind != TS_MATERIAL_TEXTURE && binding.kind != TS_MATERIAL_NORMALMAP) {
        error("error: unknown texture state binding (%s)", m_item ? m_item->get_name() : "");
        return nullptr;
    }
    c_item_t* material_item = proto ? proto->material : nullptr;
    const material_t* material = static_cast<const material_t*>(item_use_data(material_item));
    if (!material)
        return nullptr;
    c_item_t* result = nullptr;
    // The material has eight textures and three normal maps: other indexes give nothing.
    if (binding.kind == TS_MATERIAL_TEXTURE && binding.index < MATERIAL_TEXTURES)
        result = material->textures[binding.index];
    else if (binding.kind == TS_MATERIAL_NORMALMAP && binding.index < MATERIAL_NORMAL_MAPS)
        result = material->normal_maps[binding.index];
    item_drop_data(material_item);
    return result;
}

}  // namespace morva

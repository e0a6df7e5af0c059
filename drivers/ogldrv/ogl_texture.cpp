// OpenGL driver: the render context's textures: texture objects with their sampling, uploads and updates of every map type, binding, copies and freeing
#include <new>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_fbuffer.h"
#include "drivers/ogldrv/ogl_units.h"
#include "host_api/c_item.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"
#include "mvshared/process/vprocess.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

namespace {

// Statistics counters of the texture memory (from 0): resident, bound in a frame and
// bound once per frame, each followed by its peak.
constexpr unsigned STAT_RESIDENT = 5;
constexpr unsigned STAT_BOUND = 7;
constexpr unsigned STAT_UNIQUE = 9;

// Null for a null item or one whose memory is not valid, so callers can test this one result.
texobj_t* description(c_item_t* texture)
{
    return texture && texture->has(CI_MEM_VALID) ? static_cast<texobj_t*>(texture->data) : nullptr;
}

// While CI_HW_VALID is set, hw_size holds the texture's OpenGL name, not a size.
GLuint texture_name(const c_item_t* texture)
{
    return GLuint(texture->hw_size);
}

void add_stat(uint32_t* stats, unsigned counter, uint32_t bytes)
{
    stats[counter] += bytes;
    // The peak sits right after its counter: with counter 5 at 300 and peak 6 at 350, adding 100
    // makes both 400.
    if (stats[counter] > stats[counter + 1])
        stats[counter + 1] = stats[counter];
}

void hold_render_process(bool hold)
{
    vprocess_t* process = process_get ? process_get("__rend_proc") : nullptr;
    if (!process)
        return;
    if (hold)
        process->lock();
    else
        process->unlock();
}

// Bytes of the compressed levels an image carries.
size_t compressed_size(const hbmp_t& image)
{
    // A block covers 4 x 4 texels: 8 bytes in DXT1, 16 in the other compressed types.
    const size_t block = image.type == hbmp_dxt1 ? 8 : 16;
    size_t total = 0;
    uint32_t w = image.width, h = image.height;
    for (uint32_t level = 0; level < image.mip_count; ++level) {
        // Levels smaller than a block still take a whole one. An 8 x 8 DXT1 image with four levels
        // takes 32 + 8 + 8 + 8 = 56 bytes.
        total += size_t(w / 4 ? w / 4 : 1) * (h / 4 ? h / 4 : 1) * block;
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

// The filter codes of a description with the device's choice in place of code 3.
uint8_t filter_code(uint8_t code, uint8_t device_default)
{
    return code == OGL_FILTER_DEFAULT ? device_default : code;
}

// The memory a texture takes on the card, computed once from its first image and kept in
// the description.
uint32_t texture_size(ogldrv_device_base_t& device, texobj_t& record, bool bits32)
{
    // -1 stands for a size not yet computed; any other value is final and is reused.
    if (record.driver_values[0] != -1)
        return uint32_t(record.driver_values[0]);
    unsigned width = 0, height = 0, depth = 0;
    hbmp_type_t type = hbmp_none;
    if (c_item_t* map = record.maps[0]) {
        // The image data is held only long enough to read its type, and each successful use is
        // matched by a drop.
        if (const hbmp_t* image = static_cast<const hbmp_t*>(item_use_data(map))) {
            type = image->type;
            item_drop_data(map);
        }
    }
    // An unknown size is not stored, so the next call tries again.
    if (!record.get_size(&width, &height, &depth))
        return 0;
    // Compressed images that the device cannot take go up as RGBA.
    if (ogl_is_compressed(type) && !device.caps.s3tc)
        type = hbmp_rgba;
    // Render targets without images hold RGBA.
    if (type == hbmp_none)
        type = hbmp_rgba;
    const uint8_t mip = filter_code(record.header.mipmaps, device.default_filters[2]);
    const uint64_t texels =
        ogl_texture_texels(width, height, depth, mip != OGL_MIP_NONE, record.header.map_type == TOBJ_MAP_CUBE);
    const GLenum internal = ogl_internal_format(type, bits32, record.header.one_bit_alpha != 0);
    const uint32_t bytes = ogl_texture_bytes(internal, texels);
    // Clearing the top bit keeps the stored value from being negative, so it cannot be mistaken
    // for the -1 mark.
    record.driver_values[0] = int32_t(bytes & 0x7FFFFFFF);
    return uint32_t(record.driver_values[0]);
}

// 32 bits a texel unless the description, the device or a 16-bit window asks for 16.
bool texture_bits32(ogldrv_device_base_t& device, const texobj_t& record)
{
    uint8_t depth = record.header.precision ? record.header.precision : device.default_texture_depth;
    // When neither the description nor the device states a depth, the window decides: 24 color
    // bits or more give 32-bit texels, and no window gives 16-bit ones.
    if (depth == 0) {
        const ogldrv_fbuffer_t* window = static_cast<const ogldrv_fbuffer_t*>(device.framebuffer_context);
        return window && window->color_bits >= 24;
    }
    return depth != 1;
}

}  // namespace

bool ogldrv_context_t::unit_holds_texture(uint32_t unit) const
{
    // An enabled target counts as well, even when no texture is remembered on the unit.
    if (m_enabled_target[unit])
        return true;
    for (unsigned index = 0; index < OGL_TEXTURE_TARGETS; ++index)
        if (m_bound_texture[unit][index])
            return true;
    return false;
}

void ogldrv_context_t::bind_texture(c_item_t* texture)
{
    texobj_t* record = description(texture);
    // Without a valid description the target is 0, which has to map to an index outside the table,
    // since record is used below without another test.
    const GLenum target = record ? ogl_texture_target(record->header.map_type) : 0;
    const unsigned index = ogl_target_index(target);
    if (index >= OGL_TEXTURE_TARGETS || m_unit >= OGL_UNITS)
        return;
    const GLuint name = texture_name(texture);
    // The name is compared along with the item, because an item that was freed and loaded again
    // can carry a new texture object.
    if (m_bound_texture[m_unit][index] == texture && m_bound_name[m_unit][index] == name)
        return;
    gl.glBindTexture(target, name);
    m_bound_texture[m_unit][index] = texture;
    m_bound_name[m_unit][index] = name;
    const uint32_t bytes = record->driver_values[0] == -1 ? 0 : uint32_t(record->driver_values[0]);
    add_stat(stats, STAT_BOUND, bytes);
    // The second driver value remembers the frame of the last counted bind. A 1000-byte texture
    // bound three times in a frame, with others in between, adds 3000 to the bound counter but
    // 1000 to the unique one.
    if (record->driver_values[1] != int32_t(m_device->frame_counter)) {
        record->driver_values[1] = int32_t(m_device->frame_counter);
        add_stat(stats, STAT_UNIQUE, bytes);
    }
}

// Acts on the selected unit only, so the caller has to select each unit it wants cleared.
void ogldrv_context_t::unbind_textures()
{
    if (m_unit >= OGL_UNITS)
        return;
    for (unsigned index = 0; index < OGL_TEXTURE_TARGETS; ++index) {
        if (!m_bound_texture[m_unit][index])
            continue;
        gl.glBindTexture(ogl_texture_targets[index], 0);
        m_bound_texture[m_unit][index] = nullptr;
        m_bound_name[m_unit][index] = 0;
    }
    if (m_enabled_target[m_unit]) {
        gl.glDisable(m_enabled_target[m_unit]);
        m_enabled_target[m_unit] = 0;
    }
}

// Clears only the remembered bindings and makes no OpenGL call. A stale entry could make
// bind_texture skip a needed bind if the same item later received the same name again.
void ogldrv_context_t::forget_texture(c_item_t* texture)
{
    for (unsigned unit = 0; unit < OGL_UNITS; ++unit)
        for (unsigned index = 0; index < OGL_TEXTURE_TARGETS; ++index)
            if (m_bound_texture[unit][index] == texture) {
                m_bound_texture[unit][index] = nullptr;
                m_bound_name[unit][index] = 0;
            }
}

bool ogldrv_context_t::texture_load(c_item_t* texture)
{
    texobj_t* record = description(texture);
    if (!record)
        return false;
    const GLenum target = ogl_texture_target(record->header.map_type);
    if (!target) {
        error("[ogldrv] Unknown maptype (%u) of '%s'", unsigned(record->header.map_type), texture->get_name());
        return false;
    }
    // Loading twice would leak the first texture object.
    if (texture->has(CI_HW_VALID)) {
        bind_texture(texture);
        return true;
    }
    // The size has to be known before the first bind, because bind_texture adds it to the frame
    // counters.
    const uint32_t bytes = texture_size(*m_device, *record, texture_bits32(*m_device, *record));
    GLuint name = 0;
    gl.glGenTextures(1, &name);
    // bind_texture reads the name from hw_size, so it is stored before the bind; the parameter
    // calls that follow act on the bound texture.
    texture->hw_size = name;
    texture->flags |= CI_HW_VALID;
    bind_texture(texture);

    const ogl_caps_t& caps = m_device->caps;
    const texobj_header_t& h = record->header;
    if (!h.no_anisotropy && caps.anisotropic) {
        const float factor = gfx_get_anisotropy_factor ? gfx_get_anisotropy_factor() : 0.0f;
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, ogl_anisotropy(factor, caps.max_anisotropy[0]));
    }
    static const GLenum wraps[3] = {GL_TEXTURE_WRAP_S, GL_TEXTURE_WRAP_T, GL_TEXTURE_WRAP_R};
    // Only the coordinates the map type uses are set, and a wrap mode that translates to 0 leaves
    // OpenGL's default in place.
    const unsigned coordinates = ogl_address_coordinates(h.map_type);
    for (unsigned i = 0; i < coordinates; ++i)
        if (GLenum mode = ogl_address_mode(h.wrap[i], caps))
            gl.glTexParameteri(target, wraps[i], GLint(mode));
    if (h.use_border)
        gl.glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, h.border);
    const uint8_t min = filter_code(h.min_filter, m_device->default_filters[0]);
    const uint8_t mag = filter_code(h.mag_filter, m_device->default_filters[1]);
    const uint8_t mip = filter_code(h.mipmaps, m_device->default_filters[2]);
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GLint(ogl_min_filter(mip, min)));
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GLint(ogl_mag_filter(mag)));

    add_stat(stats, STAT_RESIDENT, bytes);
    // Each loaded texture holds one lock on the render process and one on the device, which
    // texture_free gives back. The earlier returns take neither.
    hold_render_process(true);
    m_device->lock();
    return true;
}

void ogldrv_context_t::texture_free(c_item_t* texture)
{
    // A texture without a hardware copy leaves here, so a second free cannot release the locks
    // twice.
    if (!texture || !texture->has(CI_HW_VALID))
        return;
    GLuint name = texture_name(texture);
    if (name)
        gl.glDeleteTextures(1, &name);
    // The window's context shares the name with off-screen ones: neither may keep it.
    forget_texture(texture);
    ogldrv_context_t* window = static_cast<ogldrv_context_t*>(m_device->framebuffer_context);
    if (window && window != this)
        window->forget_texture(texture);
    // With both flags gone, the next use creates a new object and sends the images again.
    texture->flags &= ~(CI_HW_VALID | OGL_TEXTURE_PRESENT);
    texture->hw_size = 0;
    if (texobj_t* record = description(texture)) {
        const uint32_t bytes = record->driver_values[0] == -1 ? 0 : uint32_t(record->driver_values[0]);
        // The counter stops at 0 instead of wrapping, for example when another context counted the
        // load.
        stats[STAT_RESIDENT] = stats[STAT_RESIDENT] > bytes ? stats[STAT_RESIDENT] - bytes : 0;
    }
    hold_render_process(false);
    m_device->unlock();
}

// Sends the current level of the mip walk that upload_image drives, so mip_set_ptr must have run
// first. The map type picks the call's dimensions, the type whether the data is compressed, and
// replace whether existing storage is overwritten or new storage made.
bool ogldrv_context_t::send_level(GLenum target, uint8_t map_type, uint32_t level, GLenum internal, GLenum format,
                                  GLenum type, uint32_t depth, bool replace)
{
    const GLint l = GLint(level);
    const GLsizei w = GLsizei(mip_width()), h = GLsizei(mip_height());
    const GLsizei size = GLsizei(mip_level_size());
    const void* data = mip_data();
    // Compressed data is described by its internal format and byte size alone, so a pixel type of
    // 0 marks it.
    const bool compressed = type == 0;
    switch (map_type) {
    case TOBJ_MAP_1D:
        if (compressed && replace)
            gl.glCompressedTexSubImage1DARB(target, l, 0, w, internal, size, data);
        else if (compressed)
            gl.glCompressedTexImage1DARB(target, l, internal, w, 0, size, data);
        else if (replace)
            gl.glTexSubImage1D(target, l, 0, w, format, type, data);
        else
            gl.glTexImage1D(target, l, GLint(internal), w, 0, format, type, data);
        return true;
    case TOBJ_MAP_RECT:
        if (format != GL_RGB && format != GL_RGBA && format != GL_BGR && format != GL_BGRA) {
            error("[ogldrv] Unsupported internal format for rectangle texture");
            return false;
        }
        // Once its format is accepted, a rectangle is sent by the same calls as a 2D map.
        [[fallthrough]];
    case TOBJ_MAP_2D:
    case TOBJ_MAP_CUBE:
        if (compressed && replace)
            gl.glCompressedTexSubImage2DARB(target, l, 0, 0, w, h, internal, size, data);
        else if (compressed)
            gl.glCompressedTexImage2DARB(target, l, internal, w, h, 0, size, data);
        else if (replace)
            gl.glTexSubImage2D(target, l, 0, 0, w, h, format, type, data);
        else
            gl.glTexImage2D(target, l, GLint(internal), w, h, 0, format, type, data);
        return true;
    case TOBJ_MAP_3D:
        if (replace) {
            error("[ogldrv] Missing update for volume textures");
            return false;
        }
        if (gl.glTexImage3DEXT)
            gl.glTexImage3DEXT(target, l, internal, w, h, GLsizei(depth ? depth : 1), 0, format, type, data);
        return true;
    default:
        error(replace ? "[ogldrv] Unknown maptype (mipmap replace)" : "[ogldrv] Unknown maptype (mipmap create)");
        return false;
    }
}

// Sends one map, level by level, to one target, and answers true when at least one level went out.
// The texture must be bound and its description valid. Once the image data is held, each way out
// has to drop it and free the converted copy.
bool ogldrv_context_t::upload_image(c_item_t* texture, GLenum target, c_item_t* map, bool replace)
{
    texobj_t& record = *description(texture);
    const uint8_t map_type = record.header.map_type;
    const hbmp_t* held = static_cast<const hbmp_t*>(item_use_data(map));
    if (!held) {
        error("[ogldrv] NULL texture data (%s)", map->get_name());
        return false;
    }
    // Working on a copy of the header lets type and data be switched to the converted pixels
    // without touching the shared image.
    hbmp_t image = *held;
    // Compressed images that the device cannot take are decoded into RGBA first.
    uint8_t* converted = nullptr;
    if (ogl_is_compressed(image.type) && !m_device->caps.s3tc) {
        // A level count of 0 is treated as a single level.
        const uint32_t levels = image.mip_count ? image.mip_count : 1;
        const size_t size = hbmp_mem_size(image.width, image.height, levels, hbmp_rgba);
        converted = new (std::nothrow) uint8_t[size ? size : 1];
        if (!converted ||
            !hbmp_convert(converted, size, image.data, compressed_size(image), hbmp_rgba, image.type, image.width,
                          image.height, levels, levels)) {
            error("[ogldrv] Unable to convert the compressed image of '%s'", map->get_name());
            // Deleting is fine in both failure cases, since converted is null when the allocation
            // failed.
            delete[] converted;
            item_drop_data(map);
            return false;
        }
        image.type = hbmp_rgba;
        image.data = converted;
    }
    const uint8_t mip = filter_code(record.header.mipmaps, m_device->default_filters[2]);
    // OpenGL builds the smaller levels itself when the image brings only one, the device can do it
    // and the filter wants them.
    const bool automatic = image.mip_count <= 1 && m_device->caps.generate_mipmap && mip != OGL_MIP_NONE;
    const GLenum texture_target = ogl_texture_target(map_type);
    // This has to be set before the first level is sent, because sending that level triggers the
    // generation. A replacement relies on the setting kept in the texture object.
    if (automatic && !replace)
        gl.glTexParameteri(texture_target, GL_GENERATE_MIPMAP_SGIS, 1);
    GLenum format = 0, type = 0;
    if (!ogl_source_format(image.type, &format, &type)) {
        if (replace)
            error("[ogldrv] Unable to determine source type & format");
        else
            error("[ogldrv] Unable to determine source type & format of '%s'", texture->get_name());
        delete[] converted;
        item_drop_data(map);
        return false;
    }
    const GLenum internal = ogl_internal_format(image.type, texture_bits32(*m_device, record),
                                                record.header.one_bit_alpha != 0);
    // The detail setting and the device's largest size decide how many of the top levels are left
    // out.
    const int32_t detail = gfx_get_texture_detail ? gfx_get_texture_detail() : 0;
    const ogl_mip_range_t range =
        ogl_mip_range(image.width, image.height, uint32_t(m_device->max_texture_size[0]), detail, mip == OGL_MIP_NONE);
    // The mip walk is shared state: it starts here and must be ended by mip_destroy before the
    // pixels it reads are released.
    const uint32_t total = mip_set_ptr(&image, image.data);
    const bool carries_levels = image.mip_count > 1;
    // Levels are generated from the first only for formats with whole pixels, and volume
    // images carry one level of their depth.
    const bool can_generate = hbmp_pixel_size(image.type) != 0 && map_type != TOBJ_MAP_3D;
    bool sent = false;
    // Skipped levels are still walked through to reach the smaller ones. With skip 1 and count 3,
    // level 0 is passed over and levels 1, 2 and 3 become OpenGL levels 0, 1 and 2.
    for (uint32_t level = 0; level < range.skip + range.count; ++level) {
        if (level >= range.skip) {
            // The call stands left of the ||, so an earlier success does not keep later levels
            // from being sent.
            sent = send_level(target, map_type, level - range.skip, internal, format, type, image.depth, replace) || sent;
            if (automatic)
                break;
        }
        // Leaving here keeps the walk from stepping past the smallest level.
        if (level + 1 >= total)
            break;
        if (carries_levels) {
            // Never past the levels the image holds.
            if (level + 1 >= image.mip_count)
                break;
            mip_skip_next();
        } else {
            if (!can_generate)
                break;
            mip_gen_next();
        }
    }
    // The walk ends before the converted buffer it may be reading is deleted.
    mip_destroy();
    delete[] converted;
    item_drop_data(map);
    return sent;
}

void ogldrv_context_t::texture_upload(c_item_t* texture)
{
    texobj_t* record = description(texture);
    if (!record)
        return;
    if (!texture->has(CI_HW_VALID)) {
        // Loading also binds the texture, so both branches leave it bound for the uploads below.
        if (!texture_load(texture))
            return;
    } else {
        bind_texture(texture);
    }
    const uint8_t map_type = record->header.map_type;
    const unsigned count = texobj_map_count(map_type);
    bool uploaded = false;
    for (unsigned m = 0; m < count; ++m) {
        // Render targets have no images: their contents come from copies.
        if (!record->maps[m])
            continue;
        // Each cube map goes to its own face target, while the texture itself is bound to the cube
        // target.
        const GLenum target = map_type == TOBJ_MAP_CUBE ? ogl_cube_faces[m] : ogl_texture_target(map_type);
        uploaded = upload_image(texture, target, record->maps[m], false) || uploaded;
    }
    // Without a sent image the flag stays off, so the first copy into a render target creates its
    // storage.
    if (uploaded)
        texture->flags |= OGL_TEXTURE_PRESENT;
}

// Replaces images in existing storage and does nothing for a texture that was never loaded.
void ogldrv_context_t::texture_update(c_item_t* texture)
{
    texobj_t* record = description(texture);
    if (!record || !texture->has(CI_HW_VALID))
        return;
    bind_texture(texture);
    const uint8_t map_type = record->header.map_type;
    const unsigned count = texobj_map_count(map_type);
    for (unsigned m = 0; m < count; ++m) {
        c_item_t* map = record->maps[m];
        // For cubes only the faces marked as changed are sent again; other map types resend each
        // map they have.
        if (!map || (map_type == TOBJ_MAP_CUBE && !map->has(OGL_IMAGES_CHANGED)))
            continue;
        const GLenum target = map_type == TOBJ_MAP_CUBE ? ogl_cube_faces[m] : ogl_texture_target(map_type);
        upload_image(texture, target, map, true);
        map->flags &= ~OGL_IMAGES_CHANGED;
    }
    texture->flags &= ~OGL_IMAGES_CHANGED;
}

void ogldrv_context_t::texture_object(uint32_t unit, c_item_t* texture)
{
    if (!texture) {
        error("[ogldrv] texture_object: NULL item");
        return;
    }
    // An alias stands for its target (a reflection texture object for its dynamic cube).
    texture = texture->resolve_alias();
    // The data is held from here to the end, so each return below this point has to drop it.
    texobj_t* record = static_cast<texobj_t*>(item_use_data(texture));
    if (!record) {
        error("[ogldrv] texture_object: NULL item data (%s)", texture->get_name());
        return;
    }
    if (unit >= OGL_UNITS) {
        error("[ogldrv] texture_object: no texture unit %u", unit);
        item_drop_data(texture);
        return;
    }
    // The bind, upload and parameter calls that follow all act on the selected unit.
    select_unit(unit);
    if (texture->has(CI_HW_VALID)) {
        bind_texture(texture);
        // A loaded texture can still lack its images, for instance when only texture_load has run
        // on it.
        if (!texture->has(OGL_TEXTURE_PRESENT))
            texture_upload(texture);
        if (texture->has(OGL_IMAGES_CHANGED))
            texture_update(texture);
    } else {
        texture_load(texture);
        texture_upload(texture);
        if (!texture->has(CI_HW_VALID))
            error("[ogldrv] texture_object: can't hwload object");
    }
    m_texture_touched[unit] = true;
    const GLenum target = ogl_texture_target(record->header.map_type);
    // Programs choose their targets themselves; only fixed-function paths need the enable. The old
    // target is turned off first, because OpenGL samples by a fixed priority when several are
    // enabled: a cube left on would hide a 2D map.
    if (target && shd_uses_fixed_path_texture_enables(m_path) && m_enabled_target[unit] != target) {
        if (m_enabled_target[unit])
            gl.glDisable(m_enabled_target[unit]);
        gl.glEnable(target);
        m_enabled_target[unit] = target;
    }
    item_drop_data(texture);
}

int32_t ogldrv_context_t::sampler_texture(c_item_t* texture, c_item_t* shader, int32_t row)
{
    const r_param_entry_t* entry = ogl_program_row(shader, row);
    if (!entry) {
        error("[ogldrv] sampler_texture: no sampler row %d in (%s)", row, shader ? shader->get_name() : "");
        return 0;
    }
    int32_t listed = 0;
    for (const r_param_binding_t& binding : entry->bindings) {
        // Bindings with index -1 are counted but bind nothing: indices 0, -1 and 3 fill units 0
        // and 3 and return 3.
        ++listed;
        if (binding.index != -1)
            texture_object(uint32_t(binding.index), texture);
    }
    return listed;
}

void ogldrv_context_t::copy_to_texture(c_item_t* texture)
{
    texobj_t* record = description(texture);
    if (!record) {
        error("[ogldrv] NULL texture object at copy (%s)", texture ? texture->get_name() : "");
        return;
    }
    // Marking the contents present lets the next copy reuse the storage instead of allocating it
    // again.
    if (copy_read_buffer(texture, record, ogl_texture_target(record->header.map_type), GL_RGBA))
        texture->flags |= OGL_TEXTURE_PRESENT;
}

void ogldrv_context_t::copy_color_buffer(c_item_t* texture, GLenum target)
{
    texobj_t* record = description(texture);
    if (!record || !target) {
        error("[ogldrv] NULL texture object at copy (%s)", texture ? texture->get_name() : "");
        return;
    }
    // The caller names the target, and the present flag is left alone: a texture without it gets
    // new RGB storage on each copy.
    copy_read_buffer(texture, record, target, GL_RGB);
}

bool ogldrv_context_t::copy_read_buffer(c_item_t* texture, texobj_t* record, GLenum target, GLenum format)
{
    if (!texture->has(CI_HW_VALID)) {
        if (!texture_load(texture))
            return false;
    } else {
        bind_texture(texture);
    }
    unsigned width = record->width, height = record->height;
    // The stored size comes first; if either side is 0, both are asked of the description again.
    if (!width || !height)
        record->get_size(&width, &height, nullptr);
    // Only a texture that already has its storage can take a copy into part of it.
    if (texture->has(OGL_TEXTURE_PRESENT))
        gl.glCopyTexSubImage2D(target, 0, 0, 0, 0, 0, GLsizei(width), GLsizei(height));
    else
        gl.glCopyTexImage2D(target, 0, format, 0, 0, GLsizei(width), GLsizei(height), 0);
    return true;
}

}  // namespace morva

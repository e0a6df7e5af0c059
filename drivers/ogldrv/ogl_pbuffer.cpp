// OpenGL driver: the off-screen context of a pixel buffer: its format, creation, scenes, copies into the texture and shutdown
#include "drivers/ogldrv/ogl_pbuffer.h"

#include "host_api/c_item.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_texobj.h"
#include "mvshared/resource/resource_ptr.h"

namespace morva {

namespace {

// Attribute names and values of binding pbuffers to textures.
enum : int {
    WGL_TEXTURE_FORMAT_ARB = 0x2072,
    WGL_TEXTURE_TARGET_ARB = 0x2073,
    WGL_TEXTURE_RGB_ARB = 0x2075,
    WGL_TEXTURE_RGBA_ARB = 0x2076,
    WGL_TEXTURE_CUBE_MAP_ARB = 0x2078,
    WGL_TEXTURE_2D_ARB = 0x207A,
    WGL_CUBE_MAP_FACE_ARB = 0x207C,
    WGL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB = 0x207D,
    WGL_FRONT_LEFT_ARB = 0x2083,
    WGL_TEXTURE_RECTANGLE_NV = 0x20A2,
};

// Null unless the item's memory is flagged valid, so callers test the result before reading the
// map type.
const texobj_t* description(c_item_t* texture)
{
    return texture && texture->has(CI_MEM_VALID) ? static_cast<const texobj_t*>(texture->data) : nullptr;
}

}  // namespace

// After a shutdown the handles and the texture pointer are already null, so this second release
// has nothing left to take down.
ogldrv_pbuffer_t::~ogldrv_pbuffer_t()
{
    release();
}

// The steps form a chain on ok: each runs only if the ones before it succeeded, and a failure
// falls through to the common end. Handles already made stay in the fields, where release finds
// them.
bool ogldrv_pbuffer_t::init(ogldrv_context_t* parent, c_item_t* texture)
{
    texobj_t* record = static_cast<texobj_t*>(item_use_data(texture));
    if (!record || !parent)
        return false;
    const bool render_texture = bool(m_device->caps.wgl_render_texture);
    // Each field filled below has its bit set in present; the texture binding sets both together
    // further down.
    r_pixelformat_request_t request{};
    request.present = R_PF_COLOR_BITS | R_PF_DEPTH_BITS | R_PF_ACCELERATION | R_PF_PIXEL_TYPE | R_PF_SUPPORT_OPENGL |
                      R_PF_DRAW_TO_PBUFFER;
    request.acceleration = 2;
    request.pixel_type = 0;
    request.support_opengl = true;
    request.draw_to_pbuffer = true;
    // Binding to a texture is asked for only where pbuffers can be bound; elsewhere no
    // format offers it and the picture is copied instead.
    if (render_texture) {
        request.present |= R_PF_BIND_TO_TEXTURE_RGB;
        request.bind_to_texture_rgb = true;
    }
    // Precision 1 asks for 16 bits of colour and 16 of depth, any other value for 32 and 24.
    const bool low = record->header.precision == 1;
    request.color_bits = low ? 16 : 32;
    request.depth_bits = low ? 16 : 24;
    int32_t format = 0;
    bool ok = m_device->pixelformat_choose(&request, &format);
    if (!ok)
        error("[ogldrv] pbuffer init: failed to choose pixelformat");

    // A zero-terminated list of name and value pairs. Two pairs fill elements 0 to 3 and leave 4
    // and 5 as the end; without render-to-texture it stays all zero, which is an empty list.
    int attributes[6] = {};
    if (ok && render_texture) {
        const uint8_t usage = record->header.driver_byte29;
        const uint8_t map_type = record->header.map_type;
        // Only usages 1 (RGB) and 2 (RGBA) have a texture format below, so other values fail here
        // rather than reach the driver.
        if (usage != 1 && usage != 2) {
            error("[ogldrv] pbuffer init: incorrect buffer usage");
            ok = false;
        } else if (map_type != TOBJ_MAP_2D && map_type != TOBJ_MAP_RECT && map_type != TOBJ_MAP_CUBE) {
            error("[ogldrv] pbuffer init: incorrect texture type");
            ok = false;
        } else {
            attributes[0] = WGL_TEXTURE_FORMAT_ARB;
            attributes[1] = usage == 1 ? WGL_TEXTURE_RGB_ARB : WGL_TEXTURE_RGBA_ARB;
            attributes[2] = WGL_TEXTURE_TARGET_ARB;
            attributes[3] = map_type == TOBJ_MAP_2D     ? WGL_TEXTURE_2D_ARB
                            : map_type == TOBJ_MAP_RECT ? WGL_TEXTURE_RECTANGLE_NV
                                                        : WGL_TEXTURE_CUBE_MAP_ARB;
        }
    }
    if (ok && !parent->dc) {
        error("[ogldrv] pbuffer::init - invalid context hdc");
        ok = false;
    }
    // If either stored dimension is zero, get_size is asked for both.
    unsigned tex_width = record->width, tex_height = record->height;
    if (ok && (!tex_width || !tex_height))
        record->get_size(&tex_width, &tex_height, nullptr);
    if (ok) {
        // The new buffer's context shares with the context current while it is made.
        parent->make_current();
        // A missing entry point gives null and is reported like a failed creation.
        pbuffer = gl.wglCreatePbufferARB ? gl.wglCreatePbufferARB(parent->dc, format, int(tex_width),
                                                                  int(tex_height), attributes)
                                         : nullptr;
        if (!pbuffer) {
            error("[ogldrv] pbuffer::init - create pbuffer failed");
            ok = false;
        }
    }
    if (ok) {
        // The device context comes from the pbuffer, and the OpenGL context from that device
        // context. If the first is null the second is not attempted, and one error covers both.
        dc = gl.wglGetPbufferDCARB ? gl.wglGetPbufferDCARB(pbuffer) : nullptr;
        gl_context = dc && gl.wglCreateContext ? gl.wglCreateContext(dc) : nullptr;
        if (!gl_context) {
            error("[ogldrv] pbuffer::init - create context failed");
            ok = false;
        }
    }
    if (ok) {
        // The size is read back from the pbuffer itself; without the query entry point width and
        // height keep their initial 0.
        if (gl.wglQueryPbufferARB) {
            gl.wglQueryPbufferARB(pbuffer, plat::WGL_PBUFFER_WIDTH_ARB, &width);
            gl.wglQueryPbufferARB(pbuffer, plat::WGL_PBUFFER_HEIGHT_ARB, &height);
        }
        // Sharing comes before anything is created in the new context, because wglShareLists
        // expects the second context to have no display lists of its own. A failure is reported
        // but does not fail init.
        if (!gl.wglShareLists || !gl.wglShareLists(parent->gl_context, gl_context))
            error("[ogldrv] error sharing context lists (%d)", m_device->system().last_error());
        // The new context has to be current here, since reset_state and the texture load issue
        // their OpenGL calls to whichever context is current.
        make_current();
        reset_state();
        // The pointer is kept only when a reference was obtained, so release never gives back one
        // that was not taken.
        if (texture->add_ref())
            m_texture = texture;
        texture_load(texture);
    }
    item_drop_data(texture);
    return ok;
}

// Either pointer may be null when the caller wants only one dimension.
void ogldrv_pbuffer_t::get_size(int32_t* w, int32_t* h)
{
    if (w)
        *w = width;
    if (h)
        *h = height;
}

// With render-to-texture, the colour buffer is detached from the texture that end_scene bound it
// to, because a pbuffer cannot be drawn to while its image serves as a texture. In copy mode only
// the base class's work is done.
void ogldrv_pbuffer_t::begin_scene(gfx_path_t path)
{
    ogldrv_context_t::begin_scene(path);
    if (!m_device->caps.wgl_render_texture || !m_texture)
        return;
    bind_texture(m_texture);
    if (!gl.wglReleaseTexImageARB || !gl.wglReleaseTexImageARB(pbuffer, WGL_FRONT_LEFT_ARB))
        error("[ogldrv] Error on pbuffer release (%d)", m_device->system().last_error());
}

void ogldrv_pbuffer_t::end_scene()
{
    if (m_texture) {
        if (m_device->caps.wgl_render_texture) {
            bind_texture(m_texture);
            // The texture must be bound to its target at this point, as wglBindTexImageARB
            // attaches the buffer to the currently bound texture. Its OpenGL name is read from
            // hw_size.
            if (const texobj_t* record = description(m_texture))
                gl.glBindTexture(ogl_texture_target(record->header.map_type), GLuint(m_texture->hw_size));
            if (!gl.wglBindTexImageARB || !gl.wglBindTexImageARB(pbuffer, WGL_FRONT_LEFT_ARB))
                error("[ogldrv] Error on pbuffer bind");
        }
        // Set in both modes, whether the picture was bound here or copied by end_update.
        m_texture->flags |= OGL_TEXTURE_PRESENT;
    }
    ogldrv_context_t::end_scene();
}

// The caller owns the added reference and must release it. Null means there is no texture or the
// reference was refused.
c_item_t* ogldrv_pbuffer_t::get_target_texture()
{
    if (!m_texture || !m_texture->add_ref())
        return nullptr;
    return m_texture;
}

bool ogldrv_pbuffer_t::make_current()
{
    if (is_current())
        return true;
    if (!gl_context) {
        error("[ogldrv] make_current called on uninitialized pbuffer structure");
        return false;
    }
    if (!gl.wglMakeCurrent(dc, gl_context)) {
        error("[ogldrv] make current call failed");
        return false;
    }
    // The base class runs only after WGL has switched, so a failed switch leaves its record as it
    // was.
    return r_context_base_t::make_current();
}

void ogldrv_pbuffer_t::begin_update(c_item_t*, uint32_t attribute)
{
    if (attribute > 7) {
        error("[ogldrv] begin_update: invalid attribute");
        return;
    }
    if (attribute < 2 || !m_device->caps.wgl_render_texture)
        return;
    // Attribute 2 gives the positive X face and each later one the next constant: 5 gives 0x207D +
    // 3 = 0x2080. The final 0 ends the list.
    const int list[3] = {WGL_CUBE_MAP_FACE_ARB, WGL_TEXTURE_CUBE_MAP_POSITIVE_X_ARB + int(attribute) - 2, 0};
    if (!gl.wglSetPbufferAttribARB || !gl.wglSetPbufferAttribARB(pbuffer, list))
        error("[ogldrv] pbuffer set attribute error (%d)", m_device->system().last_error());
}

// The counterpart of begin_update: that one selects a face for direct rendering, this one copies
// when there is none.
void ogldrv_pbuffer_t::end_update(c_item_t* texture, uint32_t attribute)
{
    if (attribute > 7) {
        error("[ogldrv] pbuffer_end_update: invalid attribute");
        return;
    }
    if (m_device->caps.wgl_render_texture)
        return;
    copy_color_buffer(texture, ogl_update_target(attribute));
}

// The order matters: first leave this context, then detach and free the texture while the pbuffer
// still exists, and only then destroy the handles in release.
void ogldrv_pbuffer_t::shutdown()
{
    if (is_current()) {
        if (r_context_t* window = m_device->framebuffer_context)
            window->make_current();
    }
    if (m_texture) {
        const texobj_t* record = description(m_texture);
        // Only a texture rendered to directly can still hold the pbuffer's image, so it is
        // released and unbound before the texture is freed.
        if (m_device->caps.wgl_render_texture && record && gl_context) {
            bind_texture(m_texture);
            if (gl.wglReleaseTexImageARB)
                gl.wglReleaseTexImageARB(pbuffer, WGL_FRONT_LEFT_ARB);
            gl.glBindTexture(ogl_texture_target(record->header.map_type), 0);
            forget_texture(m_texture);
        }
        if (m_texture->has(CI_HW_VALID))
            texture_free(m_texture);
    }
    if (!gl_context)
        error("[ogldrv] shutdown called on uninitialized pbuffer structure");
    release();
}

// Teardown runs in reverse order of creation, and each field is nulled as it goes, so a repeated
// call skips what is gone.
void ogldrv_pbuffer_t::release()
{
    // Clears the device's pointer so that it does not outlive this object.
    if (m_device->current_context == this)
        m_device->current_context = nullptr;
    if (gl_context && gl.wglDeleteContext)
        gl.wglDeleteContext(gl_context);
    gl_context = nullptr;
    // The device context is returned while the pbuffer handle is still valid, hence before the
    // destroy call.
    if (dc && pbuffer && gl.wglReleasePbufferDCARB)
        gl.wglReleasePbufferDCARB(pbuffer, dc);
    dc = nullptr;
    if (pbuffer && gl.wglDestroyPbufferARB)
        gl.wglDestroyPbufferARB(pbuffer);
    pbuffer = nullptr;
    if (m_texture) {
        // The field is cleared before the reference is given up, so it never points at an item
        // this object no longer holds.
        c_item_t* texture = m_texture;
        m_texture = nullptr;
        texture->release();
    }
}

}  // namespace morva

// OpenGL driver: the render context's vertex and index streams and the draw call with its statistics
#include "drivers/ogldrv/ogl_buffer.h"
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Turns sets of vertex streams into OpenGL array pointers and issues the draw calls. vertex_stream
// decides which stream feeds each attribute slot and feed_slot sends it; index_stream only
// remembers where the indices are, and draw binds and uses them. The context remembers the bound
// buffers and enabled arrays, so repeated requests cost no OpenGL call. Resetting the streams also
// zeroes the index count, so indices have to be given after the vertex set they belong to.
const GLenum component_types[] = {GL_BYTE, GL_UNSIGNED_BYTE, GL_SHORT, GL_UNSIGNED_SHORT, GL_INT, GL_UNSIGNED_INT, GL_FLOAT};

GLenum gl_type(uint8_t code)
{
    // Codes of 7 and above are taken as floats, so the table is never read past its end: code 1
    // gives GL_UNSIGNED_BYTE, code 9 gives GL_FLOAT.
    return code < 7 ? component_types[code] : GL_FLOAT;
}

// The buffer object of a stream's buffer (0 for memory) and the address the pointer calls take.
const GLvoid* stream_address(const r_buffer_t* buffer, uintptr_t data, GLuint* object)
{
    *object = 0;
    // Without a driver-side buffer the data value is already a complete memory address.
    if (!buffer || buffer->is_default() || !buffer->base)
        return reinterpret_cast<const GLvoid*>(data);
    const ogldrv_buffer_t* side = static_cast<const ogldrv_buffer_t*>(buffer->base);
    *object = side->object();
    // While a buffer object is bound, OpenGL reads the pointer as a byte offset into it: 64 means
    // 64 bytes from its start.
    if (side->object())
        return reinterpret_cast<const GLvoid*>(data);
    // A driver buffer without an object keeps its contents in memory, so the offset is added to
    // that address.
    return side->memory() + data;
}

}  // namespace

void ogldrv_context_t::bind_buffer(GLenum target, GLuint name)
{
    // Each target has its own remembered name; any target other than the element array shares the
    // array buffer's.
    GLuint& bound = target == GL_ELEMENT_ARRAY_BUFFER_ARB ? m_bound_element : m_bound_array;
    if (bound == name || !gl.glBindBufferARB)
        return;
    gl.glBindBufferARB(target, name);
    bound = name;
}

void ogldrv_context_t::client_array(uint32_t slot, bool on)
{
    // Every enable and disable has to go through here, or the remembered state and OpenGL's would
    // part and later calls would be skipped wrongly.
    if (m_slot_enabled[slot] == on)
        return;
    m_slot_enabled[slot] = on;
    auto toggle = [&](GLenum array) {
        if (on)
            gl.glEnableClientState(array);
        else
            gl.glDisableClientState(array);
    };
    if (slot == OGL_SLOT_POSITION) {
        toggle(GL_VERTEX_ARRAY);
    } else if (slot == OGL_SLOT_NORMAL) {
        toggle(GL_NORMAL_ARRAY);
    } else if (slot == OGL_SLOT_COLOR) {
        toggle(GL_COLOR_ARRAY);
    } else if (slot == OGL_SLOT_SECONDARY) {
        toggle(GL_SECONDARY_COLOR_ARRAY_EXT);
    } else if (slot < OGL_SLOT_GENERIC) {
        // OpenGL keeps one texture coordinate array per client unit, so the unit has to be
        // selected before the toggle.
        select_client_unit(slot - OGL_SLOT_TEXCOORD);
        toggle(GL_TEXTURE_COORD_ARRAY);
    } else if (m_device->caps.vbo) {
        // Generic arrays follow the buffer-object capability.
        if (on && gl.glEnableVertexAttribArrayARB)
            gl.glEnableVertexAttribArrayARB(slot - OGL_SLOT_GENERIC);
        else if (!on && gl.glDisableVertexAttribArrayARB)
            gl.glDisableVertexAttribArrayARB(slot - OGL_SLOT_GENERIC);
    }
}

void ogldrv_context_t::reset_streams()
{
    for (uint32_t slot = 0; slot < OGL_SLOTS; ++slot)
        client_array(slot, false);
    r_buffer_t* defaults = gfx_get_default_buffer ? gfx_get_default_buffer() : nullptr;
    GLuint object = 0;
    const GLvoid* base = stream_address(defaults, 0, &object);
    // The pointer calls capture the array buffer bound at that moment, so this must come before
    // them.
    bind_buffer(GL_ARRAY_BUFFER_ARB, object);
    gl.glVertexPointer(3, GL_FLOAT, 0, base);
    gl.glNormalPointer(GL_FLOAT, 0, base);
    gl.glColorPointer(4, GL_UNSIGNED_BYTE, 0, base);
    if (gl.glSecondaryColorPointerEXT)
        gl.glSecondaryColorPointerEXT(3, GL_UNSIGNED_BYTE, 0, base);
    uint32_t units = uint32_t(m_device->texture_units);
    for (uint32_t unit = 0; unit < units && unit < OGL_UNITS; ++unit) {
        select_client_unit(unit);
        gl.glTexCoordPointer(2, GL_FLOAT, 0, base);
    }
    if (m_device->caps.vbo && gl.glVertexAttribPointerARB)
        for (GLuint j = 0; j < 16; ++j)
            gl.glVertexAttribPointerARB(j, 4, GL_FLOAT, GL_FALSE, 0, base);
    bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, 0);
    // With no vertices, draw skips its work until a new set is accepted.
    m_vertex_count = 0;
    m_index_count = 0;
}

bool ogldrv_context_t::feed_slot(uint32_t slot, const r_vertex_stream_t& stream)
{
    const r_packet_format_t& f = stream.format;
    bool constant = (f.flags & R_PACKET_CONSTANT) != 0;
    GLuint object = 0;
    const GLvoid* pointer = stream_address(stream.buffer, stream.data, &object);
    if (!constant)
        bind_buffer(GL_ARRAY_BUFFER_ARB, object);
    GLenum type = gl_type(f.type);
    GLsizei stride = f.reserved;
    if (slot == OGL_SLOT_POSITION) {
        gl.glVertexPointer(f.components, type, stride, pointer);
        client_array(slot, true);
    } else if (slot == OGL_SLOT_NORMAL) {
        // glNormalPointer takes no component count and assumes three, so any other count is
        // refused here.
        if (f.components != 3) {
            error("[ogldrv] Wrong number of components in a normal - 3 components required.");
            return false;
        }
        if (constant) {
            if (type != GL_FLOAT) {
                error("[ogldrv] Wrong normal format, accepting only floats.");
                return false;
            }
            gl.glNormal3fv(static_cast<const GLfloat*>(pointer));
            // An enabled array would override the current normal just set, so the array is turned
            // off.
            client_array(slot, false);
        } else {
            gl.glNormalPointer(type, stride, pointer);
            client_array(slot, true);
        }
    } else if (slot == OGL_SLOT_COLOR) {
        if (constant) {
            // The constant goes through glColor4ubv, which reads exactly four unsigned bytes.
            if (type != GL_UNSIGNED_BYTE || f.components != 4) {
                error("[ogldrv] Unsupported constant color stream format or size.");
                return false;
            }
            gl.glColor4ubv(static_cast<const GLubyte*>(pointer));
            client_array(slot, false);
        } else {
            gl.glColorPointer(f.components, type, stride, pointer);
            client_array(slot, true);
        }
    } else if (slot == OGL_SLOT_SECONDARY) {
        if (constant) {
            error("[ogldrv] Secondary color as constant stream is not allowed anymore.");
            return false;
        }
        if (gl.glSecondaryColorPointerEXT)
            gl.glSecondaryColorPointerEXT(f.components, type, stride, pointer);
        client_array(slot, true);
    } else if (slot < OGL_SLOT_GENERIC) {
        if (constant) {
            error("[ogldrv] Texture coordinates as constant stream is not allowed anymore.");
            return false;
        }
        select_client_unit(slot - OGL_SLOT_TEXCOORD);
        gl.glTexCoordPointer(f.components, type, stride, pointer);
        client_array(slot, true);
    } else {
        GLuint index = slot - OGL_SLOT_GENERIC;
        bool normalised = (f.flags & R_PACKET_NORMALIZED) != 0;
        if (constant) {
            // Two constant forms are accepted. Four normalised bytes are scaled, so 255, 0, 0, 255
            // arrives as 1, 0, 0, 1; three plain floats get a fourth component of 1.
            if (type == GL_UNSIGNED_BYTE && f.components == 4 && normalised && gl.glVertexAttrib4NubvARB)
                gl.glVertexAttrib4NubvARB(index, static_cast<const GLubyte*>(pointer));
            else if (type == GL_FLOAT && f.components == 3 && !normalised && gl.glVertexAttrib3fvARB)
                gl.glVertexAttrib3fvARB(index, static_cast<const GLfloat*>(pointer));
            else {
                error("[ogldrv] Generic attribute vertex stream in arbitrary format as constant stream is not allowed.");
                return false;
            }
            client_array(slot, false);
        } else if (gl.glVertexAttribPointerARB) {
            gl.glVertexAttribPointerARB(index, f.components, type, normalised, 0, pointer);
            client_array(slot, true);
        }
    }
    return true;
}

// Works in three steps: collect the stream for each slot in fed, refuse sets that use both names
// of one attribute, then switch off the unfed arrays and send the rest. A null set resets
// everything.
void ogldrv_context_t::vertex_stream(const r_vertex_streams_t* set)
{
    if (!set) {
        reset_streams();
        return;
    }
    const r_vertex_stream_t* fed[OGL_SLOTS] = {};
    // In this mode only entries 0 and 3 are read, as position and color, and no vertex shader is
    // needed.
    if (set->stream_count == R_STREAMS_BY_FIBRE) {
        // Entries not filled are zero: a filled one names a buffer or an address.
        auto filled = [](const r_vertex_stream_t& s) { return s.buffer != nullptr || s.data != 0; };
        if (filled(set->streams[0]))
            fed[OGL_SLOT_POSITION] = &set->streams[0];
        if (filled(set->streams[3]))
            fed[OGL_SLOT_COLOR] = &set->streams[3];
    } else {
        const r_param_info_t* inputs = ogl_vertex_inputs(*this);
        if (!inputs) {
            error("[ogldrv] vertex_stream: no vertex shader provided");
            // The arrays stay as they were; the zero vertex count alone keeps the next draw from
            // using them.
            m_vertex_count = 0;
            m_index_count = 0;
            return;
        }
        if (!ogl_feed_inputs(*inputs, *set, fed)) {
            reset_streams();
            return;
        }
    }
    // Each pair names one attribute in two ways: a conventional slot and the generic slot that may
    // share its storage. Feeding both would leave it open which one wins.
    const uint32_t aliased[][2] = {{OGL_SLOT_POSITION, OGL_SLOT_GENERIC + 0},
                                   {OGL_SLOT_NORMAL, OGL_SLOT_GENERIC + 2},
                                   {OGL_SLOT_COLOR, OGL_SLOT_GENERIC + 3},
                                   {OGL_SLOT_SECONDARY, OGL_SLOT_GENERIC + 4}};
    bool clash = false;
    for (const auto& pair : aliased)
        clash = clash || (fed[pair[0]] && fed[pair[1]]);
    // Texture coordinates pair with the generic slots from 8 up: unit 1 clashes with generic 9.
    for (uint32_t i = 0; i < OGL_UNITS; ++i)
        clash = clash || (fed[OGL_SLOT_TEXCOORD + i] && fed[OGL_SLOT_GENERIC + 8 + i]);
    if (clash) {
        error("[ogldrv] Attempt to use aliased conventional and generic vertex attributes.");
        reset_streams();
        return;
    }
    m_vertex_count = set->vertex_count;
    uint32_t units = uint32_t(m_device->texture_units);
    // Texture coordinate slots beyond the device's units are neither switched off nor fed, since
    // selecting such a unit is an OpenGL error.
    auto used = [&](uint32_t slot) {
        return slot < OGL_SLOT_TEXCOORD || slot >= OGL_SLOT_GENERIC || slot - OGL_SLOT_TEXCOORD < units;
    };
    // Arrays left enabled by an earlier set would still be read during the draw, through pointers
    // that may no longer fit.
    for (uint32_t slot = 0; slot < OGL_SLOTS; ++slot)
        if (used(slot) && !fed[slot])
            client_array(slot, false);
    for (uint32_t slot = 0; slot < OGL_SLOTS; ++slot) {
        // One refused stream drops the whole set, so a draw never runs with only part of its
        // attributes.
        if (used(slot) && fed[slot] && !feed_slot(slot, *fed[slot])) {
            reset_streams();
            return;
        }
    }
}

void ogldrv_context_t::index_stream(const r_index_stream_t* indices)
{
    if (!indices) {
        m_index_count = 0;
        return;
    }
    m_index_count = indices->count;
    // With a count of 0 the old source fields stay, but draw does not read them and draws the
    // vertices in order.
    if (m_index_count) {
        m_index_data = indices->data;
        m_index_type = indices->format.type;
        m_index_buffer = indices->buffer;
        m_index_word = indices->reserved;
    }
}

void ogldrv_context_t::draw(uint32_t primitive)
{
    // This also keeps the m_vertex_count - 1 below from wrapping around.
    if (m_vertex_count == 0) {
        warning("[ogldrv] Skipping draw, due to zero vertex count.");
        return;
    }
    static const GLenum modes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINES,
                                   GL_LINE_STRIP, GL_LINE_LOOP,      GL_QUADS,        GL_QUAD_STRIP};
    if (primitive > 7) {
        error("[ogldrv] Unknown geometry type.");
        return;
    }
    GLenum type = 0;
    if (m_index_count) {
        if (m_index_type == R_PACKET_USHORT)
            type = GL_UNSIGNED_SHORT;
        else if (m_index_type == R_PACKET_UINT)
            type = GL_UNSIGNED_INT;
        else {
            error("[ogldrv] Unknown index size.");
            return;
        }
    }
    // Primitives are counted from the indices when there are any: 12 indices make 4 separate
    // triangles, or 10 in a strip or fan.
    uint32_t c = m_index_count ? m_index_count : m_vertex_count;
    switch (primitive) {
    case 0: stats[0] += c / 3; break;
    case 1:
    case 2: stats[0] += c >= 2 ? c - 2 : 0; break;
    case 3: stats[1] += c / 2; break;
    case 4: stats[1] += c >= 1 ? c - 1 : 0; break;
    case 5: stats[1] += c; break;
    // Quads and quad strips, codes 6 and 7, add to neither the triangle nor the line counter.
    default: break;
    }
    // Locking promises that the vertices stay unchanged until the unlock, which lets OpenGL reuse
    // transformed ones. It has to follow the pointer setup.
    if (compiled_arrays && gl.glLockArraysEXT)
        gl.glLockArraysEXT(0, GLsizei(m_vertex_count));
    if (m_index_count) {
        GLuint object = 0;
        const GLvoid* pointer = stream_address(m_index_buffer, m_index_data, &object);
        bind_buffer(GL_ELEMENT_ARRAY_BUFFER_ARB, object);
        // The range is inclusive: with 100 vertices it runs from 0 to 99, and every index has to
        // lie within it.
        if (m_device->caps.draw_range_elements && gl.glDrawRangeElements)
            gl.glDrawRangeElements(modes[primitive], 0, m_vertex_count - 1, GLsizei(m_index_count), type, pointer);
        else
            gl.glDrawElements(modes[primitive], GLsizei(m_index_count), type, pointer);
    } else {
        gl.glDrawArrays(modes[primitive], 0, GLsizei(m_vertex_count));
    }
    if (compiled_arrays && gl.glUnlockArraysEXT)
        gl.glUnlockArraysEXT();
    stats[2] += m_vertex_count;
    stats[3] += m_index_count;
    stats[4] += 1;
}

}  // namespace morva

// OpenGL driver: the render context's state cache, render-state operations, clears, scenes and attributes
#include "drivers/ogldrv/ogl_context.h"

#include "mvcore/messages.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// Translates the renderer's small state codes into OpenGL calls, mostly through cached entries
// whose request tells a setter whether the value has to be sent. Requests also mark an entry as
// used by the current batch; commit_state puts back many of the entries that went unused, clears
// the marks, and so makes each batch ask again for what it needs. The constructor sets the cached
// starting values and init_state sends the matching GL calls, so the two must agree. end_scene
// drops shaders, commits once more and unbinds the textures. The tables here are indexed directly
// by code, so their order matters.
const GLenum compare_codes[] = {GL_ALWAYS, GL_LESS, GL_LEQUAL, GL_EQUAL, GL_NOTEQUAL, GL_GEQUAL, GL_GREATER, GL_NEVER};
const GLenum blend_codes[] = {GL_ZERO,
                              GL_ONE,
                              GL_SRC_COLOR,
                              GL_SRC_ALPHA,
                              GL_DST_COLOR,
                              GL_DST_ALPHA,
                              GL_ONE_MINUS_SRC_COLOR,
                              GL_ONE_MINUS_SRC_ALPHA,
                              GL_ONE_MINUS_DST_COLOR,
                              GL_ONE_MINUS_DST_ALPHA,
                              GL_CONSTANT_COLOR,
                              GL_CONSTANT_ALPHA,
                              GL_ONE_MINUS_CONSTANT_COLOR,
                              GL_ONE_MINUS_CONSTANT_ALPHA};
// Source factors stop at code 9, GL_ONE_MINUS_DST_ALPHA. Codes 10 to 13, the constant colour and
// alpha factors, are accepted for the destination only.
constexpr uint32_t SOURCE_BLEND_CODES = 10;

// The capability of each enable code; 0 for the lights, which have no cache entry.
const GLenum enable_caps[OGL_STATE_CODES] = {
    GL_BLEND,  GL_ALPHA_TEST, GL_CULL_FACE, GL_POLYGON_OFFSET_FILL, GL_DEPTH_TEST, GL_LIGHTING,
    GL_LIGHT0, GL_LIGHT1,     GL_LIGHT2,    GL_LIGHT3,              GL_LIGHT4,     GL_LIGHT5,
    GL_LIGHT6, GL_LIGHT7,     GL_COLOR_MATERIAL, GL_NORMALIZE,      GL_RESCALE_NORMAL_EXT, GL_COLOR_SUM_EXT};

// Codes 6 to 13 stand for GL_LIGHT0 to GL_LIGHT7, so code 9 is GL_LIGHT3. Lights bypass the cache,
// and commit_state has no restore_enable for them.
bool is_light(uint32_t code)
{
    return code >= 6 && code <= 13;
}

}  // namespace

ogldrv_context_t::ogldrv_context_t(ogldrv_device_base_t* device)
    : r_context_base_t(device), m_device(device), gl(device->gl), m_modelview(1.0f)
{
    // Codes 4 (GL_DEPTH_TEST) and 17 (GL_COLOR_SUM_EXT) start as on and the others as off. These
    // are also the values a later restore returns to.
    for (uint32_t code = 0; code < OGL_STATE_CODES; ++code)
        m_enables[code].init(code == 4 || code == 17);
    // Entries that init_state does not send must start at the value a fresh GL context has, such
    // as GL_ONE and GL_ZERO here, GL_FILL and GL_BACK. GL_GEQUAL and GL_CW differ from GL's own
    // defaults, so init_state has to send those.
    m_blend_src.init(GL_ONE);
    m_blend_dst.init(GL_ZERO);
    m_alpha_func.init(GL_GEQUAL);
    m_alpha_ref.init(0.0f);
    m_polygon_mode.init(GL_FILL);
    m_cull_face.init(GL_BACK);
    m_front_face.init(GL_CW);
    for (ogl_cached_t<bool>& mask : m_color_mask)
        mask.init(true);
    m_depth_func.init(GL_LESS);
    m_depth_write.init(true);
    m_depth_near.init(0.0f);
    m_depth_far.init(1.0f);
    m_offset_factor.init(0.0f);
    m_offset_units.init(0.0f);
    m_clear_depth.init(1.0f);
    m_matrix_mode.init(GL_MODELVIEW);
    for (ogl_cached_t<bool>& matrix : m_texture_matrix)
        matrix.init(false);
    m_lighting.init(false);
    // No ordinary colour has negative components, so these values mark that no material has been
    // sent yet.
    for (ogl_vec4_t& colour : m_material_sent)
        colour = {-1.0f, -1.0f, -1.0f, -1.0f};
    m_color_material_mode.init(GL_AMBIENT_AND_DIFFUSE);
    m_color_control.init(GL_SINGLE_COLOR);
    m_local_viewer.init(0);
    for (unsigned unit = 0; unit < OGL_UNITS; ++unit)
        for (unsigned coord = 0; coord < 4; ++coord) {
            m_texgen_enable[unit][coord].init(false);
            m_texgen_mode[unit][coord] = GL_EYE_LINEAR;
        }
}

ogldrv_context_t::~ogldrv_context_t() {}

void ogldrv_context_t::init_state()
{
    // GL calls act on the current context, so this has to come before the rest.
    make_current();
    // Rows of image data are taken as tightly packed. With GL's default of 4, a row of three RGB
    // pixels would be read as 12 bytes instead of 9.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.glHint(GL_FOG_HINT, GL_NICEST);
    gl.glDepthFunc(GL_LESS);
    gl.glDepthMask(GL_TRUE);
    gl.glShadeModel(GL_SMOOTH);
    gl.glEnable(GL_DEPTH_TEST);
    gl.glAlphaFunc(GL_GEQUAL, 0.0f);
    gl.glEnable(GL_DITHER);
    gl.glDisable(GL_LINE_SMOOTH);
    gl.glFrontFace(GL_CW);
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    // The calls above bypass the cache, so the cached mode is set by hand to match the last of
    // them.
    m_matrix_mode.value = GL_MODELVIEW;
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_LIGHTING);
    gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, m_ambient_model.data());
    gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, m_local_viewer.value);
}

void ogldrv_context_t::reset_state()
{
    // The capability is false until the extension probe has run, so it is read again here.
    compiled_arrays = bool(m_device->caps.cva);
    init_state();
}

// Neither checks the code nor updates the cache: callers pass a code below OGL_STATE_CODES and
// keep the entry in step themselves.
void ogldrv_context_t::send_enable(uint32_t code, bool on)
{
    if (on)
        gl.glEnable(enable_caps[code]);
    else
        gl.glDisable(enable_caps[code]);
}

void ogldrv_context_t::enable(uint32_t code)
{
    if (code >= OGL_STATE_CODES) {
        error("[ogldrv] unknown state to enable");
        return;
    }
    // A light is sent every time. For other codes the request is made even if the state is already
    // on, since that is what keeps commit_state from switching it off.
    if (is_light(code))
        send_enable(code, true);
    else if (m_enables[code].request(true))
        send_enable(code, true);
}

void ogldrv_context_t::disable(uint32_t code)
{
    if (code >= OGL_STATE_CODES) {
        error("[ogldrv] unknown state to enable");
        return;
    }
    if (is_light(code))
        send_enable(code, false);
    else if (m_enables[code].request(false))
        send_enable(code, false);
}

void ogldrv_context_t::blend_func(uint32_t source, uint32_t destination)
{
    if (source >= SOURCE_BLEND_CODES || destination >= sizeof blend_codes / sizeof blend_codes[0])
        return;
    enable(R_STATE_BLEND);
    // Both requests are made before the test; joined directly by ||, a changed source would skip
    // the destination's. Codes 3 and 7 give GL_SRC_ALPHA and GL_ONE_MINUS_SRC_ALPHA.
    bool src = m_blend_src.request(blend_codes[source]);
    bool dst = m_blend_dst.request(blend_codes[destination]);
    if (src || dst)
        gl.glBlendFunc(m_blend_src.value, m_blend_dst.value);
}

void ogldrv_context_t::blend_color(const vec_t<float, 4>& rgba)
{
    if (gl.glBlendColorEXT)
        gl.glBlendColorEXT(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ogldrv_context_t::alpha_func(uint32_t func, float reference)
{
    if (func >= 8) {
        error("[ogldrv] alpha_func: incorrect value");
        return;
    }
    // The function and the reference share one GL call, so a change in either sends both. Function
    // code 5 is GL_GEQUAL.
    bool f = m_alpha_func.request(compare_codes[func]);
    bool r = m_alpha_ref.request(reference);
    if (f || r)
        gl.glAlphaFunc(m_alpha_func.value, m_alpha_ref.value);
    enable(R_STATE_ALPHA_TEST);
}

void ogldrv_context_t::polygon_mode(uint32_t mode)
{
    static const GLenum modes[] = {GL_POINT, GL_LINE, GL_FILL};
    // commit_state does not restore this entry, so a mode stays in force across batches until
    // another is set. An unknown mode is ignored.
    if (mode < 3 && m_polygon_mode.request(modes[mode]))
        gl.glPolygonMode(GL_FRONT_AND_BACK, modes[mode]);
}

void ogldrv_context_t::cull_mode(uint32_t face)
{
    if (face > 1) {
        error("[ogldrv] cull_mode: incorrect value");
        return;
    }
    GLenum wanted = face == 0 ? GL_FRONT : GL_BACK;
    if (m_cull_face.request(wanted))
        gl.glCullFace(wanted);
    // Choosing a face also turns culling on, and a batch that makes no such call has culling
    // switched off again at commit.
    enable(R_STATE_CULL);
}

void ogldrv_context_t::front_face(uint32_t winding)
{
    if (winding > 1) {
        error("[ogldrv] front_face: incorrect value");
        return;
    }
    GLenum wanted = winding == 0 ? GL_CW : GL_CCW;
    if (m_front_face.request(wanted))
        gl.glFrontFace(wanted);
}

bool ogldrv_context_t::color_mask(bool red, bool green, bool blue, bool alpha)
{
    const bool wanted[4] = {red, green, blue, alpha};
    bool send = false;
    // The request stands left of || so that it runs for all four channels even after one has
    // changed.
    for (int i = 0; i < 4; ++i)
        send = m_color_mask[i].request(wanted[i]) || send;
    if (send)
        gl.glColorMask(red, green, blue, alpha);
    return true;
}

void ogldrv_context_t::depth_func(uint32_t func)
{
    if (func >= 8) {
        error("[ogldrv] depth_func: incorrect value");
        return;
    }
    if (m_depth_func.request(compare_codes[func]))
        gl.glDepthFunc(compare_codes[func]);
    enable(R_STATE_DEPTH_TEST);
}

void ogldrv_context_t::depth_mask(bool write)
{
    if (m_depth_write.request(write))
        gl.glDepthMask(write ? GL_TRUE : GL_FALSE);
    // GL writes no depth while the depth test is disabled, so the mask would have no effect
    // without this.
    enable(R_STATE_DEPTH_TEST);
}

bool ogldrv_context_t::depth_range(float near, float far)
{
    bool n = m_depth_near.request(near);
    bool f = m_depth_far.request(far);
    if (n || f)
        gl.glDepthRange(near, far);
    return true;
}

bool ogldrv_context_t::polygon_offset(float factor, float units)
{
    bool f = m_offset_factor.request(factor);
    bool u = m_offset_units.request(units);
    if (f || u)
        gl.glPolygonOffset(factor, units);
    enable(R_STATE_POLYGON_OFFSET);
    return true;
}

void ogldrv_context_t::clear_color(const vec_t<float, 4>& rgba)
{
    m_clear_color = {rgba[0], rgba[1], rgba[2], rgba[3]};
    gl.glClearColor(rgba[0], rgba[1], rgba[2], rgba[3]);
}

void ogldrv_context_t::clear_depth(float depth)
{
    if (m_clear_depth.request(depth))
        gl.glClearDepth(depth);
}

void ogldrv_context_t::clear(bool color, bool depth, bool stencil)
{
    GLbitfield bits = 0;
    if (color) {
        // glClear obeys the colour mask, so a channel left masked would keep its old contents.
        // Using the setter keeps the cache in step with GL.
        color_mask(true, true, true, true);
        bits |= GL_COLOR_BUFFER_BIT;
    }
    if (depth) {
        // The depth mask limits glClear in the same way. This call also leaves depth testing on.
        depth_mask(true);
        bits |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
        bits |= GL_STENCIL_BUFFER_BIT;
    gl.glClear(bits);
}

void ogldrv_context_t::flush()
{
    gl.glFlush();
}

void ogldrv_context_t::select_unit(uint32_t unit)
{
    // m_unit changes only together with the GL call. A display list that switches units must be
    // followed by unit_selected, or a needed switch would be skipped here.
    if (unit != m_unit && gl.glActiveTextureARB) {
        gl.glActiveTextureARB(GL_TEXTURE0_ARB + unit);
        m_unit = unit;
    }
}

void ogldrv_context_t::select_client_unit(uint32_t unit)
{
    // GL selects the unit for client arrays separately from the one for texture state, hence a
    // record of its own.
    if (unit != m_client_unit && gl.glClientActiveTextureARB) {
        gl.glClientActiveTextureARB(GL_TEXTURE0_ARB + unit);
        m_client_unit = unit;
    }
}

void ogldrv_context_t::commit_state()
{
    ogl_cached_t<bool>* e = m_enables;
    // 1. Alpha testing after NV fragment programs needs blending toggled around it.
    if (m_device->caps.alpha_test_workaround && e[R_STATE_ALPHA_TEST].value) {
        // Each branch ends with blending as the cache has it, so no entry needs updating.
        if (e[R_STATE_BLEND].value) {
            gl.glDisable(GL_BLEND);
            gl.glEnable(GL_BLEND);
        } else {
            gl.glEnable(GL_BLEND);
            gl.glDisable(GL_BLEND);
        }
    }
    auto restore_enable = [&](uint32_t code) {
        // The mark is cleared only after this test; cleared earlier, a state the batch did ask for
        // would look abandoned. The value is restored before it is sent because the send reads it.
        if (e[code].abandoned()) {
            e[code].restore();
            send_enable(code, e[code].value);
        }
        e[code].touched = false;
    };
    // 2. States no batch asked for again.
    restore_enable(R_STATE_ALPHA_TEST);
    restore_enable(R_STATE_BLEND);
    // Code 17 is GL_COLOR_SUM_EXT.
    restore_enable(17);
    restore_enable(R_STATE_CULL);
    if (m_color_control.abandoned()) {
        m_color_control.restore();
        gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, m_color_control.value);
    }
    m_color_control.touched = false;
    if (m_local_viewer.abandoned()) {
        m_local_viewer.restore();
        gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, m_local_viewer.value);
    }
    m_local_viewer.touched = false;
    // While GL_COLOR_MATERIAL is on, vertex colours overwrite material colours inside GL, so the
    // record of what was sent no longer holds. It is voided before restore_enable(14), after which
    // the entry no longer counts as abandoned, and before commit_lighting.
    if (e[14].abandoned()) {
        for (ogl_vec4_t& colour : m_material_sent)
            colour = {-1.0f, -1.0f, -1.0f, -1.0f};
    }
    restore_enable(14);
    // 3. Lighting and the material.
    commit_lighting();
    // 4.
    restore_enable(15);
    restore_enable(16);
    // 5. The colour mask returns whole.
    bool mask_abandoned = false;
    // glColorMask sets four channels at once, and color_mask requests all four together, so one
    // abandoned channel is reason enough to reset them all.
    for (ogl_cached_t<bool>& mask : m_color_mask)
        mask_abandoned = mask_abandoned || mask.abandoned();
    if (mask_abandoned) {
        gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        for (ogl_cached_t<bool>& mask : m_color_mask)
            mask.restore();
    }
    for (ogl_cached_t<bool>& mask : m_color_mask)
        mask.touched = false;
    // 6. Depth testing.
    restore_enable(R_STATE_DEPTH_TEST);
    // 7. The depth group only matters while depth testing is on.
    if (e[R_STATE_DEPTH_TEST].value) {
        if (m_depth_write.abandoned()) {
            m_depth_write.restore();
            gl.glDepthMask(m_depth_write.value ? GL_TRUE : GL_FALSE);
        }
        restore_enable(R_STATE_POLYGON_OFFSET);
        // With depth testing off this is skipped and the entry keeps its value, still matching
        // what GL holds.
        if (m_depth_func.abandoned()) {
            m_depth_func.restore();
            gl.glDepthFunc(m_depth_func.value);
        }
    }
    // The marks are cleared even when the group was skipped, so a leftover value still counts as
    // abandoned at the next commit with depth testing on, unless a batch asks for it again.
    m_depth_write.touched = false;
    e[R_STATE_POLYGON_OFFSET].touched = false;
    m_depth_func.touched = false;
    // 8. Per texture unit: matrix, coordinate generation, texture binding.
    uint32_t units = uint32_t(m_device->texture_units);
    // The device may report more units than the arrays here have room for: with 16 reported, the
    // loop covers 8.
    for (uint32_t unit = 0; unit < units && unit < OGL_UNITS; ++unit) {
        // Texture matrices follow two other matrix indices, so unit 0 is index 2 and unit 7 is
        // index 9.
        if (m_texture_matrix[unit].abandoned())
            identity_matrix(unit + 2);
        m_texture_matrix[unit].touched = false;
        for (uint32_t coord = 0; coord < 4; ++coord) {
            ogl_cached_t<bool>& generation = m_texgen_enable[unit][coord];
            if (generation.abandoned()) {
                // Coordinate generation belongs to the active unit, so the unit is selected first.
                // The GL_TEXTURE_GEN constants for S, T, R and Q are consecutive, making coord 2
                // GL_TEXTURE_GEN_R.
                select_unit(unit);
                gl.glDisable(GL_TEXTURE_GEN_S + coord);
                generation.restore();
            }
            generation.touched = false;
        }
        // A texture that no batch bound since the last commit is taken off, so it cannot colour a
        // draw that never asked for it.
        if (!m_texture_touched[unit] && unit_holds_texture(unit)) {
            select_unit(unit);
            unbind_textures();
        }
        m_texture_touched[unit] = false;
    }
    // Entries without a restore of their own start the next batch untouched too.
    for (ogl_cached_t<bool>& entry : m_enables)
        entry.touched = false;
    // Blend factors and the alpha function do nothing while their enables are off, so their values
    // may stay and only the marks are cleared.
    m_blend_src.touched = m_blend_dst.touched = m_alpha_func.touched = m_alpha_ref.touched = false;
}

void ogldrv_context_t::begin_scene(gfx_path_t path)
{
    make_current();
    m_path = path;
}

void ogldrv_context_t::end_scene()
{
    // Shaders and program go first, so that the commit below runs with none of them selected.
    vertex_shader(nullptr);
    fragment_shader(nullptr);
    use_program(nullptr);
    // Empty in this class; the call leaves a place for a derived context to act before the commit.
    prepare_state();
    commit_state();
    ogl_unbind_programs(*this);
    uint32_t units = uint32_t(m_device->texture_units);
    for (uint32_t unit = 0; unit < units && unit < OGL_UNITS; ++unit) {
        // unbind_textures works on the active unit. Unlike commit_state, this loop clears units
        // whose texture was bound since the last commit too.
        select_unit(unit);
        unbind_textures();
    }
    m_path = 0;
}

bool ogldrv_context_t::get_attribute(uint32_t code, void* out)
{
    // The code decides the type out must point to: bool for 1 to 17, viewport_t for 18, and
    // uint32_t for 0 and for 19 to 29. A null pointer gives false.
    if (!out)
        return false;
    const ogl_caps_t& c = m_device->caps;
    // Indexed by the attribute code itself, with a null entry for code 0, so code 10 reads
    // register_combiners. New entries must keep the positions of the old ones.
    const ogl_cap_t* flags[] = {nullptr,
                                &c.cube_map,
                                &c.wgl_pbuffer,
                                &c.blend_color,
                                &c.combine,
                                &c.env_add,
                                &c.crossbar,
                                &c.arb_vertex_program,
                                &c.arb_fragment_program,
                                &c.nv_combine4,
                                &c.register_combiners,
                                &c.register_combiners2,
                                &c.texture_shader,
                                &c.texture_shader2,
                                &c.texture_shader3,
                                &c.atix_env_route,
                                &c.ati_combine3,
                                &c.ati_fragment_shader};
    // The ranges are tested in ascending order, so each branch relies on the ones before it. Code
    // 19 reads stats[0] and code 29 reads stats[10].
    if (code == 0) {
        *static_cast<uint32_t*>(out) = uint32_t(m_device->texture_units);
    } else if (code <= 17) {
        *static_cast<bool*>(out) = flags[code]->used;
    } else if (code == 18) {
        *static_cast<viewport_t*>(out) = m_viewport;
    } else if (code <= 29) {
        *static_cast<uint32_t*>(out) = stats[code - 19];
    } else {
        error("[ogldrv] unknown attribute queried");
        return false;
    }
    return true;
}

}  // namespace morva

// OpenGL driver: the render context's matrices, viewport and projection, lights and materials, fog and texture-coordinate generation
#include <cmath>

#include "drivers/ogldrv/ogl_context.h"
#include "mvcore/matrix_c/matrix_kernels.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_proto.h"

namespace morva {

bool ogldrv_context_t::select_matrix_mode(uint32_t index)
{
    if (index > 9) {
        error("[ogldrv] incorrect matrix mode");
        return false;
    }
    GLenum mode = index == 0 ? GL_MODELVIEW : index == 1 ? GL_PROJECTION : GL_TEXTURE;
    if (m_matrix_mode.request(mode))
        gl.glMatrixMode(mode);
    return true;
}

void ogldrv_context_t::set_matrix(uint32_t index, const mat_sq_t<float, 4>& matrix)
{
    if (index >= 2 && index <= 9) {
        uint32_t unit = index - 2;
        select_unit(unit);
        m_texture_matrix[unit].request(true);
        m_texture_matrix[unit].changed = true;
    } else if (index == 0) {
        m_modelview = matrix;
    }
    select_matrix_mode(index);
    if (m_device->caps.transpose_matrix && gl.glLoadTransposeMatrixfARB) {
        gl.glLoadTransposeMatrixfARB(matrix.m);
    } else {
        mat_sq_t<float, 4> transposed;
        for (unsigned row = 0; row < 4; ++row)
            for (unsigned column = 0; column < 4; ++column)
                transposed.m[column * 4 + row] = matrix.m[row * 4 + column];
        gl.glLoadMatrixf(transposed.m);
    }
}

void ogldrv_context_t::identity_matrix(uint32_t index)
{
    if (index >= 2 && index <= 9) {
        uint32_t unit = index - 2;
        select_unit(unit);
        m_texture_matrix[unit].restore();
        m_texture_matrix[unit].touched = false;
    } else if (index == 0) {
        m_modelview = mat_sq_t<float, 4>(1.0f);
    }
    select_matrix_mode(index);
    gl.glLoadIdentity();
}

void ogldrv_context_t::set_texture_matrix(uint32_t unit, const mat_sq_t<float, 4>& matrix)
{
    set_matrix(unit + 2, matrix);
}

void ogldrv_context_t::viewport(const viewport_t* view)
{
    if (!view)
        return;
    m_viewport = *view;
    const rect_t& r = view->rect;
    gl.glViewport(GLint(r.left), GLint(r.bottom), GLsizei(r.right - r.left), GLsizei(r.top - r.bottom));
    auto unit_range = [](float v) { return v < 0.0f ? 0.0f : v > 1.0f ? 1.0f : v; };
    gl.glDepthRange(unit_range(view->depth_min), unit_range(view->depth_max));
    identity_matrix(1);
    if (view->orthographic) {
        const rect_t& o = view->ortho_rect;
        gl.glOrtho(o.left, o.right, o.bottom, o.top, view->near_plane, view->far_plane);
    } else {
        double w = double(r.right) - double(r.left);
        double h = double(r.top) - double(r.bottom);
        double d = double(view->near_plane) * std::tan(double(view->fov) * M_PI / 360.0);
        if (w > h)
            gl.glFrustum(-d, d, -d * h / w, d * h / w, view->near_plane, view->far_plane);
        else if (h > 0.0)
            gl.glFrustum(-d * w / h, d * w / h, -d, d, view->near_plane, view->far_plane);
    }
    const rect_t& s = view->use_scissor ? view->scissor : r;
    GLint x = GLint(s.left);
    GLint y = GLint(s.bottom);
    gl.glScissor(x < 0 ? 0 : x, y < 0 ? 0 : y, GLsizei(std::ceil(s.right) - std::floor(s.left)),
                 GLsizei(std::ceil(s.top) - std::floor(s.bottom)));
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glFrontFace(view->mirrored ? GL_CCW : GL_CW);
}

void ogldrv_context_t::set_light(uint32_t index, const r_light_t* light)
{
    if (index > 7)
        return;
    if (!light) {
        disable(6 + index);
        return;
    }
    GLenum id = GL_LIGHT0 + index;
    select_matrix_mode(0);
    gl.glPushMatrix();
    gl.glLoadIdentity();
    gl.glLightfv(id, GL_POSITION, light->position);
    if (light->position[3] != 0.0f) {
        gl.glLightfv(id, GL_SPOT_DIRECTION, light->spot_direction);
        gl.glLightf(id, GL_SPOT_CUTOFF, light->spot_cutoff);
        gl.glLightf(id, GL_SPOT_EXPONENT, light->spot_exponent);
        gl.glLightf(id, GL_CONSTANT_ATTENUATION, light->constant_attenuation);
        gl.glLightf(id, GL_LINEAR_ATTENUATION, light->linear_attenuation);
        gl.glLightf(id, GL_QUADRATIC_ATTENUATION, light->quadratic_attenuation);
    }
    gl.glLightfv(id, GL_DIFFUSE, light->diffuse);
    gl.glLightfv(id, GL_AMBIENT, light->ambient);
    gl.glLightfv(id, GL_SPECULAR, light->specular);
    gl.glPopMatrix();
    enable(6 + index);
}

bool ogldrv_context_t::set_material(const r_material_t* material)
{
    if (!material)
        return false;
    m_material = *material;
    m_lighting.request(true);
    m_lighting.changed = true;
    return true;
}

void ogldrv_context_t::color_material(uint32_t code)
{
    static const GLenum modes[] = {GL_AMBIENT, GL_AMBIENT_AND_DIFFUSE, GL_DIFFUSE, 0, GL_EMISSION, GL_SHININESS};
    if (code > 5 || code == 3)
        return;
    const ogl_vec4_t unsent = {-1.0f, -1.0f, -1.0f, -1.0f};
    if (code == 0 || code == 1)
        m_material_sent[0] = unsent;
    if (code == 1 || code == 2)
        m_material_sent[1] = unsent;
    if (code == 4)
        m_material_sent[3] = unsent;
    if (code == 5)
        m_shininess_sent = -1.0f;
    if (m_color_material_mode.request(modes[code]))
        gl.glColorMaterial(GL_FRONT, modes[code]);
    enable(14);
}

void ogldrv_context_t::commit_lighting()
{
    if (m_lighting.abandoned()) {
        m_lighting.restore();
        disable(5);
        m_enables[5].restore();
    } else if (m_lighting.value) {
        static const GLenum names[4] = {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR, GL_EMISSION};
        const float* wanted[4] = {m_material.ambient, m_material.diffuse, m_material.specular, m_material.emission};
        GLenum mode = m_color_material_mode.value;
        bool tracking = m_enables[14].value;
        const bool covered[4] = {
            tracking && (mode == GL_AMBIENT || mode == GL_AMBIENT_AND_DIFFUSE),
            tracking && (mode == GL_DIFFUSE || mode == GL_AMBIENT_AND_DIFFUSE),
            tracking && mode == GL_SPECULAR,
            tracking && mode == GL_EMISSION,
        };
        for (int i = 0; i < 4; ++i) {
            ogl_vec4_t value = {wanted[i][0], wanted[i][1], wanted[i][2], wanted[i][3]};
            if (covered[i] || value == m_material_sent[i])
                continue;
            gl.glMaterialfv(GL_FRONT, names[i], value.data());
            m_material_sent[i] = value;
        }
        if (m_material.shininess != m_shininess_sent) {
            gl.glMaterialf(GL_FRONT, GL_SHININESS, m_material.shininess);
            m_shininess_sent = m_material.shininess;
        }
        enable(5);
    }
    m_lighting.touched = false;
}

void ogldrv_context_t::separate_specular(bool on)
{
    if (!m_device->caps.separate_specular) {
        warning("separate specular not supported!");
        return;
    }
    GLint value = on ? GL_SEPARATE_SPECULAR_COLOR : GL_SINGLE_COLOR;
    if (m_color_control.request(value))
        gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, value);
}

void ogldrv_context_t::local_viewer(bool on)
{
    if (m_local_viewer.request(on ? 1 : 0))
        gl.glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, on ? 1 : 0);
}

void ogldrv_context_t::fog(const r_fog_t* record)
{
    if (!record) {
        if (m_fog_on) {
            gl.glDisable(GL_FOG);
            m_fog_on = false;
        }
        return;
    }
    ogl_vec4_t colour = {record->color[0], record->color[1], record->color[2], record->color[3]};
    if (colour != m_fog_color) {
        gl.glFogfv(GL_FOG_COLOR, colour.data());
        m_fog_color = colour;
    }
    GLenum mode;
    if (record->mode == 0) {
        if (record->start != m_fog_start) {
            gl.glFogf(GL_FOG_START, record->start);
            m_fog_start = record->start;
        }
        if (record->end != m_fog_end) {
            gl.glFogf(GL_FOG_END, record->end);
            m_fog_end = record->end;
        }
        mode = GL_LINEAR;
    } else if (record->mode == 1 || record->mode == 2) {
        if (record->density != m_fog_density) {
            gl.glFogf(GL_FOG_DENSITY, record->density);
            m_fog_density = record->density;
        }
        mode = GL_EXP2;
    } else {
        return;
    }
    if (mode != m_fog_mode) {
        gl.glFogi(GL_FOG_MODE, GLint(mode));
        m_fog_mode = mode;
    }
    if (!m_fog_on) {
        gl.glEnable(GL_FOG);
        m_fog_on = true;
    }
}

void ogldrv_context_t::texgen_mode(uint32_t unit, uint32_t coord, uint32_t mode)
{
    static const GLenum modes[] = {GL_OBJECT_LINEAR, GL_EYE_LINEAR, GL_SPHERE_MAP, GL_NORMAL_MAP_ARB,
                                   GL_REFLECTION_MAP_ARB};
    if (mode > 4) {
        error("[ogldrv] Unknown texgen mode %d", int(mode));
        return;
    }
    if (unit >= OGL_UNITS || coord > 3)
        return;
    if (m_texgen_mode[unit][coord] != modes[mode]) {
        select_unit(unit);
        gl.glTexGeni(GL_S + coord, GL_TEXTURE_GEN_MODE, GLint(modes[mode]));
        m_texgen_mode[unit][coord] = modes[mode];
    }
    ogl_cached_t<bool>& generation = m_texgen_enable[unit][coord];
    if (!generation.value) {
        select_unit(unit);
        gl.glEnable(GL_TEXTURE_GEN_S + coord);
    }
    generation.request(true);
}

void ogldrv_context_t::texgen_plane(uint32_t unit, uint32_t coord, uint32_t kind, const vec_t<float, 4>& plane)
{
    if (unit >= OGL_UNITS || coord > 3)
        return;
    ogl_vec4_t value = {plane[0], plane[1], plane[2], plane[3]};
    if (kind == 1) {
        if (value != m_texgen_plane[unit][coord]) {
            select_unit(unit);
            gl.glTexGenfv(GL_S + coord, GL_OBJECT_PLANE, value.data());
            m_texgen_plane[unit][coord] = value;
        }
    } else if (kind == 0) {
        select_matrix_mode(0);
        gl.glPushMatrix();
        gl.glLoadIdentity();
        select_unit(unit);
        gl.glTexGenfv(GL_S + coord, GL_EYE_PLANE, value.data());
        gl.glPopMatrix();
    }
}

}  // namespace morva

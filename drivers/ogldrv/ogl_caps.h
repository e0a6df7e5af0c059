// OpenGL driver: the capabilities the extension probe records in a device
#pragma once
#include <cstdint>

namespace morva {

// An extension capability: both flags take the probe's verdict; the driver reads the first.
struct ogl_cap_t {
    bool used = false;
    bool reported = false;
    void set(bool verdict) { used = reported = verdict; }
    explicit operator bool() const { return used; }
};

// The extension capabilities of a device (all false until the probe runs).
struct ogl_caps_t {
    ogl_cap_t arb_fragment_program, arb_mirrored_repeat, arb_multitexture, arb_border_clamp;
    ogl_cap_t arb_texture_compression, s3tc, compressed_textures, cube_map, crossbar;
    ogl_cap_t combine, arb_combine, combine_third, rectangle, transpose_matrix, vbo;
    ogl_cap_t arb_vertex_program, arb_shader_objects, arb_vertex_shader, arb_fragment_shader;
    ogl_cap_t ati_fragment_shader, ati_vao, ati_draw_buffers, ati_combine3, atix_env_route;
    ogl_cap_t blend_color, cva, draw_range_elements, rescale_normal, secondary_color;
    ogl_cap_t separate_specular, texture3d, edge_clamp, env_add, anisotropic;
    ogl_cap_t register_combiners, register_combiners2, nv_combine4;
    ogl_cap_t texture_shader, texture_shader2, texture_shader3;
    ogl_cap_t nv_fragment_program, nv_fragment_program_option, nv_fragment_program2;
    ogl_cap_t nv_vertex_program, nv_vertex_program2, nv_vertex_program2_option, nv_vertex_program3;
    ogl_cap_t generate_mipmap;
    ogl_cap_t wgl_pixel_format, wgl_pbuffer, wgl_render_texture, wgl_render_texture_rectangle;

    uint32_t max_cube_map_size[2] = {0, 0};
    float max_anisotropy[2] = {1.0f, 1.0f};
    float anisotropy_other[2] = {1.0f, 1.0f};
    // Alpha testing is reordered around NV fragment programs' over-eager optimisation.
    bool alpha_test_workaround = false;
};

}  // namespace morva

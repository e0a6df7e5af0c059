// OpenGL driver: the render context: a cache of OpenGL state that sends only changes and restores abandoned state at each commit
#pragma once
#include <cstdint>

#include "drivers/gfxcommon/r_context_base.h"
#include "drivers/ogldrv/ogl_device_base.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "drivers/ogldrv/ogl_state_cache.h"
#include "drivers/ogldrv/ogl_texture_formats.h"
#include "mvshared/render/r_view.h"

namespace morva {

struct texobj_t;

// Texture units and matrix indices the context keeps state for.
constexpr unsigned OGL_UNITS = 8;
constexpr unsigned OGL_STATE_CODES = 18;  // enable codes 0 to 17

// Vertex attribute slots: position, normal, colour, secondary colour, the texture
// coordinates of units 0 to 7, generic attributes 0 to 15.
enum : uint32_t {
    OGL_SLOT_POSITION = 0,
    OGL_SLOT_NORMAL = 1,
    OGL_SLOT_COLOR = 2,
    OGL_SLOT_SECONDARY = 3,
    OGL_SLOT_TEXCOORD = 4,
    OGL_SLOT_GENERIC = 12,
    OGL_SLOTS = 28,
};

// The OpenGL render context. The window's and the off-screen buffer's contexts derive
// from it and supply the native side (size, making current, shutdown, target texture).
class ogldrv_context_t : public r_context_base_t {
public:
    explicit ogldrv_context_t(ogldrv_device_base_t* device);
    ~ogldrv_context_t() override;

    void init_state() override;
    void blend_func(uint32_t source, uint32_t destination) override;
    void blend_color(const vec_t<float, 4>& rgba) override;
    void alpha_func(uint32_t func, float reference) override;
    void polygon_mode(uint32_t mode) override;
    void cull_mode(uint32_t face) override;
    void front_face(uint32_t winding) override;
    bool color_mask(bool red, bool green, bool blue, bool alpha) override;
    void depth_func(uint32_t func) override;
    void depth_mask(bool write) override;
    bool depth_range(float near, float far) override;
    bool polygon_offset(float factor, float units) override;
    void enable(uint32_t code) override;
    void disable(uint32_t code) override;
    void fog(const r_fog_t* record) override;
    void set_light(uint32_t index, const r_light_t* light) override;
    bool set_material(const r_material_t* material) override;
    void color_material(uint32_t code) override;
    void separate_specular(bool on) override;
    void local_viewer(bool on) override;
    bool get_attribute(uint32_t code, void* out) override;
    void clear_color(const vec_t<float, 4>& rgba) override;
    void clear_depth(float depth) override;
    void clear(bool color, bool depth, bool stencil) override;
    void texgen_mode(uint32_t unit, uint32_t coord, uint32_t mode) override;
    void texgen_plane(uint32_t unit, uint32_t coord, uint32_t kind, const vec_t<float, 4>& plane) override;
    void set_texture_matrix(uint32_t unit, const mat_sq_t<float, 4>& matrix) override;
    void prepare_state() override {}
    void commit_state() override;
    void texture_object(uint32_t unit, c_item_t* texture) override;
    int32_t sampler_texture(c_item_t* texture, c_item_t* fragment_shader, int32_t location) override;
    void vertex_shader(c_item_t* shader) override;
    void fragment_shader(c_item_t* shader) override;
    c_item_t* link_program(c_item_t* vertex, c_item_t* fragment) override;
    void use_program(c_item_t* program) override;
    int32_t get_uniform_address(c_item_t* shader, const char* name) override;
    void set_uniform(c_item_t* shader, uint32_t kind, int32_t location, const void* values) override;
    void vertex_stream(const r_vertex_streams_t* streams) override;
    void index_stream(const r_index_stream_t* indices) override;
    void draw(uint32_t primitive) override;
    void flush() override;
    void viewport(const viewport_t* view) override;
    void set_matrix(uint32_t index, const mat_sq_t<float, 4>& matrix) override;
    void identity_matrix(uint32_t index) override;
    void begin_scene(gfx_path_t path) override;
    void end_scene() override;
    void copy_to_texture(c_item_t* texture) override;
    void reset_state() override;
    bool texture_load(c_item_t* texture) override;
    void texture_upload(c_item_t* texture) override;
    void texture_update(c_item_t* texture) override;
    void texture_free(c_item_t* texture) override;
    bool hw_load(c_item_t* item) override;
    bool hw_free(c_item_t* item) override;

    ogldrv_device_base_t* device() const { return m_device; }
    gfx_path_t path() const { return m_path; }
    // Selects the texture unit (and the client unit) only when it differs.
    void select_unit(uint32_t unit);
    // Records that a display list left the unit selected.
    void unit_selected(uint32_t unit) { m_unit = unit; }
    void select_client_unit(uint32_t unit);
    // Binds a buffer object to the array or element target only when it differs.
    void bind_buffer(GLenum target, GLuint name);
    // Textures (ogl_texture.cpp). Binds a loaded texture on the active unit when it is not
    // bound there yet, counting it in the binding statistics.
    void bind_texture(c_item_t* texture);
    // Unbinds every target of the active unit and disables its enabled target.
    void unbind_textures();

    plat::gl_dc_t* dc = nullptr;         // the native device context (set by the subclass)
    plat::wgl_context_t gl_context = nullptr;
    bool compiled_arrays = false;
    ogl_shader_state_t shaders;  // the bound shader and program items

protected:
    // Selects the matrix mode of a matrix index (cached); false for an index above 9.
    bool select_matrix_mode(uint32_t index);
    void commit_lighting();
    void send_enable(uint32_t code, bool on);
    // Every attribute back on the default buffer with its array off; no vertices, no indices.
    void reset_streams();
    bool feed_slot(uint32_t slot, const r_vertex_stream_t& stream);
    void client_array(uint32_t slot, bool on);

    ogldrv_device_base_t* m_device;
    const ogl_entry_table_t& gl;
    gfx_path_t m_path = 0;
    viewport_t m_viewport;
    uint32_t m_unit = 0;
    uint32_t m_client_unit = 0;

    ogl_cached_t<bool> m_enables[OGL_STATE_CODES];
    ogl_cached_t<GLenum> m_blend_src, m_blend_dst, m_alpha_func;
    ogl_cached_t<float> m_alpha_ref;
    ogl_cached_t<GLenum> m_polygon_mode, m_cull_face, m_front_face;
    ogl_cached_t<bool> m_color_mask[4];
    ogl_cached_t<GLenum> m_depth_func;
    ogl_cached_t<bool> m_depth_write;
    ogl_cached_t<float> m_depth_near, m_depth_far, m_offset_factor, m_offset_units, m_clear_depth;
    ogl_vec4_t m_clear_color{};
    ogl_cached_t<GLenum> m_matrix_mode;
    ogl_cached_t<bool> m_texture_matrix[OGL_UNITS];  // true while not identity
    ogl_cached_t<bool> m_lighting;                   // a material was set in this batch
    r_material_t m_material{};
    ogl_vec4_t m_material_sent[4]{};  // ambient, diffuse, specular, emission as sent
    float m_shininess_sent = -1.0f;
    ogl_cached_t<GLenum> m_color_material_mode;
    ogl_cached_t<GLint> m_color_control, m_local_viewer;
    ogl_vec4_t m_ambient_model{{0.2f, 0.2f, 0.2f, 1.0f}};
    bool m_fog_on = false;
    ogl_vec4_t m_fog_color{};
    float m_fog_start = 0.0f, m_fog_end = 1.0f, m_fog_density = 1.0f;
    GLenum m_fog_mode = GL_EXP;
    GLenum m_texgen_mode[OGL_UNITS][4] = {};
    ogl_vec4_t m_texgen_plane[OGL_UNITS][4]{};
    ogl_cached_t<bool> m_texgen_enable[OGL_UNITS][4];
    mat_sq_t<float, 4> m_modelview;

    bool m_slot_enabled[OGL_SLOTS] = {};
    GLuint m_bound_array = 0, m_bound_element = 0;
    uint32_t m_vertex_count = 0;
    uint32_t m_index_count = 0;
    uintptr_t m_index_data = 0;
    uint8_t m_index_type = 0;
    r_buffer_t* m_index_buffer = nullptr;
    uint32_t m_index_word = 0;

    // Textures: per unit the item and name bound on each target, the target enabled for
    // fixed-path texturing (0 for none) and whether a batch bound a texture since the last
    // commit.
    c_item_t* m_bound_texture[OGL_UNITS][OGL_TEXTURE_TARGETS] = {};
    GLuint m_bound_name[OGL_UNITS][OGL_TEXTURE_TARGETS] = {};
    GLenum m_enabled_target[OGL_UNITS] = {};
    bool m_texture_touched[OGL_UNITS] = {};
    bool unit_holds_texture(uint32_t unit) const;
    // Binds the texture (loading it when needed) and copies the colour buffer from (0, 0)
    // into the target, the size of the texture: into its storage when its contents are
    // present, else as new RGB storage.
    void copy_color_buffer(c_item_t* texture, GLenum target);
    // Binds the texture, loading it when needed, and copies the read buffer's lower-left
    // corner of the texture's size into target: into the storage the texture has, or as
    // new storage of the format given. False when the texture cannot be loaded.
    bool copy_read_buffer(c_item_t* texture, texobj_t* record, GLenum target, GLenum format);
    // Forgets every binding of a texture whose name is going away.
    void forget_texture(c_item_t* texture);
    // Sends one level of an image to the bound texture (replace: into the existing one).
    bool send_level(GLenum target, uint8_t map_type, uint32_t level, GLenum internal, GLenum format, GLenum type,
                    uint32_t depth, bool replace);
    // Uploads or replaces one map's image on the bound texture; true when a level was sent.
    bool upload_image(c_item_t* texture, GLenum target, c_item_t* map, bool replace);
};

}  // namespace morva

// OpenGL driver: the extension probe: identification, one step per extension, vendor work-arounds, render paths
#include "drivers/ogldrv/ogl_probe.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "drivers/ogldrv/ogl_device_base.h"
#include "host_api/host_api_binder.h"
#include "mvcore/messages.h"

namespace morva {

// Walks the list word by word and compares lengths before bytes. Looking for GL_EXT_texture (14
// characters) in "GL_EXT_texture3D GL_EXT_texture", the first word has 16 characters and is passed
// over, and the second matches.
bool ogl_has_extension(const char* list, const char* name)
{
    if (!list || !name || !*name)
        return false;
    size_t length = std::strlen(name);
    const char* p = list;
    while (*p) {
        // Runs of spaces are skipped. Trailing ones leave an empty word, which cannot match
        // because an empty name was refused above, and the loop then ends.
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end && *end != ' ')
            ++end;
        if (size_t(end - p) == length && std::memcmp(p, name, length) == 0)
            return true;
        p = end;
    }
    return false;
}

namespace {

// Passing a null pointer to %s is undefined, so missing driver strings are logged as a
// placeholder.
const char* shown(const char* text)
{
    return text ? text : "<null>";
}

// A null text matches nothing, so the vendor tests need no checks of their own when the driver
// returned no string.
bool starts_with(const char* text, const char* prefix)
{
    return text && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool starts_with_nocase(const char* text, const char* prefix)
{
    return text && strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

// Mesa's software rasterisers, by their renderer strings (llvmpipe also under a layered
// driver, e.g. "zink (llvmpipe ...)").
bool software_rasteriser(const char* renderer)
{
    // The first two names are searched for anywhere in the string, the last only at its start.
    return renderer && (std::strstr(renderer, "llvmpipe") || std::strstr(renderer, "softpipe") ||
                        starts_with(renderer, "Software Rasterizer"));
}

// Lives for one probe. It holds references to the device's entry table and capabilities, so
// results are written straight into the device, while the strings and the quirk switch are working
// state that run fills before the steps read them.
class probe_t {
public:
    probe_t(ogldrv_device_base_t& device, plat::gl_dc_t* dc) : d(device), gl(device.gl), caps(device.caps), m_dc(dc) {}

    void run();

private:
    void* proc(const char* name) const
    {
        // Null when wglGetProcAddress itself is missing, in which case the entries fetched through
        // here become null too.
        return gl.wglGetProcAddress ? reinterpret_cast<void*>(gl.wglGetProcAddress(name)) : nullptr;
    }
    const char* gl_string(GLenum name) const
    {
        return gl.glGetString ? reinterpret_cast<const char*>(gl.glGetString(name)) : nullptr;
    }
    // A null list, from a driver without strings or a failed identification, makes each extension
    // count as absent.
    bool has(const char* name) const { return ogl_has_extension(extensions, name); }
    bool has_wgl(const char* name) const { return ogl_has_extension(wgl_extensions, name); }
    // One step: the verdict goes to the capability; the message when it is used.
    bool step(ogl_cap_t& cap, const char* name, bool wgl = false)
    {
        bool present = wgl ? has_wgl(name) : has(name);
        cap.set(present);
        if (present)
            advantage(name);
        return present;
    }
    static void advantage(const char* name) { message("[ogldrv] taking advantage of '%s'", name); }
    // A work-around: reported, then the extension counts as absent.
    bool quirk(bool condition, const char* text)
    {
        // With the host's quirks off this is false whatever the condition, so the extension stays
        // in use and nothing is logged.
        if (quirks && condition)
            message("[ogldrv-quirk] %s", text);
        return quirks && condition;
    }
    void version();
    void gl_steps();
    void wgl_steps();

    ogldrv_device_base_t& d;
    ogl_entry_table_t& gl;
    ogl_caps_t& caps;
    plat::gl_dc_t* m_dc;
    bool quirks = false;
    const char* vendor = nullptr;
    const char* renderer = nullptr;
    const char* version_text = nullptr;
    const char* extensions = nullptr;
    const char* wgl_extensions = nullptr;
    uint32_t major = 0, minor = 0;
};

// Looks a function up under its own field name and casts it to that field's type. The OGL_ENTRIES
// lists take this macro as their argument and apply it to the functions of one extension.
#define OGL_FETCH(name) gl.name = reinterpret_cast<decltype(gl.name)>(proc(#name));

// The order is fixed by what each part reads: the strings feed the version and the extension
// tests, and the render paths come last because they are derived from the finished capabilities
// and the sampler count.
void probe_t::run()
{
    // The host's hook may be null, which counts as quirks off.
    quirks = gfx_quirks_enabled && gfx_quirks_enabled();
    renderer = gl_string(GL_RENDERER);
    vendor = gl_string(GL_VENDOR);
    version_text = gl_string(GL_VERSION);
    extensions = gl_string(GL_EXTENSIONS);
    message("[ogldrv] driver: %s", shown(renderer));
    message("[ogldrv] vendor: %s", shown(vendor));
    message("[ogldrv] version: %s", shown(version_text));
    message("[ogldrv] GL extensions: %s", shown(extensions));
    // Without the identification strings nothing can be trusted.
    if (!renderer || !vendor || !version_text)
        extensions = nullptr;
    // If the extension list was dropped just above, the GL steps still run and mark their
    // extensions absent. The window-system steps read a separate list and are not affected.
    version();
    GLint size = 0;
    if (gl.glGetIntegerv)
        gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // Both dimensions share one limit, which stays 0 if the query function is missing.
    d.max_texture_size[0] = d.max_texture_size[1] = size;
    message("[ogldrv] GL_max_texture_size: %d", size);
    gl_steps();
    wgl_steps();
    // This one does not go through quirk, so it applies even when the host has quirks off.
    if (has("GL_NV_fragment_program")) {
        message("[ogldrv-quirk] Enabling workaround for alpha-testing overoptimization.");
        caps.alpha_test_workaround = true;
    }
    ogl_build_paths(d);
}

// Reads the leading "major.minor" and ignores the rest: "1.4.0 text" gives 1 and 4, because the
// second number stops at the next dot. Without a dot, or without a string, the missing parts stay
// 0.
void probe_t::version()
{
    major = minor = 0;
    if (version_text) {
        char* end = nullptr;
        major = uint32_t(std::strtoul(version_text, &end, 10));
        if (end && *end == '.')
            minor = uint32_t(std::strtoul(end + 1, nullptr, 10));
    }
    // On this hardware a claimed major version above 2 is replaced by 1.1, and only when quirks
    // are on.
    if (quirks && starts_with(vendor, "SiS") && starts_with(renderer, "630") && major > 2) {
        message("[ogldrv-quirk] setting ogldrv_version to 1.1");
        major = minor = 1;
    }
}

// Decides the GL extensions one after another. An extension's functions are fetched only once it
// is accepted, and a work-around is applied before the verdict is stored, so a disabled extension
// looks the same as an absent one to later readers.
void probe_t::gl_steps()
{
    step(caps.arb_fragment_program, "GL_ARB_fragment_program");
    step(caps.arb_mirrored_repeat, "GL_ARB_texture_mirrored_repeat");
    if (has("GL_ARB_multitexture")) {
        caps.arb_multitexture.set(true);
        // The functions are fetched from the current context, then the unit count is asked for. It
        // starts at 1, the value also used when the extension is absent, so one sampler is assumed
        // if the query is unavailable.
        OGL_ENTRIES_MULTITEXTURE(OGL_FETCH)
        GLint units = 1;
        if (gl.glGetIntegerv)
            gl.glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        d.texture_units = d.caps_int_c = units;
        message("[ogldrv] sampler count %d", units);
        advantage("GL_ARB_multitexture");
    } else {
        caps.arb_multitexture.set(false);
        d.texture_units = d.caps_int_c = 1;
    }
    step(caps.arb_border_clamp, "GL_ARB_texture_border_clamp");
    if (step(caps.arb_texture_compression, "GL_ARB_texture_compression")) {
        OGL_ENTRIES_COMPRESSION(OGL_FETCH)
    }
    step(caps.s3tc, "GL_EXT_texture_compression_s3tc");
    // Either extension alone is enough for compressed textures.
    caps.compressed_textures.set(caps.s3tc.used || caps.arb_texture_compression.used);
    // The ARB name is preferred and the EXT name is the fallback. Only the chosen one is reported,
    // and both lead to the same capability.
    const char* cube = has("GL_ARB_texture_cube_map") ? "GL_ARB_texture_cube_map"
                       : has("GL_EXT_texture_cube_map") ? "GL_EXT_texture_cube_map"
                                                        : nullptr;
    caps.cube_map.set(cube != nullptr);
    if (cube) {
        GLint size = 0;
        if (gl.glGetIntegerv)
            gl.glGetIntegerv(GL_MAX_CUBE_MAP_TEXTURE_SIZE, &size);
        // One queried size serves both elements; it is 0 when the query function is missing.
        caps.max_cube_map_size[0] = caps.max_cube_map_size[1] = uint32_t(size);
        advantage(cube);
    }
    step(caps.crossbar, "GL_ARB_texture_env_crossbar");
    bool arb_combine = has("GL_ARB_texture_env_combine");
    const char* combine = arb_combine ? "GL_ARB_texture_env_combine"
                          : has("GL_EXT_texture_env_combine") ? "GL_EXT_texture_env_combine"
                                                              : nullptr;
    // The general capability accepts either extension, while arb_combine records the ARB one alone
    // for code that depends on it.
    caps.combine.set(combine != nullptr);
    caps.arb_combine.set(arb_combine);
    caps.combine_third.set(combine != nullptr);
    if (combine)
        advantage(combine);
    // The first of the three names found wins, in the order ARB, EXT, NV.
    const char* rectangle = has("GL_ARB_texture_rectangle")   ? "GL_ARB_texture_rectangle"
                            : has("GL_EXT_texture_rectangle") ? "GL_EXT_texture_rectangle"
                            : has("GL_NV_texture_rectangle")  ? "GL_NV_texture_rectangle"
                                                              : nullptr;
    caps.rectangle.set(rectangle != nullptr);
    if (rectangle)
        advantage(rectangle);
    if (step(caps.transpose_matrix, "GL_ARB_transpose_matrix")) {
        OGL_ENTRIES_TRANSPOSE(OGL_FETCH)
    }
    bool vbo = has("GL_ARB_vertex_buffer_object");
    if (vbo) {
        // Each matching test reports on its own.
        bool off = quirk(starts_with(vendor, "NVIDIA"), "disabling ogldrv_vbo");
        // The call stands to the left of the || so that it still runs, and logs, when the first
        // test has already matched.
        off = quirk(starts_with_nocase(renderer, "Radeon"), "disabling ogldrv_vbo") || off;
        vbo = !off;
    }
    // Stored after the work-arounds: with quirks on, an NVIDIA vendor string makes this false and
    // the buffer functions are not fetched.
    caps.vbo.set(vbo);
    if (vbo) {
        OGL_ENTRIES_VBO(OGL_FETCH)
        advantage("GL_ARB_vertex_buffer_object");
    }
    if (step(caps.arb_vertex_program, "GL_ARB_vertex_program")) {
        OGL_ENTRIES_VERTEX_ATTRIB(OGL_FETCH)
        OGL_ENTRIES_ARB_PROGRAM(OGL_FETCH)
        OGL_ENTRIES_GET_VERTEX_ATTRIB(OGL_FETCH)
    }
    if (step(caps.arb_shader_objects, "GL_ARB_shader_objects")) {
        OGL_ENTRIES_SHADER_OBJECTS(OGL_FETCH)
    }
    if (step(caps.arb_vertex_shader, "GL_ARB_vertex_shader")) {
        // The attribute functions are also fetched in the vertex program step. Either extension
        // may be present without the other, and when both are, the same names are simply looked up
        // again.
        OGL_ENTRIES_VERTEX_ATTRIB(OGL_FETCH)
        OGL_ENTRIES_VERTEX_SHADER(OGL_FETCH)
        OGL_ENTRIES_GET_VERTEX_ATTRIB(OGL_FETCH)
    }
    step(caps.arb_fragment_shader, "GL_ARB_fragment_shader");
    if (step(caps.ati_fragment_shader, "GL_ATI_fragment_shader")) {
        OGL_ENTRIES_ATI_FRAGMENT_SHADER(OGL_FETCH)
    }
    bool vao = has("GL_ATI_vertex_array_object");
    // The tests stand in this order so that the work-around is only reported when the extension is
    // present.
    if (vao && quirk(starts_with_nocase(renderer, "Radeon"), "disabling ogldrv_vao"))
        vao = false;
    caps.ati_vao.set(vao);
    if (vao) {
        OGL_ENTRIES_ATI_VAO(OGL_FETCH)
        advantage("GL_ATI_vertex_array_object");
    }
    if (step(caps.ati_draw_buffers, "GL_ATI_draw_buffers")) {
        OGL_ENTRIES_ATI_DRAW_BUFFERS(OGL_FETCH)
    }
    step(caps.ati_combine3, "GL_ATI_texture_env_combine3");
    step(caps.atix_env_route, "GL_ATIX_texture_env_route");
    if (step(caps.blend_color, "GL_EXT_blend_color")) {
        OGL_ENTRIES_BLEND_COLOR(OGL_FETCH)
    }
    bool cva = has("GL_EXT_compiled_vertex_array");
    // Both the vendor and the renderer must start with the name for the extension to be dropped.
    if (cva && quirk(starts_with(vendor, "3Dfx") && starts_with(renderer, "3Dfx"), "disabling ogldrv_cva"))
        cva = false;
    caps.cva.set(cva);
    if (cva) {
        OGL_ENTRIES_CVA(OGL_FETCH)
        advantage("GL_EXT_compiled_vertex_array");
    }
    // The EXT function goes into the field with the core name. OGL_FETCH would ask for the
    // unsuffixed name, so the lookup is written out here.
    if (step(caps.draw_range_elements, "GL_EXT_draw_range_elements"))
        gl.glDrawRangeElements = reinterpret_cast<decltype(gl.glDrawRangeElements)>(proc("glDrawRangeElementsEXT"));
    step(caps.rescale_normal, "GL_EXT_rescale_normal");
    if (step(caps.secondary_color, "GL_EXT_secondary_color")) {
        OGL_ENTRIES_SECONDARY_COLOR(OGL_FETCH)
    }
    // Starts with specular light folded into the primary colour, even though the separate mode is
    // available.
    if (step(caps.separate_specular, "GL_EXT_separate_specular_color") && gl.glLightModeli)
        gl.glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SINGLE_COLOR);
    if (step(caps.texture3d, "GL_EXT_texture3D")) {
        OGL_ENTRIES_TEXTURE3D(OGL_FETCH)
    }
    const char* edge = has("GL_EXT_texture_edge_clamp")    ? "GL_EXT_texture_edge_clamp"
                       : has("GL_SGIS_texture_edge_clamp") ? "GL_SGIS_texture_edge_clamp"
                                                           : nullptr;
    caps.edge_clamp.set(edge != nullptr);
    if (edge)
        advantage(edge);
    step(caps.env_add, "GL_EXT_texture_env_add");
    if (step(caps.anisotropic, "GL_EXT_texture_filter_anisotropic")) {
        GLfloat largest = 1.0f;
        if (gl.glGetFloatv)
            gl.glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &largest);
        // The driver's own figure is logged before a software rasteriser lowers it: a reported 16
        // under llvmpipe is logged as 16 and stored as 1.
        message("[ogldrv] max anisotropy factor : %g", double(largest));
        // A software rasteriser filters anisotropically by visiting every texel of a
        // pixel's footprint on the CPU: several times the cost of plain mip mapping, and
        // seconds for one frame where a pixel's footprint runs out over a long surface
        // seen at a grazing angle (a road looked along). There the largest anisotropy
        // counts as 1, so r_anisotropy_factor leaves the filtering as mip mapping.
        if (largest > 1.0f && software_rasteriser(renderer)) {
            largest = 1.0f;
            message("[ogldrv] software rasteriser: anisotropic filtering off");
        }
        caps.max_anisotropy[0] = caps.max_anisotropy[1] = largest;
    } else {
        // A factor of 1 means no anisotropy, so readers can use the limit without testing for the
        // extension.
        caps.max_anisotropy[0] = caps.max_anisotropy[1] = 1.0f;
    }
    caps.anisotropy_other[0] = caps.anisotropy_other[1] = 1.0f;
    if (step(caps.register_combiners, "GL_NV_register_combiners")) {
        OGL_ENTRIES_REGISTER_COMBINERS(OGL_FETCH)
    }
    if (step(caps.register_combiners2, "GL_NV_register_combiners2")) {
        OGL_ENTRIES_REGISTER_COMBINERS2(OGL_FETCH)
    }
    step(caps.nv_combine4, "GL_NV_texture_env_combine4");
    step(caps.texture_shader, "GL_NV_texture_shader");
    step(caps.texture_shader2, "GL_NV_texture_shader2");
    step(caps.texture_shader3, "GL_NV_texture_shader3");
    if (step(caps.nv_fragment_program, "GL_NV_fragment_program")) {
        OGL_ENTRIES_NV_FRAGMENT_PROGRAM(OGL_FETCH)
    }
    step(caps.nv_fragment_program_option, "GL_NV_fragment_program_option");
    step(caps.nv_fragment_program2, "GL_NV_fragment_program2");
    if (step(caps.nv_vertex_program, "GL_NV_vertex_program")) {
        OGL_ENTRIES_NV_VERTEX_PROGRAM(OGL_FETCH)
    }
    step(caps.nv_vertex_program2, "GL_NV_vertex_program2");
    step(caps.nv_vertex_program2_option, "GL_NV_vertex_program2_option");
    step(caps.nv_vertex_program3, "GL_NV_vertex_program3");
    bool mipmap = has("GL_SGIS_generate_mipmap");
    // When quirks are on, a renderer starting with Radeon in any letter case counts as lacking the
    // extension, so the quality hint is not sent either.
    if (mipmap && quirk(starts_with_nocase(renderer, "Radeon"), "disabling auto-mipmap generation"))
        mipmap = false;
    caps.generate_mipmap.set(mipmap);
    if (mipmap) {
        if (gl.glHint)
            gl.glHint(GL_GENERATE_MIPMAP_HINT_SGIS, GL_NICEST);
        advantage("GL_SGIS_generate_mipmap");
    }
}

// Uses the window system's own extension list. The ARB query is preferred and takes the device
// context; the EXT one takes no argument. With neither, the list is null and the steps below all
// come out absent.
void probe_t::wgl_steps()
{
    // These two functions are fetched without an extension test, because the list that would
    // announce extensions can only be read through them.
    OGL_ENTRIES_WGL_EXTENSIONS_STRING(OGL_FETCH)
    if (gl.wglGetExtensionsStringARB) {
        wgl_extensions = gl.wglGetExtensionsStringARB(m_dc);
        advantage("WGL_ARB_extensions_string");
    } else if (gl.wglGetExtensionsStringEXT) {
        wgl_extensions = gl.wglGetExtensionsStringEXT();
        advantage("WGL_EXT_extensions_string");
    }
    message("[ogldrv] WGL_extensions: %s", shown(wgl_extensions));
    if (step(caps.wgl_pixel_format, "WGL_ARB_pixel_format", true)) {
        OGL_ENTRIES_WGL_PIXEL_FORMAT(OGL_FETCH)
    }
    if (step(caps.wgl_pbuffer, "WGL_ARB_pbuffer", true)) {
        OGL_ENTRIES_WGL_PBUFFER(OGL_FETCH)
    }
    // This verdict decides how a pbuffer's picture reaches its texture: bound directly when true,
    // copied after each update when false.
    if (step(caps.wgl_render_texture, "WGL_ARB_render_texture", true)) {
        OGL_ENTRIES_WGL_RENDER_TEXTURE(OGL_FETCH)
    }
    step(caps.wgl_render_texture_rectangle, "WGL_NV_render_texture_rectangle", true);
}

#undef OGL_FETCH

}  // namespace

// The probe object is temporary; what it found stays in the device.
void ogl_probe(ogldrv_device_base_t& device, plat::gl_dc_t* dc)
{
    probe_t(device, dc).run();
}

// Reads only the capabilities and the sampler count. For example, cube maps, combine with
// crossbar, 8 samplers, the ARB vertex and fragment programs and the three ARB shader extensions,
// with no NV or ATI ones, give 1, 3, 4, 5, 2 and a count of 5.
void ogl_build_paths(ogldrv_device_base_t& device)
{
    const ogl_caps_t& c = device.caps;
    uint32_t n = 0;
    // Paths beyond the array's capacity are dropped silently, so the ones added last are the first
    // to be lost.
    auto add = [&](int32_t path) {
        if (n < R_DEVICE_PATHS_MAX)
            device.paths[n++] = path;
    };
    // Path 1 has no condition, so the list starts with it on any device.
    add(1);
    if (c.combine && c.cube_map && (c.crossbar || c.nv_combine4) && device.texture_units >= 3)
        add(3);
    // The paths in this block all need cube maps. They are listed in the order of the tests, not
    // by number: 4 and 5 come after the vendor-specific ones.
    if (c.cube_map) {
        if (c.register_combiners)
            add(6);
        if (c.register_combiners2 && c.texture_shader && c.texture_shader2)
            add(7);
        if (c.register_combiners2 && c.arb_vertex_program && c.texture_shader)
            add(8);
        if (c.nv_fragment_program)
            add(9);
        if (c.arb_vertex_program && c.nv_fragment_program)
            add(10);
        if (c.nv_fragment_program_option && c.nv_fragment_program2)
            add(11);
        if (c.arb_vertex_program && c.nv_vertex_program2_option && c.nv_vertex_program3 &&
            c.nv_fragment_program_option && c.nv_fragment_program2)
            add(12);
        if (c.ati_fragment_shader)
            add(13);
        if (c.arb_vertex_program && c.ati_fragment_shader)
            add(14);
        if (c.arb_fragment_program)
            add(4);
        if (c.arb_vertex_program && c.arb_fragment_program)
            add(5);
    }
    // Listed last, and the only path besides 1 that does not need cube maps.
    if (c.arb_shader_objects && c.arb_vertex_shader && c.arb_fragment_shader)
        add(2);
    // Older entries past the count are not cleared, so readers must stop at path_count.
    device.path_count = n;
}

}  // namespace morva

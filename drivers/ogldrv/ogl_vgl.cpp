// OpenGL driver: fixed-function vertex bindings (.vgl): named bindings resolved to matrix and texture-coordinate-generation codes, parameters driving the fixed pipeline
#include <cstdio>
#include <cstring>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// Codes of the named bindings.
enum : int32_t {
    // The code ranges adjoin without gaps: object planes 2 to 5, single object planes 6 to 21, eye
    // planes 22 to 25, single eye planes 26 to 41, texture matrices 42 to 45. Each base therefore
    // depends on VGL_UNITS being 4, and a change of the unit count means renumbering all that
    // follow.
    VGL_PROJECTION = 0,
    VGL_MODELVIEW = 1,
    VGL_OBJECT_PLANES = 2,   // + unit: all four object planes
    VGL_OBJECT_PLANE = 6,    // + 4 unit + coordinate
    VGL_EYE_PLANES = 22,     // + unit
    VGL_EYE_PLANE = 26,      // + 4 unit + coordinate
    VGL_TEXTURE_MATRIX = 42, // + unit
    VGL_UNITS = 4,
};

// Indexed by coordinate number, 0 for s to 3 for q; the position of a letter is what resolve adds
// to a single-plane code, so the order must match the coordinate order of load_planes.
const char coordinate_letters[] = "strq";

// The code of a binding name, or -1.
int32_t resolve(const char* name)
{
    // Names are compared whole and with case, by building each legal spelling and testing it. For
    // example "t_matrix[3]" gives 45, "texgen[1].object_linear" gives 3 and
    // "texgen[2].eye_linear.r" gives 26 + 4 * 2 + 2 = 36.
    if (std::strcmp(name, "p_matrix") == 0)
        return VGL_PROJECTION;
    if (std::strcmp(name, "mv_matrix") == 0)
        return VGL_MODELVIEW;
    char text[64];
    for (int32_t unit = 0; unit < VGL_UNITS; ++unit) {
        std::snprintf(text, sizeof text, "t_matrix[%d]", unit);
        if (std::strcmp(name, text) == 0)
            return VGL_TEXTURE_MATRIX + unit;
        const struct {
            const char* kind;
            int32_t planes;
            int32_t plane;
        } generations[] = {{"object_linear", VGL_OBJECT_PLANES, VGL_OBJECT_PLANE}, {"eye_linear", VGL_EYE_PLANES, VGL_EYE_PLANE}};
        for (const auto& generation : generations) {
            std::snprintf(text, sizeof text, "texgen[%d].%s", unit, generation.kind);
            if (std::strcmp(name, text) == 0)
                return generation.planes + unit;
            for (int32_t coord = 0; coord < 4; ++coord) {
                std::snprintf(text, sizeof text, "texgen[%d].%s.%c", unit, generation.kind, coordinate_letters[coord]);
                if (std::strcmp(name, text) == 0)
                    return generation.plane + 4 * unit + coord;
            }
        }
    }
    return -1;
}

bool hw_load(ogldrv_context_t&, c_item_t* item)
{
    // A binding file has no GL object of its own, so the item gets the hardware name 0.
    ogl_set_hardware(item, 0);
    return true;
}

void hw_free(ogldrv_context_t&, c_item_t* item)
{
    ogl_clear_hardware(item);
}

// Nothing to bind: the fixed pipeline does the work.
bool bind(ogldrv_context_t&, c_item_t*)
{
    return true;
}

vec_t<float, 4> vector_of(const float* values)
{
    return vec_t<float, 4>(values[0], values[1], values[2], values[3]);
}

// Loads the four planes of a unit, row j of the matrix as the plane of coordinate j.
void load_planes(ogldrv_context_t& context, uint32_t unit, uint32_t mode, uint32_t plane_kind, const float* values)
{
    // Values must hold 16 floats; coordinate 2, for instance, takes values 8 to 11.
    for (uint32_t coord = 0; coord < 4; ++coord) {
        context.texgen_mode(unit, coord, mode);
        context.texgen_plane(unit, coord, plane_kind, vector_of(values + 4 * coord));
    }
}

bool set_uniform(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values)
{
    // Anything but these four types, or a null pointer, is refused here, so the last branch of the
    // loop below can only be a 4x4 matrix. The caller must supply 4 floats for a vector and 16 for
    // a matrix.
    if ((type != R_PARAM_FLOAT2 && type != R_PARAM_FLOAT3 && type != R_PARAM_FLOAT4 && type != R_PARAM_FLOAT4X4) ||
        !values) {
        error("[ogldrv:vgl] unhandled uniform type");
        return false;
    }
    const r_param_entry_t* entry = ogl_program_row(item, row);
    // A parameter the program does not have counts as success and changes nothing.
    if (!entry)
        return true;
    // One parameter may feed several bindings, and the value is applied to each of them. An error
    // on one binding is reported without stopping the others or changing the result.
    for (const r_param_binding_t& binding : entry->bindings) {
        int32_t code = binding.index;
        // The name could not be resolved; load_memory has already reported it.
        if (code == -1)
            continue;
        if (type == R_PARAM_FLOAT2 || type == R_PARAM_FLOAT3) {
            error("[vgl] unsupported paramater %s", entry->name.c_str());
        } else if (type == R_PARAM_FLOAT4) {
            if (code >= VGL_OBJECT_PLANE && code < VGL_OBJECT_PLANE + 4 * VGL_UNITS) {
                // Undoes the packing done by resolve: code 17 is 11 past the base, which gives
                // unit 2 and coordinate 3.
                uint32_t u = uint32_t(code - VGL_OBJECT_PLANE) / 4, c = uint32_t(code - VGL_OBJECT_PLANE) % 4;
                // Object planes go with mode 0 and plane kind 1, eye planes with mode 1 and plane
                // kind 0; the two numbers run opposite ways.
                context.texgen_mode(u, c, 0);
                context.texgen_plane(u, c, 1, vector_of(values));
            } else if (code >= VGL_EYE_PLANE && code < VGL_EYE_PLANE + 4 * VGL_UNITS) {
                uint32_t u = uint32_t(code - VGL_EYE_PLANE) / 4, c = uint32_t(code - VGL_EYE_PLANE) % 4;
                context.texgen_mode(u, c, 1);
                context.texgen_plane(u, c, 0, vector_of(values));
            } else {
                error("[vgl] vector of unrecognized semantics supplied with (%s)", item->get_name());
            }
        } else {
            mat_sq_t<float, 4> matrix;
            std::memcpy(matrix.m, values, sizeof matrix.m);
            if (code == VGL_PROJECTION)
                context.set_matrix(1, matrix);
            else if (code == VGL_MODELVIEW)
                context.set_matrix(0, matrix);
            else if (code >= VGL_OBJECT_PLANES && code < VGL_OBJECT_PLANES + VGL_UNITS)
                load_planes(context, uint32_t(code - VGL_OBJECT_PLANES), 0, 1, values);
            else if (code >= VGL_EYE_PLANES && code < VGL_EYE_PLANES + VGL_UNITS)
                load_planes(context, uint32_t(code - VGL_EYE_PLANES), 1, 0, values);
            else if (code >= VGL_TEXTURE_MATRIX && code < VGL_TEXTURE_MATRIX + VGL_UNITS)
                context.set_matrix(uint32_t(code - 40), matrix);
            else
                error("[vgl] matrix of unrecognized semantics supplied with (%s)", item->get_name());
        }
    }
    return true;
}

}  // namespace

bool vgl_u::load_memory()
{
    // The base load comes first because it fills params, whose binding names are resolved below.
    if (!ogldrv_program_u::load_memory())
        return false;
    for (r_param_entry_t& entry : params.entries) {
        if (entry.kind != R_BIND_CONSTANT)
            continue;
        for (r_param_binding_t& binding : entry.bindings) {
            // The index now holds the code that set_uniform dispatches on. A name that does not
            // resolve is reported but does not fail the load, so the other bindings still work.
            binding.index = resolve(binding.text.c_str());
            if (binding.index == -1)
                error("[vgl] unable to resolve named binding (%s) in shader.", binding.text.c_str());
        }
    }
    return true;
}

// A const object at namespace scope has internal linkage unless it was declared extern before, so
// this line is what lets other source files link to the table.
extern const ogl_family_t ogl_vgl_family;

const ogl_family_t ogl_vgl_family = {
    ogl_family_t::VERTEX, {0, 0}, hw_load, hw_free, bind, nullptr, set_uniform, nullptr,
};

}  // namespace morva

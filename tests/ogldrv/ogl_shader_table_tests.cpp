// OpenGL shader tests on the recording table: NV fragment programs, fixed-function vertex bindings, program pairs and the binding rules, against call lists written from the driver's tables
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_guard.h"
#include "mvshared/process/vprocess.h"
#include "tests/ogldrv/ogl_table_fixture.h"
#include "tests/ogldrv/ogl_shader_items.h"

using namespace morva;
using namespace ogl_table;

namespace {

// What the scripted program entry points answer, and the names they hand out.
GLuint next_name = 7;
// Answered for both the NV and the ARB position query. The value -1 means no error; the failing
// tests set it to the offset that the message must show.
GLint error_position = -1;
// Handed out as the program's error string. It may be set without a GL error, which makes it a
// remark on a program that loaded.
const char* program_error = "";
// The fixture's own functions, saved in SetUp. The scripted ones pass on the queries that they do
// not answer themselves.
decltype(&::glGetIntegerv) fixture_get_integerv = nullptr;
decltype(&::glGetString) fixture_get_string = nullptr;

// The NV and ARB versions share one counter, so names run on across both kinds. With a start at 7,
// the first program of a test is 7 and the second 8, and the expected lists rely on that.
void GLAPIENTRY gen_programs_nv(GLsizei n, GLuint* names)
{
    record("glGenProgramsNV", {uint64_t(n)});
    for (GLsizei i = 0; i < n; ++i)
        names[i] = next_name++;
}

void GLAPIENTRY gen_programs_arb(GLsizei n, GLuint* names)
{
    record("glGenProgramsARB", {uint64_t(n)});
    for (GLsizei i = 0; i < n; ++i)
        names[i] = next_name++;
}

// Keeps the count and the first name only, which is enough for the expected calls, as they delete
// one program at a time.
void GLAPIENTRY delete_programs_nv(GLsizei n, const GLuint* names)
{
    record("glDeleteProgramsNV", {uint64_t(n), names[0]});
}

void GLAPIENTRY delete_programs_arb(GLsizei n, const GLuint* names)
{
    record("glDeleteProgramsARB", {uint64_t(n), names[0]});
}

// The length is recorded and the text is not, so the tests compare it with the size of the whole
// source, its #var lines included.
void GLAPIENTRY load_program_nv(GLenum target, GLuint id, GLsizei length, const GLubyte*)
{
    record("glLoadProgramNV", {target, id, uint64_t(length)});
}

void GLAPIENTRY program_string_arb(GLenum target, GLenum format, GLsizei length, const void*)
{
    record("glProgramStringARB", {target, format, uint64_t(length)});
}

// Records just the error position query; other names go to the fixture's function, so they add no
// entry of their own here.
void GLAPIENTRY get_integerv(GLenum name, GLint* value)
{
    if (name == GL_PROGRAM_ERROR_POSITION_NV || name == GL_PROGRAM_ERROR_POSITION_ARB) {
        record("glGetIntegerv", {name});
        *value = error_position;
        return;
    }
    fixture_get_integerv(name, value);
}

const GLubyte* GLAPIENTRY get_string(GLenum name)
{
    if (name == GL_PROGRAM_ERROR_STRING_NV || name == GL_PROGRAM_ERROR_STRING_ARB) {
        record("glGetString", {name});
        return reinterpret_cast<const GLubyte*>(program_error);
    }
    return fixture_get_string(name);
}

// The parameter's name and its vector (whole numbers in the tests).
void GLAPIENTRY named_parameter(GLuint id, GLsizei length, const GLubyte* name, const GLfloat* v)
{
    // The name comes with a length and need not end in a zero, so the string is built from both.
    // It joins the call's name because the argument list holds numbers only.
    record("glProgramNamedParameter4fvNV " + std::string(reinterpret_cast<const char*>(name), size_t(length)),
           {id, uint64_t(length), uint64_t(v[0]), uint64_t(v[1]), uint64_t(v[2]), uint64_t(v[3])});
}

void GLAPIENTRY local_parameter(GLenum target, GLuint index, const GLfloat* v)
{
    record("glProgramLocalParameter4fvARB", {target, index, uint64_t(v[0]), uint64_t(v[1]), uint64_t(v[2]), uint64_t(v[3])});
}

void GLAPIENTRY tex_genfv(GLenum coord, GLenum name, const GLfloat* v)
{
    record("glTexGenfv", {coord, name, uint64_t(v[0]), uint64_t(v[1]), uint64_t(v[2]), uint64_t(v[3])});
}

// Three elements are enough to tell the order of the matrix: two from the diagonal and m[3], the
// end of the first row. The test matrix gives 2, 3 and 5; passed the other way round, the last
// would be 0.
void GLAPIENTRY load_transpose(const GLfloat* m)
{
    record("glLoadTransposeMatrixfARB", {uint64_t(m[0]), uint64_t(m[5]), uint64_t(m[3])});
}

// tint is bound to c[2] although its parameter index is 0, so a test can tell the register from
// the address.
const char* const fp_text = "!!ARBfp1.0\n#var float4 tint : : c[2] : 0 : 1\nMOV result.color, program.local[2];\nEND\n";
const char* const vp_text =
    "!!ARBvp1.0\n#var float4 position : $vin.POSITION : POSITION : 0 : 1\nMOV result.position, vertex.position;\nEND\n";
// M1 is a matrix declared under one name. Its further rows are expected under M2, M3 and M4.
const char* const nvfp_text = "!!FP1.0\n#var float4x4 M1 : : M1 : 0 : 1\n#var float4 shade : : shade : 1 : 1\n"
                              "DECLARE M1;\nMOV o[COLR], f[COL0];\nEND\n";

// Replaces the program entry points with recording ones and opens a context on them, so that a
// test can compare the exact order of GL calls.
struct ogl_shader_table_test_t : ogl_table::test_t {
    void SetUp() override
    {
        ogl_table::test_t::SetUp();
        ASSERT_TRUE(ogldrv_read(&device, "opengl32.dll"));
        ogl_twin_fill(device.gl);
        // These variables are shared by all tests of the file, so they are set back before each
        // one.
        next_name = 7;
        error_position = -1;
        program_error = "";
        // Saved after the table is filled and before the scripted functions go in. Saved any
        // later, the pointers would lead back to the scripted functions, which would then call
        // themselves without end.
        fixture_get_integerv = device.gl.glGetIntegerv;
        fixture_get_string = device.gl.glGetString;
        device.gl.glGenProgramsNV = &gen_programs_nv;
        device.gl.glGenProgramsARB = &gen_programs_arb;
        device.gl.glDeleteProgramsNV = &delete_programs_nv;
        device.gl.glDeleteProgramsARB = &delete_programs_arb;
        device.gl.glLoadProgramNV = &load_program_nv;
        device.gl.glProgramStringARB = &program_string_arb;
        device.gl.glGetIntegerv = &get_integerv;
        device.gl.glGetString = &get_string;
        device.gl.glProgramNamedParameter4fvNV = &named_parameter;
        device.gl.glProgramLocalParameter4fvARB = &local_parameter;
        device.gl.glTexGenfv = &tex_genfv;
        device.gl.glLoadTransposeMatrixfARB = &load_transpose;
        device.texture_units = 4;
        // Opened after the replacements, so that the context meets the finished table from its
        // first call.
        open_context();
        ogl_host_rendering_device = &device;
    }
    c_item_t* make(const unit_descriptor_t& type, const char* name, const std::string& text)
    {
        c_item_t* item = items.make(type, name, text);
        // EXPECT and not ASSERT, because an ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_NE(item->unit, nullptr);
        return item;
    }

    // A member of the derived fixture, so it is destroyed before the members of the base.
    ogl_shader_items_t items;
};

TEST_F(ogl_shader_table_test_t, an_nv_fragment_program_loads_binds_and_warns_about_a_remark_after_loading)
{
    c_item_t* item = make(nvfp_u::unit_descriptor, "/shade.nvfp", nvfp_text);
    EXPECT_EQ(item->hw_kind, OGL_KIND_NVFP);
    program_error = "line 3: unused register";
    context->fragment_shader(item);
    const uint64_t length = std::string(nvfp_text).size();
    // No GL error is scripted, so the position is not asked for, but the error string is read all
    // the same. NV programs load by name, which is why the bind comes after the load here and
    // before the upload in the ARB tests.
    EXPECT_EQ(calls(), (trace_t{call("glGenProgramsNV", {1}),
                                call("glLoadProgramNV", {GL_FRAGMENT_PROGRAM_NV, 7, length}),
                                call("glGetString", {GL_PROGRAM_ERROR_STRING_NV}),
                                call("glBindProgramNV", {GL_FRAGMENT_PROGRAM_NV, 7}),
                                call("glEnable", {GL_FRAGMENT_PROGRAM_NV})}));
    EXPECT_TRUE(item->has(CI_HW_VALID));
    EXPECT_EQ(ogl_hw_name(item), 7u);
    EXPECT_TRUE(capture.has("[ogldrv] [/shade.nvfp] line 3: unused register", message_t::WARNING)) << capture.all();
    EXPECT_EQ(context->shaders.fragment.get(), item);

    // An empty remark is no warning; the end of a scene unbinds the program and disables the target.
    c_item_t* quiet = make(nvfp_u::unit_descriptor, "/quiet.nvfp", nvfp_text);
    // With an empty error string the same source must load without a single message.
    program_error = "";
    capture.entries.clear();
    context->fragment_shader(quiet);
    EXPECT_EQ(capture.entries.size(), 0u) << capture.all();
    // Taking the trace also empties it, so a bare call drops what came before and the next
    // comparison starts clean.
    calls();
    context->end_scene();
    trace_t trace = calls();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(trace[0], call("glDisable", {GL_FRAGMENT_PROGRAM_NV}));
    // One unbind for the first end of a scene and none for the second: the context knows which
    // program is current and sends the bind to 0 only when there is one.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), call("glBindProgramNV", {GL_FRAGMENT_PROGRAM_NV, 0})), 1);
    EXPECT_EQ(context->shaders.fragment.get(), nullptr);
    context->end_scene();
    trace = calls();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), call("glBindProgramNV", {GL_FRAGMENT_PROGRAM_NV, 0})), 0)
        << "unbinding with no program current sends nothing";
}

TEST_F(ogl_shader_table_test_t, a_failed_nv_load_is_reported_keeps_the_bound_program_and_is_retried_on_the_next_bind)
{
    c_item_t* good = make(nvfp_u::unit_descriptor, "/good.nvfp", nvfp_text);
    c_item_t* bad = make(nvfp_u::unit_descriptor, "/bad.nvfp", nvfp_text);
    // Bound first, so that there is a current program, named 7, for the failed loads to leave
    // alone.
    context->fragment_shader(good);
    calls();
    for (int attempt = 0; attempt < 2; ++attempt) {
        capture.entries.clear();
        // One answer for each error check in turn: none before the load, then the error caused by
        // the load itself.
        ogl_script.errors = {GL_NO_ERROR, GL_INVALID_OPERATION};
        error_position = 120;
        program_error = "unexpected token";
        context->fragment_shader(bad);
        // Each attempt takes a new name, 8 and then 9, and deletes it again. The trace has no bind
        // at all, as a failed NV load never touches the program that is current.
        const uint64_t name = 8 + attempt;
        EXPECT_EQ(calls(), (trace_t{call("glGenProgramsNV", {1}),
                                    call("glLoadProgramNV", {GL_FRAGMENT_PROGRAM_NV, name, std::string(nvfp_text).size()}),
                                    call("glGetIntegerv", {GL_PROGRAM_ERROR_POSITION_NV}),
                                    call("glGetString", {GL_PROGRAM_ERROR_STRING_NV}),
                                    call("glDeleteProgramsNV", {1, name})}))
            << attempt;
        // The offset is printed in both bases: 120 is 0x78.
        EXPECT_TRUE(capture.has("[ogldrv] failed to hwload /bad.nvfp, failed at offset 120 (0x78)")) << capture.all();
        EXPECT_TRUE(capture.has("[ogldrv] - reason : unexpected token"));
        EXPECT_TRUE(capture.has("[ogldrv] texture shader setup error - unknown state.bound.f_shader type (/bad.nvfp)"));
        EXPECT_FALSE(bad->has(CI_HW_VALID));
        EXPECT_EQ(context->shaders.fragment.get(), good);
    }

    // An error left by earlier calls is reported before loading and not read away.
    ogl_script.errors = {GL_INVALID_ENUM, GL_NO_ERROR};
    program_error = "";
    capture.entries.clear();
    context->fragment_shader(bad);
    EXPECT_TRUE(capture.has("[ogldrv] .nvfp - error before program uploading"));
    EXPECT_TRUE(bad->has(CI_HW_VALID));
    EXPECT_EQ(context->shaders.fragment.get(), bad);
}

TEST_F(ogl_shader_table_test_t, freeing_an_nv_program_that_is_not_current_keeps_the_current_one_bound)
{
    c_item_t* first = make(nvfp_u::unit_descriptor, "/a.nvfp", nvfp_text);
    c_item_t* second = make(nvfp_u::unit_descriptor, "/b.nvfp", nvfp_text);
    // hw_load loads the program without making it current. The first item gets name 7 and the
    // second, bound by fragment_shader, name 8.
    context->hw_load(first);
    context->fragment_shader(second);
    calls();
    EXPECT_TRUE(context->hw_free(first));
    EXPECT_EQ(calls(), (trace_t{call("glDeleteProgramsNV", {1, 7})}));
    EXPECT_FALSE(first->has(CI_HW_VALID));
    EXPECT_TRUE(context->hw_free(second));
    // The current program is unbound before it is deleted. For the other one the delete alone was
    // sent, so the bound program was not disturbed.
    EXPECT_EQ(calls(), (trace_t{call("glBindProgramNV", {GL_FRAGMENT_PROGRAM_NV, 0}), call("glDeleteProgramsNV", {1, 8})}));
    // A freed item gives name 0, so an old name cannot be taken for a live program.
    EXPECT_EQ(ogl_hw_name(second), 0u);
}

TEST_F(ogl_shader_table_test_t, nv_parameters_go_to_their_names_and_matrix_rows_to_the_following_names)
{
    c_item_t* item = make(nvfp_u::unit_descriptor, "/m.nvfp", nvfp_text);
    context->fragment_shader(item);
    calls();
    // Addresses are the indices of the #var lines, 0 for M1 and 1 for shade.
    const int32_t matrix = context->get_uniform_address(item, "M1");
    const int32_t shade = context->get_uniform_address(item, "shade");
    EXPECT_EQ(matrix, 0);
    EXPECT_EQ(shade, 1);
    const float rows[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // Type 6 sends four rows of four and counts the name up for each, from M1 to M4. Type 2 sends
    // three values and fills the fourth with 0. The 7 in each call is the program, and the next
    // number is the length of the name.
    context->set_uniform(item, 6, matrix, rows);
    context->set_uniform(item, 2, shade, rows);
    EXPECT_EQ(calls(), (trace_t{call("glProgramNamedParameter4fvNV M1", {7, 2, 1, 2, 3, 4}),
                                call("glProgramNamedParameter4fvNV M2", {7, 2, 5, 6, 7, 8}),
                                call("glProgramNamedParameter4fvNV M3", {7, 2, 9, 10, 11, 12}),
                                call("glProgramNamedParameter4fvNV M4", {7, 2, 13, 14, 15, 16}),
                                call("glProgramNamedParameter4fvNV shade", {7, 5, 1, 2, 3, 0})}));

    // A 2 x 2 matrix pads each row; unknown rows and names set nothing.
    context->set_uniform(item, 4, matrix, rows);
    EXPECT_EQ(calls(), (trace_t{call("glProgramNamedParameter4fvNV M1", {7, 2, 1, 2, 0, 0}),
                                call("glProgramNamedParameter4fvNV M2", {7, 2, 3, 4, 0, 0})}));
    EXPECT_EQ(context->get_uniform_address(item, "missing"), -1);
    EXPECT_TRUE(capture.has("[ogldrv] get uniform addr - [missing] not found in (/m.nvfp)"));
    // The -1 that a failed lookup returns may be passed straight on; it sends nothing to the GL.
    context->set_uniform(item, 3, -1, rows);
    EXPECT_EQ(calls(), trace_t{});
    // A type that the program's class does not handle gives two messages, one from the class and
    // one that names the item.
    context->set_uniform(item, 7, shade, rows);
    EXPECT_TRUE(capture.has("[ogldrv:nvfp] unhandled uniform type"));
    EXPECT_TRUE(capture.has("[ogldrv] unable to resolve uniform setup for (/m.nvfp)"));
}

// The binding names say which fixed-function state a parameter drives: texture unit, generation
// mode and coordinate, or one of the matrices. The .x in the fifth line is not a texture
// coordinate, as those are s, t, r and q.
const char* const vgl_text =
    "#var float4 plane_t : : texgen[1].eye_linear.t : 0 : 1\n"
    "#var float4 object_t : : texgen[1].object_linear.t : 1 : 1\n"
    "#var float4x4 modelview : : mv_matrix : 2 : 1\n"
    "#var float4x4 projection : : p_matrix : 3 : 1\n"
    "#var float4 typo : : texgen[1].eye_linear.x : 4 : 1\n"
    "#var float4 where : $vin.POSITION : POSITION : 5 : 1\n";

TEST_F(ogl_shader_table_test_t, vgl_bindings_drive_texture_coordinate_generation_and_the_matrices)
{
    c_item_t* item = make(vgl_u::unit_descriptor, "/fixed.vgl", vgl_text);
    // The bindings are resolved when the text is loaded to memory, so the warning about the
    // misspelt one comes before the item is ever bound.
    ASSERT_TRUE(item->unit->load_memory());
    EXPECT_TRUE(capture.has("[vgl] unable to resolve named binding (texgen[1].eye_linear.x) in shader.")) << capture.all();
    // Binding does not load this kind: the hardware flag stays off until hw_load is called, and
    // neither step sends a GL call.
    context->vertex_shader(item);
    EXPECT_EQ(calls(), trace_t{}) << "the fixed pipeline needs no program";
    EXPECT_TRUE(item->has(CI_HW_VALID) == false);
    EXPECT_TRUE(context->hw_load(item));
    EXPECT_TRUE(item->has(CI_HW_VALID));
    EXPECT_EQ(calls(), trace_t{});

    // Eye-linear generation of unit 1, coordinate T, with its eye plane.
    const float plane[4] = {1, 2, 3, 4};
    // The GL multiplies an eye plane by the inverse of the model-view matrix current at the call.
    // Identity is therefore loaded around glTexGenfv, so that the plane is taken as given. No mode
    // is sent, because eye linear is the GL's initial mode.
    context->set_uniform(item, 3, context->get_uniform_address(item, "plane_t"), plane);
    EXPECT_EQ(calls(), (trace_t{call("glActiveTextureARB", {GL_TEXTURE1_ARB}), call("glEnable", {GL_TEXTURE_GEN_T}),
                                call("glPushMatrix"), call("glLoadIdentity"),
                                call("glTexGenfv", {GL_T, GL_EYE_PLANE, 1, 2, 3, 4}), call("glPopMatrix")}));
    // Object-linear generation selects its mode and loads the object plane; back to eye linear.
    context->set_uniform(item, 3, context->get_uniform_address(item, "object_t"), plane);
    EXPECT_EQ(calls(), (trace_t{call("glTexGeni", {GL_T, GL_TEXTURE_GEN_MODE, GL_OBJECT_LINEAR}),
                                call("glTexGenfv", {GL_T, GL_OBJECT_PLANE, 1, 2, 3, 4})}));
    context->set_uniform(item, 3, context->get_uniform_address(item, "plane_t"), plane);
    trace_t trace = calls();
    ASSERT_FALSE(trace.empty());
    // The mode that needed no call the first time must now be sent, since object linear has
    // replaced it.
    EXPECT_EQ(trace[0], call("glTexGeni", {GL_T, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR}));

    // The model-view and projection matrices.
    device.caps.transpose_matrix.used = true;
    // Uneven on purpose: 2 and 3 on the diagonal and 5 at the end of the first row, the elements
    // that load_transpose records.
    const float matrix[16] = {2, 0, 0, 5, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    context->set_uniform(item, 6, context->get_uniform_address(item, "modelview"), matrix);
    context->set_uniform(item, 6, context->get_uniform_address(item, "projection"), matrix);
    // The model-view matrix is loaded without a mode change, since that mode is already current;
    // the projection matrix needs the switch first.
    EXPECT_EQ(calls(), (trace_t{call("glLoadTransposeMatrixfARB", {2, 3, 5}), call("glMatrixMode", {GL_PROJECTION}),
                                call("glLoadTransposeMatrixfARB", {2, 3, 5})}));

    // The misspelt binding is ignored; a vector given to a matrix binding and unsupported types are reported.
    context->set_uniform(item, 3, context->get_uniform_address(item, "typo"), plane);
    EXPECT_EQ(calls(), trace_t{});
    capture.entries.clear();
    // Three refusals with three messages: a vector for a matrix binding, a type that this binding
    // does not support, and a type that the class does not know. None of them reaches the GL.
    context->set_uniform(item, 3, context->get_uniform_address(item, "modelview"), plane);
    EXPECT_TRUE(capture.has("[vgl] vector of unrecognized semantics supplied with (/fixed.vgl)")) << capture.all();
    context->set_uniform(item, 1, context->get_uniform_address(item, "plane_t"), plane);
    EXPECT_TRUE(capture.has("[vgl] unsupported paramater plane_t")) << capture.all();
    context->set_uniform(item, 0, 0, plane);
    EXPECT_TRUE(capture.has("[ogldrv:vgl] unhandled uniform type"));
    EXPECT_EQ(calls(), trace_t{});
    EXPECT_TRUE(context->hw_free(item));
    EXPECT_FALSE(item->has(CI_HW_VALID));
}

TEST_F(ogl_shader_table_test_t, a_program_pair_binds_both_shaders_and_use_program_null_unbinds_both)
{
    c_item_t* vp = make(vp_u::unit_descriptor, "/a.vp", vp_text);
    c_item_t* fp = make(fp_u::unit_descriptor, "/a.fp", fp_text);
    EXPECT_EQ(vp->hw_kind, OGL_KIND_VP);
    EXPECT_EQ(fp->hw_kind, OGL_KIND_FP);
    // Both the pair and its item are put together by hand: the kind is set directly and data
    // points to this local structure, so no text is loaded for the program item.
    ogl_program_pair_t pair{vp, fp};
    c_item_t* program = make(ogldrv_resource_u::unit_descriptor, "anonymous", "");
    program->hw_kind = OGL_KIND_PROGRAM_PAIR;
    program->data = &pair;
    context->use_program(program);
    const uint64_t vp_length = std::string(vp_text).size(), fp_length = std::string(fp_text).size();
    // The vertex program comes first and takes name 7, the fragment program 8. An ARB upload goes
    // to the bound program, so the bind precedes it and no second bind is needed before the target
    // is enabled.
    EXPECT_EQ(calls(), (trace_t{call("glGenProgramsARB", {1}), call("glBindProgramARB", {GL_VERTEX_PROGRAM_ARB, 7}),
                                call("glProgramStringARB", {GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, vp_length}),
                                call("glEnable", {GL_VERTEX_PROGRAM_ARB}), call("glGenProgramsARB", {1}),
                                call("glBindProgramARB", {GL_FRAGMENT_PROGRAM_ARB, 8}),
                                call("glProgramStringARB", {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, fp_length}),
                                call("glEnable", {GL_FRAGMENT_PROGRAM_ARB})}));
    EXPECT_EQ(context->shaders.vertex.get(), vp);
    EXPECT_EQ(context->shaders.fragment.get(), fp);
    // The one reference is the context's own; it is gone again after use_program(nullptr).
    EXPECT_EQ(vp->ref_count, 1u);

    // Local parameters go to the bound registers.
    const float tint[4] = {1, 2, 3, 4};
    // The address is the index 0 of the #var line, but the call must carry register 2, from c[2].
    context->set_uniform(fp, 3, context->get_uniform_address(fp, "tint"), tint);
    EXPECT_EQ(calls(), (trace_t{call("glProgramLocalParameter4fvARB", {GL_FRAGMENT_PROGRAM_ARB, 2, 1, 2, 3, 4})}));

    context->use_program(nullptr);
    // Turning off both targets is enough: no bind to 0 is sent, while the context forgets both
    // shaders and the program.
    EXPECT_EQ(calls(), (trace_t{call("glDisable", {GL_VERTEX_PROGRAM_ARB}), call("glDisable", {GL_FRAGMENT_PROGRAM_ARB})}));
    EXPECT_EQ(context->shaders.vertex.get(), nullptr);
    EXPECT_EQ(context->shaders.fragment.get(), nullptr);
    EXPECT_EQ(context->shaders.program.get(), nullptr);
    EXPECT_EQ(vp->ref_count, 0u);

    // Other kinds cannot be used as programs.
    context->use_program(fp);
    EXPECT_TRUE(capture.has("[ogldrv] can't use program (/a.fp)"));
    EXPECT_EQ(context->shaders.program.get(), nullptr);
}

TEST_F(ogl_shader_table_test_t, vertex_stages_switch_the_vertex_program_target_only_when_the_kind_changes)
{
    c_item_t* first = make(vp_u::unit_descriptor, "/1.vp", vp_text);
    c_item_t* second = make(vp_u::unit_descriptor, "/2.vp", vp_text);
    c_item_t* fixed = make(vgl_u::unit_descriptor, "/f.vgl", vgl_text);
    c_item_t* fragment = make(fp_u::unit_descriptor, "/f.fp", fp_text);
    context->vertex_shader(first);
    context->vertex_shader(second);
    trace_t trace = calls();
    // Two programs of one kind need the target enabled once. The second one's trace ends with its
    // upload, as that already leaves it bound.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), call("glEnable", {GL_VERTEX_PROGRAM_ARB})), 1);
    EXPECT_EQ(trace.back(), call("glProgramStringARB", {GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                                                        std::string(vp_text).size()}));
    // Binding the current program again sends nothing, and going back to a loaded one sends a bind
    // with no upload.
    context->vertex_shader(second);
    EXPECT_EQ(calls(), trace_t{});
    context->vertex_shader(first);
    EXPECT_EQ(calls(), (trace_t{call("glBindProgramARB", {GL_VERTEX_PROGRAM_ARB, 7})}));
    // A fixed-function item needs the vertex program target switched off, and that is the only
    // call.
    context->vertex_shader(fixed);
    EXPECT_EQ(calls(), (trace_t{call("glDisable", {GL_VERTEX_PROGRAM_ARB})}));

    // A fragment program is no vertex stage; nothing changes.
    context->vertex_shader(fragment);
    EXPECT_TRUE(capture.has("[ogldrv] vertex shader setup error - unknown state.bound.v_shader type (/f.fp)"));
    EXPECT_EQ(context->shaders.vertex.get(), fixed);
    EXPECT_EQ(calls(), trace_t{});
}

TEST_F(ogl_shader_table_test_t, a_failed_arb_upload_binds_the_current_program_again_and_the_bind_fails)
{
    c_item_t* good = make(fp_u::unit_descriptor, "/good.fp", fp_text);
    c_item_t* bad = make(fp_u::unit_descriptor, "/bad.fp", fp_text);
    context->fragment_shader(good);
    calls();
    // The first two errors are left from earlier calls and are read until GL_NO_ERROR; the fourth
    // answer is the upload's own. Without that loop an old error would be taken for a failed
    // upload.
    ogl_script.errors = {GL_INVALID_VALUE, GL_INVALID_VALUE, GL_NO_ERROR, GL_INVALID_OPERATION};
    error_position = 40;
    program_error = "syntax error";
    context->fragment_shader(bad);
    // The upload had to bind the new name 8, so after the failure 7 is bound again before 8 is
    // deleted. Otherwise the context's record of the current program would no longer match the GL.
    EXPECT_EQ(calls(), (trace_t{call("glGenProgramsARB", {1}), call("glBindProgramARB", {GL_FRAGMENT_PROGRAM_ARB, 8}),
                                call("glProgramStringARB", {GL_FRAGMENT_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB,
                                                            std::string(fp_text).size()}),
                                call("glGetIntegerv", {GL_PROGRAM_ERROR_POSITION_ARB}),
                                call("glGetString", {GL_PROGRAM_ERROR_STRING_ARB}),
                                call("glBindProgramARB", {GL_FRAGMENT_PROGRAM_ARB, 7}),
                                call("glDeleteProgramsARB", {1, 8})}));
    EXPECT_TRUE(capture.has("[ogldrv] .fp - error before program uploading"));
    EXPECT_TRUE(capture.has("[ogldrv] failed to hwload /bad.fp, failed at offset 40 (0x28)"));
    EXPECT_TRUE(capture.has("[ogldrv] - reason : syntax error"));
    EXPECT_EQ(context->shaders.fragment.get(), good);
    EXPECT_TRUE(ogl_script.errors.empty()) << "the earlier errors were read away";

    // Loading through the unit while another program is current leaves that one bound.
    c_item_t* other = make(fp_u::unit_descriptor, "/other.fp", fp_text);
    // Loading by itself must not change the current program either. It takes name 9, and the last
    // call binds 7 again.
    other->unit->hw_load();
    EXPECT_TRUE(other->has(CI_HW_VALID));
    trace_t trace = calls();
    EXPECT_EQ(trace.back(), call("glBindProgramARB", {GL_FRAGMENT_PROGRAM_ARB, 7}));
    other->unit->hw_unload();
    // The program is not the current one, so the delete is sent with no bind before it.
    EXPECT_EQ(calls(), (trace_t{call("glDeleteProgramsARB", {1, 9})}));
    EXPECT_FALSE(other->has(CI_HW_VALID));
}

TEST_F(ogl_shader_table_test_t, items_of_other_kinds_and_null_items_are_refused_with_their_messages)
{
    // The null item is reported before the values are used, so a null value pointer does no harm
    // in the same call.
    context->set_uniform(nullptr, 3, 0, nullptr);
    EXPECT_TRUE(capture.has("[ogldrv] uniform_array: NULL program object!"));
    EXPECT_EQ(context->get_uniform_address(nullptr, "x"), -1);
    EXPECT_TRUE(capture.has("[ogldrv] get uniform addr - NULL program item!!!"));
    c_item_t* plain = make(ogldrv_resource_u::unit_descriptor, "/plain", "");
    const float v[4] = {};
    context->set_uniform(plain, 3, 0, v);
    EXPECT_TRUE(capture.has("[ogldrv] uniform setup error - unknown state.bound.program type (/plain)"));
    context->fragment_shader(plain);
    EXPECT_TRUE(capture.has("[ogldrv] texture shader setup error - unknown state.bound.f_shader type (/plain)"));
    // An item of the plain resource class has nothing to load, so hw_load returns false and no GL
    // call is sent for any of the refusals above.
    EXPECT_FALSE(context->hw_load(plain));
    EXPECT_EQ(calls(), trace_t{});
}

}  // namespace

namespace {

TEST_F(ogl_shader_table_test_t, items_hold_the_guard_while_bound_and_once_more_while_on_the_hardware)
{
    vprocess_t guard(0);
    // Set before the first item is made, because making an item binds it to its unit and that
    // takes the first hold.
    ogldrv_set_guard(&guard);
    {
        // A set of its own in an inner block and not the fixture's items: its destructor unbinds
        // the item, so the count can be checked while the guard still exists.
        ogl_shader_items_t own;
        c_item_t* item = own.make(vp_u::unit_descriptor, "/held.vp", vp_text);
        EXPECT_EQ(guard.hold_count, 1);
        EXPECT_TRUE(context->hw_load(item));
        // One hold for the binding and one for the hardware copy. Loading again must keep it at 2,
        // and freeing twice must not fall below 1.
        EXPECT_EQ(guard.hold_count, 2);
        EXPECT_TRUE(context->hw_load(item)) << "a loaded item is not loaded again";
        EXPECT_EQ(guard.hold_count, 2);
        EXPECT_EQ(ogl_twin_calls_of("glGenProgramsARB").size(), 1u);
        EXPECT_TRUE(context->hw_free(item));
        EXPECT_EQ(guard.hold_count, 1);
        EXPECT_TRUE(context->hw_free(item));
        EXPECT_EQ(guard.hold_count, 1) << "freeing nothing releases nothing";
    }
    EXPECT_EQ(guard.hold_count, 0);
    // The guard is a local variable, so the driver has to let go of its address before the test
    // returns.
    ogldrv_set_guard(nullptr);
}

TEST_F(ogl_shader_table_test_t, arb_matrices_fill_consecutive_registers_and_a_broken_parameter_block_still_loads)
{
    // The third #var line has no valid index field and breaks the block. world and light come
    // before it and must still be found, and the program itself must still upload.
    const char* text = "!!ARBvp1.0\n#var float4x4 world : : c[4], 4 : 0 : 1\n#var float3 light : : c[9] : 1 : 1\n"
                       "#var float4 oops : : : 2 3 : 1\nMOV result.position, vertex.position;\nEND\n";
    c_item_t* item = make(vp_u::unit_descriptor, "/world.vp", text);
    ASSERT_TRUE(item->unit->load_memory());
    EXPECT_TRUE(capture.has("unable to parse shader parameter info block (/world.vp)")) << capture.all();
    context->vertex_shader(item);
    calls();
    const float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Type 5 reads nine floats as three rows and fills each fourth value with 0. The rows go to
    // registers 4, 5 and 6; world has four registers reserved from c[4], and the last, 7, is not
    // written.
    context->set_uniform(item, 5, context->get_uniform_address(item, "world"), m);
    context->set_uniform(item, 2, context->get_uniform_address(item, "light"), m);
    EXPECT_EQ(calls(), (trace_t{call("glProgramLocalParameter4fvARB", {GL_VERTEX_PROGRAM_ARB, 4, 1, 2, 3, 0}),
                                call("glProgramLocalParameter4fvARB", {GL_VERTEX_PROGRAM_ARB, 5, 4, 5, 6, 0}),
                                call("glProgramLocalParameter4fvARB", {GL_VERTEX_PROGRAM_ARB, 6, 7, 8, 9, 0}),
                                call("glProgramLocalParameter4fvARB", {GL_VERTEX_PROGRAM_ARB, 9, 1, 2, 3, 0})}));
    // A type outside those handled gives a message that names the class, here vp.
    context->set_uniform(item, 9, 0, m);
    EXPECT_TRUE(capture.has("[ogldrv:vp] unhandled uniform type"));
}

}  // namespace

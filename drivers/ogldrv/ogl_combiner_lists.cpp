// OpenGL driver: texture-combiner (.fgl) and register-combiner (.nvrc) items: display lists compiled at hardware load, replayed when bound, constant colours
#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_lang_replay.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

namespace {

// The item's text, or null (reported) when it has none or the device lacks what its
// list is made of.
const char* use_text(c_item_t* item, bool available, const char* missing)
{
    if (!available) {
        error("[ogldrv] unable to hw_load (%s), %s are not available", item->get_name(), missing);
        return nullptr;
    }
    const char* text = static_cast<const char*>(item_use_data(item));
    if (!text)
        error("[ogldrv] unable to hw_load (%s)", item->get_name());
    return text;
}

bool has_register_combiners(const ogl_entry_table_t& gl)
{
    return gl.glCombinerInputNV && gl.glCombinerOutputNV && gl.glFinalCombinerInputNV &&
           gl.glCombinerParameteriNV && gl.glCombinerParameterfvNV;
}

bool ffix_hw_load(ogldrv_context_t& context, c_item_t* item)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    const char* text = use_text(item, gl.glNewList && gl.glActiveTextureARB, "texture stages");
    if (!text)
        return false;
    fgl_program_t program;
    bool parsed = fgl_parse(item->get_name(), text, item->data_size, &program);
    item_drop_data(item);
    if (!parsed)
        return false;
    ogldrv_device_base_t* device = context.device();
    ogl_set_hardware(item, fgl_replay(device->gl, program, bool(device->caps.atix_env_route)));
    context.unit_selected(0);
    return true;
}

bool nvrc_hw_load(ogldrv_context_t& context, c_item_t* item)
{
    const ogl_entry_table_t& gl = context.device()->gl;
    const char* text = use_text(item, gl.glNewList && gl.glActiveTextureARB && has_register_combiners(gl),
                                "register combiners");
    if (!text)
        return false;
    nvrc_record_t record;
    bool parsed = nvrc_parse(item->get_name(), text, item->data_size, &record);
    item_drop_data(item);
    if (!parsed)
        return false;
    // A program with texture shaders enables them too when bound.
    if (record.texture_shader)
        item->hw_kind = OGL_KIND_NVTSRC;
    ogldrv_device_base_t* device = context.device();
    bool combiners2 = device->caps.register_combiners2 && gl.glCombinerStageParameterfvNV;
    ogl_set_hardware(item, nvrc_replay(gl, record, combiners2, item->get_name()));
    context.unit_selected(0);
    return true;
}

// Replays the item's list, or compiles and executes it when the item has none; the list
// ends on texture unit 0.
bool bind_list(ogldrv_context_t& context, c_item_t* item, bool (*load)(ogldrv_context_t&, c_item_t*))
{
    if (item->has(CI_HW_VALID)) {
        context.device()->gl.glCallList(ogl_hw_name(item));
        context.unit_selected(0);
    } else {
        load(context, item);
    }
    return true;
}

// A device without register combiners binds no register-combiner item.
bool nvrc_bind(ogldrv_context_t& context, c_item_t* item)
{
    if (!has_register_combiners(context.device()->gl)) {
        nvrc_hw_load(context, item);  // reports what is missing
        return false;
    }
    return bind_list(context, item, nvrc_hw_load);
}

// Each binding of the row names a texture unit whose constant colour takes the value; a
// matrix writes its rows in turn, so the last one stays.
bool ffix_set_uniform(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values)
{
    GLfloat rows[4][4];
    unsigned count = ogl_uniform_rows(type, values, rows, "[ogldrv:ffix] unhandled uniform type");
    if (!count)
        return false;
    const r_param_entry_t* entry = ogl_program_row(item, row);
    if (!entry)
        return true;
    for (const r_param_binding_t& binding : entry->bindings) {
        if (binding.index < 0 || binding.index >= int32_t(OGL_UNITS))
            continue;
        context.select_unit(uint32_t(binding.index));
        for (unsigned r = 0; r < count; ++r)
            context.device()->gl.glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, rows[r]);
    }
    return true;
}

// Register 0 or 1 is a global constant colour; register r from 2 on is stage constant
// r & 1 of general combiner (r - 2) / 2, set only where stage constants exist.
bool nvrc_set_uniform(ogldrv_context_t& context, c_item_t* item, uint32_t type, int32_t row, const float* values)
{
    GLfloat rows[4][4];
    unsigned count = ogl_uniform_rows(type, values, rows, "[ogldrv:nvrc] unhandled uniform type");
    if (!count)
        return false;
    const r_param_entry_t* entry = ogl_program_row(item, row);
    if (!entry)
        return true;
    ogldrv_device_base_t* device = context.device();
    const ogl_entry_table_t& gl = device->gl;
    if (!has_register_combiners(gl))
        return true;
    for (const r_param_binding_t& binding : entry->bindings) {
        if (binding.index < 0)
            continue;
        for (unsigned k = 0; k < count; ++k) {
            GLuint r = GLuint(binding.index) + k;
            if (r < 2)
                gl.glCombinerParameterfvNV(GL_CONSTANT_COLOR0_NV + r, rows[k]);
            else if (device->caps.register_combiners2 && gl.glCombinerStageParameterfvNV)
                gl.glCombinerStageParameterfvNV(GL_COMBINER0_NV + (r - 2) / 2, GL_CONSTANT_COLOR0_NV + (r & 1),
                                                rows[k]);
        }
    }
    return true;
}

}  // namespace

extern const ogl_family_t ogl_ffix_family;
extern const ogl_family_t ogl_nvrc_family;
extern const ogl_family_t ogl_nvtsrc_family;

const ogl_family_t ogl_ffix_family = {
    ogl_family_t::FRAGMENT,
    {0, 0},
    ffix_hw_load,
    ogl_free_display_list,
    [](ogldrv_context_t& c, c_item_t* item) { return bind_list(c, item, ffix_hw_load); },
    nullptr,
    ffix_set_uniform,
    nullptr,
};

const ogl_family_t ogl_nvrc_family = {
    ogl_family_t::FRAGMENT,
    {GL_REGISTER_COMBINERS_NV, 0},
    nvrc_hw_load,
    ogl_free_display_list,
    nvrc_bind,
    nullptr,
    nvrc_set_uniform,
    nullptr,
};

const ogl_family_t ogl_nvtsrc_family = {
    ogl_family_t::FRAGMENT,
    {GL_TEXTURE_SHADER_NV, GL_REGISTER_COMBINERS_NV},
    nvrc_hw_load,
    ogl_free_display_list,
    nvrc_bind,
    nullptr,
    nvrc_set_uniform,
    nullptr,
};

}  // namespace morva

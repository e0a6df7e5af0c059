// OpenGL driver: the texture-shader section of the register-combiner language: one instruction per texture stage
#include "drivers/ogldrv/ogl_gl.h"
#include "drivers/ogldrv/ogl_nvrc_parser.h"

namespace morva {

// "!!TS1.0" or "ts", then instructions, optionally in braces
bool nvrc_parser_t::parse_shader_section()
{
    take();
    bool enclosed = is(NVRC_T_LBRACE);
    if (enclosed)
        take();
    if (!is(NVRC_T_INSTRUCTION))
        return fail();
    while (is(NVRC_T_INSTRUCTION))
        if (!parse_instruction())
            return false;
    m_record->texture_shader = 1;
    return !enclosed || expect(NVRC_T_RBRACE);
}

bool nvrc_parser_t::parse_numbers(float* out, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!expect(NVRC_T_COMMA))
            return false;
        if (!is_number())
            return fail();
        out[i] = m_token.real;
        take();
    }
    return true;
}

bool nvrc_parser_t::parse_instruction()
{
    if (m_stages == NVRC_STAGES_MAX)
        return fail("max texture shader stage limit exceeded");
    const nvrc_instruction_t& instruction = nvrc_instructions[m_token.value];
    nvrc_stage_t& stage = m_record->stages[m_stages];
    stage.operation = instruction.operation;
    stage.mapping = GL_UNSIGNED_IDENTITY_NV;
    take();
    if (!expect(NVRC_T_LPAREN))
        return false;
    switch (instruction.args) {
    case NVRC_TS_NONE: break;
    case NVRC_TS_CULL:
        // The four conditions are read; no cull mode is sent for them.
        for (int i = 0; i < 4; ++i) {
            if (i && !expect(NVRC_T_COMMA))
                return false;
            if (!is(NVRC_T_GEQUAL) && !is(NVRC_T_LESS))
                return fail();
            take();
        }
        break;
    case NVRC_TS_OFFSET:
    case NVRC_TS_OFFSET_SIX: {
        // The previous stage is read and not sent: OpenGL's default input applies.
        if (!is(NVRC_T_STAGE))
            return fail();
        take();
        float numbers[6] = {0, 0, 0, 0, 0, 0};
        if (!parse_numbers(numbers, instruction.args == NVRC_TS_OFFSET ? 4 : 6))
            return false;
        // [[a, b], [c, d]] written row by row, kept as a, c, b, d
        stage.matrix[0] = numbers[0];
        stage.matrix[1] = numbers[2];
        stage.matrix[2] = numbers[1];
        stage.matrix[3] = numbers[3];
        stage.bias = numbers[4];
        stage.scale = numbers[5];
        break;
    }
    case NVRC_TS_DEPENDENT:
        if (!is(NVRC_T_STAGE))
            return fail();
        stage.previous = GL_TEXTURE0_ARB + uint32_t(m_token.value);
        take();
        break;
    case NVRC_TS_DOT:
    case NVRC_TS_DOT_EYE: {
        bool expand = is(NVRC_T_EXPAND);
        if (expand) {
            take();
            if (!expect(NVRC_T_LPAREN))
                return false;
        }
        if (!is(NVRC_T_STAGE))
            return fail();
        stage.previous = GL_TEXTURE0_ARB + uint32_t(m_token.value);
        stage.mapping = expand ? GL_EXPAND_NORMAL_NV : GL_UNSIGNED_IDENTITY_NV;
        take();
        if (expand && !expect(NVRC_T_RPAREN))
            return false;
        // The eye of the constant-eye forms is given with their first stage and used by
        // the stage that reflects with it.
        if (instruction.args == NVRC_TS_DOT_EYE && !parse_numbers(m_pending_eye, 3))
            return false;
        if (stage.operation == GL_DOT_PRODUCT_CONST_EYE_REFLECT_CUBE_MAP_NV)
            for (int i = 0; i < 3; ++i)
                stage.eye[i] = m_pending_eye[i];
        break;
    }
    }
    if (!expect(NVRC_T_RPAREN) || !expect(NVRC_T_SEMI))
        return false;
    m_stages++;
    return true;
}

}  // namespace morva

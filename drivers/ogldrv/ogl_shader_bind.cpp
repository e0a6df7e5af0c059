// OpenGL driver: the render context's shader and program operations: hardware copies by item kind, binding vertex and fragment items and programs, uniform addresses and values
#include <cstring>

#include "drivers/ogldrv/ogl_context.h"
#include "drivers/ogldrv/ogl_guard.h"
#include "drivers/ogldrv/ogl_shader_state.h"
#include "mvcore/messages.h"

namespace morva {

// Declared extern because a const object at namespace scope would otherwise be private to its own
// source file.
extern const ogl_family_t ogl_vp_family;
extern const ogl_family_t ogl_fp_family;
extern const ogl_family_t ogl_nvfp_family;
extern const ogl_family_t ogl_vgl_family;
extern const ogl_family_t ogl_atifs_family;
extern const ogl_family_t ogl_ffix_family;
extern const ogl_family_t ogl_nvrc_family;
extern const ogl_family_t ogl_nvtsrc_family;
extern const ogl_family_t ogl_glsl_family;
extern const ogl_family_t ogl_glsl_program_family;

// Maps an item's kind to its table of operations. Textures and program pairs have no family and
// give null, so callers test the result as well as the operation they want from it.
const ogl_family_t* ogl_family(int32_t kind)
{
    switch (kind) {
    case OGL_KIND_FFIX: return &ogl_ffix_family;
    case OGL_KIND_ATIFS: return &ogl_atifs_family;
    case OGL_KIND_NVRC: return &ogl_nvrc_family;
    case OGL_KIND_NVTSRC: return &ogl_nvtsrc_family;
    // Both kinds share one family, so they are bound, loaded and addressed through the same
    // functions.
    case OGL_KIND_GLSL:
    case OGL_KIND_CG: return &ogl_glsl_family;
    case OGL_KIND_GLSL_PROGRAM: return &ogl_glsl_program_family;
    case OGL_KIND_NVFP: return &ogl_nvfp_family;
    case OGL_KIND_VP: return &ogl_vp_family;
    case OGL_KIND_FP: return &ogl_fp_family;
    case OGL_KIND_VGL: return &ogl_vgl_family;
    default: return nullptr;
    }
}

namespace {

// An empty binding counts as kind -1, which lets switch_targets compare it like the others.
int32_t kind_of(c_item_t* item)
{
    return item ? item->hw_kind : -1;
}

// The kinds whose parameters are addressed by their row in the parameter information.
bool uses_rows(int32_t kind)
{
    // The range test relies on the order of the enumerators: a kind inserted between NVFP and FP
    // would be addressed by row as well.
    return kind == OGL_KIND_FFIX || kind == OGL_KIND_ATIFS || (kind >= OGL_KIND_NVFP && kind <= OGL_KIND_FP) ||
           kind == OGL_KIND_VGL;
}

// Disables what the old kind's items enabled and enables the new kind's, when the kinds differ.
void switch_targets(ogldrv_context_t& context, int32_t old_kind, int32_t new_kind)
{
    // Items of one kind need the same targets, so changing between them causes no state changes.
    if (old_kind == new_kind)
        return;
    const ogl_entry_table_t& gl = context.device()->gl;
    // Disabling comes first, so a target used by both kinds ends up enabled. Zero entries are
    // empty slots and are skipped.
    if (const ogl_family_t* old_family = ogl_family(old_kind))
        for (GLenum target : old_family->targets)
            if (target)
                gl.glDisable(target);
    if (const ogl_family_t* new_family = ogl_family(new_kind))
        for (GLenum target : new_family->targets)
            if (target)
                gl.glEnable(target);
}

// Binds a non-null item of a family of the stage; false when the kind has none or the bind fails.
bool bind_stage(ogldrv_context_t& context, c_item_t* item, ogl_family_t::stage_t stage)
{
    const ogl_family_t* family = ogl_family(item->hw_kind);
    // The stage test keeps, for example, a fragment item from being bound as a vertex shader even
    // though its family has a bind function.
    return family && family->stage == stage && family->bind && family->bind(context, item);
}

}  // namespace

// Stores the OpenGL name and marks the copy valid. The guard is locked only when the flag changes
// from clear to set, so replacing the name of a loaded item does not lock it twice.
void ogl_set_hardware(c_item_t* item, uint32_t name)
{
    if (ogldrv_resource_u* unit = ogl_resource_unit(item))
        unit->hw_name = name;
    if (!item->has(CI_HW_VALID)) {
        item->flags |= CI_HW_VALID;
        ogldrv_guard_lock();
    }
}

void ogl_clear_hardware(c_item_t* item)
{
    if (ogldrv_resource_u* unit = ogl_resource_unit(item))
        unit->hw_name = 0;
    // The mirror of ogl_set_hardware: the guard is unlocked once for the lock taken there, and
    // clearing an item that has no copy leaves it alone.
    if (item->has(CI_HW_VALID)) {
        item->flags &= ~CI_HW_VALID;
        ogldrv_guard_unlock();
    }
}

void ogl_free_display_list(ogldrv_context_t& context, c_item_t* item)
{
    // The name is read first because clearing the item sets it to 0; a 0 name means there is no
    // list to delete.
    uint32_t name = ogl_hw_name(item);
    if (name)
        context.device()->gl.glDeleteLists(name, 1);
    ogl_clear_hardware(item);
}

// Types 0 to 3 are one row of 1 to 4 values, types 4 to 6 square matrices of 2 to 4 rows. Type 5
// reads nine values, and its second row is values 3, 4 and 5 followed by 0. Only the returned
// number of rows is written; 0 means the input was refused.
unsigned ogl_uniform_rows(uint32_t type, const float* values, GLfloat rows[4][4], const char* unhandled)
{
    if (type > 6 || !values) {
        error("%s", unhandled);
        return 0;
    }
    unsigned count = type <= 3 ? 1 : type - 2;
    unsigned width = type <= 3 ? type + 1 : count;
    for (unsigned row = 0; row < count; ++row)
        for (unsigned column = 0; column < 4; ++column)
            rows[row][column] = column < width ? values[row * width + column] : 0.0f;
    return count;
}

// Kinds whose family has no unbind function are skipped.
void ogl_unbind_programs(ogldrv_context_t& context)
{
    for (int32_t kind : {OGL_KIND_VP, OGL_KIND_FP, OGL_KIND_NVFP, OGL_KIND_ATIFS}) {
        const ogl_family_t* family = ogl_family(kind);
        if (family && family->unbind)
            family->unbind(context);
    }
}

// Textures go through their own upload, and success is read back from the flag. Other kinds use
// their family's loader, and a kind without one fails.
bool ogldrv_context_t::hw_load(c_item_t* item)
{
    if (!item)
        return false;
    if (item->hw_kind == OGL_KIND_TEXTURE) {
        texture_upload(item);
        return item->has(CI_HW_VALID);
    }
    const ogl_family_t* family = ogl_family(item->hw_kind);
    if (!family || !family->hw_load)
        return false;
    // A second load would lose the first copy and its hold on the guard.
    if (item->has(CI_HW_VALID))
        return true;
    return family->hw_load(*this, item);
}

bool ogldrv_context_t::hw_free(c_item_t* item)
{
    if (!item)
        return false;
    int32_t kind = item->hw_kind;
    if (kind == OGL_KIND_TEXTURE) {
        texture_free(item);
        return true;
    }
    const ogl_family_t* family = ogl_family(kind);
    if (family && family->hw_free) {
        family->hw_free(*this, item);
        return true;
    }
    // For these kinds the hardware copy is a display list. The shared routine frees it when their
    // family has no hw_free of its own.
    if (kind == OGL_KIND_FFIX || kind == OGL_KIND_NVRC || kind == OGL_KIND_NVTSRC) {
        ogl_free_display_list(*this, item);
        return true;
    }
    return false;
}

// The new item is bound before anything else changes, so a failed bind leaves the recorded item
// and the enabled targets as they were. Null binds nothing and just disables what the old kind had
// enabled.
void ogldrv_context_t::vertex_shader(c_item_t* item)
{
    if (item == shaders.vertex.get())
        return;
    if (item && !bind_stage(*this, item, ogl_family_t::VERTEX)) {
        error("[ogldrv] vertex shader setup error - unknown state.bound.v_shader type (%s)", item->get_name());
        return;
    }
    // Must run before the new item is recorded, as the old kind is read from the binding.
    switch_targets(*this, kind_of(shaders.vertex.get()), kind_of(item));
    shaders.vertex.set(item);
}

// Follows the same order as vertex_shader, for the fragment stage.
void ogldrv_context_t::fragment_shader(c_item_t* item)
{
    if (item == shaders.fragment.get())
        return;
    if (item && !bind_stage(*this, item, ogl_family_t::FRAGMENT)) {
        error("[ogldrv] texture shader setup error - unknown state.bound.f_shader type (%s)", item->get_name());
        return;
    }
    switch_targets(*this, kind_of(shaders.fragment.get()), kind_of(item));
    shaders.fragment.set(item);
}

// A program is either a pair, whose halves go to the two shader stages, or a linked program bound
// as a whole. What the previous program left behind is undone afterwards, depending on its kind.
void ogldrv_context_t::use_program(c_item_t* program)
{
    if (program == shaders.program.get())
        return;
    int32_t kind = kind_of(program);
    if (program) {
        // A pair without data takes the other branch, where it has no family and is reported as
        // unusable.
        if (kind == OGL_KIND_PROGRAM_PAIR && program->data) {
            const ogl_program_pair_t* pair = static_cast<const ogl_program_pair_t*>(program->data);
            vertex_shader(pair->vertex);
            fragment_shader(pair->fragment);
        } else if (!bind_stage(*this, program, ogl_family_t::PROGRAM)) {
            error("[ogldrv] can't use program (%s)", program->get_name());
            return;
        }
    }
    // Going from one pair to another needs no clean-up, because the new halves have already
    // replaced the old ones.
    if (kind_of(shaders.program.get()) == OGL_KIND_PROGRAM_PAIR && kind != OGL_KIND_PROGRAM_PAIR) {
        vertex_shader(nullptr);
        fragment_shader(nullptr);
    }
    // No linked program stays current over the fixed-function path or a program pair.
    if (kind_of(shaders.program.get()) == OGL_KIND_GLSL_PROGRAM && kind != OGL_KIND_GLSL_PROGRAM &&
        gl.glUseProgramObjectARB)
        gl.glUseProgramObjectARB(0);
    // Recorded last because the tests above still need the previous program's kind.
    shaders.program.set(program);
}

// A family with its own lookup is asked first, and its failure is final. Only kinds without one
// fall back to the row in the item's parameter information. Both misses end in the same error and
// -1.
int32_t ogldrv_context_t::get_uniform_address(c_item_t* item, const char* name)
{
    if (!item) {
        error("[ogldrv] get uniform addr - NULL program item!!!");
        return -1;
    }
    if (!name)
        name = "";
    const ogl_family_t* family = ogl_family(item->hw_kind);
    if (family && family->uniform_address) {
        int32_t address = family->uniform_address(*this, item, name);
        if (address >= 0)
            return address;
    } else if (uses_rows(item->hw_kind)) {
        if (ogldrv_program_u* unit = ogl_program_unit(item)) {
            unsigned row = unit->params.get_address(string(name));
            // The parameter table answers ~0u for an unknown name.
            if (row != ~0u)
                return int32_t(row);
        }
    }
    error("[ogldrv] get uniform addr - [%s] not found in (%s)", name, item->get_name());
    return -1;
}

void ogldrv_context_t::set_uniform(c_item_t* item, uint32_t type, int32_t row, const void* values)
{
    if (!item) {
        error("[ogldrv] uniform_array: NULL program object!");
        return;
    }
    const ogl_family_t* family = ogl_family(item->hw_kind);
    if (!family || !family->set_uniform) {
        error("[ogldrv] uniform setup error - unknown state.bound.program type (%s)", item->get_name());
        return;
    }
    // The values are handed on as floats whatever the type; interpreting type and row is left to
    // the family, which returns false if it cannot.
    if (!family->set_uniform(*this, item, type, row, static_cast<const float*>(values)))
        error("[ogldrv] unable to resolve uniform setup for (%s)", item->get_name());
}

}  // namespace morva

// OpenGL driver: the resource unit classes of shader and program files, with the item kind each binds its item with
#pragma once
#include <cstdint>

#include "drivers/gfxcommon/r_param.h"
#include "mvshared/resource/resource_unit.h"

namespace morva {

// Item kinds the render context dispatches on.
enum ogl_item_kind_t : int32_t {
    OGL_KIND_TEXTURE = 5,
    OGL_KIND_FFIX = 10,
    OGL_KIND_ATIFS = 11,
    OGL_KIND_NVFP = 13,
    OGL_KIND_NVRC = 14,
    OGL_KIND_NVTSRC = 15,  // also a .nvrc program once it turns out to use texture shaders
    OGL_KIND_VP = 16,
    OGL_KIND_FP = 17,
    OGL_KIND_GLSL = 18,
    OGL_KIND_CG = 19,
    OGL_KIND_GLSL_PROGRAM = 20,
    OGL_KIND_PROGRAM_PAIR = 21,  // made by the render front end: its data is an ogl_program_pair_t
    OGL_KIND_VGL = 22,
    OGL_KINDS = 23,
};

// The data of a program pair item.
struct ogl_program_pair_t {
    c_item_t* vertex;
    c_item_t* fragment;
};

// Base of every shader resource of the driver: binding marks the item with the class's kind
// and holds the module's guard process until the item is unbound; the hardware copy is made
// and freed by the current render context.
class ogldrv_resource_u : public resource_unit_u {
    MV_UNIT_CLASS(ogldrv_resource_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    void unbind_item(c_item_t* item) override;
    void hw_load() override;
    void hw_unload() override;
    // The kind of this class's items; the base has none (-1).
    virtual int32_t item_kind() const { return -1; }

    // The hardware copy's name (program, display list or fragment shader); 0 for none.
    uint32_t hw_name = 0;
};

// Base of the assembly and fixed-function program resources: the file is the item's data,
// its parameter information is read from it at each load.
class ogldrv_program_u : public ogldrv_resource_u {
    MV_UNIT_CLASS(ogldrv_program_u, ogldrv_resource_u)
public:
    bool load_memory() override;

    r_param_info_t params;
    uint32_t word = 0;
};

// A fixed-function vertex stage: its named bindings are resolved to codes after the load.
class vgl_u : public ogldrv_program_u {
    MV_UNIT_CLASS(vgl_u, ogldrv_program_u)
public:
    bool load_memory() override;
    int32_t item_kind() const override { return OGL_KIND_VGL; }
};

// The resource unit of an item when it is one of the driver's (null otherwise).
ogldrv_resource_u* ogl_resource_unit(c_item_t* item);
ogldrv_program_u* ogl_program_unit(c_item_t* item);
// The parameter row of an item's program unit; null when the item has no program unit or
// the unit no such row.
const r_param_entry_t* ogl_program_row(c_item_t* item, int32_t row);
// The hardware name of an item of the driver's (0 for any other item).
uint32_t ogl_hw_name(c_item_t* item);

#define OGL_UNIT(cls, parent, kind)                            \
    class cls : public parent {                                \
        MV_UNIT_CLASS(cls, parent)                             \
    public:                                                    \
        int32_t item_kind() const override { return (kind); } \
    };

OGL_UNIT(atifs_u, ogldrv_program_u, OGL_KIND_ATIFS)
OGL_UNIT(ffix_u, ogldrv_program_u, OGL_KIND_FFIX)
OGL_UNIT(fp_u, ogldrv_program_u, OGL_KIND_FP)
OGL_UNIT(vp_u, ogldrv_program_u, OGL_KIND_VP)
OGL_UNIT(nvfp_u, ogldrv_program_u, OGL_KIND_NVFP)
OGL_UNIT(nvrc_u, ogldrv_program_u, OGL_KIND_NVRC)
OGL_UNIT(glsl_u, ogldrv_resource_u, OGL_KIND_GLSL)
OGL_UNIT(cg_u, ogldrv_resource_u, OGL_KIND_CG)
OGL_UNIT(glsl_program_u, ogldrv_resource_u, OGL_KIND_GLSL_PROGRAM)
OGL_UNIT(nvtsrc_u, ogldrv_resource_u, OGL_KIND_NVTSRC)

#undef OGL_UNIT

}  // namespace morva

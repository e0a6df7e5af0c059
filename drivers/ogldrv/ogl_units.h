// OpenGL driver: the resource unit classes of shader and program files, with the item kind each binds its item with
#pragma once
#include <cstdint>

#include "mvshared/resource/resource_unit.h"

namespace morva {

// Item kinds the render context dispatches on.
enum ogl_item_kind_t : int32_t {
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
    OGL_KIND_VGL = 22,
};

// Base of every shader resource of the driver: binding marks the item with the class's kind.
class ogldrv_resource_u : public resource_unit_u {
    MV_UNIT_CLASS(ogldrv_resource_u, resource_unit_u)
public:
    void bind_item(c_item_t* item) override;
    // The kind of this class's items; the base has none (-1).
    virtual int32_t item_kind() const { return -1; }
};

// Base of the assembly and fixed-function program resources.
class ogldrv_program_u : public ogldrv_resource_u {
    MV_UNIT_CLASS(ogldrv_program_u, ogldrv_resource_u)
};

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
OGL_UNIT(vgl_u, ogldrv_program_u, OGL_KIND_VGL)
OGL_UNIT(nvfp_u, ogldrv_program_u, OGL_KIND_NVFP)
OGL_UNIT(nvrc_u, ogldrv_program_u, OGL_KIND_NVRC)
OGL_UNIT(glsl_u, ogldrv_resource_u, OGL_KIND_GLSL)
OGL_UNIT(cg_u, ogldrv_resource_u, OGL_KIND_CG)
OGL_UNIT(glsl_program_u, ogldrv_resource_u, OGL_KIND_GLSL_PROGRAM)
OGL_UNIT(nvtsrc_u, ogldrv_resource_u, OGL_KIND_NVTSRC)

#undef OGL_UNIT

}  // namespace morva

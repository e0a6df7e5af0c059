// OpenGL driver: the descriptors of the shader and program unit classes
#include "drivers/ogldrv/ogl_units.h"

namespace morva {

MV_UNIT_DEFINE(ogldrv_resource_u)
MV_UNIT_DEFINE(ogldrv_program_u)
MV_UNIT_DEFINE(atifs_u)
MV_UNIT_DEFINE(ffix_u)
MV_UNIT_DEFINE(fp_u)
MV_UNIT_DEFINE(vp_u)
MV_UNIT_DEFINE(vgl_u)
MV_UNIT_DEFINE(nvfp_u)
MV_UNIT_DEFINE(nvrc_u)
MV_UNIT_DEFINE(glsl_u)
MV_UNIT_DEFINE(cg_u)
MV_UNIT_DEFINE(glsl_program_u)
MV_UNIT_DEFINE(nvtsrc_u)

}  // namespace morva

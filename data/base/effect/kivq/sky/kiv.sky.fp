!!ARBfp1.0
# The sky of the hour blended towards the next one by the paint's alpha, times the lit
# colour; the sky takes no fog (the fog colour every lit effect is given goes unused).
#var sampler2D texture_base : : texunit 0 : 0 : 1
#var sampler2D texture_over : : texunit 1 : 1 : 1
#var float4 blend : : c[0] : 2 : 1
#var float4 fog_color : : c[1] : 3 : 1
PARAM blend = program.local[0];
TEMP base, over, c;
TEX base, fragment.texcoord[0], texture[0], 2D;
TEX over, fragment.texcoord[0], texture[1], 2D;
LRP c, blend.w, over, base;
MUL result.color, c, fragment.color.primary;
END

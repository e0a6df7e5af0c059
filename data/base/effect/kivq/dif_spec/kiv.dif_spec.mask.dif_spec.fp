!!ARBfp1.0
# A masked blend: the neighbour's surface (base) where the mask is opaque, the own surface
# (over) where it is clear, times the lit colour, the specular colour added, then fog.
#var sampler2D texture_base : : texunit 0 : 0 : 1
#var sampler2D texture_mask : : texunit 1 : 1 : 1
#var sampler2D texture_over : : texunit 2 : 2 : 1
#var float4 fog_color : : c[0] : 3 : 1
PARAM fog = program.local[0];
PARAM minus_log2e = { -1.4426950, 0.0, 0.0, 0.0 };
TEMP c, f, base, mask, over;
TEX base, fragment.texcoord[0], texture[0], 2D;
TEX mask, fragment.texcoord[1], texture[1], 2D;
TEX over, fragment.texcoord[2], texture[2], 2D;
LRP c, mask.w, base, over;
MUL c, c, fragment.color.primary;
ADD c.xyz, c, fragment.color.secondary;
# Exponential fog: f = exp(-(density z)^2), the colour blended towards the fog colour.
MUL f.x, fog.w, fragment.fogcoord.x;
MUL f.x, f.x, f.x;
MUL f.x, f.x, minus_log2e.x;
EX2_SAT f.x, f.x;
LRP c.xyz, f.x, c, fog;
MOV result.color, c;
END

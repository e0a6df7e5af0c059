!!ARBfp1.0
# Two surfaces weighted by the vertex alpha: the first (base) where it is 1, the second
# (over) where it is 0, times the lit colour, the specular colour added, then fog.
#var sampler2D texture_base : : texunit 0 : 0 : 1
#var sampler2D texture_over : : texunit 1 : 1 : 1
#var float4 fog_color : : c[0] : 2 : 1
PARAM fog = program.local[0];
PARAM minus_log2e = { -1.4426950, 0.0, 0.0, 0.0 };
TEMP c, f, base, over;
TEX base, fragment.texcoord[0], texture[0], 2D;
TEX over, fragment.texcoord[1], texture[1], 2D;
LRP c, fragment.color.primary.w, base, over;
MUL c.xyz, c, fragment.color.primary;
ADD c.xyz, c, fragment.color.secondary;
# Exponential fog: f = exp(-(density z)^2), the colour blended towards the fog colour.
MUL f.x, fog.w, fragment.fogcoord.x;
MUL f.x, f.x, f.x;
MUL f.x, f.x, minus_log2e.x;
EX2_SAT f.x, f.x;
LRP c.xyz, f.x, c, fog;
MOV result.color, c;
END

!!ARBfp1.0
# The texture times the lit colour, the specular colour added, then fog.
#var sampler2D texture_base : : texunit 0 : 0 : 1
#var float4 fog_color : : c[0] : 1 : 1
PARAM fog = program.local[0];
PARAM minus_log2e = { -1.4426950, 0.0, 0.0, 0.0 };
TEMP c, f, tex;
TEX tex, fragment.texcoord[0], texture[0], 2D;
MUL c, tex, fragment.color.primary;
ADD c.xyz, c, fragment.color.secondary;
# Exponential fog: f = exp(-(density z)^2), the colour blended towards the fog colour.
MUL f.x, fog.w, fragment.fogcoord.x;
MUL f.x, f.x, f.x;
MUL f.x, f.x, minus_log2e.x;
EX2_SAT f.x, f.x;
LRP c.xyz, f.x, c, fog;
MOV result.color, c;
END

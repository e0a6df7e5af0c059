!!ARBfp1.0
# The lit colour with the specular colour added, then fog.
#var float4 fog_color : : c[0] : 0 : 1
PARAM fog = program.local[0];
PARAM minus_log2e = { -1.4426950, 0.0, 0.0, 0.0 };
TEMP c, f, tex;
MOV c, fragment.color.primary;
ADD c.xyz, c, fragment.color.secondary;
# Exponential fog: f = exp(-(density z)^2), the colour blended towards the fog colour.
MUL f.x, fog.w, fragment.fogcoord.x;
MUL f.x, f.x, f.x;
MUL f.x, f.x, minus_log2e.x;
EX2_SAT f.x, f.x;
LRP c.xyz, f.x, c, fog;
MOV result.color, c;
END

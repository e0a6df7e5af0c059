!!ARBfp1.0
# Paint that mirrors its surroundings: the texture times the lit colour, the specular
# colour added, the reflection cube seen along the mirrored view added in the environment
# colour, then fog.
#var sampler2D texture_base : : texunit 0 : 0 : 1
#var samplerCUBE texture_reflection : : texunit 1 : 1 : 1
#var float4 fog_color : : c[0] : 2 : 1
#var float4 environment : : c[1] : 3 : 1
PARAM fog = program.local[0];
PARAM environment = program.local[1];
PARAM minus_log2e = { -1.4426950, 0.0, 0.0, 0.0 };
TEMP c, f, tex, mirror;
TEX tex, fragment.texcoord[0], texture[0], 2D;
TEX mirror, fragment.texcoord[1], texture[1], CUBE;
MUL c, tex, fragment.color.primary;
ADD c.xyz, c, fragment.color.secondary;
MAD c.xyz, mirror, environment, c;
# Exponential fog: f = exp(-(density z)^2), the colour blended towards the fog colour.
MUL f.x, fog.w, fragment.fogcoord.x;
MUL f.x, f.x, f.x;
MUL f.x, f.x, minus_log2e.x;
EX2_SAT f.x, f.x;
LRP c.xyz, f.x, c, fog;
MOV result.color, c;
END

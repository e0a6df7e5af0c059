!!ARBfp1.0
# The interface: the texture times the vertex colour.
#var sampler2D texture : : texunit 0 : 0 : 1
TEMP tex;
TEX tex, fragment.texcoord[0], texture[0], 2D;
MUL result.color, tex, fragment.color;
END

!!ARBfp1.0
# A projected texture: the texture's colour as it is.
#var sampler2D texture : : texunit 0 : 0 : 1
TEX result.color, fragment.texcoord[0], texture[0], 2D;
END

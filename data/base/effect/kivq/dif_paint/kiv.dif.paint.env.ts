texture_base : material.texture[0]
texture_reflection : material.texture[1]

texture_base : material.texture[0]
texture_over : material.texture[1]

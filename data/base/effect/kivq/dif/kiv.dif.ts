texture_base : material.texture[0]

texture : material.texture[0]

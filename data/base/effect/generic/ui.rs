# The interface draws over the scene, blended by alpha, without depth test.
blend { src: src_alpha dst: one_minus_src_alpha }

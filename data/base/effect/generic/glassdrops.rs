# Drops on the windshield: blended by alpha over the cabin, behind what is nearer (the
# dashboard), without writing depth.
blend { src: src_alpha dst: one_minus_src_alpha }
depth { func: lequal write: false }

# A projected shadow darkens what lies under it: the surface's colour times the texture,
# over the surface without writing depth.
blend { src: zero dst: src_color }
depth { func: lequal write: false offset: true }

# A flare adds its light to what lies behind it, weighed by its alpha (the flare drawer's
# fade with the distance and, for a lamp that faces one way, with the angle), without
# writing depth.
blend { src: src_alpha dst: one }
depth { func: lequal write: false }

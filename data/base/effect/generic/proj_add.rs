# A projected light adds the texture's colour to the surface under it, without writing depth.
blend { src: one dst: one }
depth { func: lequal write: false offset: true }

blend { src: one dst: one }
depth { func: lequal write: false }

# A light glaze added over what lies below, without depth writes.
blend { src: one dst: one }
depth { func: lequal write: false }

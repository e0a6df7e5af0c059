# Opens an area for what follows: no colour, depth written wherever the surface lies.
color { write: false false false false }
depth { func: always write: true }

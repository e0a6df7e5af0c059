# The sky is the background everything else is drawn over: no depth test, no depth written.
depth { func: always write: false }

// the render process "__rend_proc": the process that stands for the render subsystem and owns the ".rs" loader
#pragma once

namespace morva {

class vprocess_t;

// Creates the render process once, takes the memory manager's process lock, registers the
// render-state loader and hands the process to the host. Later calls change nothing.
void rend_proc_init();
// The render process, or null while there is none.
vprocess_t* rend_proc_get();

}  // namespace morva

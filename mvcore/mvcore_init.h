// core library start-up and shutdown: hooks, kernels, CRC tables, resource ties, profiler, file systems
#pragma once
#include "mvcore/alloc_hooks.h"

namespace morva {

// Called once by the host early in its start-up: stores the four allocation functions,
// sets up the processor kernels (identifying the processor only with detect_cpu), builds
// the CRC tables, installs the default resource-tie handler, creates the profiler and
// creates the two root file systems. A second call only stores the functions and sets up
// the kernels again; what exists stays.
void mvcore_init(mvcore_alloc_fn_t new_fn, mvcore_alloc_fn_t new_vector_fn, mvcore_free_fn_t delete_fn,
                 mvcore_free_fn_t delete_vector_fn, bool detect_cpu);
// Undoes the start-up in reverse order: root file systems, profiler, the resource-tie
// handler current at that moment (the default one or a replacement), CRC tables. The
// allocation functions and the kernels stay.
void mvcore_shutdown();

}  // namespace morva

// worklets: the base of a unit of work that its owner starts, ticks and then finishes or cancels
#include "mvcore/worklet/worklet.h"

namespace morva {

// Defined here so the virtual table lives in the core library.
worklet_t::~worklet_t() {}

}  // namespace morva

// arrays: bounds-checked element arrays with fixed inline or growing heap storage
#pragma once
#include "mvcore/collections/arrays/arrays_base_impl.h"
#include "mvcore/collections/arrays/arrays_dyn.h"

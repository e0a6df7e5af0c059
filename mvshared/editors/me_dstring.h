// member editors: the editors of dynamic-string (dstring_t) members
#pragma once
#include "mvshared/editors/member_editors.h"

namespace morva {

MORVA_ME_DECLARE(dstring)

}  // namespace morva

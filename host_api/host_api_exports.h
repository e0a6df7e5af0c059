// declarations of the host's exported C functions, made from the interface table
#pragma once
#include "host_api/host_api_table.h"

// The host program defines every one of these; modules never link against them but
// look each name up at load time. C linkage keeps the symbol names undecorated, and
// default visibility keeps them exported whatever the compiler's visibility setting.
#define MORVA_HOST_API_DECLARE(group, family, ret, name, params) \
    __attribute__((visibility("default"))) ret name params;

extern "C" {
MORVA_HOST_API_TABLE(MORVA_HOST_API_DECLARE)
}

#undef MORVA_HOST_API_DECLARE

// graphics functions no module calls: the two line drawers that stay empty
#include "host_api/host_api_exports.h"

using namespace morva;

// Does nothing; kept for the modules that look the name up.
void gfx_line_plain()
{
}

// Does nothing; kept for the modules that look the name up.
void gfx_line_strip()
{
}

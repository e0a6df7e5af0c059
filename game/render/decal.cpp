// decals: the projected pieces of geometry that signs and traffic lights light the road with, drawn with one colour
#include "game/render/decal.h"

#include "mvshared/render/r_proto.h"

namespace morva {

decal_t::~decal_t()
{
    if (proto)
        proto->release();
    proto = nullptr;
}

}  // namespace morva

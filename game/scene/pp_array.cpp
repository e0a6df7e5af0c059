// parameter packet arrays: a fixed number of packet slots holding counted references, as render protos read them
#include "game/scene/pp_array.h"

namespace morva {

pp_array_t::pp_array_t(unsigned slots)
{
    if (!resize(slots)) {
        error("[scene] No memory for a parameter packet array of %u slots", slots);
        return;
    }
    for (parameter_packet_u*& slot : *this)
        slot = nullptr;
}

pp_array_t::~pp_array_t()
{
    for (parameter_packet_u* packet : *this)
        if (packet)
            packet->release_ref();
    clear();
}

bool pp_array_t::set(unsigned slot, parameter_packet_u* packet)
{
    parameter_packet_u*& entry = (*this)[slot];
    if (packet && !packet->add_ref())
        return false;
    parameter_packet_u* old = entry;
    entry = packet;
    if (old)
        old->release_ref();
    return true;
}

}  // namespace morva

// parameter packet arrays: a fixed number of packet slots holding counted references, as render protos read them
#pragma once
#include "mvcore/collections/arrays/array.h"
#include "mvshared/render/parameter_packet.h"

namespace morva {

// The packets a proto's effect reads, by slot. The array holds one count on every packet
// in it and lets go of them when it goes; its slots are fixed at construction (an index
// beyond them stops the program with the array's boundary message). Slots change only
// through set; protos read the array as a plain array of packet pointers.
class pp_array_t : public array_dyn_t<parameter_packet_u*> {
public:
    // slots empty slots; a request the memory cannot hold leaves none (reported).
    explicit pp_array_t(unsigned slots);
    ~pp_array_t() override;
    pp_array_t(const pp_array_t&) = delete;
    pp_array_t& operator=(const pp_array_t&) = delete;

    // Counts the packet (null empties the slot), then lets go of the one it replaces.
    // False, nothing changed, when the packet's count is full.
    bool set(unsigned slot, parameter_packet_u* packet);
    parameter_packet_u* get(unsigned slot) const { return (*this)[slot]; }
};

}  // namespace morva

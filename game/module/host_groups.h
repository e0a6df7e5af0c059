// game host binding: the game library's pointers to the host interface filled group by group
#pragma once

namespace morva {

// Fills the game library's pointers to every group of the host's interface it calls
// (commands, libraries, hardware, input, memory manager, network, windows, graphics,
// sound, system and processes) from the host's handle.
void game_bind_host_groups(void* host);

}  // namespace morva

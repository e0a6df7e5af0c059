// test support: the game library's copy of the host interface bound to the test program, which is the host
#pragma once

// Fills game_core's pointers to the host interface from the host program (the test
// program's own handle), as the game module does when the host loads it.
void game_bind_host(void* host);

// test support: the game library's copy of the host interface bound to the test program, which is the host
#pragma once

// Fills game_core's pointers to the host interface from the host program (the test
// program's own handle), every group the game module binds when the host loads it.
void game_bind_host(void* host);

// For tests without a host fixture: game_bind_host with the test program's handle, the
// shared library bound to the same host and the generic math kernels, once per process.
void game_test_bind();

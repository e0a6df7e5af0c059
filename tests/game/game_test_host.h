// the game tests' host: game_core and the shared library bound to the real host inside the test program
#pragma once

// Binds the game library's host pointers and the shared library to this test program
// (which carries the host) and sets up the math kernels, once per process.
void game_test_bind();

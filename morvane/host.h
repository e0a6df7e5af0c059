// the host's own services between its files: start-up, the frame, registry tear-down
#pragma once
#include <cstdint>

namespace morva {

class cvar_t;

// The whole program: start-up, the main loop and shutdown; the result is the exit code.
int host_main(int argc, const char* const* argv);

// One frame of the main loop; the number of processes left.
uint32_t host_frame();
// Frames until no process is left.
void host_run_loop();

// Runs every handler of a running hardware device.
void hw_device_frame();
// Unregisters and unloads the libraries queued for unloading; empties the queue.
void dll_unload_queued();

// Registers "exec", "echo", "set" and "uset" for immediate execution.
void cmd_register_builtins();
void cmd_unregister_builtins();

// Makes a shadow variable of name (cut at 31 characters) with default text value; null
// when the name is already taken.
cvar_t* cvar_create_shadow(const char* name, const char* default_value);
// Frees every shadow variable still registered.
void cvar_delete_shadows();
// Applies the NAME=VALUE words of every occurrence of the option ("-env" or "-lenv").
void host_apply_env(const char* option);

// Opens the log of the program (empty path: no file) joined with the message history.
void host_log_open(const char* path, uint32_t limit);
void host_log_close();

}  // namespace morva

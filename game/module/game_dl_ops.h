// game module object: what the host calls when it loads, registers, executes and lets go of the game library
#pragma once
#include "mvcore/dl/dl_lib.h"

namespace morva {

// The module object of the game library.
class game_dl_ops_t : public dl_ops_t {
public:
    // Binds every group of the host's interface and the message history pair. True.
    bool dl_symbols(void* host, void* module) override;
    // The default unit system, the lock callbacks, the profile units with a hold on "mm",
    // the model classes and the shader library's queues, a second hold on "mm", the
    // game's classes and bindings, the debug line buffer, then the guard process. True.
    bool dl_register(void* host, void* module) override;
    // The game's classes and bindings withdrawn, the debug line buffer destroyed, the
    // garbage emptied and the default unit system dropped. True.
    bool dl_unregister(void* host, void* module) override;
    // Code 0 creates the game process, adds it and runs its start-up: true whatever the
    // start-up gives (false only when the process cannot be made). Code 1 loads the texts
    // of "en" alone, taking font sizes from the render context that data, a
    // font_size_callback_t, gives: true. Any other code: false.
    bool dl_execute(void* host, void* module, unsigned code, void* data) override;
};

// The library's one module object, made on first use.
game_dl_ops_t& game_dl_ops();

}  // namespace morva

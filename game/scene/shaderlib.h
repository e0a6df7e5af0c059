// shader library: the game's render queues chosen by effect flags, sorted and drawn per view, and the procedural textures renewed per frame
#pragma once
#include <cstdint>

#include "mvshared/render/r_context.h"

namespace morva {

class dynamic_texture_t;
class effect_u;
class r_queue_t;

// Room of the queue list, the queues the library makes, and room of the texture list.
constexpr unsigned SHADERLIB_QUEUE_ROOM = 20;
constexpr unsigned SHADERLIB_QUEUES = 9;
constexpr unsigned SHADERLIB_DYNAMIC_TEXTURES = 16;

// Hold and release of the game process, kept for the library's users.
using shaderlib_lock_fn_t = void (*)();

// Called by the game module's registration before anything else of the library.
void shaderlib_set_lock_callbacks(shaderlib_lock_fn_t lock, shaderlib_lock_fn_t unlock);
shaderlib_lock_fn_t shaderlib_lock_callback();
shaderlib_lock_fn_t shaderlib_unlock_callback();

// Called by the game module's registration: makes the nine queues, indices 0 to 8, and
// appends them to the list (a queue that cannot be made is reported and left empty).
// True.
bool shaderlib_alloc_queues();
// Called when the game's guard process ends: frees every queue and empties the list.
void shaderlib_free_queues();
// Called when the game's guard process is made: registers the effect folder
// "/effect/generic" and the dry effect's classes with the engine's bank; the result of
// that registration.
bool shaderlib_init();
// The game's effect and packet classes, the cvar fx_flat_factor and the effect folder
// "/effect/kivq": registered right after shaderlib_init by the guard process's
// construction; the cvar and the packet classes are unregistered when it ends.
bool shaderlib_register_units();
void shaderlib_unregister_units();
// Called by the running guard process on each of its system calls with its timer's
// time in seconds: renews every procedural texture in list order.
void shaderlib_update(float time);

// The procedural texture list. Adding appends; a texture beyond the list's room is
// refused with a message (false). Removing takes the first entry equal to the texture
// and moves the last entry into its place; a texture not in the list is ignored.
bool shaderlib_add_dynamic_texture(dynamic_texture_t* texture);
void shaderlib_remove_dynamic_texture(dynamic_texture_t* texture);
unsigned shaderlib_dynamic_texture_count();
dynamic_texture_t* shaderlib_dynamic_texture(unsigned index);

// The queue a game effect's protos go to, from its flags: 5 for 0x10000; without 0x200,
// 1 with 0x10 else 0; with 0x200 and 0x10, 3 or 4 when bits 20-22 are 3 or 4, else 2;
// with 0x200 alone, 7 or 8 for bits 20-22 of 3 or 4, else 6.
unsigned shaderlib_select_queue(uint32_t flags);
// The same for the dry effect's flags: without 0x10000, 1 with 0x100 else 0; with it,
// 3, 4 or 2 with 0x100 and 7, 8 or 6 without, by bits 20-22 as above.
unsigned dry_select_queue(uint32_t flags);
// The effect's protos are filed into queue index of the list from now on. An index
// beyond the list (the queues not made yet) is reported and leaves the effect without
// a queue.
void shaderlib_assign_queue(effect_u* effect, unsigned index);
// The queue of the list at index, null beyond it; the list's count.
r_queue_t* shaderlib_queue(unsigned index);
unsigned shaderlib_queue_count();

// Sorts a queue's protos for drawing by the order of its index: queues 0 and 1 group the
// protos of one material (by the materials' queue bias, then by material), queues 2 to 8
// order them by queue bias alone and keep the filing order among equal biases.
void shaderlib_sort_queue(r_queue_t* queue, unsigned index);
// Called by every drawer of a game view once its protos are filed: sorts, draws and
// empties each queue of the list in index order, then clears the context's vertex and
// index streams.
void shaderlib_queue_render_and_flush(r_context_t* context);

}  // namespace morva

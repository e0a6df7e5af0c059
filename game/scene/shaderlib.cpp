// shader library: the queue list and its queue choice, drawing and flushing per view, procedural textures, the lock callbacks
#include "game/scene/shaderlib.h"

#include "game/scene/dynamic_texture.h"
#include "mvcore/collections/arrays/array.h"
#include "mvcore/messages.h"
#include "mvcore/timers/profiler.h"
#include "mvshared/render/effect.h"
#include "mvshared/render/r_queue.h"

namespace morva {

namespace {

// The library's state, made with the game library and emptied by its guard process.
struct shaderlib_t {
    // The position in this list is the queue number that the select functions return, so entries
    // must keep their places. A null entry holds the place of a queue that could not be made.
    array_fixed_t<r_queue_t*, SHADERLIB_QUEUE_ROOM> queues;
    // The list holds plain pointers and deletes none of them: a texture must be taken out before
    // it is destroyed, or the next update calls into it.
    array_fixed_t<dynamic_texture_t*, SHADERLIB_DYNAMIC_TEXTURES> textures;
    shaderlib_lock_fn_t lock = nullptr;
    shaderlib_lock_fn_t unlock = nullptr;
};

shaderlib_t library;

// Bits 20 to 22 of an effect's flags.
uint32_t layer(uint32_t flags)
{
    // Flags 0x300200 shifted by 20 leave 3; the mask drops bit 23 and above.
    return (flags >> 20) & 7u;
}

unsigned by_layer(uint32_t flags, unsigned on_3, unsigned on_4, unsigned otherwise)
{
    const uint32_t value = layer(flags);
    return value == 3 ? on_3 : value == 4 ? on_4 : otherwise;
}

}  // namespace

void shaderlib_set_lock_callbacks(shaderlib_lock_fn_t lock, shaderlib_lock_fn_t unlock)
{
    library.lock = lock;
    library.unlock = unlock;
}

shaderlib_lock_fn_t shaderlib_lock_callback()
{
    return library.lock;
}

shaderlib_lock_fn_t shaderlib_unlock_callback()
{
    return library.unlock;
}

bool shaderlib_alloc_queues()
{
    for (unsigned i = 0; i < SHADERLIB_QUEUES; ++i) {
        r_queue_t* queue = gfx_queue_alloc();
        if (!queue)
            error("[shaderlib] Render queue %u could not be made.", i);
        // A null queue is appended too, since leaving it out would move each later queue down by
        // one number.
        if (!library.queues.append(queue)) {
            error("[shaderlib] The render queue list is full.");
            // The list did not take the queue, so nothing else would free it.
            gfx_queue_free(queue);
            break;
        }
    }
    return true;
}

void shaderlib_free_queues()
{
    for (r_queue_t* queue : library.queues)
        gfx_queue_free(queue);
    library.queues.clear();
}

void shaderlib_update(float time)
{
    profiler_sample_t sample("shaderlib_update", nullptr);
    for (dynamic_texture_t* texture : library.textures)
        texture->update(time);
}

bool shaderlib_add_dynamic_texture(dynamic_texture_t* texture)
{
    if (!texture)
        return false;
    if (!library.textures.append(texture)) {
        error("[shaderlib] No room for a further dynamic texture (%u in use).", library.textures.count());
        return false;
    }
    return true;
}

void shaderlib_remove_dynamic_texture(dynamic_texture_t* texture)
{
    array_t<dynamic_texture_t*>& list = library.textures;
    for (unsigned i = 0; i < list.count(); ++i) {
        if (list[i] != texture)
            continue;
        // When the match is itself the last entry, it is copied onto itself and the resize drops
        // it. One call removes one entry, so a texture added twice needs two calls.
        list[i] = list.last();
        list.resize(list.count() - 1);
        return;
    }
}

unsigned shaderlib_dynamic_texture_count()
{
    return library.textures.count();
}

dynamic_texture_t* shaderlib_dynamic_texture(unsigned index)
{
    return index < library.textures.count() ? library.textures[index] : nullptr;
}

unsigned shaderlib_select_queue(uint32_t flags)
{
    // Tested first, so it wins over the other bits: 0x10210 gives 5, while 0x210 gives 2 and
    // 0x400200 gives 8.
    if (flags & 0x10000)
        return 5;
    if (!(flags & 0x200))
        return (flags & 0x10) ? 1 : 0;
    if (flags & 0x10)
        return by_layer(flags, 3, 4, 2);
    return by_layer(flags, 7, 8, 6);
}

unsigned dry_select_queue(uint32_t flags)
{
    // Bit 0x10000 does here what 0x200 does for the game effects, so the two functions are not
    // interchangeable: 0x10000 alone gives 6 here and 5 there.
    if (!(flags & 0x10000))
        return (flags & 0x100) ? 1 : 0;
    if (flags & 0x100)
        return by_layer(flags, 3, 4, 2);
    return by_layer(flags, 7, 8, 6);
}

void shaderlib_assign_queue(effect_u* effect, unsigned index)
{
    if (!effect)
        return;
    if (index >= library.queues.count()) {
        error("[shaderlib] Render queue %u does not exist (%u made); effect '%s' draws nothing.", index,
              library.queues.count(), effect->get_rfx_name());
        // An earlier assignment is dropped too, so the effect does not go on filing into a queue
        // that no longer matches its index.
        effect->set_queue(nullptr);
        return;
    }
    effect->set_queue(library.queues[index]);
}

r_queue_t* shaderlib_queue(unsigned index)
{
    return index < library.queues.count() ? library.queues[index] : nullptr;
}

unsigned shaderlib_queue_count()
{
    return library.queues.count();
}

void shaderlib_queue_render_and_flush(r_context_t* context)
{
    profiler_sample_t sample("shaderlib_queue_render_and_flush", nullptr);
    for (unsigned index = 0; index < library.queues.count(); ++index) {
        r_queue_t* queue = library.queues[index];
        if (!queue)
            continue;
        // The sort rewrites the queue's array in place, so it must come before drawing. The flush
        // comes last, so that this view's protos are not drawn again with the next view.
        shaderlib_sort_queue(queue, index);
        gfx_queue_render(context, queue);
        gfx_queue_flush(queue);
    }
    if (context) {
        context->vertex_stream(nullptr);
        context->index_stream(nullptr);
    }
}

}  // namespace morva

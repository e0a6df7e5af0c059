// window layers: finding and making the layer record of a code in a window's list sorted by code, and drawing the layers
#pragma once
#include <cstdint>
#include <new>

#include "mvcore/collections/arrays/arrays_dyn.h"
#include "mvshared/render/r_queue.h"
#include "mvshared/ui/ui_types.h"

namespace morva {

// The record of the layer code in layers (sorted by ascending code). When there is none,
// with create a new record takes its place in the order, else null; null too when memory
// runs out. Used by the unit-based and the entity-based windows alike.
template <class layer_type>
layer_type* layer_record(array_dyn_t<layer_type*>& layers, int32_t code, bool create)
{
    unsigned i = 0;
    while (i < layers.count() && layers[i]->code < code)
        ++i;
    if (i < layers.count() && layers[i]->code == code)
        return layers[i];
    if (!create)
        return nullptr;
    layer_type* rec = new (std::nothrow) layer_type;
    if (!rec || !layers.resize(layers.count() + 1)) {
        delete rec;
        return nullptr;
    }
    for (unsigned j = layers.count() - 1; j > i; --j)
        layers[j] = layers[j - 1];
    rec->code = code;
    layers[i] = rec;
    return rec;
}

// Draws a window's layers in ascending code. A dirty layer is emptied and compiled again
// within the clip after its views (views(rec, true, null)) have cached their text; the
// text is output, then the layer's views draw (views(rec, false, queue)). With a target
// the text and the views go into it; without one the text is rendered in the context
// and the views go into the window's own queue, rendered and flushed after each layer.
template <class layer_type, class views_fn>
void draw_layers(array_dyn_t<layer_type*>& layers, const ui_rect_t& clip, r_queue_t* target, r_context_t* rc,
                 r_queue_t* own_queue, views_fn&& views)
{
    r_queue_t* views_queue = target ? target : own_queue;
    for (unsigned r = 0; r < layers.count(); ++r) {
        layer_type* rec = layers[r];
        if (!rec->enabled)
            continue;
        if (rec->dirty) {
            rec->clear();
            rec->dirty = false;
            views(rec, true, nullptr);
            rec->build(clip);
        }
        if (target)
            rec->copy(target);
        else if (rc)
            gfx_queue_render(rc, rec->get_queue());
        views(rec, false, views_queue);
        if (target) {
            rec->copy(target);
        } else if (own_queue) {
            if (rc)
                gfx_queue_render(rc, own_queue);
            gfx_queue_flush(own_queue);
        }
    }
}

}  // namespace morva

// window layers: finding and making the layer record of a code in a window's list sorted by code
#pragma once
#include <cstdint>
#include <new>

#include "mvcore/collections/arrays/arrays_dyn.h"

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

}  // namespace morva

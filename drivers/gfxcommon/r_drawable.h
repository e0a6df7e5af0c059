// render drawables: off-screen render targets over a texture item
#pragma once
#include <cstdint>

namespace morva {

class c_item_t;
class r_context_base_t;

// Created by a device's drawable_create, destroyed by its drawable_destroy. It holds a
// reference on its texture item for as long as it lives.
class r_drawable_t {
public:
    // Takes a reference on the item.
    r_drawable_t(r_context_base_t* context, c_item_t* texture);
    // Frees the hardware texture through the context when the item is on the hardware,
    // then drops the reference.
    virtual ~r_drawable_t();
    // The width and height of the texture's image; 0 when it has none.
    virtual void get_size(int32_t* width, int32_t* height);
    virtual void begin_update(uint32_t attribute) = 0;
    virtual void end_update(uint32_t attribute) = 0;

    c_item_t* get_texture() const { return m_texture; }
    r_context_base_t* get_context() const { return m_context; }

    r_drawable_t(const r_drawable_t&) = delete;
    r_drawable_t& operator=(const r_drawable_t&) = delete;

protected:
    c_item_t* m_texture;
    r_context_base_t* m_context;
};

}  // namespace morva

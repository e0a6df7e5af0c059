// OpenGL driver: the hardware side of render buffers: a vertex buffer object or system memory, written through staging blocks
#pragma once
#include <cstdint>

#include "mvshared/render/r_buffer.h"

namespace morva {

class ogldrv_device_base_t;

// Staging blocks handed out by open for buffers kept in buffer objects.
constexpr unsigned OGL_STAGING_BLOCKS = 8;
// Staging blocks grow in steps of this many bytes.
constexpr uint32_t OGL_STAGING_STEP = 32768;

class ogldrv_buffer_t : public r_buffer_base_t {
public:
    // The default buffer gets no storage; others a buffer object when the device uses
    // them and one can be made, else a block of system memory.
    ogldrv_buffer_t(ogldrv_device_base_t* device, r_buffer_t* buffer);
    // An open buffer is reported and closed first.
    ~ogldrv_buffer_t() override;
    // The whole contents to write: the system copy, or a staging block for a buffer
    // object (null when all are in use).
    void* open() override;
    // A buffer object receives the whole staging block.
    void close() override;
    void fill(const void* data) override;
    void refill() override;

    uint32_t object() const { return m_object; }
    uint8_t* memory() const { return m_memory; }
    uint32_t target() const;

private:
    bool create_object();
    void bind(uint32_t name);

    ogldrv_device_base_t* m_device;
    uint8_t* m_memory = nullptr;
    void* m_open = nullptr;
    uint32_t m_object = 0;
};

// The capacity of the staging block that holds this address (0 for any other address).
uint32_t ogl_staging_capacity(const void* block);
// Frees the staging blocks not in use.
void ogl_staging_release();

}  // namespace morva

// chunk space: variable-size byte chunks packed into one growing, compacting buffer
#pragma once
#include <cstdint>

#include "mvcore/collections/list.h"

namespace morva {

// Stores byte chunks (hash keys) in one buffer. A chunk is known by its list node; its
// address moves whenever the buffer is rebuilt, so users read it from the node each time.
class chunk_space_t {
public:
    // The record each chunk node carries.
    struct chunk_t {
        uint32_t size;  // multiple of 4; bit 0 set while the chunk is free
        uint8_t* address;
        vdatalist_node_t* prev;  // neighbours in the free list or the used list
        vdatalist_node_t* next;
    };

    // With a non-zero size the buffer is built at once.
    explicit chunk_space_t(unsigned initial_size = 0);
    ~chunk_space_t();
    chunk_space_t(const chunk_space_t&) = delete;
    chunk_space_t& operator=(const chunk_space_t&) = delete;

    // Copies size bytes into a new chunk; none when the buffer could not grow.
    vdatalist_node_t* insert(const void* data, unsigned size);
    // A new chunk with the bytes of an existing one; none when the buffer could not grow.
    vdatalist_node_t* dup(vdatalist_node_t* node);
    // Releases a chunk; always true.
    bool remove(vdatalist_node_t* node);
    // Shrinks the buffer to the bytes in use.
    bool compact();

    static chunk_t* chunk(vdatalist_node_t* node) { return static_cast<chunk_t*>(node->data()); }
    static const chunk_t* chunk(const vdatalist_node_t* node) { return static_cast<const chunk_t*>(node->data()); }
    static uint8_t* address(const vdatalist_node_t* node) { return chunk(node)->address; }
    static unsigned size(const vdatalist_node_t* node) { return chunk(node)->size & ~1u; }

    unsigned get_size() const { return m_size; }
    unsigned get_free() const { return m_free; }

private:
    vdatalist_node_t* allocate(unsigned n);
    void release_free(vdatalist_node_t* node);
    bool rebuild(unsigned size);
    void unlink(vdatalist_node_t*& head, vdatalist_node_t* node);
    void push_front(vdatalist_node_t*& head, vdatalist_node_t* node);
    void release_retired();

    uint8_t* m_buffer = nullptr;
    uint8_t* m_retired = nullptr;
    unsigned m_size = 0;
    unsigned m_free = 0;
    vdatalist_node_t* m_first_free = nullptr;
    vdatalist_node_t* m_first_used = nullptr;
    vdatalist_t m_chunks;  // every chunk, in address order
};

}  // namespace morva

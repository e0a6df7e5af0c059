// immediate drawing cache: one frame's vertex data bump-allocated from a growing buffer, with a stack of fill marks
#include <cinttypes>
#include <cstring>

#include "host_api/gfx_cache_data.h"
#include "host_api/host_api_exports.h"
#include "morvane/gfx_frontend.h"
#include "morvane/gfx_immediate.h"
#include "mvcore/messages.h"
#include "mvshared/render/r_packet.h"
#include "mvshared/render/r_proto.h"

using namespace morva;

namespace {

// Nested temporary uses of the cache; a deeper push is refused.
constexpr unsigned CACHE_MARKS_MAX = 32;

uint8_t* cache = nullptr;
size_t cache_size = 0;
// Set by an allocation that did not fit; gfx_cache_sweep reads it to decide whether to grow.
bool cache_overflow = false;
// The last mark in use is the current fill in bytes; the ones below it are the fills to return to
// on a pop.
size_t marks[CACHE_MARKS_MAX];
unsigned mark_count = 0;

// Needs mark_count of at least 1, which gfx_cache_create establishes.
size_t& fill() { return marks[mark_count - 1]; }

}  // namespace

namespace morva {

void gfx_cache_create()
{
    if (cache)
        return;
    cache = static_cast<uint8_t*>(mem_sys_alloc(GFX_CACHE_START_SIZE));
    // On failure the size is 0 and the cache stays null, so allocations return null and a later
    // call here tries again.
    cache_size = cache ? GFX_CACHE_START_SIZE : 0;
    if (!cache)
        error("[r_cache] unable to allocate the immediate cache of %zu bytes", GFX_CACHE_START_SIZE);
    cache_overflow = false;
    marks[0] = 0;
    mark_count = 1;
}

void gfx_cache_destroy()
{
    if (cache)
        mem_sys_free(cache);
    cache = nullptr;
    cache_size = 0;
    marks[0] = 0;
    mark_count = 1;
}

size_t gfx_cache_size() { return cache_size; }

void* gfx_cache_alloc_aligned(size_t bytes)
{
    if (!cache)
        return nullptr;
    const size_t align = alignof(uintptr_t);
    // Rounds the fill up to a whole word: with 8-byte words a fill of 13 becomes (13 + 7) & ~7 =
    // 16.
    const size_t start = (fill() + align - 1) & ~(align - 1);
    // The start is tested first, because rounding can carry it past the end and the subtraction
    // would then wrap around.
    if (start > cache_size || bytes > cache_size - start) {
        cache_overflow = true;
        return nullptr;
    }
    fill() = start + bytes;
    return cache + start;
}

}  // namespace morva

void gfx_cache_sweep()
{
    // The old contents are not carried over, so pointers from before the sweep are dead. Growth is
    // by half, 1000 bytes to 1500, once a sweep, however much the failed request lacked.
    if (cache_overflow && cache) {
        const size_t size = cache_size * 3 / 2;
        mem_sys_free(cache);
        cache = static_cast<uint8_t*>(mem_sys_alloc(size));
        cache_size = cache ? size : 0;
        if (cache)
            message("[r_cache] resizing immediate cache to %zu bytes", size);
        else
            error("[r_cache] unable to allocate the immediate cache of %zu bytes", size);
    }
    cache_overflow = false;
    marks[0] = 0;
    mark_count = 1;
}

void* gfx_cache_alloc(uint32_t bytes)
{
    if (!cache || mark_count == 0)
        return nullptr;
    if (fill() + bytes > cache_size) {
        cache_overflow = true;
        return nullptr;
    }
    // Starts exactly at the fill, without the rounding of gfx_cache_alloc_aligned.
    void* at = cache + fill();
    fill() += bytes;
    return at;
}

void gfx_cache_push()
{
    if (mark_count >= CACHE_MARKS_MAX) {
        error("[r_cache] more than %u nested cache marks", CACHE_MARKS_MAX);
        return;
    }
    // The new mark starts at the current fill. At 100, a push and 40 bytes give 140; the pop
    // returns to 100, and later allocations overwrite those 40 bytes.
    marks[mark_count] = marks[mark_count - 1];
    ++mark_count;
}

void gfx_cache_pop()
{
    // The bottom mark is never popped, so fill() keeps a valid index.
    if (mark_count <= 1) {
        error("[r_cache] cache pop without a push");
        return;
    }
    --mark_count;
}

// the memory behind the host's pool: its size from the physical memory, and where it comes from
#pragma once
#include <cstddef>
#include <cstdint>

namespace morva {

constexpr uint64_t MM_POOL_SIZE_MAX = 157286400;  // 150 MiB
constexpr uint64_t MM_POOL_SIZE_MIN = 33554432;   // 32 MiB
constexpr uint64_t MM_POOL_SIZE_STEP = 16777216;  // 16 MiB

// The exit code of a host that cannot get a pool.
constexpr int MM_POOL_EXIT_CODE = -1;

// The first size tried: two thirds of the physical memory, at most 150 MiB.
uint64_t mm_pool_size_for(uint64_t total_physical);

struct mm_pool_memory_t {
    void* memory = nullptr;
    size_t size = 0;
    bool from_heap = false;
};

// Where pool memory is asked for; tests put their own in place.
struct mm_pool_sources_t {
    void* (*system)(size_t size, int* error_code);
    void* (*heap)(size_t size);
};
// Pages from the system, and the C runtime's heap as the fall-back.
mm_pool_sources_t mm_pool_default_sources();

// From the first size down in steps of 16 MiB while at least 32 MiB: system memory, else
// (reported) the heap. False when no size could be had.
bool mm_pool_obtain(uint64_t first_size, const mm_pool_sources_t& sources, mm_pool_memory_t* out);

// As mm_pool_obtain with the default sources for the physical memory given; without any
// pool the program ends with "Memory allocation failed." and the pool exit code.
mm_pool_memory_t mm_pool_obtain_or_exit(uint64_t total_physical);

// Gives the memory back to where it came from.
void mm_pool_return(const mm_pool_memory_t& memory);

}  // namespace morva

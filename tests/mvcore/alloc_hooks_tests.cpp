// allocation hooks: operator new and delete reach the host's allocators once stored
#include "mvcore/alloc_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

namespace {

// Checks that the global operator new and delete, in single and array form, go through
// mvcore_system_new and its three sibling pointers while those are set. The counting hooks tally
// calls in plain ints and rest on malloc and free, so a block taken without a hook can be released
// through one. hooks_installed clears the tallies and stores the hooks for one scope. The threaded
// test stores its own pair by hand and counts with atomics, since several threads call it at once.
// Each test leaves the pointers null, which the fallback test asserts at its start.
int new_calls, delete_calls, new_vector_calls, delete_vector_calls;

void* counting_new(size_t size) { ++new_calls; return malloc(size); }
void* counting_new_vector(size_t size) { ++new_vector_calls; return malloc(size); }
void counting_delete(void* p) { ++delete_calls; free(p); }
void counting_delete_vector(void* p) { ++delete_vector_calls; free(p); }

struct hooks_installed {
    hooks_installed()
    {
        new_calls = delete_calls = new_vector_calls = delete_vector_calls = 0;
        mvcore_system_new = counting_new;
        mvcore_system_new_vector = counting_new_vector;
        mvcore_system_delete = counting_delete;
        mvcore_system_delete_vector = counting_delete_vector;
    }
    ~hooks_installed()
    {
        mvcore_system_new = mvcore_system_new_vector = nullptr;
        mvcore_system_delete = mvcore_system_delete_vector = nullptr;
    }
};

}  // namespace

TEST(alloc_hooks, new_and_delete_reach_the_stored_hooks)
{
    hooks_installed hooks;
    int* one = new int(7);
    char* many = new char[32];
    delete one;
    delete[] many;
    EXPECT_EQ(new_calls, 1);
    EXPECT_EQ(new_vector_calls, 1);
    EXPECT_EQ(delete_calls, 1);
    EXPECT_EQ(delete_vector_calls, 1);
}

TEST(alloc_hooks, falls_back_to_malloc_before_installation_and_frees_after)
{
    ASSERT_EQ(mvcore_system_new, nullptr);
    int* early = new int(3);  // taken from malloc: no hook yet
    {
        hooks_installed hooks;
        delete early;  // the malloc-based hook releases it correctly
        EXPECT_EQ(new_calls, 0);
        EXPECT_EQ(delete_calls, 1);
    }
}

namespace {

std::atomic<long> threaded_news, threaded_deletes;

void* threaded_new(size_t size)
{
    threaded_news.fetch_add(1, std::memory_order_relaxed);
    return malloc(size);
}

void threaded_delete(void* p)
{
    threaded_deletes.fetch_add(1, std::memory_order_relaxed);
    free(p);
}

}  // namespace

TEST(alloc_hooks, threads_of_other_libraries_allocate_through_the_hooks)
{
    threaded_news = threaded_deletes = 0;
    mvcore_system_new = mvcore_system_new_vector = threaded_new;
    mvcore_system_delete = mvcore_system_delete_vector = threaded_delete;
    constexpr int threads = 4, rounds = 5000;
    {
        // The scope destroys the vector while the hooks are still stored, so its storage goes back
        // through them as well.
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([] {
                for (int i = 0; i < rounds; ++i) {
                    delete new int(i);
                    // The size runs from 1 to 64 bytes and is never zero.
                    delete[] new char[i % 64 + 1];
                }
            });
        }
        for (auto& w : workers)
            w.join();
    }
    mvcore_system_new = mvcore_system_new_vector = nullptr;
    mvcore_system_delete = mvcore_system_delete_vector = nullptr;
    // A round makes one single and one array allocation, so 4 threads of 5000 rounds give at least
    // 40000 calls. The vector and the thread objects may add more, hence no exact match.
    EXPECT_GE(threaded_news.load(), 2L * threads * rounds);
    EXPECT_GE(threaded_deletes.load(), 2L * threads * rounds);
}

/*
 * Replaces the global operator new and delete with malloc and free wrappers that count the
 * allocations made while the calling thread has counting switched on. The switch is per thread,
 * and the total is one atomic shared by all threads.
 */
#include "helpers/AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
    thread_local bool countingHere = false;
    std::atomic<int> allocationsCounted { 0 };

    void* allocate (std::size_t size)
    {
        if (countingHere)
            allocationsCounted.fetch_add (1);

        // A zero-size request becomes one byte, so malloc does not return null for it.
        if (auto* memory = std::malloc (size == 0 ? 1 : size))
            return memory;

        throw std::bad_alloc();
    }
} // namespace

namespace testing_support::allocations
{
    void countOnThisThread (bool counting) { countingHere = counting; }
    bool countedOnThisThread() { return countingHere; }
    int counted() { return allocationsCounted.load(); }
} // namespace testing_support::allocations

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
// Each block came from malloc in allocate, so free releases it; the sized forms ignore the size.
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }

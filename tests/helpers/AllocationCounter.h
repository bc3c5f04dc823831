#pragma once

// Counts heap allocations made through operator new on threads that ask for it. An executable
// that uses this links helpers/AllocationCounter.cpp, which replaces the global operator new.
namespace testing_support::allocations
{
    /** Starts or stops counting the calling thread's allocations. */
    void countOnThisThread (bool counting);

    /** Whether the calling thread's allocations are being counted now. */
    bool countedOnThisThread();

    /** Every allocation counted so far, on any thread. */
    int counted();
} // namespace testing_support::allocations

// Every operator new of the test program counted on the thread that calls
// it (allocations.cpp replaces the global one).
#pragma once

// False where the sanitizer's own operator new must stay (it pairs every
// allocation with its release): nothing is counted there.
bool CountingAllocations();
long long AllocationsOnThisThread();

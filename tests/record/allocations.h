// Every operator new of the test program counted on the thread that calls
// it (allocations.cpp replaces the global one).
#pragma once

long long AllocationsOnThisThread();

// Whether the target has SSE2, the widest vectors anything here uses:
// x86-64 with any compiler, 32-bit x86 built for it, and the browser build,
// which compiles SSE2 to WebAssembly's 128-bit vectors. Like win32_api.h it
// stands for a header of the target's own (<emmintrin.h>): the one test
// that both the program's vector loops and the hosts' stretch are built
// on, so no target runs one side's vector code and the other's plain loops.
#pragma once

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define DEMO_HAVE_SSE2 1
#else
#define DEMO_HAVE_SSE2 0
#endif

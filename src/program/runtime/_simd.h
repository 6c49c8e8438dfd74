// SSE2 where the target has it (platform/simd.h decides); nothing wider, so
// the same code builds for every target. Every build we make has it: the
// native and the Windows builds are x86-64, and the browser build is
// compiled with -msse2. A scene's scalar loop runs where its vector loop
// stops (a row's tail, offsets the lanes cannot take) and, on a target
// without SSE2, for the whole row.
#pragma once

#include "platform/simd.h"

#if DEMO_HAVE_SSE2
// Eight pixels' 8-bit components, one in each 16-bit lane, packed as
// RGBToColor packs them at 16 bits: (r >> 3) << 11 | (g >> 2) << 5 | b >> 3.
inline __m128i Pack565(__m128i r, __m128i g, __m128i b) {
  return _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(r, 3), 11),
                      _mm_or_si128(_mm_slli_epi16(_mm_srli_epi16(g, 2), 5), _mm_srli_epi16(b, 3)));
}
#endif

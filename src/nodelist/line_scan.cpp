/*
 * Finds where a run of ordinary bytes ends, either while copying it or while noting its first
 * semicolon and comma. Vector loops take whole blocks and a scalar loop finishes the tail, or does
 * all the work where no vector code applies. The variants are chosen once, at static
 * initialization, and reached through function pointers.
 */
#include "nodelist/line_scan.h"

#include <algorithm>
#include <string_view>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace {

// Without the cast, bytes from 0x80 up would be negative where char is signed and would end the
// run.
bool isOrdinary(char c) { return static_cast<unsigned char>(c) > 0x1a; }

// `copied` is what a vector loop has already done; the result includes it.
size_t copyOrdinaryScalar(const char* p, const char* end, char* out, size_t room, size_t copied) {
  p += copied;
  while (p < end && copied < room && isOrdinary(*p)) out[copied++] = *p++;
  return copied;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) size_t copyOrdinaryAvx2(const char* p, const char* end, char* out, size_t room) {
  size_t copied = 0;
  const __m256i highestControl = _mm256_set1_epi8('\x1a');
  // Each store writes 32 bytes even if the run ends among them, so the room limits the blocks too:
  // with 100 bytes left and room for 70, two blocks run and the scalar loop copies at most 6.
  for (size_t chunks = std::min(static_cast<size_t>(end - p), room) / 32; chunks > 0; --chunks) {
    __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + copied));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + copied), bytes);
    // The unsigned minimum with 0x1A equals the byte just where the byte is at most 0x1A, so the
    // lowest set bit is the run's end.
    unsigned low =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highestControl), bytes)));
    if (low != 0) return copied + static_cast<size_t>(__builtin_ctz(low));
    copied += 32;
  }
  return copyOrdinaryScalar(p, end, out, room, copied);
}
#endif

size_t copyOrdinarySse2(const char* p, const char* end, char* out, size_t room) {
  size_t copied = 0;
#ifdef __SSE2__
  const __m128i highestControl = _mm_set1_epi8('\x1a');
  for (size_t chunks = std::min(static_cast<size_t>(end - p), room) / 16; chunks > 0; --chunks) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + copied));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + copied), bytes);
    int low = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highestControl), bytes));
    if (low != 0) return copied + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(low)));
    copied += 16;
  }
#endif
  // Built without SSE2, `copied` is still 0 here and the scalar loop does the whole run.
  return copyOrdinaryScalar(p, end, out, room, copied);
}

size_t scanPlainScalar(const char* p, size_t length, size_t& semicolon, size_t& comma, size_t from) {
  size_t k = from;
  for (; k < length && isOrdinary(p[k]); ++k) {
    if (p[k] == ';' && semicolon == std::string_view::npos) semicolon = k;
    if (p[k] == ',' && comma == std::string_view::npos) comma = k;
  }
  return k;
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) size_t scanPlainAvx2(const char* p, size_t length, size_t& semicolon, size_t& comma) {
  const __m256i highestControl = _mm256_set1_epi8('\x1a'), semicolons = _mm256_set1_epi8(';'),
                commas = _mm256_set1_epi8(',');
  size_t k = 0;
  for (; k + 32 <= length; k += 32) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + k));
    unsigned control =
        static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(bytes, highestControl), bytes)));
    // Marks after the first control byte do not count.
    const unsigned before = control ? (control & (0u - control)) - 1 : ~0u;
    // If `control` is binary 10100, its lowest bit is 100 and `before` is 011: only bytes 0 and 1
    // count.
    const unsigned semi = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, semicolons))) & before;
    const unsigned com = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, commas))) & before;
    if (semi && semicolon == std::string_view::npos) semicolon = k + static_cast<size_t>(__builtin_ctz(semi));
    if (com && comma == std::string_view::npos) comma = k + static_cast<size_t>(__builtin_ctz(com));
    if (control) return k + static_cast<size_t>(__builtin_ctz(control));
  }
  return scanPlainScalar(p, length, semicolon, comma, k);
}
#endif

size_t scanPlainPortable(const char* p, size_t length, size_t& semicolon, size_t& comma) {
  return scanPlainScalar(p, length, semicolon, comma, 0);
}

using ScanPlain = size_t (*)(const char*, size_t, size_t&, size_t&);
using CopyOrdinary = size_t (*)(const char*, const char*, char*, size_t);

// The widest code the processor runs.
#if defined(__x86_64__) || defined(__i386__)
const bool haveAvx2 = __builtin_cpu_supports("avx2");
// The AVX2 variants are compiled whatever the build's target, so they may be called only after
// this check.
const ScanPlain scanPlainChosen = haveAvx2 ? scanPlainAvx2 : scanPlainPortable;
const CopyOrdinary copyOrdinaryChosen = haveAvx2 ? copyOrdinaryAvx2 : copyOrdinarySse2;
#else
const ScanPlain scanPlainChosen = scanPlainPortable;
const CopyOrdinary copyOrdinaryChosen = copyOrdinarySse2;
#endif

}  // namespace

size_t copyOrdinary(const char* p, const char* end, char* out, size_t room) {
  return copyOrdinaryChosen(p, end, out, room);
}

// Neither place is reset here: the caller sets both to npos first, or an old value is kept.
size_t scanPlain(const char* p, size_t length, size_t& semicolon, size_t& comma) {
  return scanPlainChosen(p, length, semicolon, comma);
}

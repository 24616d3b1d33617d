#pragma once
// AVX-512 intrinsics for the kernels that run where the processor has them, chosen when the
// program runs (HasAvx512); elsewhere their plain loops run. x86-64 with g++ or clang.

#if defined(__GNUC__) && defined(__x86_64__)
// g++ 12 warns of the unset first operand its own AVX-512 functions pass to the builtins
// ("maybe" at -O2, for certain at -O3).
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#pragma GCC diagnostic ignored "-Wuninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#define ORVANEL_AVX512_KERNELS 1
#define ORVANEL_AVX512 __attribute__((target("avx512f")))
// Byte permutes across a whole vector besides (AVX-512 VBMI).
#define ORVANEL_AVX512_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace orvanel {

// Whether the processor has the AVX-512 foundation instructions, asked once.
inline bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}
// Whether it has the byte permutes too.
inline bool HasAvx512Vbmi() {
  static const bool has =
      HasAvx512() && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vbmi");
  return has;
}

}  // namespace orvanel
#endif

#pragma once
// Loops over whole grids and tables that run on vectors where the processor has them: 64-byte
// ones (x86-64-v4, AVX-512) or 32-byte ones (AVX2), the choice made once when the program loads
// (GCC on x86-64; one plain copy elsewhere). Floating point is as written in every copy: no
// contraction into fused multiply-adds, so each copy gives the same values bit for bit.

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define ORVANEL_VECTOR_CLONES __attribute__((target_clones("arch=x86-64-v4", "avx2", "default")))
#else
#define ORVANEL_VECTOR_CLONES
#endif
